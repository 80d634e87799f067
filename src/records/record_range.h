#pragma once
#include <QDate>
#include <QDateTime>

namespace mirelo::records {

// The times a record query covers: from the first day at 00:00:00 up to, not including, the day
// after the last day at 00:00:00. The whole last day is in; a punch at the following midnight
// belongs to the next day only, so day-by-day queries never count it twice.
struct RecordRange {
    QDateTime from;
    QDateTime to;
};

RecordRange recordRange(const QDate& fromDate, const QDate& toDate);

} // namespace mirelo::records
