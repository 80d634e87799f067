#pragma once
#include <QByteArray>
#include <QString>

namespace mirelo::session {

// One punch stored while live monitoring runs: what the live grid (MemRecord) shows of it,
// plus what the counters and the popup notice need.
struct LiveRecord {
    QString Ucode;        // employee number
    QString Uname;        // name (empty when the employee is not on file)
    QString Udept;        // department name
    QString Uduty;        // job title
    QString Udate;        // punch time "yyyy-mm-dd hh:mm:ss"
    QString UStatusChar;  // status character stored as CheckType
    QString UStatusText;  // status description
    int UAttFlag = 0;     // verification flags
    QString UAttFlagName; // verification flags in words
    int UWorktype = 0;    // work code
    QString Sensorid;     // terminal number
    QString SensorNumber; // terminal id (serial)
    QString SensorName;   // terminal name

    int status = 0;         // status index after the terminal's override: 0 in, 1 out, else other
    int batchRequested = 0; // records the carrying reply was asked for: popups only below 5
    QByteArray picture;     // the employee's photo (BMP bytes); only for batches below 5
};

} // namespace mirelo::session
