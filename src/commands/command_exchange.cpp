/*
 * Wraps one command and reply exchange on the context's link. transact builds the frame, exchanges
 * it and turns a well-formed but non-accepting reply into Refused. simpleCommand and reportLine
 * turn the outcome into an information line.
 */
#include "commands/command_exchange.h"

#include "commands/commands_log.h"
#include "link/frame.h"
#include "link/link.h"

namespace mirelo::commands {

void reportLine(session::CommandContext& ctx, const QString& caption, const QString& text) {
    // Caption and text are joined with no separator, so the caption must carry any spacing.
    ctx.infoLine(caption + text);
}

link::ExchangeResult transact(session::CommandContext& ctx, qint64 serial, link::Command command,
                              const QByteArray& data) {
    link::Link* l = ctx.link();
    if (!l)
        return {link::LinkError::Closed, {}};
    // The size check comes before buildCommand, so an oversized payload sends nothing.
    if (data.size() > static_cast<qsizetype>(link::kMaxCommandData))
        return {link::LinkError::WriteFailed, {}};
    link::ExchangeResult r = l->exchange(link::buildCommand(serial, command, data));
    // Only a transport success is checked for acceptance; link errors pass through unchanged. The
    // debug line shows the command code and reply bytes 5 and 6.
    if (r.ok() && !link::replyAccepted(r.reply, command)) {
        r.error = link::LinkError::Refused;
        qCDebug(lcCommands).noquote()
            << QStringLiteral("command 0x%1 refused: reply code 0x%2, return code %3")
                   .arg(static_cast<int>(command), 2, 16, QLatin1Char('0'))
                   .arg(static_cast<std::uint8_t>(r.reply.at(5)), 2, 16, QLatin1Char('0'))
                   .arg(static_cast<std::uint8_t>(r.reply.at(6)));
    }
    return r;
}

bool simpleCommand(session::CommandContext& ctx, const QString& caption, qint64 serial,
                   link::Command command, const QByteArray& data, const QString& failText,
                   const QString& okText) {
    if (!transact(ctx, serial, command, data).ok()) {
        reportLine(ctx, caption, failText);
        return false;
    }
    // An empty okText keeps success silent, while failText is written even when it is empty.
    if (!okText.isEmpty())
        reportLine(ctx, caption, okText);
    return true;
}

} // namespace mirelo::commands
