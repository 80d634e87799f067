#pragma once
#include "session/command_context.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace mirelo::commands {

// The status list block: the number of entries in use, then sixteen 10-byte descriptions in
// the terminals' code page, zero-padded. Read by 0x70, written by 0x71.
constexpr int kStatusCount = 16;
constexpr int kStatusTextBytes = 10;
constexpr int kStatusListSize = 1 + kStatusCount * kStatusTextBytes; // 161
// The code page of the terminals' texts.
constexpr int kStatusCodePage = 936;

// Whether a status description counts as one: not empty and not the status's own number.
bool statusDescribed(int n, const QString& text);

// The text in at most `maxBytes` bytes of `codePage`, cut before the first character that
// would not fit whole, so no double-byte character is split.
QByteArray cutToBytes(const QString& text, int maxBytes, int codePage = kStatusCodePage);

// The block for the descriptions of statuses 0-15 (blanks around them removed): the longest
// run of described statuses from status 0; a status without a description ends the list even
// when later ones have one.
QByteArray encodeStatusList(const std::array<QString, kStatusCount>& texts,
                            int codePage = kStatusCodePage);
// The described entries of a block read back: entry n up to its first zero byte, blanks
// removed, for n below the count (at most 16).
QStringList decodeStatusList(const QByteArray& block, int codePage = kStatusCodePage);

// The command routines on the link the caller opened. ReadStatusList appends caption +
// Msg166 on failure (a reply shorter than the block is one). WriteStatusList appends caption +
// Msg170 or Msg171.
bool ReadStatusList(session::CommandContext& ctx, const QString& caption, qint64 serial,
                    QByteArray* block);
bool WriteStatusList(session::CommandContext& ctx, const QString& caption, qint64 serial,
                     const QByteArray& block);

} // namespace mirelo::commands
