#include "commands/command_exchange.h"

#include "link/frame.h"
#include "link/link.h"

namespace mirelo::commands {

void reportLine(session::CommandContext& ctx, const QString& caption, const QString& text) {
    ctx.infoLine(caption + text);
}

bool transact(session::CommandContext& ctx, qint64 serial, link::Command command,
              const QByteArray& data, QByteArray* reply) {
    link::Link* l = ctx.link();
    if (!l || data.size() > static_cast<qsizetype>(link::kMaxCommandData))
        return false;
    QByteArray answer;
    if (!l->exchange(link::buildCommand(serial, command, data), answer))
        return false;
    if (!link::replyAccepted(answer, command))
        return false;
    if (reply)
        *reply = answer;
    return true;
}

bool simpleCommand(session::CommandContext& ctx, const QString& caption, qint64 serial,
                   link::Command command, const QByteArray& data, const QString& failText,
                   const QString& okText) {
    if (!transact(ctx, serial, command, data)) {
        reportLine(ctx, caption, failText);
        return false;
    }
    if (!okText.isEmpty())
        reportLine(ctx, caption, okText);
    return true;
}

} // namespace mirelo::commands
