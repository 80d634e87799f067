#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace mirelo::ops {

// The scheduled record download: up to five times of day kept in the first BasePara row as
// "HH:MM" joined by ";" (5, 11, 17, 23 or 29 characters).

constexpr int kMaxScheduleTimes = 5;
constexpr int kScheduleTimeLength = 5;                            // "HH:MM"
constexpr int kMaxScheduleTextLength = kMaxScheduleTimes * 6 - 1; // 29
constexpr int kScheduleTimerMs = 1000;                            // Timer3

// A DownRecTime text read entry by entry: the times of day in their stored order, and the
// entries that are not a time ("HH:MM"), which are skipped. Empty entries are passed over.
struct ScheduleTimes {
    QList<QTime> times;
    QStringList invalid;
};
ScheduleTimes parseScheduleTimes(const QString& downRecTime);

// The next download time "HH:MM" at `now` (time of day), empty when nothing is scheduled: the
// earliest time later than now (a time equal to now counts as passed); when none is later, the
// earliest time, due again tomorrow. Times need not be in ascending order; entries that are not
// times are skipped.
QString nextDownloadTime(bool enabled, const QString& downRecTime, const QTime& now);

// Timer3's decision on one tick: whether the download at `next` ("HH:MM") is due at `now`, the
// previous tick having been at `previousTick`. Due in the first tick at or after HH:MM:00 that
// falls into that minute, so a tick that comes late by a few milliseconds does not miss the
// day's download, and a time already passed when the schedule was computed does not fire.
bool scheduleDue(const QString& next, const QDateTime& previousTick, const QDateTime& now);

// The first BasePara row as the schedule reads it.
struct BaseParaSchedule {
    bool hasRow = false;
    bool isAutoDownRec = false;
    QString downRecTime;
};
BaseParaSchedule loadSchedule(const QSqlDatabase& db, QString* error = nullptr);

// The scheduled download as the console's Timer3 and mirelo-cli serve keep it: the schedule last
// read, its next time, and the previous tick.
class DownloadSchedule {
public:
    // Takes the schedule as read at `now`. The first one, or one that differs from the one
    // held, gets its next time; a time that has just passed then waits for tomorrow, even
    // within its minute. True when it was taken anew.
    bool update(const BaseParaSchedule& s, const QDateTime& now);
    // The next time again from the schedule held (after a download, or when the console
    // recomputes it).
    void restart(const QDateTime& now);
    // One tick (scheduleDue): whether the download is due at `now`.
    bool tick(const QDateTime& now);
    // "HH:MM", empty when nothing is scheduled.
    QString next() const { return m_next; }

private:
    bool m_read = false;
    BaseParaSchedule m_schedule;
    QString m_next;
    QDateTime m_lastTick;
};

// Writes IsAutoDownRec and DownRecTime into the first BasePara row, or inserts a row with
// Company = `companyForNewRow` when there is none. False with `error` when a statement failed.
bool saveSchedule(const QSqlDatabase& db, bool enabled, const QString& downRecTime,
                  const QString& companyForNewRow, QString* error = nullptr);

// Adding a time in the schedule dialog: "hh:mm" appended, after ";" when the list is not empty.
enum class AddTimeResult { Added, TooMany, AlreadyThere };
AddTimeResult addScheduleTime(QString& downRecTime, const QTime& t);

} // namespace mirelo::ops
