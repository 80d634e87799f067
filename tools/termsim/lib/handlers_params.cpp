// Terminal parameters (two blocks) and the attendance status list. Every model has them.
#include "link/command_codes.h"
#include "termsim/lib/command_handler.h"

namespace mirelo::termsim {

namespace {

using link::Command;

constexpr std::uint8_t code(Command c) {
    return static_cast<std::uint8_t>(c);
}

constexpr int kStatusEntries = 16;

// Bytes 0-7 are the terminal's firmware version, zero-padded; bytes 8-15 its parameters.
HandlerResult readBasic(TerminalState& s, const CommandRequest&) {
    constexpr int kFirmwareSize = 8;
    QByteArray block = s.firmware.toLatin1().left(kFirmwareSize);
    block.append(QByteArray(kFirmwareSize - block.size(), '\0'));
    block.append(s.basicParams.mid(kFirmwareSize));
    return HandlerResult::ok(block);
}

HandlerResult writeBasic(TerminalState& s, const CommandRequest& req) {
    // Bytes 8-15 of the block, then two filler bytes; the firmware text is the terminal's own.
    s.basicParams.replace(8, 8, req.data.left(8));
    return HandlerResult::changed();
}

HandlerResult readAdvanced(TerminalState& s, const CommandRequest&) {
    return HandlerResult::ok(s.advancedParams);
}

HandlerResult writeAdvanced(TerminalState& s, const CommandRequest& req) {
    // The block, then three filler bytes.
    s.advancedParams = req.data.left(s.advancedParams.size());
    return HandlerResult::changed();
}

HandlerResult readStatusList(TerminalState& s, const CommandRequest&) {
    return HandlerResult::ok(s.statusList);
}

HandlerResult writeStatusList(TerminalState& s, const CommandRequest& req) {
    if (static_cast<std::uint8_t>(req.data.at(0)) > kStatusEntries)
        return HandlerResult::failed();
    s.statusList = req.data;
    return HandlerResult::changed();
}

} // namespace

void addParamHandlers(HandlerRegistry& r) {
    r.add(code(Command::ReadParams1), readBasic);
    r.add(code(Command::WriteParams1), writeBasic);
    r.add(code(Command::ReadParams2), readAdvanced);
    r.add(code(Command::WriteParams2), writeAdvanced);
    r.add(code(Command::ReadStatusList), readStatusList);
    r.add(code(Command::WriteStatusList), writeStatusList);
}

} // namespace mirelo::termsim
