#pragma once
#include "session/command_context.h"
#include "store/bell_door_presets.h"

#include <QByteArray>
#include <QString>
#include <QTime>
#include <QVector>
#include <optional>

namespace mirelo::commands {

// The bell schedule (command 0x55, one slot at a time), door time periods (0x51) and access
// groups (0x53).

// A bell's time text: one or two hour digits, a colon, two minute digits (blanks and the masked
// edit's "_" ignored), within the day. nullopt for anything else.
std::optional<QTime> bellTimeOf(const QString& text);
// The text a bell is listed and stored with: "HH:MM".
QString bellTimeText(const QTime& t);

// Slot data: slot number (1-30), hour, minute, day mask. A cleared slot is 0, 0, 0.
QByteArray bellSlotData(int slot, const QTime& time, int days);
QByteArray clearedBellSlotData(int slot);

// What is written for a list: the bells in slots 1 to C, then the slots from C + 1 up to the
// first slot that was free when the list was read (firstFree) cleared, so bells deleted since
// are removed from the terminal and the list ends at a cleared slot. At most 30 slots. nullopt
// when a bell's time is not a time (nothing may be sent for it).
struct BellSchedule {
    QVector<store::Bell> bells;
    int firstFree = 1;
};
std::optional<QVector<QByteArray>> bellSlotSequence(const BellSchedule& schedule);

// One 0x55 exchange; no information line.
bool SetOneBell(session::CommandContext& ctx, qint64 serial, const QByteArray& slotData);
// Writes the schedule slot by slot (DelayTime pause before each on RS-485); the first refused
// slot ends it with caption + Msg7, the slots sent before it stay. caption + Msg8 on success.
bool SetBellSchedule(session::CommandContext& ctx, const QString& caption, qint64 serial,
                     const BellSchedule& schedule);

// Period data (29 bytes): the period number, then per day Monday to Sunday start hour, start
// minute, end hour, end minute. Seconds are not sent.
QByteArray doorPeriodData(const store::DoorPeriod& period);
// Group data (5 bytes): the group number, then its four period numbers (0 none).
QByteArray doorGroupData(const store::DoorGroup& group);

// caption + Msg10 / Msg9 (failure).
bool SetDoorPeriod(session::CommandContext& ctx, const QString& caption, qint64 serial,
                   const store::DoorPeriod& period);
// caption + Msg12 / Msg11 (failure).
bool SetDoorGroup(session::CommandContext& ctx, const QString& caption, qint64 serial,
                  const store::DoorGroup& group);

} // namespace mirelo::commands
