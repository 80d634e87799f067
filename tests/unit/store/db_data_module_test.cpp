/*
 * Exercises DataModule against a small seeded database: employee queries with department filters
 * and searches, terminal status and enrolment lookups, the record query over a time range, and
 * editing Status rows through a table model. SetUp upgrades the schema and seeds departments,
 * employees, terminals and UserPower rows through the fixture's connection. It then opens the
 * DataModule on its own connection to the same database, so the module must read back what the
 * fixture wrote. TearDown destroys the module before the fixture tears down.
 */
#include "store/data_module.h"
#include "store/status_cache.h"
#include "support/db_fixture.h"

using namespace mirelo::store;
using mirelo::testing::DbTest;

namespace {

class DbDataModuleTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // If the base SetUp failed fatally or skipped the test, there is nothing to seed.
        if (HasFatalFailure() || IsSkipped())
            return;
        upgradeSchema(db());
        EnsureStatusRows(db());
        exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('HQ', 0)");
        exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('Works', 1)");
        // Department ids come from the database, so they are read back by name; count is used here
        // to fetch that single value.
        const int hq = count("SELECT Deptid FROM Dept WHERE DeptName = 'HQ'");
        const int works = count("SELECT Deptid FROM Dept WHERE DeptName = 'Works'");
        // O'Brien is bound as a parameter, so its quote is stored as data; the search cases below
        // rely on it.
        exec("INSERT INTO Userinfo (Userid, Name, Deptid) VALUES ('10', ?, ?)", {"O'Brien", hq});
        exec("INSERT INTO Userinfo (Userid, Name, Deptid) VALUES ('2', 'Li', ?)", {works});
        exec("INSERT INTO Userinfo (Userid, Name, Deptid) VALUES ('3', 'Wu', ?)", {works});
        // Terminal 1 has Clientid '00AB12' and RecStatus 2; terminal 2 leaves RecStatus to the
        // column default.
        exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, RecStatus) "
             "VALUES ('1', '00AB12', 'Gate', 2)");
        exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName) "
             "VALUES ('2', '20000', 'Hall')");
        // Employee 2 is enrolled on terminals 1 and 2, employee 10 only on 2, and employee 3 on
        // none.
        for (const auto& [u, c] : {std::pair{"2", "1"}, {"2", "2"}, {"10", "2"}})
            exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES (?, ?, 0)",
                 {u, c});
        m_hq = hq;
        m_works = works;

        // The data module opens its own connection to the same database.
        m_dm = std::make_unique<DataModule>();
        const OpenResult r = m_dm->open(conn());
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
    }
    void TearDown() override {
        m_dm.reset();
        DbTest::TearDown();
    }

    static QStringList userids(QSqlQueryModel* m) {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->record(r).value("Userid").toString();
        return out;
    }

    std::unique_ptr<DataModule> m_dm;
    int m_hq = 0;
    int m_works = 0;
};

TEST_P(DbDataModuleTest, EmployeeQueriesFilterSearchAndKeepQuotesAsData) {
    ASSERT_TRUE(m_dm->openQryUser());
    EXPECT_EQ(userids(m_dm->QryUser()), (QStringList{"10", "2", "3"})); // text order

    ASSERT_TRUE(m_dm->openQryUser(userQueryForDepartments({m_works})));
    EXPECT_EQ(userids(m_dm->QryUser()), (QStringList{"2", "3"}));

    struct Case {
        QString uid, name, machine;
        QStringList expected;
    };
    // Each case holds an employee number, a name and a terminal number, and an empty field does
    // not filter. The quoted injection text matches nobody. Terminal '2' yields employees 10 and 2
    // from their UserPower rows. Employee 3 on terminal 1 yields nothing.
    const QVector<Case> cases = {
        {"", "O'Brien", "", {"10"}},    {"", "' OR '1'='1", "", {}}, {"2", "", "", {"2"}},
        {"", "", "2", {"10", "2"}},     {"2", "Li", "1", {"2"}},     {"3", "", "1", {}},
        {"", "", "", {"10", "2", "3"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_dm->openQryUser(userQuerySearch(c.uid, c.name, c.machine)))
            << m_dm->lastError().toStdString();
        EXPECT_EQ(userids(m_dm->QryUser()), c.expected)
            << c.uid.toStdString() << "/" << c.name.toStdString() << "/" << c.machine.toStdString();
    }

    // A re-run sees rows added since.
    exec("INSERT INTO Userinfo (Userid, Name) VALUES ('4', 'Zhao')");
    ASSERT_TRUE(m_dm->openQryUser());
    // After the insert, both the fresh query and the re-run must count four employees.
    ASSERT_TRUE(m_dm->requeryUser());
    EXPECT_EQ(m_dm->QryUser()->rowCount(), 4);
}

TEST_P(DbDataModuleTest, TerminalAndEnrolmentLookups) {
    ASSERT_TRUE(m_dm->reopenQryRecStatus());
    // The lookup key is lowercase while the stored Clientid is uppercase, so the match ignores
    // case.
    const RecStatusRow* gate = findRecStatus(m_dm->QryRecStatus(), "00ab12");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->recStatus, 2);
    EXPECT_EQ(gate->clientNumber, "1");
    // An unknown Clientid gives nullptr rather than an empty row.
    EXPECT_EQ(findRecStatus(m_dm->QryRecStatus(), "99"), nullptr);

    ASSERT_TRUE(m_dm->requeryMachine());
    const UserPowerSet& m = m_dm->QryMachine();
    EXPECT_TRUE(m.contains("2", "1"));
    EXPECT_TRUE(m.contains("10", "2"));
    EXPECT_FALSE(m.contains("10", "1"));
    EXPECT_FALSE(m.contains("3", "2"));
    // terminalsOf gives the terminal numbers '1' and '2' for employee 2.
    EXPECT_EQ(m.terminalsOf("2"), (QStringList{"1", "2"}));

    // A change is seen only after the re-run, as the window expects.
    exec("DELETE FROM UserPower WHERE Userid = '2' AND ClientNumber = '1'");
    EXPECT_TRUE(m_dm->QryMachine().contains("2", "1"));
    ASSERT_TRUE(m_dm->requeryMachine());
    EXPECT_FALSE(m_dm->QryMachine().contains("2", "1"));
}

