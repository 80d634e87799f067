/*
 * Exercises the personnel database operations against every engine listed by dbEngines(): the
 * department tree, saving and loading employees, search, deletion with a stop request, the
 * terminal rights tree, copying rights, and the employee grid model. Each test seeds rows straight
 * into the tables through the fixture helpers, calls the operation, then checks the tables, the
 * template folder or the model. The fixture upgrades the schema on the connection DbTest provides
 * and makes a fresh temporary template folder, so each test starts from an empty schema and an
 * empty folder.
 */
#include "personnel/dept_tree.h"
#include "personnel/employee.h"
#include "personnel/employee_grid_model.h"
#include "personnel/rights.h"
#include "store/data_module.h"
#include "store/schema.h"
#include "support/db_fixture.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QThread>

using namespace mirelo::personnel;
using mirelo::testing::DbTest;

namespace {

// Helpers bind their values as positional parameters through exec(), count() and column(), so
// names holding quotes need no escaping.
class DbPersonnelTest : public DbTest {
protected:
    // The base setup may fail or skip the test; returning then keeps the schema upgrade and the
    // temp folder from running on an unusable connection.
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Must come before any helper runs, since every helper writes into tables this creates.
        mirelo::store::upgradeSchema(db());
        m_templates = mirelo::testing::makeTempDir();
    }

    // count() yields the first value of the first row, so here it returns the Deptid of the named
    // department rather than a number of rows.
    int deptId(const char* name) {
        return count("SELECT Deptid FROM Dept WHERE DeptName = ?", {QString::fromUtf8(name)});
    }
    // ClientNumber and Clientid get the same string; the floor decides which rights-tree group the
    // terminal falls under.
    void addTerminal(const QString& number, const QString& name, int floor) {
        exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, FloorID) "
             "VALUES (?, ?, ?, ?)",
             {number, number, name, floor});
    }
    // Groupid is fixed at 1 and UserFlag at 0; the copy-rights tests compare against these values.
    void addUser(const QString& userid, const QString& name, int dept = 0) {
        exec(
            "INSERT INTO Userinfo (Userid, Name, Deptid, Groupid, UserFlag) VALUES (?, ?, ?, 1, 0)",
            {userid, name, dept});
    }
    // Each right becomes "ClientNumber:PowerFlag", e.g. "5:3", ordered by ClientNumber so an
    // expected list can be compared directly.
    QStringList rightsOf(const QString& userid) {
        QStringList out;
        for (const QVariant& v : column("SELECT ClientNumber || ':' || PowerFlag FROM UserPower "
                                        "WHERE Userid = ? ORDER BY ClientNumber",
                                        {userid}))
            out << v.toString();
        return out;
    }
    // One byte is enough: the code under test only checks that the file exists. An ASSERT failure
    // here ends only this helper, not the calling test.
    void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Folder handed to templatePath, deleteEmployees and TemplateFileSet::scan.
    QString m_templates;
};

