#pragma once
#include "records/record_range.h"
#include "store/data_module.h"

#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

namespace mirelo::records {

// The record grid's pages: the record query (store::recordQuery, the statement the export reads
// too) a page at a time. Each page is one short statement that starts after the last row read
// (by the sort value and then the record number), so a range of millions of punches opens as
// fast as its first page on every engine and nothing holds a read transaction open between
// pages. Sorting is done by the database (ORDER BY).

// The columns of V_Record the grid shows, in the grid's order.
enum class ViewColumn {
    Userid,
    Name,
    CheckTime,
    CheckType,
    StatusText,
    Sensorid,
    Clientid,
    ClientName,
    DeptName,
    Duty,
    WorkType,
    AttFlag,
};
inline constexpr int kViewColumnCount = int(ViewColumn::AttFlag) + 1;

// One row of a page: the view's values by ViewColumn, as the driver gives them (a time is the
// stored text on SQLite, a timestamp on PostgreSQL); a column the view lacks stays invalid.
using PageRow = std::array<QVariant, kViewColumnCount>;

// Where a page starts: after the row with this sort value and record number. The first page
// has no cursor.
struct PageCursor {
    QVariant key;
    qint64 logid = -1;
    bool atStart() const { return logid < 0; }
};

struct PageRequest {
    RecordRange range;
    // The column whose value orders the rows (then the record number); none: record order.
    std::optional<ViewColumn> sortBy;
    Qt::SortOrder order = Qt::AscendingOrder;
    int limit = 256;
    PageCursor after;
};

// The statement of one page: the record query's range, after the cursor when it has one,
// ordered by the column's value (columns that can be null by a stand-in value, so that the
// comparison that finds the next page orders them exactly as ORDER BY does) and then the record
// number, at most `limit` rows. The selected columns end with the sort value (SortKey) and Logid.
store::UserQuery recordPageQuery(const PageRequest& request);

// Reads one page on the connection named `connectionName` (by name: the caller need not hold
// the connection; a closed one is not opened), appending its rows to `rows`. `last` is the
// cursor after the last row read, request.after when the page is empty. False, with `error`,
// when the statement fails.
bool readRecordPage(const QString& connectionName, const PageRequest& request,
                    std::vector<PageRow>& rows, PageCursor& last, QString& error);

// Which of the grid's columns V_Record has on the connection (an older database's view lacks
// WorkType and AttFlag); none when the view cannot be read.
std::optional<std::array<bool, kViewColumnCount>> recordViewColumns(const QString& connectionName);

} // namespace mirelo::records
