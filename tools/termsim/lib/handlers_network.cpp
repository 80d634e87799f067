// Network parameters (0x3A, 0x3B) for models whose name ends in "N", and the first parameter
// block (0x30), whose bytes 0-7 are the firmware version.
#include "link/command_codes.h"
#include "termsim/lib/command_handler.h"

namespace mirelo::termsim {

namespace {

using link::Command;

constexpr std::uint8_t code(Command c) {
    return static_cast<std::uint8_t>(c);
}

constexpr int kNetworkBlockSize = 27;
constexpr int kBasicBlockSize = 16;
constexpr int kFirmwareSize = 8;

bool hasNetwork(const TerminalState& s) {
    return s.model.endsWith(QLatin1Char('N'));
}

HandlerResult readNetwork(TerminalState& s, const CommandRequest&) {
    if (!hasNetwork(s))
        return HandlerResult::failed();
    QByteArray block = s.network.left(kNetworkBlockSize);
    block.append(QByteArray(kNetworkBlockSize - block.size(), '\0'));
    return HandlerResult::ok(block);
}

HandlerResult writeNetwork(TerminalState& s, const CommandRequest& req) {
    if (!hasNetwork(s) || req.data.size() != kNetworkBlockSize)
        return HandlerResult::failed();
    s.network = req.data;
    return HandlerResult::changed();
}

HandlerResult readBasicParams(TerminalState& s, const CommandRequest&) {
    // The firmware version, zero-padded to 8 bytes; the parameter bytes as a new terminal has
    // them.
    QByteArray block = s.firmware.toLatin1().left(kFirmwareSize);
    block.append(QByteArray(kFirmwareSize - block.size(), '\0'));
    block.append(QByteArray(kBasicBlockSize - kFirmwareSize, '\xFF'));
    return HandlerResult::ok(block);
}

} // namespace

void addNetworkHandlers(HandlerRegistry& r) {
    r.add(code(Command::ReadNetwork), readNetwork);
    r.add(code(Command::WriteNetwork), writeNetwork);
    // A family that keeps the whole parameter block answers 0x30 itself.
    if (!r.find(code(Command::ReadParams1)))
        r.add(code(Command::ReadParams1), readBasicParams);
}

} // namespace mirelo::termsim