// Starting from an empty Dept table, BuildDeptTree inserts the root under the given name, which
// deptId then finds.
TEST_P(DbPersonnelTest, EmptyDeptGetsTheRootAndDepartmentsAreAddedRenamedAndDeleted) {
    QString err;
    DeptTree t = BuildDeptTree(db(), QStringLiteral("总公司"), &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    ASSERT_EQ(t.roots().size(), 1);
    EXPECT_EQ(t.node(t.selected()).name, QStringLiteral("总公司"));
    const int root = deptId("总公司");

    // The name keeps its spaces in the table, and the duplicate check compares that same untrimmed
    // text.
    const DeptResult sales = addDept(db(), QStringLiteral(" Sales "), root);
    ASSERT_TRUE(sales.ok) << sales.message.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Dept WHERE DeptName = ' Sales '"), 1); // untrimmed
    const DeptResult dup = addDept(db(), QStringLiteral(" Sales "), root);
    EXPECT_FALSE(dup.ok);
    EXPECT_EQ(dup.message, QStringLiteral("输入的部门名称与已有部门重复！"));
    ASSERT_TRUE(addDept(db(), QStringLiteral("Works"), root).ok);
    // A rename onto an existing name is refused, but "Sales" differs from " Sales ", so the second
    // rename goes through.
    EXPECT_FALSE(renameDept(db(), sales.deptId, QStringLiteral("Works")).ok);
    EXPECT_TRUE(renameDept(db(), sales.deptId, QStringLiteral("Sales")).ok);

    // A second top-level department, as another program may have left it.
    exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('Branch', 0)");
    // Ann sits in the leaf, Bob in the extra top-level department, so the two deletions below take
    // different paths.
    addUser("1", "Ann", sales.deptId);
    addUser("2", "Bob", deptId("Branch"));
    // With a second top-level department present, the rebuilt tree selects Branch rather than the
    // root.
    t = BuildDeptTree(db(), QStringLiteral("总公司"));
    EXPECT_EQ(t.node(t.selected()).name, QStringLiteral("Branch"));

    // A leaf hands its employees to its parent.
    const DeptResult gone = deleteDept(db(), t, t.findByDeptId(sales.deptId));
    ASSERT_TRUE(gone.ok) << gone.message.toStdString();
    // Ann's Deptid now equals the root's id, the parent of the deleted leaf.
    EXPECT_EQ(count("SELECT Deptid FROM Userinfo WHERE Userid = '1'"), root);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Dept WHERE Deptid = ?", {sales.deptId}), 0);

    // A top-level department keeps its employees: refused while it has any, removed when empty.
    const int branch = t.findByDeptId(deptId("Branch"));
    // Bob is still in Branch, so this deletion is refused and the row stays.
    const DeptResult refused = deleteDept(db(), t, branch);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, QStringLiteral("该部门下还有人员或下级部门，不能删除！"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Dept WHERE DeptName = 'Branch'"), 1);
    // Only "2" exists; "404" matches no row, so one employee is reported moved.
    EXPECT_EQ(moveEmployees(db(), {"2", "404"}, root), 1);
    EXPECT_TRUE(deleteDept(db(), t, branch).ok);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Dept WHERE DeptName = 'Branch'"), 0);
    // firstNode() is the root; deleting it fails even though it has no employees left.
    EXPECT_FALSE(deleteDept(db(), t, t.firstNode()).ok); // the first department always stays
}

// Invalid input is rejected before anything is written: the focus field names the first invalid
// value, and the table stays empty.
TEST_P(DbPersonnelTest, SavingANewEmployee) {
    const int dept = 7;
    Employee e;
    e.userid = QStringLiteral("0123");
    // A number with a leading zero is refused, while "123" passes.
    EXPECT_EQ(addEmployee(db(), e, {}).focus, EmployeeField::Userid);
    e.userid = QStringLiteral("123");
    // 4294967296 is one above 4294967295, the largest unsigned 32-bit value; the next step shows
    // that maximum is accepted.
    e.cardnum = QStringLiteral("4294967296");
    EXPECT_EQ(addEmployee(db(), e, {}).focus, EmployeeField::Cardnum);
    e.cardnum = QStringLiteral("4294967295");
    e.pwd = QStringLiteral("1048576");
    EXPECT_EQ(addEmployee(db(), e, {}).focus, EmployeeField::Pwd);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Userinfo"), 0);

    e.pwd = QStringLiteral("42");
    // A quote in the name must come back unchanged.
    e.name = QStringLiteral("O'Neil");
    e.deptid = dept;
    e.mgFlag = 3;
    e.userFlag = 4;
    e.birthday = QDate(1990, 5, 17);
    // The explicit length keeps the bytes after the embedded NUL, so the round trip checks binary
    // storage.
    e.picture = QByteArray("BM\x00\x01", 4);
    // Each ticked terminal becomes one UserPower row with PowerFlag 0.
    const SaveResult ok = addEmployee(db(), e, {"1", "3"});
    ASSERT_TRUE(ok.ok) << ok.message.toStdString();
    EXPECT_EQ(rightsOf("123"), (QStringList{"1:0", "3:0"}));
    const std::optional<Employee> back = loadEmployee(db(), "123");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, QStringLiteral("O'Neil"));
    EXPECT_EQ(back->cardnum, QStringLiteral("4294967295"));
    EXPECT_EQ(back->birthday, QDate(1990, 5, 17));
    // Never set, so it is stored empty and loads back invalid.
    EXPECT_FALSE(back->employDate.isValid());
    EXPECT_EQ(back->userFlag, 4);
    EXPECT_EQ(back->mgFlag, 3);
    EXPECT_EQ(back->picture, e.picture);

    // The same number again: Msg84 on the number, and nothing changes.
    Employee other;
    other.userid = QStringLiteral("123");
    other.name = QStringLiteral("Someone else");
    // Refused on the number; the terminal "2" passed here is not written either.
    const SaveResult dup = addEmployee(db(), other, {"2"});
    EXPECT_FALSE(dup.ok);
    EXPECT_EQ(dup.focus, EmployeeField::Userid);
    EXPECT_EQ(dup.message, QStringLiteral("输入的人员编号已经存在，请重新输入！"));
    EXPECT_EQ(rightsOf("123"), (QStringList{"1:0", "3:0"}));
    EXPECT_EQ(loadEmployee(db(), "123")->name, QStringLiteral("O'Neil"));

    // With no ticked terminal, no rights; an edit without a verification coding keeps it.
    other.userid = QStringLiteral("124");
    // An empty terminal list saves the employee with no UserPower rows.
    ASSERT_TRUE(addEmployee(db(), other, {}).ok);
    EXPECT_TRUE(rightsOf("124").isEmpty());
    Employee edit = *back;
    // An unset userFlag leaves the stored 4 in place, while an invalid birthday clears the stored
    // date.
    edit.userFlag.reset();
    edit.birthday = QDate();
    edit.name = QStringLiteral("Renamed");
    ASSERT_TRUE(updateEmployee(db(), edit).ok);
    const std::optional<Employee> edited = loadEmployee(db(), "123");
    EXPECT_EQ(edited->userFlag, 4);
    EXPECT_FALSE(edited->birthday.isValid());
    EXPECT_EQ(edited->name, QStringLiteral("Renamed"));
    // An employee deleted meanwhile is not "saved".
    edit.userid = QStringLiteral("999");
    // Updating a number that is not in Userinfo fails instead of inserting it.
    const SaveResult gone = updateEmployee(db(), edit);
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.message, QStringLiteral("输入的人员编号不存在，请检查！"));
    EXPECT_FALSE(loadEmployee(db(), "999"));

    // The card belongs to "123", so asking for "124" finds it taken, while asking for its own
    // holder does not.
    EXPECT_TRUE(cardTakenByOther(db(), "124", "4294967295"));
    EXPECT_FALSE(cardTakenByOther(db(), "123", "4294967295"));
    // An existing number is reported on the Userid field; an unused one passes.
    EXPECT_EQ(checkEnrollNumber(db(), "123").field, EmployeeField::Userid);
    EXPECT_TRUE(checkEnrollNumber(db(), "125").ok());
}

