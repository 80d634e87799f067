#pragma once
#include "commands/record_commands.h"
#include "ops/operation_context.h"
#include "store/data_module.h"
#include "store/status_cache.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

namespace mirelo::ops {

// Stores downloaded punches as Checkinout rows:
//   Userid = user number, CheckTime = the record time, CheckType = the status character (a
//   status beyond the 16 of the status list: its number, when it has at most two digits),
//   Sensorid = the current terminal number, WorkType = work code, AttFlag = verification flag.
// The status is the terminal's unless its RecStatus (FingerClient, found by Clientid = serial)
// is 1 (every record status 0) or 2 (every record status 1). A punch already stored (equal in
// every stored field) is not stored twice: a download that was stopped before its
// acknowledgement is offered the same records again, and two programs may download the same
// terminal at once. Punches that differ only in status, work code or verification (a check-in
// and a check-out in the same second) are different punches.
//
// Batches are written in groups, one transaction each: when a group holds kGroupRecords
// records, when its first batch has waited kGroupMs, and on commit(), which the download calls
// before it acknowledges anything. So every acknowledged punch is in the database, a commit
// (and its wait for the disk) is not paid for every 25 records, and the database is never
// locked while the link waits for a terminal. A record that cannot be stored fails its whole
// group. While monitoring runs, every punch stored is handed to ctx.liveRecord() once its
// group is committed.
class RecordStore : public commands::RecordSink {
public:
    static constexpr int kGroupRecords = 2500;
    static constexpr int kGroupMs = 250;

    explicit RecordStore(const QSqlDatabase& db,
                         const store::StatusCache& cache = store::statusCache());

    bool storeBatch(session::CommandContext& ctx, const std::vector<commands::AttRecord>& records,
                    int requested) override;
    bool commit(session::CommandContext& ctx) override;

    int stored() const { return m_stored; }         // rows inserted so far
    int duplicates() const { return m_duplicates; } // punches found already stored
    QString lastError() const override { return m_error; }

    // The status index a record is stored with under a terminal's RecStatus.
    static int effectiveStatus(int terminalStatus, std::optional<int> recStatus);

private:
    // A record taken but not yet written, with what its row and live row need.
    struct Pending {
        commands::AttRecord record;
        int status = 0;
        int requested = 0;
        QString sensor;
        qint32 number = 0;
        qint64 serial = 0;
        QString name;
    };

    bool prepare();
    QString statusCharOf(int status) const;
    std::optional<int> recStatusOf(qint64 serial);
    bool writeGroup(session::CommandContext& ctx);
    session::LiveRecord liveRow(const Pending& p);

    QSqlDatabase m_db;
    const store::StatusCache& m_cache;
    bool m_prepared = false;
    QSqlQuery m_insert;
    bool m_lockGroups = false; // PostgreSQL without the unique punch index
    bool m_recStatusLoaded = false;
    QVector<store::RecStatusRow> m_recStatus;
    std::vector<Pending> m_pending;
    QElapsedTimer m_pendingSince;
    int m_stored = 0;
    int m_duplicates = 0;
    QString m_error;
};

// The Checkinout rows to write back to a terminal, in Logid order, read one at a time (forward
// only, nothing cached) so a table of any size is never held in memory. The rows are read here,
// where they are written: the statements on Checkinout's rows have this one owner (the schema
// lives in store). Use it on the thread that owns `db`.
class StoredPunchReader : public commands::StoredPunchSource {
public:
    explicit StoredPunchReader(const QSqlDatabase& db) : m_db(db) {}

    qint64 count() override;
    // The first call runs the statement.
    bool next(commands::StoredPunch& punch) override;
    QString error() const override { return m_error; }

private:
    QSqlDatabase m_db;
    std::optional<QSqlQuery> m_rows;
    QString m_error;
};

// The record routines storing into or reading from ctx.database(), as the batch runner, live
// monitoring and the CLI call them.
bool downloadNewRecords(session::CommandContext& ctx, const QString& caption, qint64 serial);
bool downloadAllRecords(session::CommandContext& ctx, const QString& caption, qint64 serial);
bool testReadRecords(session::CommandContext& ctx, const QString& caption, qint64 serial);
// Every Checkinout row back to the terminal (commands::WriteRecordsBack); no line.
bool writeRecordsBack(session::CommandContext& ctx, qint64 serial);

} // namespace mirelo::ops
