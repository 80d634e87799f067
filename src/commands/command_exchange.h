#pragma once
#include "link/command_codes.h"
#include "link/link_error.h"
#include "session/command_context.h"

#include <QByteArray>
#include <QString>

namespace mirelo::commands {

// Appends caption + text as an information line.
void reportLine(session::CommandContext& ctx, const QString& caption, const QString& text);

// One command over the link the caller opened (ctx.link()): builds the frame for `serial`,
// exchanges it and checks the reply. ok() only when the exchange succeeded, the reply code is
// the command plus 0x80 and the return code is 0; the reply then holds the whole reply frame.
// Otherwise the error says why: the link's own, Refused for a valid reply that is not the
// acceptance (the reply is kept then), Closed without a link, WriteFailed for data too long
// for a frame (nothing is sent).
link::ExchangeResult transact(session::CommandContext& ctx, qint64 serial, link::Command command,
                              const QByteArray& data = {});

// A command whose only outcome is success or failure, reported as caption + the matching text.
// An empty success text writes nothing on success.
bool simpleCommand(session::CommandContext& ctx, const QString& caption, qint64 serial,
                   link::Command command, const QByteArray& data, const QString& failText,
                   const QString& okText);

} // namespace mirelo::commands