// Employees 6 and 7 share a name but hold rights on terminals "3" and "31".
TEST_P(DbPersonnelTest, SearchTakesQuotesAsDataAndFindsByTerminal) {
    addUser("5", "D'Arcy");
    addUser("6", "Lee");
    addUser("7", "Lee");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('6', '3', 0)");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('7', '31', 0)");
    // Opened on the fixture's own connection, so the rows inserted above are visible.
    mirelo::store::DataModule dm;
    ASSERT_TRUE(dm.open(conn()).ok());
    // Runs one search and collects the Userid of every row QryUser returns.
    auto ids = [&](const QString& uid, const QString& name, const QString& machine) {
        EXPECT_TRUE(dm.openQryUser(mirelo::store::userQuerySearch(uid, name, machine)));
        QStringList out;
        for (int r = 0; r < dm.QryUser()->rowCount(); ++r)
            out << dm.QryUser()->record(r).value("Userid").toString();
        return out;
    };
    EXPECT_EQ(ids("", "D'Arcy", ""), QStringList{"5"});
    // The quote-laden text is matched as a literal name, so it finds no one.
    EXPECT_EQ(ids("", "x' OR 'a'='a", ""), QStringList{});
    // Terminal "3" finds 6 only: "31" does not count as a match for "3".
    EXPECT_EQ(ids("", "", "3"), QStringList{"6"});
    EXPECT_EQ(ids("", "Lee", "31"), QStringList{"7"});
}

