/*
 * Presents the terminal register to Qt views as a table model over a vector of TerminalItem.
 * Column 0 shows caption, tick and answered image, columns 1 to 10 show the ten sub-items, and
 * custom roles expose each sub-item through any column of the row. Every way of adding or
 * replacing items pads the sub-items to ten, which lets later indexed writes such as
 * subItems[SubAnswered] stay in range. Mutators notify views with the matching reset, insert,
 * remove or dataChanged calls. Row-based ones ignore out-of-range rows, and the number-based
 * overloads relocate a terminal by number first.
 */
#include "ops/terminal_list.h"

namespace mirelo::ops {

namespace {

// The report view's headings; the list does not take them from the language file.
const char* const kHeadings[kSubItemCount + 1] = {
    "机器编号及名称", "机器编号", "机器名称", "机器序列号", "连接方式", "COM/IP",
    "是否已连接",     "波特率",   "考勤状态", "楼层",       "机型",
};

// Bounds-checked read: an index outside the list gives empty text, which machineInfoOf's toInt and
// toLongLong turn into 0.
QString subItemOf(const TerminalItem& item, int n) {
    return n >= 0 && n < item.subItems.size() ? item.subItems.at(n) : QString();
}

// Only pads; an item with more than ten sub-items keeps them all.
void normalise(TerminalItem& item) {
    while (item.subItems.size() < kSubItemCount)
        item.subItems.append(QString());
}

} // namespace

TerminalList::TerminalList(QObject* parent) : QAbstractTableModel(parent) {}

int TerminalList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

int TerminalList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kSubItemCount + 1;
}

QVariant TerminalList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const TerminalItem& it = m_items.at(index.row());
    // Checked before the column, so SubItemRole + n answers on any valid index of the row; for
    // example SubItemRole + 9 gives the model cache.
    if (role >= SubItemRole && role < SubItemRole + kSubItemCount)
        return subItemOf(it, role - SubItemRole);
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return it.caption;
        case Qt::CheckStateRole:
            return it.checked ? Qt::Checked : Qt::Unchecked;
        case ImageRole:
            return it.image;
        default:
            return {};
        }
    }
    // Column n shows sub-item n - 1: column 6 shows the answered flag "1" or "0".
    if (role == Qt::DisplayRole)
        return subItemOf(it, index.column() - 1);
    return {};
}

bool TerminalList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= m_items.size())
        return false;
    if (index.column() == 0 && role == Qt::CheckStateRole) {
        // Any state other than Checked, including PartiallyChecked, unticks the row.
        setChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    return false;
}

Qt::ItemFlags TerminalList::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TerminalList::headerData(int section, Qt::Orientation o, int role) const {
    // Sections 0 to 10 map to the eleven headings; any other section, vertical orientation or role
    // gives no header.
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > kSubItemCount)
        return {};
    return QString::fromUtf8(kHeadings[section]);
}

void TerminalList::setItems(QVector<TerminalItem> items) {
    beginResetModel();
    m_items = std::move(items);
    for (auto& it : m_items)
        normalise(it);
    endResetModel();
}

void TerminalList::appendItem(const TerminalItem& item) {
    const int row = static_cast<int>(m_items.size());
    beginInsertRows({}, row, row);
    m_items.append(item);
    normalise(m_items.last());
    endInsertRows();
}

void TerminalList::replaceItem(int row, const TerminalItem& item) {
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row] = item;
    normalise(m_items[row]);
    rowChanged(row);
}

void TerminalList::removeItem(int row) {
    if (row < 0 || row >= m_items.size())
        return;
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    endRemoveRows();
}

void TerminalList::setChecked(int row, bool on) {
    // Returning on an unchanged tick means no dataChanged is emitted for it; setAllChecked thus
    // signals only rows that were unticked.
    if (row < 0 || row >= m_items.size() || m_items[row].checked == on)
        return;
    m_items[row].checked = on;
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void TerminalList::setAllChecked() {
    for (int r = 0; r < m_items.size(); ++r)
        setChecked(r, true);
}

void TerminalList::invertChecks() {
    for (int r = 0; r < m_items.size(); ++r)
        setChecked(r, !m_items[r].checked);
}

void TerminalList::setAnswered(int row, bool answered) {
    if (row < 0 || row >= m_items.size())
        return;
    // Indexes sub-item 5 directly, relying on every stored item having been padded to ten.
    m_items[row].subItems[SubAnswered] = answered ? QStringLiteral("1") : QStringLiteral("0");
    m_items[row].image = answered ? 0 : 1;
    rowChanged(row);
}

void TerminalList::setModelCache(int row, const QString& model) {
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row].subItems[SubModel] = model;
    rowChanged(row);
}

int TerminalList::rowOfTerminal(int hint, const QString& number) const {
    // The snapshot row is tried first; otherwise the first row with that number wins, so a
    // duplicated number always resolves to the earliest row.
    if (hint >= 0 && hint < m_items.size() && m_items[hint].subItems.value(SubNumber) == number)
        return hint;
    for (int r = 0; r < m_items.size(); ++r)
        if (m_items[r].subItems.value(SubNumber) == number)
            return r;
    return -1;
}

void TerminalList::setAnswered(int row, const QString& number, bool answered) {
    setAnswered(rowOfTerminal(row, number), answered);
}

void TerminalList::setModelCache(int row, const QString& number, const QString& model) {
    setModelCache(rowOfTerminal(row, number), model);
}

int TerminalList::checkedCount() const {
    int n = 0;
    for (const auto& it : m_items)
        n += it.checked ? 1 : 0;
    return n;
}

QVector<int> TerminalList::checkedRows() const {
    QVector<int> rows;
    for (int r = 0; r < m_items.size(); ++r)
        if (m_items[r].checked)
            rows.append(r);
    return rows;
}

void TerminalList::rowChanged(int row) {
    // Spans all eleven columns, since a changed sub-item shows both through column 0's roles and
    // in its own column.
    emit dataChanged(index(row, 0), index(row, kSubItemCount));
}

// Example: number "3" and name "Gate" give "3[Gate]".
QString terminalCaption(const QString& number, const QString& name) {
    return number + QLatin1Char('[') + name + QLatin1Char(']');
}

TerminalItem makeTerminalItem(const QString& number, const QString& name, const QString& serial,
                              int linkMode, const QString& address, bool checked) {
    TerminalItem it;
    it.checked = checked;
    it.caption = terminalCaption(number, name);
    // Writes by index into the default ten-element sub-item list, leaving baud, status, group and
    // model cache empty.
    it.subItems[SubNumber] = number;
    it.subItems[SubName] = name;
    it.subItems[SubSerial] = serial;
    it.subItems[SubLinkMode] = QString::number(linkMode);
    it.subItems[SubAddress] = address;
    it.subItems[SubAnswered] = QStringLiteral("0");
    it.image = 1;
    return it;
}

// Connected starts false whatever the item shows; callers such as HeldTerminal::enter set it
// afterwards.
link::TMachineInfo machineInfoOf(const TerminalItem& item) {
    link::TMachineInfo m;
    m.Number = subItemOf(item, SubNumber).toInt();
    m.Serial = subItemOf(item, SubSerial).toLongLong();
    m.Name = subItemOf(item, SubName);
    m.LinkKind = subItemOf(item, SubLinkMode).toInt();
    m.Address = subItemOf(item, SubAddress);
    m.Connected = false;
    m.Model = subItemOf(item, SubModel);
    return m;
}

} // namespace mirelo::ops
