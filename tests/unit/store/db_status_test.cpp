/*
 * Checks, on each database engine the fixture offers, that EnsureStatusRows fills the Status table
 * up to sixteen rows numbered 0 to 15 and loads a StatusCache from it. The fixture's SetUp
 * upgrades the schema first, so the tables exist when a test body starts. Each test compares the
 * table's rows with the cache's entries. The cases cover rows a user edited, rows that were
 * deleted, indexes outside the table and a dropped table.
 */
#include "store/schema.h"
#include "store/status_cache.h"
#include "support/db_fixture.h"

using namespace mirelo::store;
using mirelo::testing::DbTest;

namespace {

class DbStatusTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The upgrade runs only after a base SetUp that neither failed fatally nor skipped the
        // test.
        if (!HasFatalFailure() && !IsSkipped())
            upgradeSchema(db());
    }
};

TEST_P(DbStatusTest, EmptyTableGetsTheSixteenDefaultRows) {
    StatusCache cache;
    ASSERT_TRUE(EnsureStatusRows(db(), cache));

    const auto rows = selectRows(db(), "SELECT Statusid, StatusChar, StatusText FROM Status "
                                       "ORDER BY Statusid");
    ASSERT_EQ(rows.size(), 16);
    for (int n = 0; n < 16; ++n) {
        const QString num = QString::number(n);
        // Default characters: row 0 gets I, row 1 gets O, and every other row gets its own number,
        // so row 12 has StatusChar 12 and StatusText 12.
        const QString ch = n == 0 ? "I" : n == 1 ? "O" : num;
        EXPECT_EQ(rows[n].value(0).toInt(), n);
        EXPECT_EQ(rows[n].value(1).toString(), ch);
        EXPECT_EQ(rows[n].value(2).toString(), num);
        const StatusEntry e = cache.entry(n);
        EXPECT_EQ(e.number, num);
        EXPECT_EQ(e.statusChar, ch);
        EXPECT_EQ(e.statusText, num);
    }
}

TEST_P(DbStatusTest, EditedRowsSurviveAndMissingRowsComeBack) {
    // The first call, without a cache, fills the table, so the edits below act on stored default
    // rows.
    ASSERT_TRUE(EnsureStatusRows(db()));
    exec("UPDATE Status SET StatusText = ?, StatusChar = 'L' WHERE Statusid = 3",
         {QString::fromUtf8("外出")});
    exec("DELETE FROM Status WHERE Statusid IN (7, 15)");

    StatusCache cache;
    ASSERT_TRUE(EnsureStatusRows(db(), cache));
    EXPECT_EQ(count("SELECT count(*) FROM Status"), 16);
    EXPECT_EQ(cache.entry(3).statusText, QString::fromUtf8("外出"));
    EXPECT_EQ(cache.entry(3).statusChar, "L");
    EXPECT_EQ(cache.entry(7).statusText, "7");
    // Restored rows get the defaults again, so row 15's character is the two-character text 15.
    EXPECT_EQ(cache.entry(15).statusChar, "15");
    EXPECT_EQ(column("SELECT StatusText FROM Status WHERE Statusid = 3"),
              QVariantList{QString::fromUtf8("外出")});

    // Status bytes a terminal may send beyond the table give an empty entry, not a crash.
    EXPECT_TRUE(cache.entry(16).statusChar.isEmpty());
    EXPECT_TRUE(cache.entry(-1).statusText.isEmpty());
}

TEST_P(DbStatusTest, WithoutAStatusTableTheCacheStillHoldsTheDefaults) {
    exec("DROP VIEW V_Record");
    exec("DROP TABLE Status");
    StatusCache cache;
    QString err;
    // With no table the call fails and fills err, yet the cache is still filled with the default
    // entries.
    EXPECT_FALSE(EnsureStatusRows(db(), cache, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(cache.entry(0).statusChar, "I");
    EXPECT_EQ(cache.entry(1).statusChar, "O");
    EXPECT_EQ(cache.entry(9).statusText, "9");
}

// Each TEST_P runs once per engine listed by dbEngines, and each run is named by dbParamName.
INSTANTIATE_TEST_SUITE_P(Engines, DbStatusTest, ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
