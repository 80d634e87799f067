#pragma once
#include "commands/user_codec.h"
#include "session/command_context.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace mirelo::commands {

// The user and template commands over the link the caller opened (ctx.link()). None writes a
// line of its own; the operations (ops/user_transfer.h) do.

// The DelayTime pause, made only on RS-485.
void userPause(session::CommandContext& ctx);

// 0x72: one page of `count` users (1 to 12) with `pageFlag`. A reply that came spoiled, or
// whose records are not the number asked for, is asked for again with flag 0x10 after a pause,
// at most three times; silence, a lost connection or a refusal ends it at once. Nullopt when
// the page could not be read.
std::optional<std::vector<TerminalUser>> ReadUserPage(session::CommandContext& ctx, qint64 serial,
                                                      std::uint8_t pageFlag, int count);

// 0x73 with `records` (n whole 30-byte records, 1 to 12). The result: 0xAFFF when the exchange
// failed, the reply is not 0xF3 or the return code is 1; 0xFFFF when the return code is 0, or
// another with no data; else the two data bytes as a mask (first byte high). False only
// together with 0xAFFF.
bool WriteUserBatch(session::CommandContext& ctx, qint64 serial, const QByteArray& records,
                    std::uint16_t& result);

// 0x44: the template of `finger` (1 or 2). Return code 0: the 338 bytes are saved as the
// employee's template file (replacing it); any return code but 0 and 1: true, no file. False
// when the exchange failed, the reply is not 0xC4, the return code is 1, the reply holds no
// whole template or the file cannot be written.
bool ReadTemplate(session::CommandContext& ctx, qint64 serial, const QString& userid, int finger);

// 0x45: the employee's template file for `finger`. No usable file (missing, short, damaged):
// true, nothing sent. Otherwise a pause, then the command; true unless the exchange failed,
// the reply is not 0xC5 or the return code is 1.
bool WriteTemplate(session::CommandContext& ctx, qint64 serial, const QString& userid, int finger);

// 0x4C with the number and 0xFF. True when the terminal answered with 0xCC, whatever its return
// code: a terminal that no longer holds the user has nothing to delete.
bool DeleteTerminalUser(session::CommandContext& ctx, qint64 serial, const QString& userid);

} // namespace mirelo::commands
