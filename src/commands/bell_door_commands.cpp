/*
 * Builds the byte payloads for bell schedules, door time periods and access groups, then sends
 * them through transact or simpleCommand. A bell's time text goes through bellTimeOf, then
 * bellSlotData, and bellSlotSequence decides which slots are written with a bell and which are
 * cleared. SetBellSchedule then sends that sequence one exchange per slot. A door period or a
 * group is a single exchange, built by doorPeriodData or doorGroupData.
 */
#include "commands/bell_door_commands.h"

#include "commands/command_exchange.h"
#include "store/texts.h"

#include <QRegularExpression>

namespace mirelo::commands {

using link::Command;

// Blanks and underscores are stripped before matching, so "9 : 05" gives 09:05, but "9:5" fails
// the two-digit minute rule. "24:00" passes the pattern, but QTime rejects it, so the result is
// nullopt.
std::optional<QTime> bellTimeOf(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('_'));
    t.remove(QLatin1Char(' '));
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d\\d)$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString bellTimeText(const QTime& t) {
    return t.toString(QStringLiteral("HH:mm"));
}

QByteArray bellSlotData(int slot, const QTime& time, int days) {
    QByteArray d(4, '\0');
    d[0] = static_cast<char>(slot);
    d[1] = static_cast<char>(time.hour());
    d[2] = static_cast<char>(time.minute());
    // Only the day mask is masked here, so a mask above 0xFF keeps its low eight bits; the other
    // fields are plain one-byte casts.
    d[3] = static_cast<char>(days & 0xFF);
    return d;
}

QByteArray clearedBellSlotData(int slot) {
    return bellSlotData(slot, QTime(0, 0), 0);
}

// Example: two bells with firstFree 4 give slots 1 and 2 with the bells, clear slots 3 and 4, and
// stop at slot 5. An empty list with firstFree 1 still gives one cleared slot 1. A bad time in any
// bell gives nullopt before anything is sent.
std::optional<QVector<QByteArray>> bellSlotSequence(const BellSchedule& schedule) {
    QVector<QByteArray> out;
    const qsizetype count = schedule.bells.size();
    for (int i = 0; i < store::kBellSlots; ++i) {
        const int slot = i + 1;
        if (i < count) {
            const store::Bell& b = schedule.bells[i];
            const std::optional<QTime> t = bellTimeOf(b.time);
            if (!t)
                return std::nullopt;
            out.append(bellSlotData(slot, *t, b.days));
        } else if (slot > schedule.firstFree) {
            break;
        } else {
            out.append(clearedBellSlotData(slot));
        }
    }
    return out;
}

bool SetOneBell(session::CommandContext& ctx, qint64 serial, const QByteArray& slotData) {
    return transact(ctx, serial, Command::WriteBell, slotData).ok();
}

bool SetBellSchedule(session::CommandContext& ctx, const QString& caption, qint64 serial,
                     const BellSchedule& schedule) {
    // A time that does not parse fails the whole schedule with the same Msg7 line as a refused
    // slot, before any exchange.
    const std::optional<QVector<QByteArray>> sequence = bellSlotSequence(schedule);
    if (!sequence) {
        reportLine(ctx, caption, store::text(texts::Msg7));
        return false;
    }
    for (const QByteArray& slot : *sequence) {
        // Yields to the context before every slot. On RS-485 it also pauses first, the very first
        // slot included.
        ctx.yield();
        if (ctx.machine().LinkKind == link::LinkRs485)
            ctx.rs485Pause();
        // Stops at the first failed slot; the slots already written stay on the terminal.
        if (!SetOneBell(ctx, serial, slot)) {
            reportLine(ctx, caption, store::text(texts::Msg7));
            return false;
        }
    }
    reportLine(ctx, caption, store::text(texts::Msg8));
    return true;
}

QByteArray doorPeriodData(const store::DoorPeriod& period) {
    // The payload is 29 bytes: the number, then four bytes for each day index 0 to 6, so day 2
    // fills bytes 9 to 12.
    QByteArray d(29, '\0');
    d[0] = static_cast<char>(period.number);
    // A time never set counts as midnight.
    const auto hour = [](const QTime& t) { return static_cast<char>(t.isValid() ? t.hour() : 0); };
    const auto minute = [](const QTime& t) {
        return static_cast<char>(t.isValid() ? t.minute() : 0);
    };
    for (int day = 0; day < 7; ++day) {
        d[1 + 4 * day] = hour(period.start[day]);
        d[2 + 4 * day] = minute(period.start[day]);
        d[3 + 4 * day] = hour(period.end[day]);
        d[4 + 4 * day] = minute(period.end[day]);
    }
    return d;
}

QByteArray doorGroupData(const store::DoorGroup& group) {
    QByteArray d(5, '\0');
    d[0] = static_cast<char>(group.number);
    // Each of the four period numbers becomes one byte after the group number.
    for (int i = 0; i < 4; ++i)
        d[1 + i] = static_cast<char>(group.periods[i]);
    return d;
}

bool SetDoorPeriod(session::CommandContext& ctx, const QString& caption, qint64 serial,
                   const store::DoorPeriod& period) {
    // Msg9 is the failure text and Msg10 the success text, in the order simpleCommand takes them.
    return simpleCommand(ctx, caption, serial, Command::WriteDoorPeriods, doorPeriodData(period),
                         store::text(texts::Msg9), store::text(texts::Msg10));
}

bool SetDoorGroup(session::CommandContext& ctx, const QString& caption, qint64 serial,
                  const store::DoorGroup& group) {
    return simpleCommand(ctx, caption, serial, Command::WriteGroup, doorGroupData(group),
                         store::text(texts::Msg11), store::text(texts::Msg12));
}

} // namespace mirelo::commands
