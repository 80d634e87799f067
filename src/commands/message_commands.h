#pragma once
#include "session/command_context.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>
#include <cstdint>

namespace mirelo::commands {

// Terminal messages: 50 numbered slots, each holding a message for everybody (employee 0) or
// for one employee, shown between two dates.
constexpr int kMessageSlots = 50;
constexpr int kMessageEntrySize = 11; // employee (5), start date (3), end date (3)
constexpr int kMessageTextSize = 48;
constexpr int kMessageSize = kMessageEntrySize + kMessageTextSize; // 59
// The slot number of the delete command that removes every message.
constexpr std::uint8_t kAllMessages = 0xFF;
// The code page of the texts on the terminal.
constexpr int kTerminalCodePage = 936;

// One used slot of the index (command 0x58).
struct MessageEntry {
    int slot = 0;
    std::uint64_t userId = 0; // 40 bits; 0 is a message for everybody
    QString startDate;        // "20yy-mm-dd" as the terminal holds it
    QString endDate;

    bool isPublic() const { return userId == 0; }
    bool operator==(const MessageEntry&) const = default;
};

// The used slots of an index reply, in slot order; a slot whose five employee bytes are all
// 0xFF is empty. A reply shorter than 50 entries gives the slots it holds.
QVector<MessageEntry> parseMessageIndex(const QByteArray& data);

// The text bytes in the terminal code page, cut before the first character that would take
// them past 48 bytes (a double-byte character is never split).
QByteArray messageTextBytes(const QString& text);
// The text as it fits a message: messageTextBytes() decoded again.
QString fitMessageText(const QString& text);
// The 59 bytes of the add command: employee (40 bits, most significant byte first), the dates
// as year - 2000 (two digits), month, day, then the text zero-filled to 48 bytes.
QByteArray encodeMessage(std::uint64_t userId, const QDate& start, const QDate& end,
                         const QString& text);
// The text of a read reply (bytes 11-58), up to its first zero byte.
QString messageTextOf(const QByteArray& data);

// The kind as the list shows it: Msg143 (public) or Msg144 (private).
QString messageKindText(std::uint64_t userId);

// 0x58: the used slots; caption + Msg104 on success, Msg103 on failure.
bool ReadMessageIndex(session::CommandContext& ctx, const QString& caption, qint64 serial,
                      QVector<MessageEntry>& entries);
// 0x56: the text of one slot; no line.
bool ReadMessageText(session::CommandContext& ctx, int slot, qint64 serial, QString& text);
// 0x57 with the 59 bytes of encodeMessage(); caption + Msg141 on success, Msg140 on failure.
bool AddMessage(session::CommandContext& ctx, const QString& caption, qint64 serial,
                const QByteArray& message);
// 0x59 for one slot, or kAllMessages; no line.
bool DeleteMessages(session::CommandContext& ctx, std::uint8_t slot, qint64 serial);

} // namespace mirelo::commands
