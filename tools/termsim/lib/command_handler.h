#pragma once
// One handler per command code. A command family lives in its own handlers_<family>.cpp and
// adds its handlers through an add<Family>Handlers function listed in defaultHandlers().
#include "termsim/lib/terminal_state.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <map>

namespace mirelo::termsim {

constexpr std::uint8_t kReturnOk = 0;
// What the terminal answers to anything it cannot do: unknown command, wrong data length,
// impossible values, a refused command.
constexpr std::uint8_t kReturnFailed = 1;

struct CommandRequest {
    std::uint8_t command = 0;
    QByteArray data;
    QDateTime hostNow; // the host's clock when the frame arrived
};

struct HandlerResult {
    std::uint8_t returnCode = kReturnOk;
    QByteArray data;
    bool stateChanged = false; // the state is saved when true

    static HandlerResult ok(QByteArray d = {}) { return {kReturnOk, std::move(d), false}; }
    static HandlerResult changed() { return {kReturnOk, {}, true}; }
    static HandlerResult failed() { return {kReturnFailed, {}, false}; }
};

using CommandHandler = std::function<HandlerResult(TerminalState&, const CommandRequest&)>;

class HandlerRegistry {
public:
    void add(std::uint8_t command, CommandHandler handler) {
        m_handlers[command] = std::move(handler);
    }
    const CommandHandler* find(std::uint8_t command) const {
        const auto it = m_handlers.find(command);
        return it == m_handlers.end() ? nullptr : &it->second;
    }

private:
    std::map<std::uint8_t, CommandHandler> m_handlers;
};

// The command families.
void addControlHandlers(HandlerRegistry& r); // 0x39, 0x3D, 0x48, 0x4F, 0x5E
void addRecordHandlers(HandlerRegistry& r);  // 0x3C, 0x40, 0x41, 0x4E
void addParamHandlers(HandlerRegistry& r);   // 0x30-0x33, 0x70, 0x71
void addBellHandlers(HandlerRegistry& r);    // 0x51, 0x53, 0x55
void addUserHandlers(HandlerRegistry& r);    // 0x44, 0x45, 0x4C, 0x72, 0x73
void addNetworkHandlers(HandlerRegistry& r); // 0x3A, 0x3B
void addMessageHandlers(HandlerRegistry& r); // 0x56, 0x57, 0x58, 0x59

HandlerRegistry defaultHandlers();

} // namespace mirelo::termsim
