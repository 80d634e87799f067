/*
 * Turns the rows of the record query into RecordRows for the grid and the exports, and counts a
 * range's records and the punches the view leaves out. SqlRecordSource runs its statement once,
 * from a constructor through run(), which looks up each column's position by name. next() then
 * reads one row at a time, forward only, and leaves a field empty when its column is absent.
 * readCheckTime turns a stored time into a wall-clock QDateTime in Qt::UTC, first trying a fast
 * text parse and then store::readDateTime. countHiddenRecords counts from Checkinout, and
 * hiddenRecordsText turns those counts into a message.
 */
#include "records/sql_record_source.h"

#include "store/data_module.h"
#include "store/database.h"
#include "store/texts.h"

#include <QSqlError>
#include <QSqlRecord>

namespace mirelo::records {

namespace {

// Fast path for the stored text form "yyyy-MM-dd HH:mm:ss" (a 'T' or further digits after the
// seconds are accepted too); returns an invalid time when the text has another form.
QDateTime parseStoredTime(QStringView s) {
    // "yyyy-MM-dd HH:mm:ss" is exactly 19 characters, so a shorter text cannot match; anything
    // past the 19th character is never read, so a fraction is dropped and the time keeps whole
    // seconds.
    if (s.size() < 19)
        return {};
    // Reads `len` characters from `at` as an unsigned decimal and fails on the first one that is
    // not an ASCII digit, so a sign, a space or a non-Latin digit sends the text to the slow path.
    const auto num = [&](qsizetype at, qsizetype len, int& out) {
        int v = 0;
        for (qsizetype i = at; i < at + len; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        out = v;
        return true;
    };
    int y, mo, d, h, mi, se;
    // The separators are checked at fixed positions, so "yyyy-M-d" or a two-digit year fails here
    // and is left to store::readDateTime.
    if (!num(0, 4, y) || s[4] != u'-' || !num(5, 2, mo) || s[7] != u'-' || !num(8, 2, d) ||
        (s[10] != u' ' && s[10] != u'T') || !num(11, 2, h) || s[13] != u':' || !num(14, 2, mi) ||
        s[16] != u':' || !num(17, 2, se))
        return {};
    // The digits alone do not prove a real date: a month of 13 or a 31st in a 30-day month makes
    // QDate invalid, and the text falls back to the slow path.
    const QDate date(y, mo, d);
    const QTime time(h, mi, se);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QString text(const QSqlQuery& q, int col) {
    // A column the statement lacks (position -1) and a null value both give an empty string.
    return col < 0 ? QString() : q.value(col).toString();
}

std::optional<int> optionalInt(const QSqlQuery& q, int col) {
    // An absent column, a null and a non-numeric value all give nullopt, so an older view without
    // WorkType or AttFlag leaves these fields empty rather than 0.
    if (col < 0)
        return std::nullopt;
    const QVariant v = q.value(col);
    bool ok = false;
    const int n = v.toInt(&ok);
    return v.isNull() || !ok ? std::nullopt : std::optional<int>(n);
}

} // namespace

QDateTime readCheckTime(const QVariant& v) {
    if (v.isNull())
        return {};
    // Only values the driver hands over as text take the fast path; a timestamp from PostgreSQL
    // goes straight to store::readDateTime.
    if (v.typeId() == QMetaType::QString) {
        const QDateTime fast = parseStoredTime(v.toString());
        if (fast.isValid())
            return fast;
    }
    const QDateTime t = store::readDateTime(v);
    // Keeps the date and time of day as they were read and only relabels them as Qt::UTC, so no
    // zone conversion changes the time that is shown.
    return t.isValid() ? QDateTime(t.date(), t.time(), Qt::UTC) : QDateTime();
}

SqlRecordSource::SqlRecordSource(const QSqlDatabase& db, const RecordRange& range) : m_query(db) {
    // The grid's own statement, so that the file holds the records in the grid's query order.
    const store::UserQuery query = store::recordQuery(range.from, range.to);
    // Runs the full statement, so every column of the view has a position and next() fills the
    // whole row.
    run(query.sql, query.params);
}

SqlRecordSource::SqlRecordSource(const QSqlDatabase& db, const RecordRange& range,
                                 const ExportOptions& options)
    : m_query(db) {
    // The order here matches the bit order of options.fields: bit i selects columns[i]. For
    // example, fields 0b101 selects Userid and CheckTime. Logid is never listed, so export rows
    // carry logId 0.
    static const char* const columns[kExportFieldCount] = {"Userid",     "Name",       "CheckTime",
                                                           "Sensorid",   "ClientName", "CheckType",
                                                           "StatusText", "DeptName",   "Duty"};
    QStringList wanted;
    for (int i = 0; i < kExportFieldCount; ++i) {
        if (options.fields & (1u << i))
            wanted.append(QString::fromLatin1(columns[i]));
    }
    store::UserQuery query = store::recordQuery(range.from, range.to);
    // Same statement and order as the grid's, with only the columns written.
    const QLatin1String all("SELECT * ");
    // The select list is narrowed only when the statement begins with "SELECT * " and at least one
    // field is chosen; otherwise the full statement runs. Columns that are not selected get
    // position -1 in run(), and next() leaves them empty.
    if (!wanted.isEmpty() && query.sql.startsWith(all, Qt::CaseInsensitive))
        query.sql.replace(0, all.size(), QStringLiteral("SELECT ") + wanted.join(u',') + u' ');
    run(query.sql, query.params);
}

void SqlRecordSource::run(const QString& sql, const QVariantList& params) {
    // Must be set before the statement runs to take effect; forward-only reading keeps no earlier
    // rows, which is what lets an export of any size stream.
    m_query.setForwardOnly(true);
    if (!store::execSql(m_query, sql, params))
        m_error = m_query.lastError().text();
    const QSqlRecord rec = m_query.record();
    // Positions are looked up by name rather than fixed, so the narrowed export statement and a
    // view without some columns both map correctly.
    m_logId = rec.indexOf(QStringLiteral("Logid"));
    m_userId = rec.indexOf(QStringLiteral("Userid"));
    m_name = rec.indexOf(QStringLiteral("Name"));
    m_checkTime = rec.indexOf(QStringLiteral("CheckTime"));
    m_sensorId = rec.indexOf(QStringLiteral("Sensorid"));
    m_clientName = rec.indexOf(QStringLiteral("ClientName"));
    m_checkType = rec.indexOf(QStringLiteral("CheckType"));
    m_statusText = rec.indexOf(QStringLiteral("StatusText"));
    m_deptName = rec.indexOf(QStringLiteral("DeptName"));
    m_duty = rec.indexOf(QStringLiteral("Duty"));
    m_clientId = rec.indexOf(QStringLiteral("Clientid"));
    m_workType = rec.indexOf(QStringLiteral("WorkType"));
    m_attFlag = rec.indexOf(QStringLiteral("AttFlag"));
}

bool SqlRecordSource::next(RecordRow& row) {
    // After a failed statement no row is read again. At the end of the rows, a driver error is
    // told apart from a plain end by lastError(), so after false a caller checks error() to know
    // which it was.
    if (!m_error.isEmpty() || !m_query.next()) {
        if (m_error.isEmpty() && m_query.lastError().isValid())
            m_error = m_query.lastError().text();
        return false;
    }
    // Without a Logid column, as in the narrowed export statement, the record number is 0.
    row.logId = m_logId < 0 ? 0 : m_query.value(m_logId).toLongLong();
    row.userId = text(m_query, m_userId);
    row.name = text(m_query, m_name);
    row.checkTime = m_checkTime < 0 ? QDateTime() : readCheckTime(m_query.value(m_checkTime));
    row.sensorId = text(m_query, m_sensorId);
    row.clientName = text(m_query, m_clientName);
    row.checkType = text(m_query, m_checkType);
    row.statusText = text(m_query, m_statusText);
    row.deptName = text(m_query, m_deptName);
    row.duty = text(m_query, m_duty);
    row.clientId = text(m_query, m_clientId);
    row.workType = optionalInt(m_query, m_workType);
    row.attFlag = optionalInt(m_query, m_attFlag);
    return true;
}

std::optional<HiddenRecords> countHiddenRecords(const QSqlDatabase& db, const RecordRange& range,
                                                QString* error) {
    // One flag per reason and punch, then the punches with any flag, counted: a direct count,
    // so a terminal or status registered twice (which doubles rows of the view) cannot hide it.
    static const char* const sql =
        "SELECT count(*), sum(nu), sum(nd), sum(nt), sum(ns) FROM ("
        "SELECT CASE WHEN EXISTS (SELECT 1 FROM Userinfo u WHERE u.Userid = c.Userid) "
        "THEN 0 ELSE 1 END AS nu, "
        "CASE WHEN EXISTS (SELECT 1 FROM Userinfo u WHERE u.Userid = c.Userid) AND NOT EXISTS "
        "(SELECT 1 FROM Userinfo u INNER JOIN Dept d ON u.Deptid = d.Deptid "
        "WHERE u.Userid = c.Userid) THEN 1 ELSE 0 END AS nd, "
        "CASE WHEN EXISTS (SELECT 1 FROM FingerClient f WHERE f.ClientNumber = c.Sensorid) "
        "THEN 0 ELSE 1 END AS nt, "
        "CASE WHEN EXISTS (SELECT 1 FROM Status s WHERE s.StatusChar = c.CheckType) "
        "THEN 0 ELSE 1 END AS ns "
        "FROM Checkinout c WHERE c.CheckTime >= ? AND c.CheckTime < ?) flags "
        "WHERE nu + nd + nt + ns > 0";
    // The two parameters are the range's bounds in the same half-open form as the record query:
    // from inclusive, to exclusive.
    QSqlQuery q(db);
    if (!store::execSql(q, QString::fromLatin1(sql),
                        {store::sqlDateTime(range.from), store::sqlDateTime(range.to)}) ||
        !q.next()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    HiddenRecords h;
    // count(*) gives 0 and each sum() gives null when no punch is hidden; null reads as 0 here. A
    // punch can count under several reasons, so the reasons may add up to more than total. nd is 1
    // only when the employee exists, so nu and nd are never both 1 for the same punch.
    h.total = q.value(0).toLongLong();
    h.unknownEmployee = q.value(1).toLongLong();
    h.unknownDepartment = q.value(2).toLongLong();
    h.unknownTerminal = q.value(3).toLongLong();
    h.unknownStatus = q.value(4).toLongLong();
    return h;
}

QString hiddenRecordsText(const HiddenRecords& hidden) {
    if (hidden.total <= 0)
        return {};
    // Replaces only the first "%d" in the translated text; a text without "%d" is used unchanged.
    const auto filled = [](const store::TextKey& key, qint64 n) {
        QString text = store::text(key);
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at >= 0)
            text.replace(at, 2, QString::number(n));
        return text;
    };
    QStringList reasons;
    const std::pair<store::TextKey, qint64> parts[] = {
        {texts::Resource::RecordsHiddenUser, hidden.unknownEmployee},
        {texts::Resource::RecordsHiddenDept, hidden.unknownDepartment},
        {texts::Resource::RecordsHiddenClient, hidden.unknownTerminal},
        {texts::Resource::RecordsHiddenStatus, hidden.unknownStatus}};
    // Only reasons with a positive count are listed, in this fixed order. For example, 3 unknown
    // employees and 2 unknown statuses give the headline filled with total 5, followed by "…3…;
    // …2…".
    for (const auto& [key, n] : parts)
        if (n > 0)
            reasons << filled(key, n);
    return filled(texts::Resource::RecordsHidden, hidden.total) +
           reasons.join(QStringLiteral("; "));
}

qint64 countRecords(const QSqlDatabase& db, const RecordRange& range, QString* error) {
    // Counts V_Record over the same half-open range as the record query. -1 on failure keeps an
    // error apart from an empty range's 0.
    QSqlQuery q(db);
    if (!store::execSql(q, QString::fromLatin1(kRecordCountQuery),
                        {store::sqlDateTime(range.from), store::sqlDateTime(range.to)}) ||
        !q.next()) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    return q.value(0).toLongLong();
}

} // namespace mirelo::records
