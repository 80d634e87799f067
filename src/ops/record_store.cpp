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

// The insert of a downloaded punch, guarded so that a punch already stored (equal in every
// stored field: Userid, CheckTime, Sensorid, CheckType, WorkType and AttFlag) is not stored
// again; one statement per record. The lookup goes through IX_Checkinout_Punch. Where the
// unique punch index exists, a punch another writer stores at the same moment makes the insert
// do nothing instead of doubling it (without the index, writeGroup serialises the writers).
// PostgreSQL cannot tell the type of a parameter in a select list, hence the casts there;
// SQLite would turn a time cast to a type into a number.
QString insertPunchSql(store::DbEngine engine) {
    const bool pg = engine == store::DbEngine::PostgreSQL;
    const QString text = pg ? QStringLiteral("CAST(? AS text)") : QStringLiteral("?");
    const QString time = pg ? QStringLiteral("CAST(? AS timestamp)") : QStringLiteral("?");
    const QString number = pg ? QStringLiteral("CAST(? AS integer)") : QStringLiteral("?");
    return QStringLiteral("INSERT INTO Checkinout(Userid,Checktime,Checktype,Sensorid,WorkType,"
                          "AttFlag) SELECT %1,%2,%1,%1,%3,%3 WHERE NOT EXISTS (SELECT 1 FROM "
                          "Checkinout WHERE Userid=%1 AND CheckTime=%2 AND Sensorid=%1 AND "
                          "CheckType=%1 AND WorkType=%3 AND AttFlag=%3) ON CONFLICT DO NOTHING")
        .arg(text, time, number);
}

// Taken at the start of each group's transaction on PostgreSQL when the unique punch index is
// missing (a table that already held doubled punches): it serialises the check and the insert
// of every writer until the commit. Any fixed number; only the record download takes it.
constexpr qint64 kPunchLockKey = 0x4D4952454C4F01;

// Stored values are never null: a null would escape both the duplicate check and the unique
// index (null equals nothing).
QString nonNull(const QString& s) {
    return s.isNull() ? QString(QLatin1String("")) : s;
}

// The rows a write-back sends, and how many they are.
const char* const kWriteBackCount = "Select count(*) from Checkinout";
const char* const kWriteBackRows = "Select Userid, CheckTime from Checkinout order by Logid";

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

QString RecordStore::statusCharOf(int status) const {
    // A status beyond the status list (a terminal may send any byte) is kept as its number, so
    // the punch is not stored as statusless; the record query counts it as one of an unknown
    // status. CheckType holds two characters, so a status from 100 up cannot be kept that way
    // and stays empty.
    if (status >= store::StatusCache::kSize)
        return status < 100 ? QString::number(status) : QString(QLatin1String(""));
    return nonNull(m_cache.entry(status).statusChar);
}

bool RecordStore::prepare() {
    if (m_prepared)
        return true;
    if (!m_db.isOpen()) {
        m_error = QStringLiteral("no database connection");
        return false;
    }
    m_insert = QSqlQuery(m_db);
    if (!m_insert.prepare(insertPunchSql(store::engineOf(m_db)))) {
        m_error = m_insert.lastError().text();
        return false;
    }
    // SQLite lets one writer at a time into the database, so only PostgreSQL needs the lock.
    m_lockGroups = store::engineOf(m_db) == store::DbEngine::PostgreSQL &&
                   !store::indexExists(m_db, QString::fromLatin1(store::kUniquePunchIndex));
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

bool RecordStore::storeBatch(session::CommandContext& ctx, const std::vector<AttRecord>& records,
                             int requested) {
    const std::optional<int> recStatus = recStatusOf(ctx.machine().Serial);
    if (m_pending.empty())
        m_pendingSince.start();
    for (const AttRecord& r : records)
        m_pending.push_back({r, effectiveStatus(r.status, recStatus), requested,
                             nonNull(ctx.currentTerminalNumber()), ctx.machine().Number,
                             ctx.machine().Serial, ctx.machine().Name});
    if (static_cast<int>(m_pending.size()) >= kGroupRecords || m_pendingSince.elapsed() >= kGroupMs)
        return writeGroup(ctx);
    return true;
}

bool RecordStore::commit(session::CommandContext& ctx) {
    return writeGroup(ctx);
}

bool RecordStore::writeGroup(session::CommandContext& ctx) {
    if (m_pending.empty())
        return true;
    std::vector<Pending> group;
    group.swap(m_pending);
    if (!prepare())
        return false;
    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return false;
    }
    if (m_lockGroups) {
        QSqlQuery lock(m_db);
        if (!store::execSql(
                lock, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kPunchLockKey))) {
            m_error = lock.lastError().text();
            m_db.rollback();
            return false;
        }
    }
    std::vector<const Pending*> fresh;
    fresh.reserve(group.size());
    int duplicates = 0;
    for (const Pending& p : group) {
        const QString userid = QString::number(p.record.userId);
        const QVariant time = store::sqlDateTime(commands::recordDateTime(p.record.seconds));
        const QString statusChar = statusCharOf(p.status);
        const int workCode = static_cast<int>(p.record.workCode);
        const int attFlag = static_cast<int>(p.record.attFlag);
        m_insert.bindValue(0, userid);
        m_insert.bindValue(1, time);
        m_insert.bindValue(2, statusChar);
        m_insert.bindValue(3, p.sensor);
        m_insert.bindValue(4, workCode);
        m_insert.bindValue(5, attFlag);
        m_insert.bindValue(6, userid);
        m_insert.bindValue(7, time);
        m_insert.bindValue(8, p.sensor);
        m_insert.bindValue(9, statusChar);
        m_insert.bindValue(10, workCode);
        m_insert.bindValue(11, attFlag);
        if (!m_insert.exec()) {
            m_error = m_insert.lastError().text();
            m_db.rollback();
            return false;
        }
        if (m_insert.numRowsAffected() > 0)
            fresh.push_back(&p);
        else
            ++duplicates;
    }
    if (!m_db.commit()) {
        m_error = m_db.lastError().text();
        m_db.rollback();
        return false;
    }
    m_stored += static_cast<int>(fresh.size());
    m_duplicates += duplicates;

    if (ctx.monitoring()) {
        for (const Pending* p : fresh)
            ctx.liveRecord(liveRow(*p));
    }
    return true;
}

