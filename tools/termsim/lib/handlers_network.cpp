// Network parameters (0x3A, 0x3B) for models whose name ends in "N". The firmware version is
// answered in the first parameter block (handlers_params.cpp).
#include "link/command_codes.h"
#include "termsim/lib/command_handler.h"

namespace mirelo::termsim {

namespace {

using link::Command;

constexpr std::uint8_t code(Command c) {
    return static_cast<std::uint8_t>(c);
}

constexpr int kNetworkBlockSize = 27;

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

} // namespace

void addNetworkHandlers(HandlerRegistry& r) {
    r.add(code(Command::ReadNetwork), readNetwork);
    r.add(code(Command::WriteNetwork), writeNetwork);
}

} // namespace mirelo::termsim
