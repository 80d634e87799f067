/*
 * Checks personnel rules without a database: department trees built from rows, their lookups and
 * delete verdicts, verify-mode coding per terminal family, field limits before an employee is
 * saved, clean-up of template files written during one enrollment session, and the tick logic of
 * the rights tree. Every test builds its own tree, session or temporary folder, so the tests share
 * no state and may run in any order. Trees are addressed by node index, while `findByDeptId` and
 * `CollectDeptIds` translate between node indexes and department ids.
 */
#include "personnel/dept_tree.h"
#include "personnel/employee.h"
#include "personnel/rights.h"

#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace mirelo::personnel;

namespace {

// HQ(1) with Sales(2) [Retail(5)] and Works(3); a second top-level Branch(4).
DeptTree sampleTree() {
    // The first list holds top-level rows and the second child rows; each triple is department id,
    // name and parent department id, with 0 for the top level.
    return DeptTree::fromRows({{1, "HQ", 0}, {4, "Branch", 0}},
                              {{2, "Sales", 1}, {3, "Works", 1}, {5, "Retail", 2}});
}

// Turns node indexes, which are not department ids, into names so that an expected order reads as
// names.
QStringList names(const DeptTree& t, const QVector<int>& nodes) {
    QStringList out;
    for (int i : nodes)
        out << t.node(i).name;
    return out;
}

TEST(DeptTree, CollectsIdsOfANodeAndEverythingBelowInPreOrder) {
    // N(10) with C1(11, child G1(13)) and C2(12); N has a sibling that must not be collected.
    const DeptTree t = DeptTree::fromRows({{10, "N", 0}, {20, "Other", 0}},
                                          {{11, "C1", 10}, {12, "C2", 10}, {13, "G1", 11}});
    const int n = t.findByDeptId(10);
    // Pre-order gives 10, then 11 with its child 13, and only then 12; the sibling 20 is left out.
    // A leaf such as 13 yields only itself.
    EXPECT_EQ(CollectDeptIds(t, n), (QVector<int>{10, 11, 13, 12}));
    EXPECT_EQ(CollectDeptIds(t, t.findByDeptId(13)), (QVector<int>{13}));
}

TEST(DeptTree, BuildsFromRowsInAnyOrderAndSelectsTheLastTopLevelNode) {
    // Ids not in creation order: the child Plant(2) names a parent Works(9) that sorts after
    // it, and a grandchild arrives before its parent.
    const DeptTree t = DeptTree::fromRows(
        {{1, "HQ", 0}, {3, "Branch", 0}},
        {{2, "Plant", 9}, {7, "Line B", 2}, {6, "Line A", 2}, {9, "Works", 1}, {8, "Lost", 99}});
    // Each child follows its parent whatever the input order, and Line A (6) comes before Line B
    // (7) though it arrived later.
    EXPECT_EQ(names(t, t.flatOrder()),
              (QStringList{"HQ", "Works", "Plant", "Line A", "Line B", "Branch"}));
    EXPECT_EQ(t.findByDeptId(8), -1); // its parent does not exist
    EXPECT_EQ(t.node(t.selected()).name, QStringLiteral("Branch"));
    // In these cases a top-level node gets image 1 and a child gets image 0.
    EXPECT_EQ(t.node(t.findByDeptId(1)).image, 1);
    EXPECT_EQ(t.node(t.findByDeptId(9)).image, 0);
    // `parentDeptId` answers with the parent's department id, and 0 for a top-level node.
    EXPECT_EQ(t.parentDeptId(t.findByDeptId(2)), 9);
    EXPECT_EQ(t.parentDeptId(t.findByDeptId(3)), 0);

    // A loop of parents that never reaches the top is left out, not followed for ever.
    const DeptTree loop = DeptTree::fromRows({{1, "HQ", 0}}, {{5, "A", 6}, {6, "B", 5}});
    // Only HQ remains; A and B point at each other and never reach a top-level row.
    EXPECT_EQ(loop.flatOrder().size(), 1);
}

TEST(DeptTree, DeleteRules) {
    DeptTree t = sampleTree();
    const int hq = t.findByDeptId(1), sales = t.findByDeptId(2), works = t.findByDeptId(3),
              branch = t.findByDeptId(4), retail = t.findByDeptId(5);
    struct Case {
        int node;
        int employees;
        bool menuEnabled;
        DeptDeleteVerdict verdict;
    };
    // The first node is refused whatever it holds, a node with children is refused, a child node
    // with employees is allowed, and a top-level node other than the first is refused only while
    // it holds employees.
    const Case cases[] = {
        {hq, 0, false, DeptDeleteVerdict::FirstNode},
        {sales, 0, false, DeptDeleteVerdict::HasChildren},
        {works, 5, true, DeptDeleteVerdict::Allowed}, // employees move to HQ
        {retail, 0, true, DeptDeleteVerdict::Allowed},
        {branch, 0, true, DeptDeleteVerdict::Allowed},
        {branch, 2, true, DeptDeleteVerdict::TopLevelInUse},
        {-1, 0, false, DeptDeleteVerdict::NoNode},
    };
    for (const Case& c : cases) {
        // `deleteDeptEnabled` takes no employee count, so Branch's menu stays enabled in both of
        // its cases, and only the verdict refuses it when it holds 2 employees.
        EXPECT_EQ(deleteDeptEnabled(t, c.node), c.menuEnabled) << c.node;
        EXPECT_EQ(deleteDeptVerdict(t, c.node, c.employees), c.verdict) << c.node;
    }
    EXPECT_FALSE(deleteDeptRefusal(DeptDeleteVerdict::TopLevelInUse).isEmpty());

    // Removing the last child makes its parent deletable; the removed node is gone for good.
    t.remove(retail);
    // Sales had Retail as its only child, so once Retail is removed Sales can be deleted.
    EXPECT_TRUE(deleteDeptEnabled(t, sales));
    EXPECT_EQ(t.findByDeptId(5), -1);
    // `retail` still holds the old node index, and after the removal it yields NoNode instead of
    // reaching some other node.
    EXPECT_EQ(deleteDeptVerdict(t, retail, 0), DeptDeleteVerdict::NoNode);
    // The new node has department id 42, and pre-order lists it right after Sales.
    const int added = t.addChild(sales, 42, "Online");
    EXPECT_EQ(t.node(added).selectedImage, 0);
    EXPECT_EQ(CollectDeptIds(t, sales), (QVector<int>{2, 42}));
}

TEST(EmployeeRules, VerifyModeCodingByTerminalFamily) {
    struct Case {
        int deviceType;
        int index;
        std::optional<int> stored;
        int storedFlag;
        int shownIndex;
    };
    // Each case maps a combo index to the flag stored for that device type, and a stored flag back
    // to the shown index. For example, type 1 stores index 2 as 4 and shows flag 5 as index 2,
    // while types 0 and 9 have no coding and give nullopt and -1.
    const Case cases[] = {
        {1, 2, 4, 5, 2},
        {2, 3, 3, 3, 3},
        {3, 2, 6, 7, 2},
        {4, 1, 1, 1, 1},
        {5, 3, 6, 6, 3},
        {0, 2, std::nullopt, 4, -1},
        {9, 1, std::nullopt, 2, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(userFlagForIndex(c.deviceType, c.index), c.stored) << c.deviceType;
        EXPECT_EQ(indexForUserFlag(c.deviceType, c.storedFlag), c.shownIndex) << c.deviceType;
    }
    // The rule for each device type decides which controls are disabled or hidden; type 7 has no
    // items key.
    EXPECT_TRUE(verifyModeRule(1).cardDisabled && verifyModeRule(1).groupDisabled);
    EXPECT_TRUE(verifyModeRule(3).enrollmentHidden);
    EXPECT_TRUE(verifyModeRule(4).groupDisabled && !verifyModeRule(4).cardDisabled);
    EXPECT_TRUE(verifyModeRule(5).cardDisabled && !verifyModeRule(5).groupDisabled);
    EXPECT_EQ(verifyModeRule(4).itemsKey, QStringLiteral("L_bdfs.Items.Text2"));
    EXPECT_TRUE(verifyModeRule(7).itemsKey.isEmpty());
    // Group flags map index 1 to 3 and back, while flag 2 has no index of its own and shows as 0.
    EXPECT_EQ(mgFlagForIndex(1), 3);
    EXPECT_EQ(indexForMgFlag(3), 1);
    EXPECT_EQ(indexForMgFlag(2), 0);
}

TEST(EmployeeRules, RefusesWhatATerminalCannotHold) {
    struct Case {
        QString userid, card, pwd;
        EmployeeField refused;
    };
    // Userids are at most 8 digits, digits only and without a leading 0. Cards pass up to
    // 4294967295 and fail at 4294967296, leading zeros included. Passwords pass up to 1048575 and
    // fail at 1048576, and they may have 15 digits with leading zeros but not 16.
    const Case cases[] = {
        {"1", "", "", EmployeeField::None},
        {"12345678", "4294967295", "1048575", EmployeeField::None},
        {"7", "0000000001", "000000000001234", EmployeeField::None},
        {"", "", "", EmployeeField::Userid},
        {"0123", "", "", EmployeeField::Userid},
        {"123456789", "", "", EmployeeField::Userid},
        {"12a", "", "", EmployeeField::Userid},
        {"-5", "", "", EmployeeField::Userid},
        {"5", "4294967296", "", EmployeeField::Cardnum},
        {"5", "12 34", "", EmployeeField::Cardnum},
        {"5", "99999999999999999999", "", EmployeeField::Cardnum},
        {"5", "", "1048576", EmployeeField::Pwd},
        {"5", "", "0000000000000001", EmployeeField::Pwd}, // 16 digits
        {"5", "", "12ab", EmployeeField::Pwd},
    };
    for (const Case& c : cases) {
        Employee e;
        e.userid = c.userid;
        e.cardnum = c.card;
        e.pwd = c.pwd;
        const FieldCheck r = checkForSave(e);
        EXPECT_EQ(r.field, c.refused)
            << c.userid.toStdString() << "/" << c.card.toStdString() << "/" << c.pwd.toStdString();
        // `ok()` is true exactly when no field is refused.
        EXPECT_EQ(r.ok(), c.refused == EmployeeField::None);
    }
    // The messages are compared word for word, so changing their text breaks these checks.
    EXPECT_EQ(checkUserid("0123").message, QStringLiteral("人员编号首位不能是0，请重新输入！"));
    EXPECT_EQ(checkUserid("").message, QStringLiteral("人员编号不能为空，请输入！"));
}

TEST(EmployeeRules, LeavingANewEmployeeDeletesOnlyTheTemplatesWrittenMeanwhile) {
    const QString dir = mirelo::testing::makeTempDir();
    auto touch = [&](const QString& userid, int slot) {
        QFile f(templatePath(dir, userid, slot));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("t");
    };
    touch("42", 0); // an employee on file enrolled before
    touch("42", 1);
    // Only paths registered through `noteWritten` belong to the session. Employee 42's files,
    // written before the session, must survive `discardAll`, which returns the count it removed,
    // here 2.
    EnrollmentFiles session;
    touch("7", 1); // enrolled in this dialog under a number later changed to 8
    session.noteWritten(templatePath(dir, "7", 1));
    touch("8", 0);
    session.noteWritten(templatePath(dir, "8", 0));
    EXPECT_EQ(session.discardAll(), 2);
    EXPECT_FALSE(QFile::exists(templatePath(dir, "7", 1)));
    EXPECT_FALSE(QFile::exists(templatePath(dir, "8", 0)));
    EXPECT_TRUE(QFile::exists(templatePath(dir, "42", 0)));
    EXPECT_TRUE(QFile::exists(templatePath(dir, "42", 1)));

    // `scan` reads the folder again, so the deleted 8/0 file is absent, and so is slot 2 of
    // employee 4, which was never written.
    const TemplateFileSet files = TemplateFileSet::scan(dir);
    EXPECT_TRUE(files.has("42", 1));
    EXPECT_FALSE(files.has("8", 0));
    EXPECT_FALSE(files.has("4", 2));
}

TEST(RightsTree, TickLogicOfGroupsAndTerminals) {
    RightsTree t;
    // Terminals a and b go under group 0 and c under group 2. A group is ticked while any of its
    // terminals is ticked, and it is unticked with the last one.
    const int a = t.addTerminal(0, "1", "Gate");
    const int b = t.addTerminal(0, "2", "Hall");
    const int c = t.addTerminal(2, "3", "Door");
    const int g0 = t.group(0);

    ToggleRightsNode(t, a); // one terminal ticks its group
    EXPECT_EQ(t.node(a).state, RightsTree::Ticked);
    EXPECT_EQ(t.node(g0).state, RightsTree::Ticked);
    ToggleRightsNode(t, b);
    ToggleRightsNode(t, a); // another terminal of the group is still ticked
    EXPECT_EQ(t.node(g0).state, RightsTree::Ticked);
    ToggleRightsNode(t, b); // the last one unticks the group
    EXPECT_EQ(t.node(g0).state, RightsTree::Unticked);

    ToggleRightsNode(t, g0); // a group ticks and unticks all its terminals
    // Ticking group 0 ticks only its own terminals, so c under group 2 stays unticked.
    EXPECT_EQ(t.tickedClientNumbers(), (QStringList{"1", "2"}));
    EXPECT_EQ(t.node(c).state, RightsTree::Unticked);
    ToggleRightsNode(t, g0);
    EXPECT_TRUE(t.tickedTerminals().isEmpty());

    t.setState(c, 0); // a state other than ticked / unticked is left alone
    ToggleRightsNode(t, c);
    EXPECT_EQ(t.node(c).state, 0);
    // Each terminal follows the node of its group, and groups without terminals still appear in
    // the order.
    EXPECT_EQ(t.flatOrder(), (QVector<int>{0, a, b, 1, 2, c, 3, 4}));
}

} // namespace
