#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

namespace mirelo::store {

struct MemField {
    enum Type { AutoInc, Integer, Text };
    QString name;
    Type type = Text;
    int size = 0; // Text: the most characters kept; longer values are cut
};

struct MemIndex {
    QString name;
    QString field; // one field per index is all the tables need
    bool unique = false;
};

// A small in-memory table: fields and indexes defined at run time, rows appended and looked up
// by index, shown in grids as a table model (one column per field, in definition order; the
// header is the field name). Not shared between threads: each thread fills its own table, or
// hands rows to the owning thread.
class MemTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);

    // Closes the table, clears its fields and indexes and sets the new ones; the table is
    // then open and empty.
    void define(const QVector<MemField>& fields, const QVector<MemIndex>& indexes);

    // A closed table holds no rows and takes none; closing discards the rows.
    bool isOpen() const { return m_open; }
    void open();
    void close();
    void clear(); // removes every row, keeps the table open; the row numbers start again at 1

    const QVector<MemField>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const; // -1 when there is no such field (any case)

    // Appends one row ("post"); fields not named take null, the AutoInc field the next row
    // number. Text is cut to its size. Fails, adding nothing, when the table is closed, a name
    // is not a field, an integer does not convert, or a unique index would repeat a key;
    // `error` says which.
    bool append(const QVariantMap& values, QString* error = nullptr);

    int rows() const { return m_rows.size(); }
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const;
    bool removeRowAt(int row);

    // Rows whose `index` key equals `key`, in the order they were added.
    QVector<int> lookup(const QString& index, const QVariant& key) const;
    // The first such row, or -1 ("locate").
    int locate(const QString& index, const QVariant& key) const;
    const QVector<MemIndex>& indexes() const { return m_indexes; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    static QString keyOf(const QVariant& v);
    void rebuildIndexes();
    int indexNumber(const QString& name) const;

    QVector<MemField> m_fields;
    QVector<MemIndex> m_indexes;
    QVector<QVector<QVariant>> m_rows;
    QVector<QMultiHash<QString, int>> m_indexData; // per index: key -> rows
    qint64 m_nextAuto = 1;
    bool m_open = false;
};

// The three tables of the data module, fields and indexes in their fixed order.
QVector<MemField> memUserFields();
QVector<MemField> memRecordFields();
QVector<MemField> memMessageFields();
void defineMemUser(MemTable& t);
void defineMemRecord(MemTable& t);
void defineMemMessage(MemTable& t);

} // namespace mirelo::store
