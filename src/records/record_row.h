#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace mirelo::records {

// One row of the record view as the record grid and the export read it.
struct RecordRow {
    qint64 logId = 0;
    QString userId;
    QString name;
    // The terminal's wall-clock time of the punch. Kept in Qt::UTC so that no zone or daylight
    // saving rule can move or reject it; only its date and time of day are ever shown.
    QDateTime checkTime;
    QString sensorId;
    QString clientName;
    QString checkType;
    QString statusText;
    QString deptName;
    QString duty;

    // Shown by the grid only.
    QString clientId;
    // Empty when the database's view does not carry the column.
    std::optional<int> workType;
    std::optional<int> attFlag;
};

} // namespace mirelo::records
