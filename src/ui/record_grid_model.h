#pragma once
#include "records/record_page.h"
#include "records/record_range.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>
#include <array>
#include <vector>

namespace mirelo::ui {

// The record grid cxGrid3: the records of a range of days, read from V_Record a page at a time
// as the grid scrolls (records::readRecordPage: each page one short statement after the last
// row read, sorted by the database), so a range of millions of punches opens as fast as its
// first page on every engine and only the rows scrolled past are kept. Each page is larger than
// the last, up to kLargestPage.
// The grid's columns are fixed whatever the view provides (a column the database's view lacks
// stays empty), and their captions can be replaced by the language file.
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
    static constexpr int kFirstPage = 256;
    static constexpr int kLargestPage = 8192;

    explicit RecordGridModel(QObject* parent = nullptr);

    // The view column a grid column shows (ColAttFlagText shows AttFlag).
    static records::ViewColumn viewColumn(int column);
    // The language keys' object names of the columns (cxGrid3DBTableView1Column1 ...).
    static QStringList columnObjectNames();
    static QStringList defaultCaptions();

    // Reads the first page of the range from `db` (the window's connection). False, with
    // lastError(), when the statement fails; the grid is then empty.
    bool open(const QSqlDatabase& db, const records::RecordRange& range);
    // Empties the grid (another ribbon tab was chosen).
    void close();
    bool isOpen() const { return m_open; }
    const records::RecordRange& range() const { return m_range; }
    QString lastError() const { return m_lastError; }
    int sortColumn() const { return m_sortColumn; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;
    // Reads the range again in the new order while it is open.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // A later page could not be read; the rows already shown stay.
    void readFailed(const QString& error);

private:
    // The grid's values of one record, by view column (ColAttFlagText shares ColAttFlag's).
    using Row = records::PageRow;
    // Reads the range from its first page on m_connectionName; false on a failed statement.
    bool reopen();
    // Reads the next page into `rows`; false on a failed statement.
    bool readPage(std::vector<Row>& rows);

    // By name: a held QSqlDatabase would keep the connection from being closed.
    QString m_connectionName;
    records::RecordRange m_range;
    bool m_open = false;
    bool m_atEnd = true;
    QString m_lastError;
    int m_sortColumn = ColUserid;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<Row> m_rows;
    records::PageCursor m_cursor; // after the last row read
    int m_pageSize = kFirstPage;
    QStringList m_captions;
    // The grid columns the database's view provides, read at each open.
    std::array<bool, ColumnCount> m_viewHas{};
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
