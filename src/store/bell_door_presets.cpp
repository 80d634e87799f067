/*
 * Reads and writes the bell list, the door time periods and the door groups as keyed values in
 * named sections of a profile file. Each load opens the file through ProfileFile, and each save
 * hands one section's key list to writeStrings. Section and key names carry numbers (RingTime<n>,
 * DoorTime<p>, DoorGroup<g>, StartTime<d>), so a load and the save that pairs with it must use the
 * same numbering. Loads turn empty or unreadable values into defaults rather than failing, and
 * saves write every key of their section, blanks included.
 */
#include "store/bell_door_presets.h"


#include "store/profile_file.h"

#include <QRegularExpression>

namespace mirelo::store {

namespace {

// Load and save share this section name; the keys inside it carry the slot number, RingTime1 to
// RingTime30.
const QString kRingSection = QStringLiteral("RingTime");

QString doorTimeSection(int period) {
    return QStringLiteral("DoorTime%1").arg(period);
}

QString doorGroupSection(int group) {
    return QStringLiteral("DoorGroup%1").arg(group);
}

} // namespace

StoredBells loadBellList(const QString& file) {
    const ProfileFile f(file);
    StoredBells out;
    // Starts one past the last slot, so a list that fills all 30 slots reports 31; the loop lowers
    // it at the first empty time.
    out.firstFree = kBellSlots + 1;
    for (int n = 1; n <= kBellSlots; ++n) {
        const QString time = f.readString(kRingSection, QStringLiteral("RingTime%1").arg(n));
        // An empty time ends the list, so a bell stored in slot 5 after an empty slot 4 is never
        // read.
        if (time.isEmpty()) {
            out.firstFree = n;
            break;
        }
        // The weekday mask gets 0 as its fallback, and a bell with mask 0 is still appended.
        out.bells.append({time, f.readInt(kRingSection, QStringLiteral("RingWeek%1").arg(n), 0)});
    }
    return out;
}

bool saveBellList(const QString& file, const QVector<Bell>& bells) {
    QList<QPair<QString, QString>> keys;
    for (int n = 1; n <= kBellSlots; ++n) {
        // Slots past the list's end get an empty Bell, so a shorter list blanks the slots that a
        // longer one filled before; bells beyond the 30th are not written.
        const Bell b = n <= bells.size() ? bells[n - 1] : Bell{};
        keys.append({QStringLiteral("RingTime%1").arg(n), b.time});
        keys.append({QStringLiteral("RingWeek%1").arg(n), QString::number(b.days)});
    }
    return ProfileFile(file).writeStrings(kRingSection, keys);
}

std::optional<QTime> parseStoredTime(const QString& text) {
    // Hours and minutes take one or two digits and seconds are optional: "7:05" and "07:05:30"
    // match, while "7" and "7:05:30:1" do not.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(),
                  m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    // The pattern lets through "25:00" or "9:75"; QTime rejects them here, so they give nullopt.
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::array<std::optional<QTime>, 14> loadDoorPeriod(const QString& file, int period) {
    const ProfileFile f(file);
    const QString section = doorTimeSection(period);
    std::array<std::optional<QTime>, 14> out;
    for (int d = 1; d <= 7; ++d) {
        for (int which = 0; which < 2; ++which) {
            const QString key =
                (which == 0 ? QStringLiteral("StartTime%1") : QStringLiteral("EndTime%1")).arg(d);
            const QString value = f.readString(section, key);
            // The index 2*(d-1)+which interleaves the days: Monday start is 0, Monday end is 1,
            // Tuesday start is 2, and so on up to Sunday end at 13. An empty value becomes
            // midnight, and a value that does not parse stays nullopt.
            out[2 * (d - 1) + which] =
                value.isEmpty() ? std::optional<QTime>(QTime(0, 0)) : parseStoredTime(value);
        }
    }
    return out;
}

bool saveDoorPeriod(const QString& file, const DoorPeriod& period) {
    // A time never set is written as midnight.
    const auto text = [](const QTime& t) {
        // Seconds are always written, so a time shown as 8:30 is stored as "08:30:00".
        return (t.isValid() ? t : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"));
    };
    QList<QPair<QString, QString>> keys;
    for (int d = 1; d <= 7; ++d) {
        keys.append({QStringLiteral("StartTime%1").arg(d), text(period.start[d - 1])});
        keys.append({QStringLiteral("EndTime%1").arg(d), text(period.end[d - 1])});
    }
    // The period's own number picks the section: number 3 writes DoorTime3.
    return ProfileFile(file).writeStrings(doorTimeSection(period.number), keys);
}

std::array<int, 4> loadDoorGroup(const QString& file, int group) {
    const ProfileFile f(file);
    std::array<int, 4> out{};
    for (int i = 0; i < 4; ++i) {
        // The value is parsed with 0 as its fallback; anything outside 1 to 32, such as 0 or 40,
        // is kept as 0, meaning none.
        const int n = ProfileFile::parseInt(
            f.readString(doorGroupSection(group), QStringLiteral("DoorTimeID%1").arg(i + 1)), 0);
        out[i] = n >= 1 && n <= kDoorPeriods ? n : 0;
    }
    return out;
}

bool saveDoorGroup(const QString& file, const DoorGroup& group) {
    QList<QPair<QString, QString>> keys;
    for (int i = 0; i < 4; ++i) {
        const int n = group.periods[i];
        // A 0 or negative number is written as an empty value, which loadDoorGroup reads back as
        // 0.
        keys.append(
            {QStringLiteral("DoorTimeID%1").arg(i + 1), n > 0 ? QString::number(n) : QString()});
    }
    return ProfileFile(file).writeStrings(doorGroupSection(group.number), keys);
}

} // namespace mirelo::store