// Employee 8 has rows in every related table and two template files; employee 9 shares terminal 1
// and has one file, and must be left alone.
TEST_P(DbPersonnelTest, DeletingEmployeesRemovesEverythingThatReferstoThem) {
    addUser("8", "Kim");
    addUser("9", "Joe");
    exec("INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid) "
         "VALUES ('8', '2024-01-02 08:00:00', 'I', '1')");
    for (const char* t : {"CheckLog", "Usershift", "UserTempshift", "UserLeave"})
        exec(QStringLiteral("INSERT INTO %1 (Userid) VALUES ('8')").arg(QLatin1String(t)));
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('8', '1', 0)");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('9', '1', 0)");
    touch(templatePath(m_templates, "8", 0));
    touch(templatePath(m_templates, "8", 1));
    touch(templatePath(m_templates, "9", 0));
    // A missing table stops nothing: the rights and files after it still go.
    exec("DROP TABLE CheckLog");

    int steps = 0;
    // The progress callback runs once per deleted employee.
    EXPECT_EQ(deleteEmployees(db(), {"8"}, m_templates, [&] { ++steps; }), 1);
    EXPECT_EQ(steps, 1);
    // CheckLog is left out of this list because it was dropped above.
    for (const char* t :
         {"Userinfo", "Checkinout", "Usershift", "UserTempshift", "UserLeave", "UserPower"})
        EXPECT_EQ(
            count(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Userid = '8'").arg(QLatin1String(t))),
            0)
            << t;
    EXPECT_FALSE(QFile::exists(templatePath(m_templates, "8", 0)));
    EXPECT_FALSE(QFile::exists(templatePath(m_templates, "8", 1)));
    // Only employee 8's files go; files of other employees are matched by number and kept.
    EXPECT_TRUE(QFile::exists(templatePath(m_templates, "9", 0)));
    EXPECT_EQ(rightsOf("9"), QStringList{"1:0"});
}

// The stop button ends a deletion only between committed groups: the employees of the groups
// written are wholly gone, the others wholly there, rows and template files alike.
TEST_P(DbPersonnelTest, AStoppedDeletionLeavesNoEmployeeHalfDeleted) {
    // Each employee has a right, a shift row and a template file, so a half-done deletion would
    // show up in one of them.
    for (const char* u : {"1", "2", "3"}) {
        addUser(u, "x");
        exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES (?, '1', 0)", {u});
        exec("INSERT INTO Usershift (Userid) VALUES (?)", {u});
        touch(templatePath(m_templates, u, 0));
    }
    // The first employee takes longer than a group, so its group is committed after it; the
    // stop is asked for while it is written.
    bool go = true;
    int steps = 0;
    // The fifth argument is null and the sixth is the running check; the progress callback clears
    // `go` after its 300 ms sleep.
    const int deleted = deleteEmployees(
        db(), {"1", "2", "3"}, m_templates,
        [&] {
            if (++steps == 1) {
                QThread::msleep(300);
                go = false;
            }
        },
        nullptr, [&] { return go; });
    // Employee 1's group was committed before the check saw `go` false, so nobody else was
    // started.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(steps, 1);
    for (const char* t : {"Userinfo", "UserPower", "Usershift"}) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Userid = '1'")
                            .arg(QLatin1String(t))),
                  0)
            << t;
        // Two rows in each table, one for each of "2" and "3", show both untouched.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Userid IN ('2', '3')")
                            .arg(QLatin1String(t))),
                  2)
            << t;
    }
    EXPECT_FALSE(QFile::exists(templatePath(m_templates, "1", 0)));
    EXPECT_TRUE(QFile::exists(templatePath(m_templates, "2", 0)));
    EXPECT_TRUE(QFile::exists(templatePath(m_templates, "3", 0)));

    // Stopped before it began: nobody is touched.
    EXPECT_EQ(deleteEmployees(db(), {"2", "3"}, m_templates, {}, nullptr, [] { return false; }),
              0);
    // The running check returned false before any group began, so both employees remain.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Userinfo"), 2);
}

