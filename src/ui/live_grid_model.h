#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QVector>

namespace mirelo::store {
class MemTable;
}

namespace mirelo::ui {

// The live grid cxGrid1 over the memory table MemRecord: the fixed columns in their order,
// rows sorted by the punch time ascending (punches of the same second in arrival order),
// read-only. Headers may be set, so language files can name the columns.
class LiveGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LiveGridModel(store::MemTable* source, QObject* parent = nullptr);

    // MemRecord fields of the columns, in order.
    static const QStringList& columnFields();
    // Object names of the columns (their language keys), in order.
    static QStringList columnObjectNames();
    static QStringList defaultCaptions();
    // The hidden verification-flag number; its name is shown in the next column.
    static constexpr int kAttFlagColumn = 10;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override;

    // The MemRecord row shown in grid row `row`.
    int sourceRow(int row) const { return m_order.value(row, -1); }

private:
    void rebuild();
    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    QString dateOf(int sourceRow) const;
    int insertPosition(const QString& date) const;

    QPointer<store::MemTable> m_source;
    QVector<int> m_columns; // source column of each grid column (-1: no such field)
    QVector<int> m_order;   // source rows in grid order
    QStringList m_headers;
    int m_dateColumn = -1;
};

} // namespace mirelo::ui
