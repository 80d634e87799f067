#include "records/record_page.h"

#include "records/sql_record_source.h"
#include "store/database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace mirelo::records {

namespace {

// The view column behind each ViewColumn.
const char* const kViewColumnName[kViewColumnCount] = {
    "Userid",   "Name",       "CheckTime", "CheckType", "StatusText", "Sensorid",
    "Clientid", "ClientName", "DeptName",  "Duty",      "WorkType",   "AttFlag"};

// What a column sorts by. Columns that can be null sort by a stand-in value, so that the
// comparison that finds the next page orders them exactly as ORDER BY does.
const char* const kSortKey[kViewColumnCount] = {"Userid",
                                                "COALESCE(Name, '')",
                                                "CheckTime",
                                                "CheckType",
                                                "StatusText",
                                                "Sensorid",
                                                "COALESCE(Clientid, '')",
                                                "COALESCE(ClientName, '')",
                                                "DeptName",
                                                "COALESCE(Duty, '')",
                                                "COALESCE(WorkType, -1)",
                                                "COALESCE(AttFlag, -1)"};

} // namespace

store::UserQuery recordPageQuery(const PageRequest& request) {
    // Without a column of the view to sort by, the rows come in record order.
    const QString key = request.sortBy ? QString::fromLatin1(kSortKey[int(*request.sortBy)])
                                       : QStringLiteral("Logid");
    const bool asc = request.order == Qt::AscendingOrder;

    // The export's statement and range, so that both see the same rows.
    store::UserQuery q = store::recordQuery(request.range.from, request.range.to);
    const qsizetype at = q.sql.lastIndexOf(QLatin1String("ORDER BY"), -1, Qt::CaseInsensitive);
    if (at >= 0)
        q.sql.truncate(at);
    else
        q.sql.append(QLatin1Char(' '));
    const QLatin1String all("SELECT * ");
    if (q.sql.startsWith(all, Qt::CaseInsensitive))
        q.sql.replace(0, all.size(), QStringLiteral("SELECT *, %1 AS SortKey ").arg(key));

    if (!request.after.atStart()) {
        // The first condition lets an index on the sort column start at the last value.
        q.sql += QStringLiteral("AND %1 %2 ? AND (%1 %3 ? OR Logid %3 ?) ")
                     .arg(key, asc ? QLatin1String(">=") : QLatin1String("<="),
                          asc ? QLatin1String(">") : QLatin1String("<"));
        // Times travel as text, the only form every driver binds without a zone shift.
        const QVariant k = request.sortBy == ViewColumn::CheckTime
                               ? store::sqlDateTime(readCheckTime(request.after.key))
                               : request.after.key;
        q.params << k << k << request.after.logid;
    }
    const QLatin1String dir = asc ? QLatin1String("ASC") : QLatin1String("DESC");
    q.sql += QStringLiteral("ORDER BY %1 %2, Logid %2 LIMIT %3").arg(key, dir).arg(request.limit);
    return q;
}

bool readRecordPage(const QString& connectionName, const PageRequest& request,
                    std::vector<PageRow>& rows, PageCursor& last, QString& error) {
    last = request.after;
    const store::UserQuery q = recordPageQuery(request);
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    if (!store::execSql(query, q.sql, q.params)) {
        error = query.lastError().text();
        return false;
    }
    const QSqlRecord rec = query.record();
    int col[kViewColumnCount];
    for (int c = 0; c < kViewColumnCount; ++c)
        col[c] = rec.indexOf(QLatin1String(kViewColumnName[c]));
    const int keyCol = rec.indexOf(QStringLiteral("SortKey"));
    const int logidCol = rec.indexOf(QStringLiteral("Logid"));

    while (query.next()) {
        PageRow& r = rows.emplace_back();
        for (int c = 0; c < kViewColumnCount; ++c)
            if (col[c] >= 0)
                r[size_t(c)] = query.value(col[c]);
        last.key = query.value(keyCol);
        last.logid = query.value(logidCol).toLongLong();
    }
    if (query.lastError().isValid()) {
        error = query.lastError().text();
        return false;
    }
    error.clear();
    return true;
}

std::optional<std::array<bool, kViewColumnCount>> recordViewColumns(const QString& connectionName) {
    QSqlQuery probe(QSqlDatabase::database(connectionName, false));
    if (!probe.exec(QStringLiteral("SELECT * FROM V_Record WHERE 1=0")))
        return std::nullopt;
    const QSqlRecord rec = probe.record();
    std::array<bool, kViewColumnCount> has{};
    for (int c = 0; c < kViewColumnCount; ++c)
        has[size_t(c)] = rec.indexOf(QLatin1String(kViewColumnName[c])) >= 0;
    return has;
}

} // namespace mirelo::records
