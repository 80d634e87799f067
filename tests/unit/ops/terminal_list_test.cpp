/*
 * Checks the table model that lists terminals: each row has a caption column with a tick and an
 * image, followed by columns that show the row's sub-items. makeTerminalItem builds rows and
 * setItems fills the model. The tick, answered and model-cache setters change single rows and emit
 * dataChanged. Reports that name both a row and a terminal number are matched against the rows now
 * listed, and machineInfoOf turns a row into the link's machine description.
 */
#include "ops/terminal_list.h"

#include <gtest/gtest.h>

using namespace mirelo;
using namespace mirelo::ops;

namespace {

// The sixth argument is the tick: it is false only for row 1, so rows 0 and 2 are ticked. The
// fourth argument is the link kind, where 2 gives LinkRs485 below. The third serial, 4294967296,
// is one past the 32-bit unsigned range.
QVector<TerminalItem> threeTerminals() {
    return {makeTerminalItem("1", "Front door", "20000", 1, "10.0.0.5"),
            makeTerminalItem("2", "Store", "20001", 2, "3", false),
            makeTerminalItem("3", "Gate", "4294967296", 0, "")};
}

TEST(TerminalList, ShowsCaptionTickImageAndSubItems) {
    TerminalList list;
    list.setItems(threeTerminals());
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.columnCount(), 11);

    const QModelIndex first = list.index(0, 0);
    EXPECT_EQ(list.data(first, Qt::DisplayRole).toString(), "1[Front door]");
    EXPECT_EQ(list.data(first, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(list.data(first, ImageRole).toInt(), 1);
    EXPECT_EQ(list.data(first, SubItemRole + SubAddress).toString(), "10.0.0.5");
    // Column 0 holds the caption, and sub-item k is shown in column 1 + k.
    EXPECT_EQ(list.data(list.index(0, 1 + SubSerial), Qt::DisplayRole).toString(), "20000");
    EXPECT_EQ(list.data(list.index(0, 1 + SubAnswered), Qt::DisplayRole).toString(), "0");
    EXPECT_EQ(list.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "机器编号及名称");
    EXPECT_EQ(list.headerData(1 + SubModel, Qt::Horizontal, Qt::DisplayRole).toString(), "机型");
    EXPECT_TRUE(list.flags(first) & Qt::ItemIsUserCheckable);
}

TEST(TerminalList, TicksAndMarks) {
    TerminalList list;
    list.setItems(threeTerminals());
    EXPECT_EQ(list.checkedCount(), 2);
    EXPECT_EQ(list.checkedRows(), (QVector<int>{0, 2}));

    int changed = 0;
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    EXPECT_TRUE(list.setData(list.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(list.checkedCount(), 3);
    // invertChecks flips every row, so with all three ticked none remain.
    list.invertChecks();
    EXPECT_EQ(list.checkedCount(), 0);
    list.setAllChecked();
    EXPECT_EQ(list.checkedCount(), 3);

    // Marking a row answered writes "1" into SubAnswered and sets image 0; clearing the mark
    // restores image 1.
    list.setAnswered(2, true);
    list.setModelCache(2, "RK-BN");
    EXPECT_EQ(list.item(2).subItems[SubAnswered], "1");
    EXPECT_EQ(list.item(2).image, 0);
    EXPECT_EQ(list.data(list.index(2, 0), SubItemRole + SubModel).toString(), "RK-BN");
    list.setAnswered(2, false);
    EXPECT_EQ(list.item(2).image, 1);
    // Only a lower bound is checked, so the number of dataChanged signals per setter call is left
    // open.
    EXPECT_GE(changed, 8);
}

// A report of an operation names the row of its snapshot and the terminal's number; the list
// may have been refilled or shortened since.
TEST(TerminalList, ReportsFindTheirTerminalAfterTheListChanged) {
    TerminalList list;
    list.setItems(threeTerminals());
    // Terminal 1 was at row 0 when its command started; a delete moved it nowhere, a group
    // refill put terminal 3 first.
    list.setItems({threeTerminals()[2], threeTerminals()[0]});
    // Row 0 now holds terminal 3, so this report for terminal 1 goes to row 1, where number 1 now
    // is, and row 0 keeps "0" and an empty model.
    list.setAnswered(0, "1", true);
    list.setModelCache(0, "1", "RK-C");
    EXPECT_EQ(list.item(0).subItems[SubAnswered], "0");
    EXPECT_EQ(list.item(0).subItems[SubModel], "");
    EXPECT_EQ(list.item(1).subItems[SubAnswered], "1");
    EXPECT_EQ(list.item(1).image, 0);
    EXPECT_EQ(list.item(1).subItems[SubModel], "RK-C");

    // Unchanged rows are taken as they are; a terminal no longer listed gets nothing.
    list.setAnswered(1, "1", false);
    EXPECT_EQ(list.item(1).image, 1);
    // Terminal 2 is no longer listed, so neither this report nor the model write below changes any
    // row.
    list.setAnswered(1, "2", true);
    list.setModelCache(0, "2", "RK-A");
    for (const TerminalItem& it : list.items()) {
        EXPECT_EQ(it.image, 1);
        EXPECT_NE(it.subItems[SubModel], "RK-A");
    }
}

TEST(TerminalList, ShortItemsAreCompletedAndRowsCanBeEdited) {
    TerminalList list;
    TerminalItem bare;
    bare.caption = "9[x]";
    bare.subItems = QStringList{"9"};
    list.setItems({bare});
    // setItems pads a short subItems list to kSubItemCount entries, so reading a sub-item the item
    // never had gives an empty string.
    EXPECT_EQ(list.item(0).subItems.size(), kSubItemCount);
    EXPECT_EQ(list.data(list.index(0, 0), SubItemRole + SubModel).toString(), "");

    list.appendItem(makeTerminalItem("10", "New", "5", 1, "h"));
    list.replaceItem(0, makeTerminalItem("9", "Renamed", "6", 1, "h"));
    EXPECT_EQ(list.item(0).caption, "9[Renamed]");
    // After the replace, removing row 0 leaves the appended terminal 10 as the only row.
    list.removeItem(0);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.item(0).caption, "10[New]");
}

TEST(TerminalList, MachineInfoFromAnItem) {
    auto item = threeTerminals()[2];
    item.subItems[SubModel] = "K300";
    // machineInfoOf takes the number, the serial as a 64-bit value, the plain name without the
    // caption's brackets, the link kind and the SubModel sub-item; Connected starts false.
    const link::TMachineInfo m = machineInfoOf(item);
    EXPECT_EQ(m.Number, 3);
    EXPECT_EQ(m.Serial, 4294967296LL);
    EXPECT_EQ(m.Name, "Gate");
    EXPECT_EQ(m.LinkKind, 0);
    EXPECT_FALSE(m.Connected);
    EXPECT_EQ(m.Model, "K300");
    const link::TMachineInfo rs = machineInfoOf(threeTerminals()[1]);
    // The address given to makeTerminalItem, "3", becomes Address for the RS485 row.
    EXPECT_EQ(rs.LinkKind, link::LinkRs485);
    EXPECT_EQ(rs.Address, "3");
}

} // namespace
