#pragma once
#include "link/command_codes.h"
#include "session/command_context.h"

#include <QByteArray>
#include <QString>

namespace mirelo::commands {

// Appends caption + text as an information line.
void reportLine(session::CommandContext& ctx, const QString& caption, const QString& text);

// One command over the link the caller opened (ctx.link()): builds the frame for `serial`,
// exchanges it and checks the reply. True only when the exchange succeeded, the reply code is
// the command plus 0x80 and the return code is 0; `reply` then holds the whole reply frame.
bool transact(session::CommandContext& ctx, qint64 serial, link::Command command,
              const QByteArray& data = {}, QByteArray* reply = nullptr);

// A command whose only outcome is success or failure, reported as caption + the matching text.
// An empty success text writes nothing on success.
bool simpleCommand(session::CommandContext& ctx, const QString& caption, qint64 serial,
                   link::Command command, const QByteArray& data, const QString& failText,
                   const QString& okText);

} // namespace mirelo::commands
