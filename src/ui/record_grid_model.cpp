#include "ui/record_grid_model.h"

#include "records/export_texts.h"
#include "records/sql_record_source.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace mirelo::ui {

namespace {

// The view column behind each grid column.
const char* const kViewColumn[RecordGridModel::ColumnCount] = {
    "Userid",     "Name",     "CheckTime", "CheckType", "StatusText", "Sensorid", "Clientid",
    "ClientName", "DeptName", "Duty",      "WorkType",  "AttFlag",    "AttFlag"};

// What a column sorts by. Columns that can be null sort by a stand-in value, so that the
// comparison that finds the next page orders them exactly as ORDER BY does.
const char* const kSortKey[RecordGridModel::ColumnCount] = {"Userid",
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
                                                            "COALESCE(AttFlag, -1)",
                                                            "COALESCE(AttFlag, -1)"};

const char16_t* const kCaption[RecordGridModel::ColumnCount] = {
    u"编号",     u"姓名", u"日期/时间", u"状态",   u"状态说明", u"机器号",  u"机器序列号",
    u"机器名称", u"部门", u"职务",      u"工作码", u"比对方式", u"比对方式"};

QVariant intOrEmpty(const QVariant& v) {
    bool ok = false;
    const int n = v.toInt(&ok);
    return v.isNull() || !ok ? QVariant() : QVariant(n);
}

// A value as the grid shows it; times the same way on every engine (SQLite gives the stored
// text, PostgreSQL a timestamp).
QVariant shown(int column, const QVariant& v) {
    switch (column) {
    case RecordGridModel::ColCheckTime: {
        const QDateTime t = records::readCheckTime(v);
        return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : v;
    }
    case RecordGridModel::ColWorkType:
    case RecordGridModel::ColAttFlag:
        return intOrEmpty(v);
    default:
        return v.isNull() ? QVariant() : QVariant(v.toString());
    }
}

} // namespace

RecordGridModel::RecordGridModel(QObject* parent)
    : QAbstractTableModel(parent), m_captions(defaultCaptions()) {
    m_viewHas.fill(true);
}

store::UserQuery RecordGridModel::pageQuery(const records::RecordRange& range, int sortColumn,
                                            Qt::SortOrder order, int limit,
                                            const QVariant& afterKey, qint64 afterLogid) {
    // Without a column of the view to sort by, the rows come in record order.
    const bool byColumn = sortColumn >= 0 && sortColumn < ColumnCount;
    const QString key =
        byColumn ? QString::fromLatin1(kSortKey[sortColumn]) : QStringLiteral("Logid");
    const bool asc = order == Qt::AscendingOrder;

    // The export's statement and range, so that both see the same rows.
    store::UserQuery q = store::recordQuery(range.from, range.to);
    const qsizetype at = q.sql.lastIndexOf(QLatin1String("ORDER BY"), -1, Qt::CaseInsensitive);
    if (at >= 0)
        q.sql.truncate(at);
    else
        q.sql.append(QLatin1Char(' '));
    const QLatin1String all("SELECT * ");
    if (q.sql.startsWith(all, Qt::CaseInsensitive))
        q.sql.replace(0, all.size(), QStringLiteral("SELECT *, %1 AS SortKey ").arg(key));

    if (afterLogid >= 0) {
        // The first condition lets an index on the sort column start at the last value.
        q.sql += QStringLiteral("AND %1 %2 ? AND (%1 %3 ? OR Logid %3 ?) ")
                     .arg(key, asc ? QLatin1String(">=") : QLatin1String("<="),
                          asc ? QLatin1String(">") : QLatin1String("<"));
        // Times travel as text, the only form every driver binds without a zone shift.
        const QVariant k = byColumn && sortColumn == ColCheckTime
                               ? store::sqlDateTime(records::readCheckTime(afterKey))
                               : afterKey;
        q.params << k << k << afterLogid;
    }
    const QLatin1String dir = asc ? QLatin1String("ASC") : QLatin1String("DESC");
    q.sql += QStringLiteral("ORDER BY %1 %2, Logid %2 LIMIT %3").arg(key, dir).arg(limit);
    return q;
}

QStringList RecordGridModel::columnObjectNames() {
    QStringList names;
    for (int c = 0; c < ColumnCount; ++c)
        names << QStringLiteral("cxGrid3DBTableView1Column%1").arg(c + 1);
    return names;
}

