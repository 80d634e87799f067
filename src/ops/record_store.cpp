#include "ops/record_store.h"

#include "store/database.h"

#include <QSqlError>
#include <QSqlRecord>

namespace mirelo::ops {

using commands::AttRecord;

namespace {

// Popups (and so photos) only come with small batches: a poll that brings many punches at once
// lists them without a notice each.
constexpr int kPopupBatchLimit = 5;

const char* const kFindPunch = "Select 1 from Checkinout where Userid=:Userid and "
                               "CheckTime=:Checktime and Sensorid=:Sensorid";
const char* const kInsertPunch =
    "Insert into Checkinout(Userid,Checktime,Checktype,Sensorid,WorkType,AttFlag) "
    "values(:Userid,:Checktime,:Checktype,:Sensorid,:WorkType,:AttFlag)";
const char* const kEmployee =
    "SELECT Userinfo.Userid, Userinfo.Name, Userinfo.Deptid, Userinfo.Duty, Userinfo.IDCard, "
    "Userinfo.Cardnum, Userinfo.Picture, Dept.DeptName "
    "FROM Userinfo LEFT JOIN Dept ON Userinfo.Deptid=Dept.Deptid where Userid=:Userid";

} // namespace

RecordStore::RecordStore(const QSqlDatabase& db, const store::StatusCache& cache)
    : m_db(db), m_cache(cache) {}

int RecordStore::effectiveStatus(int terminalStatus, std::optional<int> recStatus) {
    if (recStatus == 1)
        return 0;
    if (recStatus == 2)
        return 1;
    return terminalStatus;
}

bool RecordStore::prepare() {
    if (m_prepared)
        return true;
    if (!m_db.isOpen()) {
        m_error = QStringLiteral("no database connection");
        return false;
    }
    m_find = QSqlQuery(m_db);
    m_find.setForwardOnly(true);
    m_insert = QSqlQuery(m_db);
    if (!m_find.prepare(QString::fromLatin1(kFindPunch))) {
        m_error = m_find.lastError().text();
        return false;
    }
    if (!m_insert.prepare(QString::fromLatin1(kInsertPunch))) {
        m_error = m_insert.lastError().text();
        return false;
    }
    m_prepared = true;
    return true;
}

std::optional<int> RecordStore::recStatusOf(qint64 serial) {
    if (!m_recStatusLoaded) {
        // Read once per download; a table that cannot be read leaves every status as sent.
        m_recStatus = store::loadRecStatus(m_db);
        m_recStatusLoaded = true;
    }
    const auto* row = store::findRecStatus(m_recStatus, QString::number(serial));
    if (!row)
        return std::nullopt;
    return row->recStatus;
}

bool RecordStore::storeBatch(OperationContext& ctx, const std::vector<AttRecord>& records,
                             int requested) {
    if (!prepare())
        return false;
    const std::optional<int> recStatus = recStatusOf(ctx.machine().Serial);
    const QString sensor = ctx.currentTerminalNumber();

    struct Stored {
        const AttRecord* record;
        int status;
    };
    std::vector<Stored> fresh;
    fresh.reserve(records.size());

    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return false;
    }
    const auto fail = [&](const QSqlQuery& q) {
        m_error = q.lastError().text();
        m_find.finish();
        m_db.rollback();
        return false;
    };
    for (const AttRecord& r : records) {
        const int status = effectiveStatus(r.status, recStatus);
        const QString userid = QString::number(r.userId);
        const QVariant time = store::sqlDateTime(commands::recordDateTime(r.seconds));

        m_find.bindValue(0, userid);
        m_find.bindValue(1, time);
        m_find.bindValue(2, sensor);
        if (!m_find.exec())
            return fail(m_find);
        const bool known = m_find.next();
        m_find.finish();
        if (known) {
            ++m_duplicates;
            continue;
        }

        m_insert.bindValue(0, userid);
        m_insert.bindValue(1, time);
        m_insert.bindValue(2, m_cache.entry(status).statusChar);
        m_insert.bindValue(3, sensor);
        m_insert.bindValue(4, static_cast<int>(r.workCode));
        m_insert.bindValue(5, static_cast<int>(r.attFlag));
        if (!m_insert.exec())
            return fail(m_insert);
        fresh.push_back({&r, status});
    }
    if (!m_db.commit()) {
        m_error = m_db.lastError().text();
        m_db.rollback();
        return false;
    }
    m_stored += static_cast<int>(fresh.size());

    if (ctx.monitoring()) {
        for (const Stored& s : fresh)
            ctx.liveRecord(liveRow(ctx, *s.record, s.status, requested));
    }
    return true;
}

LiveRecord RecordStore::liveRow(OperationContext& ctx, const AttRecord& r, int status,
                                int requested) {
    LiveRecord live;
    live.Ucode = QString::number(r.userId);
    const QVector<QSqlRecord> rows =
        store::selectRows(m_db, QString::fromLatin1(kEmployee), {live.Ucode});
    if (!rows.isEmpty()) {
        const QSqlRecord& e = rows.first();
        live.Uname = e.value(QStringLiteral("Name")).toString();
        live.Udept = e.value(QStringLiteral("DeptName")).toString();
        live.Uduty = e.value(QStringLiteral("Duty")).toString();
        if (requested < kPopupBatchLimit)
            live.picture = e.value(QStringLiteral("Picture")).toByteArray();
    }
    const store::StatusEntry entry = m_cache.entry(status);
    live.Udate = commands::recordTimeText(r.seconds);
    live.UStatusChar = entry.statusChar;
    live.UStatusText = entry.statusText;
    live.UAttFlag = r.attFlag;
    live.UAttFlagName = commands::attFlagName(r.attFlag);
    live.UWorktype = static_cast<int>(r.workCode);
    live.Sensorid = QString::number(ctx.machine().Number);
    live.SensorNumber = QString::number(ctx.machine().Serial);
    live.SensorName = ctx.machine().Name;
    live.status = status;
    live.batchRequested = requested;
    return live;
}

bool downloadNewRecords(OperationContext& ctx, const QString& caption, qint64 serial) {
    RecordStore store(ctx.database());
    return commands::ReadNewRecords(ctx, store, caption, serial);
}

bool downloadAllRecords(OperationContext& ctx, const QString& caption, qint64 serial) {
    RecordStore store(ctx.database());
    return commands::ReadAllRecords(ctx, store, caption, serial);
}

bool testReadRecords(OperationContext& ctx, const QString& caption, qint64 serial) {
    RecordStore store(ctx.database());
    return commands::TestReadRecords(ctx, store, caption, serial);
}

} // namespace mirelo::ops
