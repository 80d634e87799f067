#pragma once
#include "records/record_range.h"
#include "store/data_module.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>

namespace mirelo::ui {

// The record grid cxGrid3 over the data module's QryRecord. The grid's columns are fixed
// whatever the view provides (a column the database's view lacks stays empty), their captions
// can be replaced by the language file, and rows come from the database as they are scrolled
// into view: nothing here reads the whole result, so a range of millions of punches opens as
// fast as its first page. Sorting is done by the database (ORDER BY), never in memory.
class RecordGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColUserid,
        ColName,
        ColCheckTime,
        ColCheckType,
        ColStatusText,
        ColSensorid,
        ColClientid,
        ColClientName,
        ColDeptName,
        ColDuty,
        ColWorkType,
        ColAttFlag,     // hidden: the stored verification flags
        ColAttFlagText, // drawn from ColAttFlag's value
        ColumnCount
    };

    // `source` is the data module's QryRecord; closing it (another tab) empties the grid.
    explicit RecordGridModel(QSqlQueryModel* source, QObject* parent = nullptr);

    // The grid's statement: the record query of the range, ordered by the view column of
    // `sortColumn` and then by record number, so equal values keep the download order.
    static store::UserQuery gridQuery(const records::RecordRange& range, int sortColumn = ColUserid,
                                      Qt::SortOrder order = Qt::AscendingOrder);
    // The language keys' object names of the columns (cxGrid3DBTableView1Column1 ...).
    static QStringList columnObjectNames();
    static QStringList defaultCaptions();

    // Runs the grid's statement on `db` (the window's connection) into QryRecord. Only the
    // first rows are read. False, with lastError(), when the statement fails.
    bool open(const QSqlDatabase& db, const records::RecordRange& range);
    bool isOpen() const;
    const records::RecordRange& range() const { return m_range; }
    QString lastError() const { return m_lastError; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;
    // Re-runs the statement with the new order while a range is open.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void mapColumns();

    QSqlQueryModel* m_source;
    // By name: a held QSqlDatabase would keep the connection from being closed.
    QString m_connectionName;
    records::RecordRange m_range;
    bool m_hasRange = false;
    QString m_lastError;
    int m_sortColumn = ColUserid;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_resetting = false;
    QVector<int> m_sourceColumn; // per grid column; -1 when the view lacks it
    QStringList m_captions;
};

// Draws the verification kind column (cxGrid3DBTableView1Column13CustomDrawCell): the cell's
// background as usual, then the text of the row's AttFlag value; unknown values draw nothing.
class VerificationKindDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

} // namespace mirelo::ui
