#pragma once
#include "link/machine_info.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

namespace mirelo::ops {

// One registered terminal as the list shows it: a check box, the caption
// "<number>[<name>]", sub-items 0 to 9 and the answered image (0 answered, 1 not).
struct TerminalItem {
    bool checked = false;
    QString caption;
    QStringList subItems = QStringList(10); // 0 number, 1 name, 2 serial, 3 link mode, 4 address,
                                            // 5 answered "1"/"0", 6 baud, 7 rec status, 8 group,
                                            // 9 model cache
    int image = 1;
};

enum SubItem {
    SubNumber = 0,
    SubName = 1,
    SubSerial = 2,
    SubLinkMode = 3,
    SubAddress = 4,
    SubAnswered = 5,
    SubBaud = 6,
    SubRecStatus = 7, // "考勤状态"
    SubGroup = 8,     // "楼层" (FloorID)
    SubModel = 9,
};

constexpr int kSubItemCount = 10;

// Roles of the model. Column 0 carries the whole item: DisplayRole the caption, CheckStateRole
// the tick, ImageRole the image index (0 answered, 1 not; the view picks the picture), and
// SubItemRole + n sub-item n. Columns 1 to 10 show sub-items 0 to 9 as DisplayRole, with the
// fixed headings of the report view.
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int SubItemRole = Qt::UserRole + 100; // + 0 .. 9

// The terminal register as a model shared by the window's list, the batch runner and the CLI.
class TerminalList : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TerminalList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void setItems(QVector<TerminalItem> items);
    const QVector<TerminalItem>& items() const { return m_items; }
    const TerminalItem& item(int row) const { return m_items.at(row); }
    void appendItem(const TerminalItem& item);
    void replaceItem(int row, const TerminalItem& item);
    void removeItem(int row);
    void setChecked(int row, bool on);
    void setAllChecked();
    void invertChecks();
    void setAnswered(int row, bool answered);
    void setModelCache(int row, const QString& model);
    // The same for an operation's report: `row` is where the terminal numbered `number` stood
    // when the operation took its snapshot. The list may have been refilled or shortened since
    // (a group click or a delete while a single-terminal command ran), so the terminal is
    // looked up by its number; a terminal no longer listed gets nothing.
    void setAnswered(int row, const QString& number, bool answered);
    void setModelCache(int row, const QString& number, const QString& model);
    // The row now showing terminal `number`, trying `hint` first; -1 when none does.
    int rowOfTerminal(int hint, const QString& number) const;
    int checkedCount() const;
    QVector<int> checkedRows() const;

private:
    void rowChanged(int row);

    QVector<TerminalItem> m_items;
};

// "<number>[<name>]", as every list caption is built.
QString terminalCaption(const QString& number, const QString& name);

// A list item from its register values: sub-item 5 "0", image 1, model cache empty.
TerminalItem makeTerminalItem(const QString& number, const QString& name, const QString& serial,
                              int linkMode, const QString& address, bool checked = true);

// TMachineInfo as an operation fills it from an item: Number, Serial, Name, LinkKind and
// Address from sub-items 0 to 4, Connected false, Model from the cache (sub-item 9).
// Sub-items that do not parse as numbers give 0.
link::TMachineInfo machineInfoOf(const TerminalItem& item);

} // namespace mirelo::ops