// Terminal numbers are text, including "007" and "0", and the floors 0, 1 and 4 put them under the
// first, second and fifth groups.
TEST_P(DbPersonnelTest, RightsTreeTicksStoredTerminalsAndSavesForEveryEmployee) {
    addTerminal("007", "Gate", 0);
    addTerminal("2", "Hall", 0);
    addTerminal("10", "Door", 4);
    addTerminal("0", "Zero", 1);
    for (const char* u : {"1", "2", "3"})
        addUser(u, "x");
    // The stored "7" ticks terminal "007", so numbers are compared as numbers; PowerFlag 1 still
    // counts as a right.
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('1', '7', 1)");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('1', '0', 0)");

    // The labels read "number[name]"; a trailing asterisk below marks a ticked node.
    RightsTree t = FillRightsTree(db(), defaultGroupTexts(), "1");
    QStringList texts;
    for (int i : t.flatOrder())
        texts << t.node(i).text + (t.node(i).state == RightsTree::Ticked ? "*" : "");
    EXPECT_EQ(texts, (QStringList{"第1组", "007[Gate]*", "2[Hall]", "第2组", "0[Zero]*", "第3组",
                                  "第4组", "第5组", "10[Door]"}));

    // Nothing ticked for several employees; saving gives all three exactly the ticked set.
    t = FillRightsTree(db(), defaultGroupTexts(), "");
    EXPECT_TRUE(t.tickedTerminals().isEmpty());
    // Ticking group 0 ticks both of its terminals, "007" and "2".
    ToggleRightsNode(t, t.group(0));
    // Employee 1's earlier rights "7" and "0" are replaced, not merged: all three end with exactly
    // the ticked pair at PowerFlag 0.
    ASSERT_TRUE(saveRights(db(), {"1", "2", "3"}, t.tickedClientNumbers()));
    for (const char* u : {"1", "2", "3"})
        EXPECT_EQ(rightsOf(u), (QStringList{"007:0", "2:0"})) << u;
    // An empty set removes every right of the employee.
    ASSERT_TRUE(saveRights(db(), {"2"}, {}));
    EXPECT_TRUE(rightsOf("2").isEmpty());
}

// The source has Groupid 4, UserFlag 6 and two rights; target "3" starts with a right of its own
// that must disappear.
TEST_P(DbPersonnelTest, CopyingRightsSkipsTheSourceAndKeepsPowerFlags) {
    exec("INSERT INTO Userinfo (Userid, Name, Groupid, UserFlag) VALUES ('1', 'src', 4, 6)");
    exec("INSERT INTO Userinfo (Userid, Name, Groupid, UserFlag) VALUES ('2', 'a', 1, 0)");
    exec("INSERT INTO Userinfo (Userid, Name, Groupid, UserFlag) VALUES ('3', 'b', 1, 0)");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('1', '5', 3)");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('1', '6', 0)");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('3', '9', 0)");

    int steps = 0;
    // The source appears among the targets: it is skipped, yet the progress callback still runs
    // for it, giving 3 steps for 2 copies.
    const CopyPowerResult r = copyPower(db(), "1", {"2", "1", "3"}, [&] { ++steps; });
    EXPECT_TRUE(r.sourceFound);
    EXPECT_EQ(r.copied, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    for (const char* u : {"1", "2", "3"}) {
        // PowerFlag 3 is copied as-is, and Groupid and UserFlag come along with the rights.
        EXPECT_EQ(rightsOf(u), (QStringList{"5:3", "6:0"})) << u;
        EXPECT_EQ(count("SELECT Groupid FROM Userinfo WHERE Userid = ?", {u}), 4);
        EXPECT_EQ(count("SELECT UserFlag FROM Userinfo WHERE Userid = ?", {u}), 6);
    }
    // An unknown source employee is reported through sourceFound.
    EXPECT_FALSE(copyPower(db(), "404", {"2"}).sourceFound);
}

