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

const char16_t* const kCaption[RecordGridModel::ColumnCount] = {
    u"编号",     u"姓名", u"日期/时间", u"状态",   u"状态说明", u"机器号",  u"机器序列号",
    u"机器名称", u"部门", u"职务",      u"工作码", u"比对方式", u"比对方式"};

QVariant intOrEmpty(const QVariant& v) {
    bool ok = false;
    const int n = v.toInt(&ok);
    return v.isNull() || !ok ? QVariant() : QVariant(n);
}

} // namespace

RecordGridModel::RecordGridModel(QSqlQueryModel* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_captions(defaultCaptions()) {
    m_sourceColumn.fill(-1, ColumnCount);
    connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_resetting = true;
        beginResetModel();
    });
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
        mapColumns();
        endResetModel();
        m_resetting = false;
    });
    // Rows the source reads in while being reset are part of that reset.
    connect(m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                if (!m_resetting)
                    beginInsertRows({}, first, last);
            });
    connect(m_source, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_resetting)
            endInsertRows();
    });
    connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                if (!m_resetting)
                    beginRemoveRows({}, first, last);
            });
    connect(m_source, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!m_resetting)
            endRemoveRows();
    });
    mapColumns();
}

store::UserQuery RecordGridModel::gridQuery(const records::RecordRange& range, int sortColumn,
                                            Qt::SortOrder order) {
    // The export's statement with another order, so both see the same rows.
    store::UserQuery q = store::recordQuery(range.from, range.to);
    const qsizetype at = q.sql.lastIndexOf(QLatin1String("ORDER BY"), -1, Qt::CaseInsensitive);
    if (at >= 0)
        q.sql.truncate(at);
    else
        q.sql.append(QLatin1Char(' '));
    if (sortColumn < 0 || sortColumn >= ColumnCount)
        sortColumn = ColUserid;
    q.sql += QStringLiteral("ORDER BY %1 %2, Logid")
                 .arg(QLatin1String(kViewColumn[sortColumn]),
                      order == Qt::AscendingOrder ? QLatin1String("ASC") : QLatin1String("DESC"));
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

bool RecordGridModel::open(const QSqlDatabase& db, const records::RecordRange& range) {
    const store::UserQuery q = gridQuery(range, m_sortColumn, m_sortOrder);
    QSqlQuery query(db);
    if (!store::execSql(query, q.sql, q.params)) {
        m_lastError = query.lastError().text();
        m_source->clear();
        return false;
    }
    m_lastError.clear();
    m_connectionName = db.connectionName();
    m_range = range;
    m_hasRange = true;
    // Reads the first rows only; the grid asks for more as it scrolls.
    m_source->setQuery(std::move(query));
    return true;
}

bool RecordGridModel::isOpen() const {
    return !m_source->record().isEmpty();
}

void RecordGridModel::mapColumns() {
    const QSqlRecord rec = m_source->record();
    for (int c = 0; c < ColumnCount; ++c)
        m_sourceColumn[c] = rec.indexOf(QLatin1String(kViewColumn[c]));
}

int RecordGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_source->rowCount();
}

int RecordGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int col = m_sourceColumn.value(index.column(), -1);
    if (col < 0)
        return {};
    const QVariant v = m_source->data(m_source->index(index.row(), col), Qt::DisplayRole);
    switch (index.column()) {
    case ColCheckTime: {
        // SQLite gives the stored text, PostgreSQL a timestamp: both shown the same way.
        const QDateTime t = records::readCheckTime(v);
        return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : v;
    }
    case ColWorkType:
    case ColAttFlag:
    case ColAttFlagText:
        return intOrEmpty(v);
    default:
        return v.isNull() ? QVariant() : QVariant(v.toString());
    }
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
    return !parent.isValid() && m_source->canFetchMore();
}

void RecordGridModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid())
        m_source->fetchMore();
}

void RecordGridModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    if (m_hasRange && isOpen())
        open(QSqlDatabase::database(m_connectionName, false), m_range);
}

QString VerificationKindDelegate::displayText(const QVariant& value, const QLocale&) const {
    bool ok = false;
    const int flag = value.toInt(&ok);
    return value.isNull() || !ok ? QString() : records::verificationKindText(flag);
}

} // namespace mirelo::ui
