#include "records/record_range.h"

namespace mirelo::records {

RecordRange recordRange(const QDate& fromDate, const QDate& toDate) {
    // Wall-clock times: a zone rule must not shift midnight.
    return {QDateTime(fromDate, QTime(0, 0), Qt::UTC),
            QDateTime(toDate.addDays(1), QTime(0, 0), Qt::UTC)};
}

} // namespace mirelo::records
