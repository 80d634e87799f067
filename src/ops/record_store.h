#pragma once
#include "commands/record_commands.h"
#include "ops/operation_context.h"
#include "store/data_module.h"
#include "store/status_cache.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

namespace mirelo::ops {

// Stores downloaded punches as Checkinout rows:
//   Userid = user number, CheckTime = the record time, CheckType = the status character,
//   Sensorid = the current terminal number, WorkType = work code, AttFlag = verification flag.
// The status is the terminal's unless its RecStatus (FingerClient, found by Clientid = serial)
// is 1 (every record status 0) or 2 (every record status 1). A punch already stored (same
// Userid, CheckTime and Sensorid) is not stored twice: a download that was stopped before its
// acknowledgement is offered the same records again. Each batch is one transaction, committed
// before the download goes on, so what the terminal is told was collected is in the database.
// While monitoring runs, every punch stored now is handed to ctx.liveRecord().
class RecordStore : public commands::RecordSink {
public:
    explicit RecordStore(const QSqlDatabase& db,
                         const store::StatusCache& cache = store::statusCache());

    bool storeBatch(OperationContext& ctx, const std::vector<commands::AttRecord>& records,
                    int requested) override;

    int stored() const { return m_stored; }         // rows inserted so far
    int duplicates() const { return m_duplicates; } // punches found already stored
    QString lastError() const { return m_error; }

    // The status index a record is stored with under a terminal's RecStatus.
    static int effectiveStatus(int terminalStatus, std::optional<int> recStatus);

private:
    bool prepare();
    std::optional<int> recStatusOf(qint64 serial);
    LiveRecord liveRow(OperationContext& ctx, const commands::AttRecord& r, int status,
                       int requested);

    QSqlDatabase m_db;
    const store::StatusCache& m_cache;
    bool m_prepared = false;
    QSqlQuery m_find;
    QSqlQuery m_insert;
    bool m_recStatusLoaded = false;
    QVector<store::RecStatusRow> m_recStatus;
    int m_stored = 0;
    int m_duplicates = 0;
    QString m_error;
};

// The record routines storing into ctx.database(), as the batch runner, live monitoring and
// the CLI call them.
bool downloadNewRecords(OperationContext& ctx, const QString& caption, qint64 serial);
bool downloadAllRecords(OperationContext& ctx, const QString& caption, qint64 serial);
bool testReadRecords(OperationContext& ctx, const QString& caption, qint64 serial);

} // namespace mirelo::ops
