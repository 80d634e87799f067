#pragma once
#include "records/export_job.h"
#include "records/export_options.h"
#include "records/record_range.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <optional>

namespace mirelo::records {

// How many rows the record query (store::recordQuery) returns for a range.
inline constexpr const char* kRecordCountQuery =
    "SELECT count(*) FROM V_Record WHERE CheckTime >= ? AND CheckTime < ?";

// Reads the rows of the record query (V_Record in a time range, in record order) one by one,
// forward only and nothing cached, for exports of any size.
// Use it on the thread that owns `db`.
class SqlRecordSource : public RecordSource {
public:
    // Every column of the view (the grid).
    SqlRecordSource(const QSqlDatabase& db, const RecordRange& range);
    // Only the columns the options' fields need (an export reads far fewer values per row).
    SqlRecordSource(const QSqlDatabase& db, const RecordRange& range, const ExportOptions& options);

    // False (and error() set) when the query could not run.
    bool isActive() const { return m_query.isActive(); }
    bool next(RecordRow& row) override;
    QString error() const override { return m_error; }

private:
    void run(const QString& sql, const QVariantList& params);

    QSqlQuery m_query;
    QString m_error;
    // Column positions; -1 when the view lacks the column.
    int m_logId, m_userId, m_name, m_checkTime, m_sensorId, m_clientName, m_checkType, m_statusText,
        m_deptName, m_duty, m_clientId, m_workType, m_attFlag;
};

// The number of records in the range; -1 on error (`error` says why).
qint64 countRecords(const QSqlDatabase& db, const RecordRange& range, QString* error = nullptr);

// The punches of a range that the record query does not show, and why. V_Record keeps only a
// punch whose employee is in the register with a department on file, whose terminal is
// registered (Sensorid = FingerClient.ClientNumber) and whose status is in the status list
// (CheckType = Status.StatusChar); a punch may lack several of these.
struct HiddenRecords {
    qint64 total = 0;
    qint64 unknownEmployee = 0;
    qint64 unknownDepartment = 0; // the employee is on file, the department is not
    qint64 unknownTerminal = 0;
    qint64 unknownStatus = 0;
};
// Counted from Checkinout; nullopt on error (`error` says why).
std::optional<HiddenRecords> countHiddenRecords(const QSqlDatabase& db, const RecordRange& range,
                                                QString* error = nullptr);
// "N punches of this range are not shown: " and the reasons that apply; empty when none is
// hidden.
QString hiddenRecordsText(const HiddenRecords& hidden);

// A stored punch time (text or timestamp) as a wall-clock time in Qt::UTC; invalid for null.
QDateTime readCheckTime(const QVariant& v);

} // namespace mirelo::records
