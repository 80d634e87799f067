#include "store/mem_table.h"

#include <gtest/gtest.h>

using namespace mirelo::store;

namespace {

QVector<int> lshOf(const MemTable& t, const QVector<int>& rows) {
    QVector<int> out;
    for (int r : rows)
        out << t.value(r, "Lsh").toInt();
    return out;
}

TEST(DbMemTable, IndexesFindEveryRowWithAKeyAndRowsNumberThemselves) {
    MemTable t;
    defineMemUser(t);
    ASSERT_TRUE(t.isOpen());
    EXPECT_EQ(t.columnCount(), 11);

    ASSERT_TRUE(t.append({{"Ucode", 7}, {"Uname", "Ann"}, {"UAuth", 1}}));
    ASSERT_TRUE(t.append({{"Ucode", 9}, {"Uname", "A name longer than fifteen"}}));
    ASSERT_TRUE(t.append({{"Ucode", "7"}, {"Uname", "Ann again"}, {"UAuth", 3}}));
    EXPECT_EQ(t.rows(), 3);

    // PrimaryKey is not unique: both rows of employee 7, in the order read.
    EXPECT_EQ(lshOf(t, t.lookup("PrimaryKey", 7)), (QVector<int>{1, 3}));
    EXPECT_EQ(lshOf(t, t.lookup("primarykey", "7")), (QVector<int>{1, 3}));
    EXPECT_EQ(t.locate("PKey", 2), 1);
    EXPECT_TRUE(t.lookup("PrimaryKey", 8).isEmpty());
    EXPECT_EQ(t.locate("NoSuchIndex", 7), -1);
    EXPECT_EQ(t.value(1, "Uname").toString(), "A name longer t"); // text 15
    // A cut never leaves half of a character outside the basic plane.
    const QString wide = QString(14, QChar('x')) + QString::fromUcs4(U"\U00020000");
    ASSERT_TRUE(t.append({{"Ucode", 10}, {"Uname", wide}}));
    EXPECT_EQ(t.value(3, "Uname").toString(), QString(14, QChar('x')));
    ASSERT_TRUE(t.removeRowAt(3));
    EXPECT_TRUE(t.value(1, "UAuth").isNull());

    // A row that cannot be posted adds nothing and uses no row number.
    QString err;
    EXPECT_FALSE(t.append({{"Ucode", "abc"}}, &err));
    EXPECT_TRUE(err.contains("Ucode"));
    EXPECT_FALSE(t.append({{"NoField", 1}}, &err));
    EXPECT_EQ(t.rows(), 3);

    // Removing a row keeps the lookups right for the rows after it.
    ASSERT_TRUE(t.removeRowAt(0));
    EXPECT_EQ(lshOf(t, t.lookup("PrimaryKey", 7)), (QVector<int>{3}));
    EXPECT_EQ(t.locate("PKey", 2), 0);

    // Emptying before the next terminal starts the numbering again; a closed table takes none.
    t.close();
    EXPECT_EQ(t.rows(), 0);
    EXPECT_FALSE(t.append({{"Ucode", 1}}));
    t.open();
    ASSERT_TRUE(t.append({{"Ucode", 1}}));
    EXPECT_EQ(t.value(0, "Lsh").toInt(), 1);
}

TEST(DbMemTable, RecordAndMessageTablesKeyOnTheirOwnFields) {
    MemTable rec;
    defineMemRecord(rec);
    ASSERT_TRUE(rec.append({{"Ucode", "00012"}, {"Udate", "2024-01-02 08:00:00"}}));
    ASSERT_TRUE(rec.append({{"Ucode", "12"}, {"Udate", "2024-01-02 08:00:01"}}));
    // Text keys compare as text.
    EXPECT_EQ(rec.lookup("PrimaryKey", "12"), QVector<int>{1});
    EXPECT_EQ(rec.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "Udate");
    EXPECT_EQ(rec.data(rec.index(0, 5), Qt::DisplayRole).toString(), "2024-01-02 08:00:00");

    MemTable msg;
    defineMemMessage(msg);
    ASSERT_TRUE(msg.append({{"Message_id", 49}, {"Message_Text", QString(60, 'x')}}));
    EXPECT_EQ(msg.locate("PrimaryKey", 49), 0);
    EXPECT_EQ(msg.value(0, "Message_Text").toString().size(), 48);

    // Redefining replaces fields and rows.
    defineMemUser(msg);
    EXPECT_EQ(msg.rows(), 0);
    EXPECT_EQ(msg.fieldIndex("Message_id"), -1);
    EXPECT_EQ(msg.fieldIndex("ufp2"), 10);
}

} // namespace
