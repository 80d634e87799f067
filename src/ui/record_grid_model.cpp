/*
 * A read-only table model over paged record reads. open keeps the connection name and range, then
 * reopen resets the model, marks which columns the view has, resets the cursor and page size and
 * reads the first page; the view's fetchMore calls then append later pages through readPage until
 * a short page marks the end. Each page's values are converted by shown as it arrives, so data
 * only indexes stored rows, reading ColAttFlagText from ColAttFlag's slot. sort changes the order
 * and reads again from the first page.
 */
#include "ui/record_grid_model.h"

#include "records/export_texts.h"
#include "records/sql_record_source.h"

namespace mirelo::ui {

namespace {

// The grid's columns up to ColAttFlag are the view's columns in the same order.
static_assert(int(RecordGridModel::ColAttFlagText) == records::kViewColumnCount);
// viewColumn casts a grid column straight to ViewColumn, so both enums must keep the same
// numbering up to AttFlag.
static_assert(int(RecordGridModel::ColUserid) == int(records::ViewColumn::Userid));
static_assert(int(RecordGridModel::ColName) == int(records::ViewColumn::Name));
static_assert(int(RecordGridModel::ColCheckTime) == int(records::ViewColumn::CheckTime));
static_assert(int(RecordGridModel::ColCheckType) == int(records::ViewColumn::CheckType));
static_assert(int(RecordGridModel::ColStatusText) == int(records::ViewColumn::StatusText));
static_assert(int(RecordGridModel::ColSensorid) == int(records::ViewColumn::Sensorid));
static_assert(int(RecordGridModel::ColClientid) == int(records::ViewColumn::Clientid));
static_assert(int(RecordGridModel::ColClientName) == int(records::ViewColumn::ClientName));
static_assert(int(RecordGridModel::ColDeptName) == int(records::ViewColumn::DeptName));
static_assert(int(RecordGridModel::ColDuty) == int(records::ViewColumn::Duty));
static_assert(int(RecordGridModel::ColWorkType) == int(records::ViewColumn::WorkType));
static_assert(int(RecordGridModel::ColAttFlag) == int(records::ViewColumn::AttFlag));

// Built-in captions in Column order; the hidden flag column and its text column share the same
// caption.
const char16_t* const kCaption[RecordGridModel::ColumnCount] = {
    u"编号",     u"姓名", u"日期/时间", u"状态",   u"状态说明", u"机器号",  u"机器序列号",
    u"机器名称", u"部门", u"职务",      u"工作码", u"比对方式", u"比对方式"};

// A numeric value becomes an int, anything null or non-numeric an empty cell: "7" gives 7, "x"
// gives nothing.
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
        // A time that cannot be read is shown as stored rather than blanked.
        return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : v;
    }
    case RecordGridModel::ColWorkType:
    case RecordGridModel::ColAttFlag:
        return intOrEmpty(v);
    default:
        // Every other column shows as text, with nulls kept null.
        return v.isNull() ? QVariant() : QVariant(v.toString());
    }
}

} // namespace

// Every column counts as present until reopen reads the view.
RecordGridModel::RecordGridModel(QObject* parent)
    : QAbstractTableModel(parent), m_captions(defaultCaptions()) {
    m_viewHas.fill(true);
}

records::ViewColumn RecordGridModel::viewColumn(int column) {
    // ColAttFlagText is the one grid column past the view's columns; it reads the same view column
    // as ColAttFlag.
    return column == ColAttFlagText ? records::ViewColumn::AttFlag : records::ViewColumn(column);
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
    records::PageRequest request;
    request.range = m_range;
    // A column the view lacks is empty in every row: sorting by it keeps the record order.
    if (m_viewHas[size_t(m_sortColumn)])
        request.sortBy = viewColumn(m_sortColumn);
    request.order = m_sortOrder;
    request.limit = m_pageSize;
    request.after = m_cursor;
    // Rows may already hold earlier pages; only those appended from here are converted.
    const size_t first = rows.size();
    if (!records::readRecordPage(m_connectionName, request, rows, m_cursor, m_lastError))
        return false;
    for (size_t i = first; i < rows.size(); ++i)
        for (int c = 0; c < ColAttFlagText; ++c)
            rows[i][size_t(c)] = shown(c, rows[i][size_t(c)]);
    // A page shorter than asked ends the range: asking 256 and getting 100 stops canFetchMore.
    // When the last page is exactly full, the next read returns zero rows and sets the flag then.
    if (rows.size() - first < size_t(m_pageSize))
        m_atEnd = true;
    // Scrolling far asks for ever larger pages, so a long walk needs few statements.
    m_pageSize = std::min(m_pageSize * 2, kLargestPage);
    return true;
}

bool RecordGridModel::open(const QSqlDatabase& db, const records::RecordRange& range) {
    m_connectionName = db.connectionName();
    m_range = range;
    return reopen();
}

bool RecordGridModel::reopen() {
    // The whole first read sits inside one reset, so views see a single change.
    beginResetModel();
    m_rows.clear();
    // Which columns this database's view has (an older one lacks some); when the view cannot
    // be read at all, the page statement says why.
    m_viewHas.fill(true);
    // When the view's columns cannot be read, all stay marked present.
    if (const auto has = records::recordViewColumns(m_connectionName))
        for (int c = 0; c < ColumnCount; ++c)
            m_viewHas[size_t(c)] = (*has)[size_t(viewColumn(c))];
    m_cursor = {};
    m_pageSize = kFirstPage;
    m_atEnd = false;
    m_open = readPage(m_rows);
    // After a failed first read the grid stays empty and fetchMore does nothing until the next
    // open.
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
    // Frees the memory of a long scrolled range; range and connection name are kept.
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
    // The text column returns the raw flag number; VerificationKindDelegate turns it into words.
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
    // A failed later page ends further fetching but keeps the rows already inserted.
    if (!readPage(rows)) {
        m_atEnd = true;
        emit readFailed(m_lastError);
        return;
    }
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    // Example: 300 rows held and 512 read inserts rows 300 to 811.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
}

void RecordGridModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    // The order the grid already has causes no new read.
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // A failed statement leaves the grid empty; say why rather than lose the query silently.
    if (m_open && !reopen())
        emit readFailed(m_lastError);
}

QString VerificationKindDelegate::displayText(const QVariant& value, const QLocale&) const {
    bool ok = false;
    const int flag = value.toInt(&ok);
    // Null or non-numeric flags draw no text.
    return value.isNull() || !ok ? QString() : records::verificationKindText(flag);
}

} // namespace mirelo::ui