session::LiveRecord RecordStore::liveRow(const Pending& p) {
    const AttRecord& r = p.record;
    session::LiveRecord live;
    live.Ucode = QString::number(r.userId);
    const QVector<QSqlRecord> rows =
        store::selectRows(m_db, QString::fromLatin1(kEmployee), {live.Ucode});
    if (!rows.isEmpty()) {
        const QSqlRecord& e = rows.first();
        live.Uname = e.value(QStringLiteral("Name")).toString();
        live.Udept = e.value(QStringLiteral("DeptName")).toString();
        live.Uduty = e.value(QStringLiteral("Duty")).toString();
        if (p.requested < kPopupBatchLimit)
            live.picture = e.value(QStringLiteral("Picture")).toByteArray();
    }
    const store::StatusEntry entry = m_cache.entry(p.status);
    live.Udate = commands::recordTimeText(r.seconds);
    live.UStatusChar = statusCharOf(p.status);
    live.UStatusText = entry.statusText;
    live.UAttFlag = r.attFlag;
    live.UAttFlagName = commands::attFlagName(r.attFlag);
    live.UWorktype = static_cast<int>(r.workCode);
    live.Sensorid = QString::number(p.number);
    live.SensorNumber = QString::number(p.serial);
    live.SensorName = p.name;
    live.status = p.status;
    live.batchRequested = p.requested;
    return live;
}

qint64 StoredPunchReader::count() {
    if (!m_db.isOpen()) {
        m_error = QStringLiteral("no database connection");
        return -1;
    }
    QSqlQuery q(m_db);
    if (!store::execSql(q, QString::fromLatin1(kWriteBackCount)) || !q.next()) {
        m_error = q.lastError().text();
        return -1;
    }
    return q.value(0).toLongLong();
}

bool StoredPunchReader::next(commands::StoredPunch& punch) {
    if (!m_error.isEmpty())
        return false;
    if (!m_rows) {
        if (!m_db.isOpen()) {
            m_error = QStringLiteral("no database connection");
            return false;
        }
        m_rows.emplace(m_db);
        m_rows->setForwardOnly(true);
        if (!store::execSql(*m_rows, QString::fromLatin1(kWriteBackRows))) {
            m_error = m_rows->lastError().text();
            return false;
        }
    }
    if (!m_rows->next()) {
        if (m_rows->lastError().isValid())
            m_error = m_rows->lastError().text();
        return false;
    }
    punch.userId = m_rows->value(0).toString();
    // The terminal's wall clock, on either engine.
    punch.checkTime = store::readDateTime(m_rows->value(1));
    return true;
}

bool downloadNewRecords(session::CommandContext& ctx, const QString& caption, qint64 serial) {
    RecordStore store(ctx.database());
    return commands::ReadNewRecords(ctx, store, caption, serial);
}

bool downloadAllRecords(session::CommandContext& ctx, const QString& caption, qint64 serial) {
    RecordStore store(ctx.database());
    return commands::ReadAllRecords(ctx, store, caption, serial);
}

bool testReadRecords(session::CommandContext& ctx, const QString& caption, qint64 serial) {
    RecordStore store(ctx.database());
    return commands::TestReadRecords(ctx, store, caption, serial);
}

bool writeRecordsBack(session::CommandContext& ctx, qint64 serial) {
    StoredPunchReader rows(ctx.database());
    return commands::WriteRecordsBack(ctx, rows, serial);
}

} // namespace mirelo::ops
