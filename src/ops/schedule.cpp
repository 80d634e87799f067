#include "ops/schedule.h"

#include "store/database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace mirelo::ops {

namespace {

// "HH:MM" with hours 00-23 and minutes 00-59, as the schedule dialog writes it.
std::optional<QTime> parseTimeOfDay(QStringView s) {
    if (s.size() != kScheduleTimeLength || s[2] != QLatin1Char(':'))
        return std::nullopt;
    for (int i : {0, 1, 3, 4})
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return std::nullopt;
    const int h = s.left(2).toInt();
    const int m = s.mid(3, 2).toInt();
    if (h > 23 || m > 59)
        return std::nullopt;
    return QTime(h, m);
}

QString hhmm(const QTime& t) {
    return t.toString(QStringLiteral("HH:mm"));
}

} // namespace

ScheduleTimes parseScheduleTimes(const QString& downRecTime) {
    ScheduleTimes out;
    // One unreadable entry (a hand-edited row) costs that entry only, not the whole schedule.
    for (const QString& entry : downRecTime.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (const auto t = parseTimeOfDay(entry))
            out.times << *t;
        else
            out.invalid << entry;
    }
    return out;
}

QString nextDownloadTime(bool enabled, const QString& downRecTime, const QTime& now) {
    if (!enabled)
        return {};
    const QList<QTime> times = parseScheduleTimes(downRecTime).times;
    if (times.isEmpty())
        return {};
    // The earliest later time today, else the earliest time tomorrow. For times in ascending
    // order this is the first later one; for times added out of order it still finds every
    // one of them in turn.
    std::optional<QTime> later;
    QTime earliest = times.first();
    for (const QTime& t : times) {
        if (t < earliest)
            earliest = t;
        if (t > now && (!later || t < *later))
            later = t;
    }
    return hhmm(later ? *later : earliest);
}

bool scheduleDue(const QString& next, const QDateTime& previousTick, const QDateTime& now) {
    const auto t = parseTimeOfDay(next);
    if (!t || !now.isValid())
        return false;
    const QDateTime target(now.date(), *t);
    if (now < target || now >= target.addSecs(60))
        return false;
    // Exactly one tick of the minute fires: the first at or after HH:MM:00.
    return !previousTick.isValid() || previousTick < target;
}

BaseParaSchedule loadSchedule(const QSqlDatabase& db, QString* error) {
    BaseParaSchedule s;
    const QVector<QSqlRecord> rows = store::selectRows(
        db, QStringLiteral("SELECT IsAutoDownRec, DownRecTime FROM BasePara"), {}, error);
    if (rows.isEmpty())
        return s;
    s.hasRow = true;
    s.isAutoDownRec = rows.first().value(0).toBool();
    s.downRecTime = rows.first().value(1).toString();
    return s;
}

bool DownloadSchedule::update(const BaseParaSchedule& s, const QDateTime& now) {
    if (m_read && s.hasRow == m_schedule.hasRow && s.isAutoDownRec == m_schedule.isAutoDownRec &&
        s.downRecTime == m_schedule.downRecTime)
        return false;
    m_read = true;
    m_schedule = s;
    restart(now);
    return true;
}

void DownloadSchedule::restart(const QDateTime& now) {
    m_next = nextDownloadTime(m_schedule.hasRow && m_schedule.isAutoDownRec, m_schedule.downRecTime,
                              now.time());
    m_lastTick = now;
}

bool DownloadSchedule::tick(const QDateTime& now) {
    const bool due = scheduleDue(m_next, m_lastTick, now);
    m_lastTick = now;
    return due;
}

bool saveSchedule(const QSqlDatabase& db, bool enabled, const QString& downRecTime,
                  const QString& companyForNewRow, QString* error) {
    QString readError;
    const QVector<QSqlRecord> rows =
        store::selectRows(db, QStringLiteral("SELECT Company FROM BasePara"), {}, &readError);
    if (!readError.isEmpty()) {
        if (error)
            *error = readError;
        return false;
    }
    QSqlQuery q(db);
    // BasePara holds one row of base parameters; should there be more, they all keep the
    // same schedule, so whichever the engine returns first is right.
    const bool ok =
        rows.isEmpty()
            ? store::execSql(q,
                             QStringLiteral("INSERT INTO BasePara (Company, IsAutoDownRec, "
                                            "DownRecTime) VALUES (:Company, :IsAutoDownRec, "
                                            ":DownRecTime)"),
                             {companyForNewRow, enabled, downRecTime})
            : store::execSql(q,
                             QStringLiteral("UPDATE BasePara SET IsAutoDownRec=:IsAutoDownRec, "
                                            "DownRecTime=:DownRecTime"),
                             {enabled, downRecTime});
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

AddTimeResult addScheduleTime(QString& downRecTime, const QTime& t) {
    if (downRecTime.size() >= kMaxScheduleTextLength)
        return AddTimeResult::TooMany;
    const QString text = hhmm(t);
    if (downRecTime.contains(text))
        return AddTimeResult::AlreadyThere;
    if (!downRecTime.isEmpty())
        downRecTime += QLatin1Char(';');
    downRecTime += text;
    return AddTimeResult::Added;
}

} // namespace mirelo::ops
