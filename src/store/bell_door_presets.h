#pragma once
#include "store/app_dir.h"

#include <QString>
#include <QTime>
#include <QVector>
#include <array>
#include <optional>

namespace mirelo::store {

// The bell list and the door time periods and groups as the dialogs last sent them, kept in
// their own sections of the dialog presets file MachineInfo.dat in the program folder. Each
// section is read and written key by key, so the file's other sections stay as they are.

constexpr int kBellSlots = 30;
constexpr int kDoorPeriods = 32;
constexpr int kFirstDoorGroup = 2;
constexpr int kLastDoorGroup = 16;

// Bits of a bell's day mask.
enum BellDay : int {
    Sunday = 1,
    Monday = 2,
    Tuesday = 4,
    Wednesday = 8,
    Thursday = 16,
    Friday = 32,
    Saturday = 64,
};

// One bell: its time text "HH:MM" and the days it rings on (mask above, 0 for none).
struct Bell {
    QString time;
    int days = 0;

    bool operator==(const Bell&) const = default;
};

// Section RingTime: RingTime<n> holds bell n's time, RingWeek<n> its mask in decimal, n = 1
// to 30; a slot without a bell holds an empty time and 0.
struct StoredBells {
    QVector<Bell> bells; // in slot order
    // The first slot that held no bell (31 when all 30 did): the terminal's slots from the list's
    // end up to this one are cleared when the list is written.
    int firstFree = 1;
};
// The list ends at the first slot with an empty time. A bell stored with no day ticked (mask 0)
// is kept, so the bells after it are not lost.
StoredBells loadBellList(const QString& file);
// Writes all 30 slots: the bells, then empty times and 0. False when the file cannot be written.
bool saveBellList(const QString& file, const QVector<Bell>& bells);

// Door time period p (1-32): for each day d (0 Monday to 6 Sunday) the opening window.
struct DoorPeriod {
    int number = 0;
    std::array<QTime, 7> start{};
    std::array<QTime, 7> end{};

    bool operator==(const DoorPeriod&) const = default;
};

// Section DoorTime<p>: StartTime<d> and EndTime<d> for d = 1 (Monday) to 7 (Sunday),
// "HH:MM:SS". Per key, in the order start 1, end 1, start 2, ...: 00:00:00 for an empty or
// missing value, the time for one that parses ("H:MM" and "H:MM:SS"), nullopt for one that does
// not (the dialog then keeps what it shows).
std::array<std::optional<QTime>, 14> loadDoorPeriod(const QString& file, int period);
bool saveDoorPeriod(const QString& file, const DoorPeriod& period);

// Access group g (2-16): four time period numbers, 0 for none.
struct DoorGroup {
    int number = 0;
    std::array<int, 4> periods{};

    bool operator==(const DoorGroup&) const = default;
};

// Section DoorGroup<g>: DoorTimeID1 to DoorTimeID4, a period number or empty for none. A value
// that is not a period number 1-32 reads as none.
std::array<int, 4> loadDoorGroup(const QString& file, int group);
bool saveDoorGroup(const QString& file, const DoorGroup& group);

// A stored time text: "H:MM" or "H:MM:SS" (one or two hour digits), within the day.
std::optional<QTime> parseStoredTime(const QString& text);

} // namespace mirelo::store