QStringList RecordGridModel::defaultCaptions() {
    QStringList captions;
    for (const char16_t* c : kCaption)
        captions << QString::fromUtf16(c);
    return captions;
}

bool RecordGridModel::readPage(std::vector<Row>& rows) {
    // A column the view lacks is empty in every row: sorting by it keeps the record order.
    const int sortBy = m_viewHas[size_t(m_sortColumn)] ? m_sortColumn : -1;
    const store::UserQuery q =
        pageQuery(m_range, sortBy, m_sortOrder, m_pageSize, m_lastKey, m_lastLogid);
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    if (!store::execSql(query, q.sql, q.params)) {
        m_lastError = query.lastError().text();
        return false;
    }
    const QSqlRecord rec = query.record();
    int col[ColAttFlagText];
    for (int c = 0; c < ColAttFlagText; ++c)
        col[c] = rec.indexOf(QLatin1String(kViewColumn[c]));
    const int keyCol = rec.indexOf(QStringLiteral("SortKey"));
    const int logidCol = rec.indexOf(QStringLiteral("Logid"));

    int read = 0;
    while (query.next()) {
        Row& r = rows.emplace_back();
        for (int c = 0; c < ColAttFlagText; ++c)
            if (col[c] >= 0)
                r[c] = shown(c, query.value(col[c]));
        m_lastKey = query.value(keyCol);
        m_lastLogid = query.value(logidCol).toLongLong();
        ++read;
    }
    if (query.lastError().isValid()) {
        m_lastError = query.lastError().text();
        return false;
    }
    if (read < m_pageSize)
        m_atEnd = true;
    // Scrolling far asks for ever larger pages, so a long walk needs few statements.
    m_pageSize = std::min(m_pageSize * 2, kLargestPage);
    m_lastError.clear();
    return true;
}

bool RecordGridModel::open(const QSqlDatabase& db, const records::RecordRange& range) {
    beginResetModel();
    m_rows.clear();
    m_connectionName = db.connectionName();
    m_range = range;
    m_viewHas.fill(true);
    {
        // Which columns this database's view has (an older one lacks some); when the view
        // cannot be read at all, the page statement says why.
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT * FROM V_Record WHERE 1=0"))) {
            const QSqlRecord rec = probe.record();
            for (int c = 0; c < ColumnCount; ++c)
                m_viewHas[size_t(c)] = rec.indexOf(QLatin1String(kViewColumn[c])) >= 0;
        }
    }
    m_lastKey = QVariant();
    m_lastLogid = -1;
    m_pageSize = kFirstPage;
    m_atEnd = false;
    m_open = readPage(m_rows);
    if (!m_open) {
        m_rows.clear();
        m_atEnd = true;
    }
    endResetModel();
    return m_open;
}

void RecordGridModel::close() {
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_open = false;
    m_atEnd = true;
    endResetModel();
}

int RecordGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) ||
        size_t(index.row()) >= m_rows.size())
        return {};
    const int c = index.column() == ColAttFlagText ? int(ColAttFlag) : index.column();
    return m_rows[size_t(index.row())][size_t(c)];
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_captions.at(section);
    return QAbstractTableModel::headerData(section, o, role);
}

bool RecordGridModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value,
                                    int role) {
    if (o != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 ||
        section >= ColumnCount)
        return false;
    m_captions[section] = value.toString();
    emit headerDataChanged(o, section, section);
    return true;
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex& index) const {
    // Read-only: selectable, never editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool RecordGridModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_open && !m_atEnd;
}

void RecordGridModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<Row> rows;
    if (!readPage(rows)) {
        m_atEnd = true;
        emit readFailed(m_lastError);
        return;
    }
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
}

void RecordGridModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // A failed statement leaves the grid empty; say why rather than lose the query silently.
    if (m_open && !open(QSqlDatabase::database(m_connectionName, false), m_range))
        emit readFailed(m_lastError);
}

QString VerificationKindDelegate::displayText(const QVariant& value, const QLocale&) const {
    bool ok = false;
    const int flag = value.toInt(&ok);
    return value.isNull() || !ok ? QString() : records::verificationKindText(flag);
}

} // namespace mirelo::ui