TEST_P(DbDataModuleTest, RecordQueryCoversTheDaysAndStatusEditsAreWritten) {
    const QDate d(2024, 6, 1);
    const QString ins = "INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, "
                        "AttFlag) VALUES (?, ?, 'I', '1', 0, 1)";
    // Five punches surround the range: one second before d, exactly d 00:00, d+1 18:00, exactly
    // d+2 00:00 and one second after it. Only the second and third fall inside.
    exec(ins, {"2", sqlDateTime(QDateTime(d.addDays(-1), QTime(23, 59, 59)))});
    exec(ins, {"2", sqlDateTime(QDateTime(d, QTime(0, 0)))});
    exec(ins, {"3", sqlDateTime(QDateTime(d.addDays(1), QTime(18, 0)))});
    exec(ins, {"2", sqlDateTime(QDateTime(d.addDays(2), QTime(0, 0)))});
    exec(ins, {"2", sqlDateTime(QDateTime(d.addDays(2), QTime(0, 0, 1)))});

    // E_From .. E_To = d .. d+1: from d 00:00:00 up to, not including, d+2 00:00:00.
    const UserQuery rq =
        recordQuery(QDateTime(d, QTime(0, 0)), QDateTime(d.addDays(2), QTime(0, 0)));
    QSqlQuery q(m_dm->db());
    ASSERT_TRUE(execSql(q, rq.sql, rq.params)) << q.lastError().text().toStdString();
    QSqlQueryModel rec;
    rec.setQuery(std::move(q));
    // The two rows are d 00:00 for employee 2 and d+1 18:00 for employee 3.
    ASSERT_EQ(rec.rowCount(), 2);
    EXPECT_EQ(readDateTime(rec.record(0).value("CheckTime")), wallClock(d, QTime(0, 0)));
    EXPECT_EQ(rec.record(1).value("Userid").toString(), "3");
    // ClientName comes from the join on Sensorid '1', which is the terminal named Gate.
    EXPECT_EQ(rec.record(1).value("ClientName").toString(), "Gate");

    ASSERT_TRUE(m_dm->openQryStatus()) << m_dm->lastError().toStdString();
    QSqlTableModel* st = m_dm->QryStatus();
    // SetUp's EnsureStatusRows left 16 status rows, and row 4 of the model holds Statusid 4.
    ASSERT_EQ(st->rowCount(), 16);
    EXPECT_EQ(st->record(4).value("Statusid").toInt(), 4);
    // Both spellings are tried because PostgreSQL folds unquoted column names to lowercase.
    const int textCol = st->fieldIndex("StatusText") >= 0 ? st->fieldIndex("StatusText")
                                                          : st->fieldIndex("statustext");
    ASSERT_GE(textCol, 0);
    ASSERT_TRUE(st->setData(st->index(4, textCol), QString::fromUtf8("加班")))
        << st->lastError().text().toStdString();
    // The edit is checked in the table only after closeQryStatus has run.
    m_dm->closeQryStatus();
    EXPECT_EQ(column("SELECT StatusText FROM Status WHERE Statusid = 4"),
              QVariantList{QString::fromUtf8("加班")});
    // After ensureStatusRows, the shared statusCache must show the new text for entry 4.
    ASSERT_TRUE(m_dm->ensureStatusRows());
    EXPECT_EQ(statusCache().entry(4).statusText, QString::fromUtf8("加班"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DbDataModuleTest,
                         ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
