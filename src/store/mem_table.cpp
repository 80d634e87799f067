/*
 * Keeps rows as vectors of QVariant in field order and serves them both directly and as a Qt table
 * model. define() sets the fields and indexes and sizes m_indexData to one key-to-rows hash per
 * index. append() validates a row, checks the unique indexes, then stores the row and adds its
 * keys. removeRowAt() rebuilds every hash, because each later row moves down by one. lookup() and
 * locate() turn the key into the same string form keyOf() gives the stored value, so an integer
 * key and its text compare equal. The define helpers at the end build three fixed tables, each
 * with the same two non-unique indexes.
 */
#include "store/mem_table.h"

#include <algorithm>

namespace mirelo::store {

MemTable::MemTable(QObject* parent) : QAbstractTableModel(parent) {}

void MemTable::define(const QVector<MemField>& fields, const QVector<MemIndex>& indexes) {
    // The reset brackets let attached views drop what they cached before the field list changes
    // under them.
    beginResetModel();
    m_open = false;
    m_rows.clear();
    m_fields = fields;
    m_indexes = indexes;
    // One empty hash per index, in the same order as m_indexes; every later index loop relies on
    // this pairing.
    m_indexData = QVector<QMultiHash<QString, int>>(m_indexes.size());
    m_nextAuto = 1;
    m_open = true;
    endResetModel();
}

void MemTable::open() {
    m_open = true;
}

void MemTable::close() {
    clear();
    m_open = false;
}

void MemTable::clear() {
    beginResetModel();
    m_rows.clear();
    for (auto& ix : m_indexData)
        ix.clear();
    // After clear() the next appended row again gets AutoInc value 1, as after define().
    m_nextAuto = 1;
    endResetModel();
}

int MemTable::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int MemTable::indexNumber(const QString& name) const {
    for (int i = 0; i < m_indexes.size(); ++i) {
        if (m_indexes[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString MemTable::keyOf(const QVariant& v) {
    // A null value keys as a null QString, so all rows with that field left out share one key; a
    // unique index therefore accepts only one such row.
    return v.isNull() ? QString() : v.toString();
}

bool MemTable::append(const QVariantMap& values, QString* error) {
    auto failWith = [&](const QString& e) {
        if (error)
            *error = e;
        return false;
    };
    if (!m_open)
        return failWith(QStringLiteral("the table is closed"));
    // Every column starts null, so fields not named in the map stay null.
    QVector<QVariant> row(m_fields.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int f = fieldIndex(it.key());
        if (f < 0)
            return failWith(QStringLiteral("no field %1").arg(it.key()));
        const MemField& def = m_fields[f];
        const QVariant& v = it.value();
        // Null values need no conversion, and a value given for an AutoInc field is dropped
        // because the loop below overwrites that column anyway.
        if (v.isNull() || def.type == MemField::AutoInc)
            continue;
        if (def.type == MemField::Integer) {
            bool ok = false;
            // Only whole numbers convert: "42" stores 42 as qint64, while "abc" makes the whole
            // append fail before anything is stored.
            const qint64 n = v.toLongLong(&ok);
            if (!ok)
                return failWith(QStringLiteral("%1 is not an integer").arg(def.name));
            row[f] = n;
        } else {
            QString s = v.toString();
            // Size counts UTF-16 units: with size 15 a 20-unit value keeps 15 units, or 14 when
            // unit 15 would begin a surrogate pair.
            if (def.size > 0 && s.size() > def.size) {
                s.truncate(def.size);
                // Never keep half of a character that takes two UTF-16 units.
                if (s.back().isHighSurrogate())
                    s.chop(1);
            }
            row[f] = s;
        }
    }
    // Every AutoInc field of the row takes the same counter value.
    for (int f = 0; f < m_fields.size(); ++f) {
        if (m_fields[f].type == MemField::AutoInc)
            row[f] = m_nextAuto;
    }
    // All unique checks run before anything is stored, so a failing append leaves rows, hashes and
    // counter unchanged. An index whose field name matches no field is skipped here and in every
    // other index loop.
    for (int i = 0; i < m_indexes.size(); ++i) {
        const int f = fieldIndex(m_indexes[i].field);
        if (m_indexes[i].unique && f >= 0 && m_indexData[i].contains(keyOf(row[f])))
            return failWith(
                QStringLiteral("%1 repeats a key of %2").arg(m_fields[f].name, m_indexes[i].name));
    }
    // The new row's number is the current count, and that number is what the index entries must
    // carry.
    const int r = m_rows.size();
    beginInsertRows({}, r, r);
    m_rows.push_back(row);
    for (int i = 0; i < m_indexes.size(); ++i) {
        const int f = fieldIndex(m_indexes[i].field);
        if (f >= 0)
            m_indexData[i].insert(keyOf(row[f]), r);
    }
    // The counter grows only on success, so a failed append uses no number; removing rows never
    // lowers it.
    ++m_nextAuto;
    endInsertRows();
    return true;
}

QVariant MemTable::value(int row, const QString& field) const {
    // An unknown name gives column -1, which the bounds check turns into a null QVariant.
    return value(row, fieldIndex(field));
}

QVariant MemTable::value(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_fields.size())
        return {};
    return m_rows[row][column];
}

bool MemTable::removeRowAt(int row) {
    if (row < 0 || row >= m_rows.size())
        return false;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    // Every row after the removed one shifts down by one, so the hashes are rebuilt instead of
    // patched; this is one pass over all rows per index.
    rebuildIndexes();
    endRemoveRows();
    return true;
}

void MemTable::rebuildIndexes() {
    for (int i = 0; i < m_indexes.size(); ++i) {
        m_indexData[i].clear();
        const int f = fieldIndex(m_indexes[i].field);
        if (f < 0)
            continue;
        for (int r = 0; r < m_rows.size(); ++r)
            m_indexData[i].insert(keyOf(m_rows[r][f]), r);
    }
}

QVector<int> MemTable::lookup(const QString& index, const QVariant& key) const {
    const int i = indexNumber(index);
    if (i < 0)
        return {};
    QVector<int> rows;
    const int f = fieldIndex(m_indexes[i].field);
    // An integer field keeps its values as numbers; compare keys in the stored form.
    QString k = keyOf(key);
    // Covers AutoInc as well as Integer fields, since both hold qint64. For example, key "007"
    // becomes "7" and finds a row that stored 7; a key that does not convert finds nothing.
    if (f >= 0 && m_fields[f].type != MemField::Text && !key.isNull()) {
        bool ok = false;
        const qint64 n = key.toLongLong(&ok);
        if (!ok)
            return {};
        k = QString::number(n);
    }
    for (auto it = m_indexData[i].constFind(k); it != m_indexData[i].cend() && it.key() == k; ++it)
        rows.push_back(it.value());
    // QMultiHash gives equal keys in no fixed order. Because append only adds at the end, sorting
    // the row numbers restores the order of addition.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int MemTable::locate(const QString& index, const QVariant& key) const {
    const QVector<int> r = lookup(index, key);
    // lookup() sorts ascending, so this is the earliest added matching row.
    return r.isEmpty() ? -1 : r.first();
}

int MemTable::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : m_rows.size();
}

int MemTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_fields.size();
}

QVariant MemTable::data(const QModelIndex& index, int role) const {
    // Display and edit roles both return the stored QVariant unchanged; every other role is empty.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return value(index.row(), index.column());
}

QVariant MemTable::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return section >= 0 && section < m_fields.size() ? QVariant(m_fields[section].name)
                                                         : QVariant();
    // Vertical headers number rows from 1.
    return section + 1;
}

namespace {

MemField autoInc(const char* n) {
    return {QString::fromLatin1(n), MemField::AutoInc, 0};
}
MemField integer(const char* n) {
    return {QString::fromLatin1(n), MemField::Integer, 0};
}
MemField text(const char* n, int size) {
    return {QString::fromLatin1(n), MemField::Text, size};
}

// Every table gets two indexes, neither unique: "PKey" on Lsh and "PrimaryKey" on the named field.
// Duplicate keys are therefore accepted, and lookup() returns every row that carries one.
QVector<MemIndex> indexesOn(const char* keyField) {
    return {{QStringLiteral("PKey"), QStringLiteral("Lsh"), false},
            {QStringLiteral("PrimaryKey"), QString::fromLatin1(keyField), false}};
}

} // namespace

QVector<MemField> memUserFields() {
    return {autoInc("Lsh"),      integer("Ucode"), text("Uname", 15), text("Upwd", 10),
            text("UCardNo", 10), integer("UAuth"), integer("Udept"),  integer("Ugroup"),
            integer("Uattmode"), integer("UFP1"),  integer("UFP2")};
}

QVector<MemField> memRecordFields() {
    return {autoInc("Lsh"),           text("Ucode", 10),       text("Uname", 15),
            text("Udept", 50),        text("Uduty", 50),       text("Udate", 19),
            text("UStatusChar", 2),   text("UStatusText", 50), integer("UAttFlag"),
            text("UAttFlagName", 50), integer("UWorktype"),    text("Sensorid", 10),
            text("SensorNumber", 20), text("SensorName", 50)};
}

QVector<MemField> memMessageFields() {
    return {autoInc("Lsh"),
            text("Udept", 50),
            text("Ucode", 20),
            text("Uname", 50),
            integer("Message_id"),
            text("Message_Flag", 20),
            text("Message_SDate", 10),
            text("Message_EDate", 10),
            text("Message_Text", 48)};
}

void defineMemUser(MemTable& t) {
    t.define(memUserFields(), indexesOn("Ucode"));
}
void defineMemRecord(MemTable& t) {
    t.define(memRecordFields(), indexesOn("Ucode"));
}
void defineMemMessage(MemTable& t) {
    t.define(memMessageFields(), indexesOn("Message_id"));
}

} // namespace mirelo::store