// A change of the rights of several employees takes effect for all of them or for none: a
// failure half-way (here the database refuses one employee's rights) must not leave anybody
// without the rights he had.
TEST_P(DbPersonnelTest, RightsChangesTakeEffectWholeOrNotAtAll) {
    // All three start with right "5", and the check afterwards proves nobody lost it.
    for (const char* u : {"1", "2", "3"}) {
        addUser(u, "x");
        exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES (?, '5', 0)", {u});
    }
    exec("INSERT INTO Userinfo (Userid, Name, Groupid, UserFlag) VALUES ('4', 'src', 3, 2)");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('4', '8', 1)");
    // Both triggers abort any UserPower insert for employee "3"; PostgreSQL needs a separate
    // trigger function, while SQLite raises inline.
    if (isPg()) {
        exec("CREATE FUNCTION refuse_rights() RETURNS trigger AS $$ BEGIN "
             "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql");
        exec("CREATE TRIGGER refuse_3 BEFORE INSERT ON UserPower FOR EACH ROW "
             "WHEN (NEW.Userid = '3') EXECUTE FUNCTION refuse_rights()");
    } else {
        exec("CREATE TRIGGER refuse_3 BEFORE INSERT ON UserPower WHEN NEW.Userid = '3' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    QString err;
    // "3" comes last in the list, so the rights of "1" and "2" are already rewritten when the
    // insert fails; the check below shows those changes rolled back.
    EXPECT_FALSE(saveRights(db(), {"1", "2", "3"}, {"7"}, &err));
    EXPECT_FALSE(err.isEmpty());
    // The copy fails the same way and reports no employee copied, and the Groupid of 1 is kept as
    // well.
    const CopyPowerResult copy = copyPower(db(), "4", {"1", "3"});
    EXPECT_FALSE(copy.error.isEmpty());
    EXPECT_EQ(copy.copied, 0);
    for (const char* u : {"1", "2", "3"}) {
        EXPECT_EQ(rightsOf(u), QStringList{"5:0"}) << u;
        EXPECT_EQ(count("SELECT Groupid FROM Userinfo WHERE Userid = ?", {u}), 1) << u;
    }

    // Without the refused employee both go through.
    ASSERT_TRUE(saveRights(db(), {"1", "2"}, {"7"}));
    EXPECT_EQ(rightsOf("2"), QStringList{"7:0"});
    EXPECT_EQ(copyPower(db(), "4", {"1"}).copied, 1);
    EXPECT_EQ(rightsOf("1"), QStringList{"8:1"});
}

TEST_P(DbPersonnelTest, GridShowsDrawnColumnsFromPreloadedSets) {
    // A 64 KiB photo, large enough that its absence from the grid query matters.
    const QByteArray photo(64 * 1024, 'p');
    exec("INSERT INTO Userinfo (Userid, Name, Pwd, MgFlag, Brithday, Picture) "
         "VALUES ('1', 'Ann', '12', 3, ?, ?)",
         {mirelo::store::sqlDate(QDate(1980, 1, 2)), photo});
    addUser("2", "Bob");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('1', '3', 0)");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('1', '12', 0)");
    // Slot 1 corresponds to the second finger column, so Bob shows Finger2 present and Finger1
    // absent.
    touch(templatePath(m_templates, "2", 1));

    mirelo::store::DataModule dm;
    ASSERT_TRUE(dm.open(conn()).ok());
    ASSERT_TRUE(dm.openQryUser());
    // The terminal set must be loaded before setSources, because the terminals column is drawn
    // from it.
    ASSERT_TRUE(dm.requeryMachine());
    EmployeeGridModel m;
    m.setSources(dm.QryUser(), &dm.QryMachine());
    // The template folder is scanned once here; files created after this point are not seen by the
    // model.
    m.setTemplates(TemplateFileSet::scan(m_templates));
    m.reload();
    ASSERT_EQ(m.rowCount(), 2);
    using M = EmployeeGridModel;
    auto cell = [&](int r, int c, int role = Qt::DisplayRole) {
        return m.data(m.index(r, c), role);
    };
    EXPECT_EQ(cell(0, M::ColUserid).toString(), QStringLiteral("1"));
    // Employee 1's terminal numbers are joined by commas, with "12" before "3".
    EXPECT_EQ(cell(0, M::ColTerminals).toString(), QStringLiteral("12,3"));
    EXPECT_EQ(cell(0, M::ColBirthday).toString(), QStringLiteral("1980-01-02"));
    // Ann has a password and Bob has none; the presence flags are read through PresentRole rather
    // than the display text.
    EXPECT_TRUE(cell(0, M::ColPwdPresent, M::PresentRole).toBool());
    EXPECT_FALSE(cell(1, M::ColPwdPresent, M::PresentRole).toBool());
    // Ann has MgFlag 3 and is marked through AdminRole on the name cell; Bob has no MgFlag.
    EXPECT_TRUE(cell(0, M::ColName, M::AdminRole).toBool());
    EXPECT_FALSE(cell(1, M::ColName, M::AdminRole).toBool());
    EXPECT_FALSE(cell(1, M::ColFinger1, M::PresentRole).toBool());
    EXPECT_TRUE(cell(1, M::ColFinger2, M::PresentRole).toBool());
    EXPECT_EQ(cell(1, M::ColTerminals).toString(), QString());
    EXPECT_EQ(m.rowOfUserid("2"), 1);
    // Re-selecting after a reload: the rows still shown, neighbours as one whole-row range.
    const QItemSelection both = m.rowsOfUserids({"2", "404", "1"});
    ASSERT_EQ(both.size(), 1);
    EXPECT_EQ(both.first().top(), 0);
    EXPECT_EQ(both.first().bottom(), 1);
    EXPECT_EQ(both.first().width(), int(M::ColumnCount));
    EXPECT_TRUE(m.rowsOfUserids({"404"}).isEmpty());

    // The grid's query brings every column the grid shows, but no photo: that is read for the
    // one employee whose photo is shown.
    for (const auto& q :
         {mirelo::store::userQueryAll(), mirelo::store::userQueryForDepartments({0}),
          mirelo::store::userQuerySearch("1", "Ann", "")}) {
        // Each of the three query builders is opened in turn and its column set is checked.
        ASSERT_TRUE(dm.openQryUser(q)) << dm.lastError().toStdString();
        const QSqlRecord rec = dm.QryUser()->record();
        EXPECT_EQ(rec.indexOf("Picture"), -1) << q.sql.toStdString();
        for (int c = 0; c < M::ColumnCount; ++c) {
            // Columns with no database field have a null field and are skipped.
            if (const char* field = M::columnInfo(c).field) {
                EXPECT_GE(rec.indexOf(QLatin1String(field)), 0) << field;
            }
        }
    }
    // The photo left out of the grid query is still read in full through loadEmployee.
    EXPECT_EQ(loadEmployee(db(), "1")->picture, photo);
}

// Each test runs once per engine, and dbParamName labels each run.
INSTANTIATE_TEST_SUITE_P(Engines, DbPersonnelTest,
                         ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
