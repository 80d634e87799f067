#pragma once
#include <QDate>
#include <QDateTime>

namespace mirelo::records {

// The times a record query covers: from the first day at 00:00:00 to the day after the last
// day at 00:00:00, both ends included (so the whole last day is in, and also a record stamped
// exactly at the following midnight).
struct RecordRange {
    QDateTime from;
    QDateTime to;
};

RecordRange recordRange(const QDate& fromDate, const QDate& toDate);

} // namespace mirelo::records
