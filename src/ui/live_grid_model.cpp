/*
 * Presents the memory table's rows as a read-only table with a fixed list of columns, kept sorted
 * by the text of the "Udate" field. The constructor connects to the source's reset, removal and
 * insertion signals. A reset or a removal rebuilds the whole order, while appended rows are placed
 * one at a time by binary search, so views get row inserts instead of a reset. m_order maps grid
 * rows to source rows and m_columns maps grid columns to source columns, and data() reads through
 * both. Headers start as the default captions and setHeaderData replaces them, which is how
 * language captions reach the grid.
 */
#include "ui/live_grid_model.h"

#include "ops/live_columns.h"
#include "store/mem_table.h"

#include <algorithm>

namespace mirelo::ui {

LiveGridModel::LiveGridModel(store::MemTable* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_headers(defaultCaptions()) {
    // A removal shifts the number of every later source row, so the stored order is rebuilt
    // instead of patched.
    connect(source, &QAbstractItemModel::modelReset, this, [this] { rebuild(); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { rebuild(); });
    connect(source, &QAbstractItemModel::rowsInserted, this, &LiveGridModel::sourceRowsInserted);
    // Runs once at construction, so a table that already holds rows is shown sorted from the
    // start.
    rebuild();
}

const QStringList& LiveGridModel::columnFields() {
    // Built once; its order is the grid's column order and its size is columnCount().
    static const QStringList fields = {
        QStringLiteral("Ucode"),       QStringLiteral("Uname"),    QStringLiteral("Udate"),
        QStringLiteral("UStatusText"), QStringLiteral("Sensorid"), QStringLiteral("SensorNumber"),
        QStringLiteral("SensorName"),  QStringLiteral("Udept"),    QStringLiteral("UDuty"),
        QStringLiteral("UWorktype"),   QStringLiteral("UAttFlag"), QStringLiteral("UAttFlagName")};
    return fields;
}

QStringList LiveGridModel::columnObjectNames() {
    return ops::liveColumnObjectNames();
}

QStringList LiveGridModel::defaultCaptions() {
    return ops::liveColumnDefaultCaptions();
}

// Each source row is inserted at its upper-bound position, so rows with equal dates keep source
// order: rows 0, 1, 2 dated "10:02", "10:01", "10:02" end up in the order 1, 0, 2.
void LiveGridModel::rebuild() {
    beginResetModel();
    m_columns.clear();
    m_order.clear();
    m_dateColumn = -1;
    if (m_source) {
        for (const QString& f : columnFields())
            m_columns << m_source->fieldIndex(f);
        m_dateColumn = m_source->fieldIndex(QStringLiteral("Udate"));
        for (int r = 0; r < m_source->rows(); ++r)
            m_order.insert(insertPosition(dateOf(r)), r);
    }
    endResetModel();
}

QString LiveGridModel::dateOf(int sourceRow) const {
    // Without a Udate column every date is the empty string, so all rows compare equal and stay in
    // arrival order.
    return m_dateColumn < 0 ? QString() : m_source->value(sourceRow, m_dateColumn).toString();
}

// After every row with the same or an earlier time: equal times keep their arrival order.
int LiveGridModel::insertPosition(const QString& date) const {
    // The comparison is on strings, so the order is chronological only where the stored texts sort
    // that way, as zero-padded "yyyy-MM-dd HH:mm:ss" texts do.
    const auto it = std::upper_bound(m_order.cbegin(), m_order.cend(), date,
                                     [this](const QString& d, int row) { return d < dateOf(row); });
    return int(it - m_order.cbegin());
}

void LiveGridModel::sourceRowsInserted(const QModelIndex&, int first, int last) {
    // The memory table only appends; anything else is taken in whole.
    if (first != m_order.size()) {
        rebuild();
        return;
    }
    for (int r = first; r <= last; ++r) {
        // Each row gets its own insert notice because its position depends on the rows placed
        // before it.
        const int at = insertPosition(dateOf(r));
        beginInsertRows({}, at, at);
        m_order.insert(at, r);
        endInsertRows();
    }
}

int LiveGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_order.size());
}

int LiveGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columnFields().size());
}

QVariant LiveGridModel::data(const QModelIndex& index, int role) const {
    if (!m_source || !index.isValid() || index.row() >= m_order.size() ||
        index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int column = m_columns.at(index.column());
    if (column < 0)
        return {};
    // The grid row goes through m_order to a source row, and the grid column goes through
    // m_columns to a source column.
    return m_source->value(m_order.at(index.row()), column);
}

QVariant LiveGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, o, role);
}

bool LiveGridModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) {
    // Only horizontal display or edit headers inside the caption list are accepted; anything else
    // returns false and leaves the captions as they are.
    if (o != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= m_headers.size())
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(o, section, section);
    return true;
}

} // namespace mirelo::ui
