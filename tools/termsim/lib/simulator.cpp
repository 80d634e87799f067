/*
 * Turns one command frame into the terminal's reply bytes. handle() parses the frame and checks
 * the identifier when asked. It answers refused commands, wrong data lengths and codes without a
 * handler with a failed reply, and otherwise runs the registered handler on the state. When a
 * handler reports a change, save() writes the state file if one is set and keeps any failure in
 * m_saveError instead of stopping.
 */
#include "termsim/lib/simulator.h"

#include "core/clock.h"
#include "link/command_codes.h"
#include "termsim/lib/command_frame.h"

namespace mirelo::termsim {

Simulator::Simulator(TerminalState state, QString stateFile, HandlerRegistry handlers)
    : m_state(std::move(state)), m_stateFile(std::move(stateFile)),
      m_handlers(std::move(handlers)) {}

QByteArray Simulator::handle(const QByteArray& frame, int refuseCommand) {
    const auto cmd = parseCommandFrame(frame);
    if (!cmd)
        return {};
    if (m_checkIdentifier && cmd->id != id())
        return {};
    // The reply code is the command code plus 0x80; for example, command 0x01 is answered with
    // 0x81.
    const std::uint8_t replyCode = static_cast<std::uint8_t>(cmd->command + 0x80);
    const auto fail = [&] { return link::buildReply(id(), replyCode, kReturnFailed); };

    if (cmd->command == refuseCommand)
        return fail();
    const auto info = link::commandInfo(cmd->command);
    // A negative dataLength in the command table accepts any length. A code without a table entry
    // skips this check, and it still fails below if no handler is registered.
    if (info && info->dataLength >= 0 && cmd->data.size() != info->dataLength)
        return fail();
    const CommandHandler* handler = m_handlers.find(cmd->command);
    if (!handler)
        return fail();

    // The time comes from the clock set with setHostClock when there is one, so tests can fix what
    // the handler takes as the current time.
    const CommandRequest request{cmd->command, cmd->data, m_now ? m_now() : mirelo::clock().now()};
    HandlerResult result = (*handler)(m_state, request);
    // Saving happens before the size check, so a change a handler made is kept even when its
    // oversized reply is turned into a failure.
    if (result.stateChanged)
        save();
    if (static_cast<std::size_t>(result.data.size()) > link::kMaxReplyData)
        return fail();
    return link::buildReply(id(), replyCode, result.returnCode, result.data);
}

QByteArray Simulator::noticeFrame() const {
    return link::buildReply(id(), link::kNoticeReplyCode, 0);
}

// Unlike handle(), this saves after every edit, whether or not anything changed.
void Simulator::editState(const std::function<void(TerminalState&)>& edit) {
    edit(m_state);
    save();
}

void Simulator::save() {
    if (m_stateFile.isEmpty())
        return;
    QString error;
    // A failed save keeps the terminal answering; the caller may report lastSaveError().
    m_saveError = saveState(m_stateFile, m_state, &error) ? QString() : error;
}

} // namespace mirelo::termsim
