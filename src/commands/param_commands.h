#pragma once
#include "session/command_context.h"
#include "store/terminal_params_file.h"

#include <QByteArray>
#include <QString>

namespace mirelo::commands {

// The terminal's working parameters travel in two blocks: the basic block (16 bytes, read by
// 0x30; bytes 8-15 written by 0x31) and the advanced block (12 bytes, 0x32 / 0x33).
constexpr int kBasicParamSize = 16;
constexpr int kAdvancedParamSize = 12;

// How many choices each list of the parameter dialog has; a byte read from the terminal that
// is not one of them leaves the list without a selection.
constexpr int kDateFormats = 3;
constexpr int kTimeFormats = 2;
constexpr int kPrecisions = 3;
constexpr int kWiegandModes = 3;
constexpr int kOnOff = 2;

// The Wiegand mode whose fixed area code field is in use (the others disable it).
constexpr int kWiegandFixedArea = 2;

// The three password bytes: 0, 0, 0 without a password; else the number of characters typed
// (high nibble of the first byte) and the value in the remaining 20 bits, most significant
// first. A field that is not a whole number of at most 6 digits counts as no password.
QByteArray encodeParamPassword(const QString& text);
// The password the three bytes give: the value with as many digits as the count says (empty
// for 0, 0, 0), so that encoding it gives the same bytes. The dialog never shows it.
QString decodeParamPassword(const QByteArray& bytes);

// One byte of a number field: empty (or not a whole number) gives 0xFF, a value above `max`
// gives `max`. The field keeps its text; only the byte sent is limited.
quint8 clampedByte(const QString& text, int max);

// The whole basic block as sent: bytes 0-7 zero, password, sleep (0-250), volume (0-5), 0xFF,
// date format * 16 + time format (0xFF when either list has no selection), 0xFF.
QByteArray encodeBasicParams(const store::TerminalParamFields& f);
// The advanced block: precision, area code (modulo 256; empty 0xFF), Wiegand mode, work code,
// real-time, template update, bell, lock delay (0-15), alarm threshold (3 bytes, 0-5000, empty
// FF FF FF), repeat interval (0-250). A list without a selection is sent as 0xFF.
QByteArray encodeAdvancedParams(const store::TerminalParamFields& f);

// Fills the fields the terminal's blocks give (everything but the password and the language,
// which stay as they are). A list index the list does not have becomes -1 (no selection). A
// number field read as 0xFF (FF FF FF for the alarm threshold), which is what an empty field
// is sent as, shows empty, so that it goes back unchanged.
void decodeParams(const QByteArray& basic, const QByteArray& advanced,
                  store::TerminalParamFields& f);

// The firmware text at the start of a basic block: up to 8 characters, ended by a zero byte.
QString firmwareVersion(const QByteArray& basic);

// The command routines, on the link the caller opened. The readers append caption + Msg46 on
// failure; a reply with fewer data bytes than the block is a failure too.
bool ReadBasicParams(session::CommandContext& ctx, const QString& caption, qint64 serial,
                     QByteArray* block);
bool ReadAdvancedParams(session::CommandContext& ctx, const QString& caption, qint64 serial,
                        QByteArray* block);
// The writers write no information line. `block` is the whole block (16 or 12 bytes).
bool WriteBasicParams(session::CommandContext& ctx, qint64 serial, const QByteArray& block);
bool WriteAdvancedParams(session::CommandContext& ctx, qint64 serial, const QByteArray& block);

// Writes both blocks from the fields: the basic block, then (after the RS-485 pause) the
// advanced block; a refused basic block sends no advanced block. Either failure appends
// caption + Msg13. When both are accepted the fields are saved to section TCParam of
// `presetsFile` (none when empty) and caption + Msg14 is appended.
bool SetTerminalParams(session::CommandContext& ctx, const QString& caption, qint64 serial,
                       const store::TerminalParamFields& f, const QString& presetsFile);

} // namespace mirelo::commands
