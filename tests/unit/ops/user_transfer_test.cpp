// Users and templates between simulated terminals, the database and the template files.
#include "ops/batch_runner.h"
#include "ops/recording_context.h"
#include "ops/user_transfer.h"
#include "store/app_dir.h"
#include "store/schema.h"
#include "store/template_file.h"
#include "support/db_fixture.h"
#include "unit/commands/record_sim_transport.h"

#include <QDir>
#include <QFile>
#include <algorithm>

using namespace mirelo;
using mirelo::testing::DbTest;
using mirelo::testing::SimTerminal;
using ops::OperationId;

namespace {

// These are the frame kinds counted through framesOf; each constant's name gives its role.
constexpr quint8 kReadUsers = 0x72;
constexpr quint8 kWriteUsers = 0x73;
constexpr quint8 kReadTemplate = 0x44;
constexpr quint8 kWriteTemplate = 0x45;

class UserTransferTest : public DbTest {
protected:
    // Template files are written under the application directory. Each test therefore points that
    // directory at a fresh temporary home with a Template folder, and TearDown restores the old
    // one.
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        store::upgradeSchema(db());
        m_oldAppDir = store::appDir();
        m_home = mirelo::testing::makeTempDir();
        store::setAppDir(m_home);
        QDir(m_home).mkpath(QStringLiteral("Template"));
        ctx.setDatabase(db());
    }
    void TearDown() override {
        // The context drops its database before DbTest tears the connection down.
        ctx.setDatabase(QSqlDatabase());
        store::setAppDir(m_oldAppDir);
        DbTest::TearDown();
    }

    // A terminal numbered `number` with `users` made-up users, both fingers enrolled.
    std::shared_ptr<SimTerminal> terminal(int users,
                                          const QString& model = QStringLiteral("K300")) {
        // The model defaults to K300; the RK-C2 test passes another model, which changes whether
        // templates are moved.
        termsim::TerminalState s;
        s.model = model;
        termsim::seedUsers(s, users, 77);
        return std::make_shared<SimTerminal>(s);
    }

    // Runs one operation over the given terminals (all on `sim`), as the window does.
    ops::BatchResult run(OperationId id, const std::shared_ptr<SimTerminal>& sim,
                         const QStringList& numbers = {QStringLiteral("7")},
                         ops::EmployeeSnapshot employees = {}) {
        QVector<ops::TerminalItem> items;
        for (const QString& n : numbers)
            items << ops::makeTerminalItem(n, QStringLiteral("T") + n, QStringLiteral("20000"),
                                           link::LinkTcp, QStringLiteral("127.0.0.1"));
        // Every item shares serial 20000 and the one simulated terminal, so a run over several
        // numbers talks to the same simulator for each of them.
        ops::BatchPlan plan = ops::prepareBatch(id, items, true);
        EXPECT_TRUE(plan.ok());
        plan.routine = ops::userRoutine(id, std::move(employees));
        // The link lives only for this run. ctx's pointer to it is cleared before the return,
        // where lnk is destroyed, so no later call reaches a destroyed link.
        link::Link lnk(nullptr, {}, mirelo::testing::simFactory(sim));
        ctx.setLink(&lnk);
        // Texts are cleared and the running flag set, so each run is judged on its own lines and a
        // stop from an earlier run does not carry over.
        ctx.texts.clear();
        ctx.setRunning(true);
        ops::BatchResult r = ops::runBatch(ctx, plan);
        ctx.setLink(nullptr);
        return r;
    }

    static QByteArray templateOf(const std::shared_ptr<SimTerminal>& t, int user, int finger) {
        // Fingers are numbered from 1 but stored from index 0; a user that is not on the terminal
        // gives an empty template.
        for (const auto& u : t->sim.state().userList)
            if (u.number() == std::uint64_t(user))
                return u.templates[finger - 1];
        return {};
    }

    // The terminal's users by number (a restore sends them ordered by Userid as text).
    static std::vector<termsim::SimUser> usersOf(const std::shared_ptr<SimTerminal>& t) {
        std::vector<termsim::SimUser> list = t->sim.state().userList;
        // Sorting by number makes comparisons independent of the order in which the users were
        // written.
        std::sort(list.begin(), list.end(),
                  [](const auto& a, const auto& b) { return a.number() < b.number(); });
        return list;
    }
    // Each user's record in hex, for readable comparisons.
    static std::string records(const std::shared_ptr<SimTerminal>& t) {
        QStringList out;
        for (const auto& u : usersOf(t))
            out << QString::fromLatin1(u.record.toHex());
        return out.join(QLatin1Char('\n')).toStdString();
    }

    ops::EmployeeSnapshot employees(const QStringList& ids) {
        QString err;
        // No missing-id list is requested here. Any load error fails the calling test.
        ops::EmployeeSnapshot e = ops::loadEmployees(db(), ids, nullptr, &err);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return e;
    }

    QStringList linesContaining(const QString& part) const {
        QStringList out;
        for (const QString& t : ctx.texts)
            if (t.contains(part))
                out << t;
        return out;
    }

    ops::RecordingContext ctx;
    QString m_home;
    QString m_oldAppDir;
};

TEST_P(UserTransferTest, BackupReadsPagesOf12And12And1IntoTheDatabaseAndFiles) {
    // 25 users are read in requests for 12, 12 and 1. The byte at offset 9 of each read frame is
    // that count, and the byte at offset 8 is set only on the first request.
    auto sim = terminal(25);
    // Employee 2 is on file: the terminal's password, group, type, mode and card replace the
    // stored ones; name and department stay. Employee 3 has no card on the terminal: the stored
    // card stays.
    exec("INSERT INTO Userinfo (Userid, Name, Deptid, Cardnum, Pwd, MgFlag, Groupid) "
         "VALUES ('2', 'Keep Me', 5, '999', '1', 3, 9)");
    exec("INSERT INTO Userinfo (Userid, Name, Deptid, Cardnum) VALUES ('3', 'Three', 6, '777')");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('2', '7', 0)");

    const ops::BatchResult r = run(OperationId::Backup, sim);
    EXPECT_EQ(r.succeeded, 1);

    QVector<QPair<int, int>> pages;
    for (const QByteArray& f : sim->framesOf(kReadUsers))
        pages.append({quint8(f.at(8)), quint8(f.at(9))});
    EXPECT_EQ(pages, (QVector<QPair<int, int>>{{1, 12}, {0, 12}, {0, 1}}));
    EXPECT_EQ(linesContaining(QStringLiteral("记录总数")),
              QStringList{"7[T7]备份人员资料完成，记录总数：25 ，读取成功：25 "});
    EXPECT_EQ(ctx.texts.last(), "7[T7]备份人员完成");

    EXPECT_EQ(count("SELECT count(*) FROM Userinfo"), 25);
    // For employee 2, name "Keep Me" and department 5 stay. Card 1000002, the empty password,
    // MgFlag 1 and Groupid 1 come from the terminal.
    EXPECT_EQ(column("SELECT Name || '|' || Deptid || '|' || Cardnum || '|' || Pwd || '|' || "
                     "MgFlag || '|' || Groupid FROM Userinfo WHERE Userid = '2'"),
              QVariantList{"Keep Me|5|1000002||1|1"});
    EXPECT_EQ(column("SELECT Name || '|' || Deptid || '|' || Cardnum || '|' || Pwd "
                     "FROM Userinfo WHERE Userid = '3'"),
              QVariantList{"Three|6|777|0003"});
    // User 1 was not on file, so it is inserted with no department, no card and MgFlag 3.
    EXPECT_EQ(column("SELECT Name || '|' || Cardnum || '|' || MgFlag FROM Userinfo "
                     "WHERE Userid = '1' AND Deptid IS NULL"),
              QVariantList{"User 1||3"});
    // There is one UserPower row per user for terminal 7. User 2's existing row goes from
    // PowerFlag 0 to 1.
    EXPECT_EQ(count("SELECT count(*) FROM UserPower WHERE ClientNumber = '7'"), 25);
    EXPECT_EQ(column("SELECT PowerFlag FROM UserPower WHERE Userid = '1'"), QVariantList{3});
    EXPECT_EQ(column("SELECT PowerFlag FROM UserPower WHERE Userid = '2'"), QVariantList{1});

    // 25 users times two fingers gives 50 template reads. Users 1, 12 and 25 cover the first user,
    // the end of a page and the last user.
    EXPECT_EQ(sim->framesOf(kReadTemplate).size(), 50);
    for (int user : {1, 12, 25}) {
        for (int finger : {1, 2}) {
            const store::TemplateLoad f =
                store::loadTemplateFile(store::templateFilePath(QString::number(user), finger));
            ASSERT_TRUE(f.ok()) << user << "/" << finger;
            EXPECT_EQ(f.tmpl, templateOf(sim, user, finger));
        }
    }
    EXPECT_EQ(ctx.memUser().rows(), 0); // closed after the batch
}

TEST_P(UserTransferTest, RestoreAndUploadAreByteIdenticalRoundTrips) {
    auto from = terminal(25);
    // The backup fills the database and the template files that the restore and upload below draw
    // on.
    run(OperationId::Backup, from);

    // Restore: every employee with rights on terminal 7, to an empty terminal.
    auto to = terminal(0);
    const ops::BatchResult restored = run(OperationId::Restore, to);
    EXPECT_EQ(restored.succeeded, 1);
    EXPECT_EQ(to->framesOf(kWriteUsers).size(), 3); // 12, 12, 1
    EXPECT_EQ(records(to), records(from));
    EXPECT_EQ(usersOf(to), usersOf(from)); // records and templates
    EXPECT_EQ(ctx.texts.last(), "7[T7]恢复人员完成");

    // Upload: the selected employees enrolled on terminal 8, in selection order; 26 is not on
    // file, 4 not enrolled there.
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('9', '8', 1)");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('6', '8', 1)");
    QStringList missing;
    // Id 26 is reported missing. Employee 4 is on file but has no right on terminal 8, so only 9
    // and then 6 are sent, in selection order.
    const ops::EmployeeSnapshot chosen = ops::loadEmployees(db(), {"9", "26", "4", "6"}, &missing);
    EXPECT_EQ(missing, QStringList{"26"});
    auto third = terminal(0);
    const ops::BatchResult uploaded = run(OperationId::UpFP, third, {"8"}, chosen);
    EXPECT_EQ(uploaded.succeeded, 1);
    const auto& list = third->sim.state().userList;
    ASSERT_EQ(list.size(), 2u);
    // Each uploaded user is byte-identical to its entry on the first terminal.
    EXPECT_EQ(list[0], from->sim.state().userList[8]);
    EXPECT_EQ(list[1], from->sim.state().userList[5]);
    EXPECT_EQ(ctx.texts.last(), "8[T8]上传人员和指纹完成");
}

TEST_P(UserTransferTest, AMaskNamesTheRefusedUserAndTheOthersGetTheirTemplates) {
    auto from = terminal(12);
    run(OperationId::Backup, from);
    auto to = terminal(0);
    to->sim.editState([](termsim::TerminalState& s) { s.refuseUserMask = 0x0002; });
    run(OperationId::Restore, to);
    // The reply carries return code 2 and the mask 0x0FFD.
    EXPECT_EQ(linesContaining(QStringLiteral("恢复人员资料失败")),
              QStringList{
                  "7[T7] 恢复人员资料失败(10)"}); // ordered by Userid as text: 1, 10, 11, 12, 2...
    // Eleven users are accepted with two templates each, giving 22 template writes; the refused
    // user gets none.
    EXPECT_EQ(to->framesOf(kWriteTemplate).size(), 22);
    EXPECT_EQ(to->sim.state().userList.size(), 11u);
}

TEST_P(UserTransferTest, ModelRkCMovesUsersButNoTemplates) {
    auto from = terminal(3, QStringLiteral("RK-C2"));
    // Model RK-C2 backs up its 3 users without a single template read and without writing a
    // template file.
    run(OperationId::Backup, from);
    EXPECT_EQ(count("SELECT count(*) FROM Userinfo"), 3);
    EXPECT_TRUE(from->framesOf(kReadTemplate).isEmpty());
    EXPECT_FALSE(QFile::exists(store::templateFilePath("1", 1)));

    // Files from elsewhere are there, yet neither restore nor upload sends them.
    store::saveTemplateFile(store::templateFilePath("1", 1), QByteArray(338, 'x'));
    auto to = terminal(0, QStringLiteral("RK-C2"));
    run(OperationId::Restore, to);
    // Restore and upload both move users only: 3 users arrive and no template write is sent.
    run(OperationId::UpFP, to, {"7"}, employees({"1", "2"}));
    EXPECT_EQ(to->sim.state().userList.size(), 3u);
    EXPECT_TRUE(to->framesOf(kWriteTemplate).isEmpty());
    // The fingerprint download does not look at the model: it asks, and the terminal refuses.
    run(OperationId::DownFP, to, {"7"}, employees({"1"}));
    // One employee with two fingers gives two read requests.
    EXPECT_EQ(to->framesOf(kReadTemplate).size(), 2);
}

TEST_P(UserTransferTest, AutoDisconnectEndsTheBatchAtTheFirstLoopFailure) {
    auto sim = terminal(2);
    run(OperationId::Backup, sim);
    // Users 5 and 6 have rights on both terminals but are not on the simulated terminal:
    // reading their templates fails.
    for (const char* n : {"7", "8"})
        for (const char* u : {"5", "6"})
            exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES (?, ?, 1)",
                 {u, n});
    exec("INSERT INTO Userinfo (Userid, Name) VALUES ('5', 'Five')");
    exec("INSERT INTO Userinfo (Userid, Name) VALUES ('6', 'Six')");

    // Without autoDisconnect every failed template read is logged and the batch goes on: 2
    // terminals × 2 users × 2 fingers = 8 lines.
    run(OperationId::DownFP, sim, {"7", "8"}, employees({"5", "6"}));
    EXPECT_EQ(
        linesContaining(QStringLiteral("下载指纹")).filter(QStringLiteral("失败")),
        (QStringList{"5 下载指纹1失败", "5 下载指纹2失败", "6 下载指纹1失败", "6 下载指纹2失败",
                     "5 下载指纹1失败", "5 下载指纹2失败", "6 下载指纹1失败", "6 下载指纹2失败"}));

    store::Settings s = ctx.settings();
    s.autoDisconnect = true;
    ctx.setSettings(s);
    // With autoDisconnect, the first failed read ends the batch. There is one failure line and one
    // visited terminal, stopped is set, and the row still counts as answered.
    const ops::BatchResult r = run(OperationId::DownFP, sim, {"7", "8"}, employees({"5", "6"}));
    EXPECT_EQ(linesContaining(QStringLiteral("失败")), QStringList{"5 下载指纹1失败"});
    EXPECT_EQ(r.visited, 1);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(ctx.marks.last(), (QPair<int, bool>{0, true})); // answered
}

TEST_P(UserTransferTest, AnEmployeeTheRecordCannotHoldIsNamedAndSkipped) {
    exec("INSERT INTO Userinfo (Userid, Name, Cardnum, Pwd) VALUES ('1', 'Big card', "
         "'4294967296', '')");
    exec("INSERT INTO Userinfo (Userid, Name, Cardnum, Pwd) VALUES ('2', 'Long pwd', '', "
         "'2000000')");
    exec("INSERT INTO Userinfo (Userid, Name) VALUES ('3', 'Fine')");
    exec("INSERT INTO Userinfo (Userid, Name) VALUES ('0012', 'Padded')");
    for (const char* u : {"1", "2", "3", "0012"})
        exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES (?, '7', 1)", {u});
    auto to = terminal(0);
    // Rejected employees are named in Userid text order, so '0012' comes first. Card 4294967296
    // fails the "less than 4294967296" rule, and password 2000000 is above 1048575.
    run(OperationId::Restore, to);
    EXPECT_EQ(linesContaining(QStringLiteral("未发送")),
              (QStringList{"0012 未发送到考勤机：人员编号超出考勤机能保存的范围",
                           "1 未发送到考勤机：卡号不是小于4294967296的数字",
                           "2 未发送到考勤机：密码不是最多15位、不大于1048575的数字"}));
    // Only 'Fine', user 3, reaches the terminal.
    ASSERT_EQ(to->sim.state().userList.size(), 1u);
    EXPECT_EQ(to->sim.state().userList[0].number(), 3u);
}

TEST_P(UserTransferTest, DeletionRemovesTheUserAndItsRight) {
    auto sim = terminal(3);
    run(OperationId::Backup, sim);
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('3', '8', 1)");
    // 3 is not enrolled on terminal 7 any more: passed over.
    exec("DELETE FROM UserPower WHERE Userid = '3' AND ClientNumber = '7'");
    // Employee 1 is deleted from terminal 7 along with its right there. Employee 3 has no right on
    // 7 and stays on the terminal.
    const ops::BatchResult r = run(OperationId::DelU2, sim, {"7"}, employees({"1", "3"}));
    EXPECT_EQ(r.succeeded, 1);
    ASSERT_EQ(sim->sim.state().userList.size(), 2u);
    EXPECT_EQ(sim->sim.state().userList[0].number(), 2u);
    // What remains is user 2's right on terminal 7 and user 3's right on terminal 8.
    EXPECT_EQ(column("SELECT Userid || ClientNumber FROM UserPower ORDER BY Userid"),
              (QVariantList{"27", "38"}));
    EXPECT_EQ(ctx.texts.last(), "7[T7]从设备删除人员完成");
}

TEST_P(UserTransferTest, EmptyTerminalsAndEmptyRightsAreDone) {
    auto sim = terminal(0);
    // An empty terminal still counts as a success with its own line; so does a restore when no
    // employee has rights on terminal 7.
    EXPECT_EQ(run(OperationId::Backup, sim).succeeded, 1);
    EXPECT_EQ(ctx.texts.last(), "7[T7]没有人员");
    EXPECT_EQ(run(OperationId::Restore, sim).succeeded, 1);
    EXPECT_EQ(ctx.texts.last(), "7[T7] 数据库中没有该机器的人员，无法恢复！");
}

TEST_P(UserTransferTest, ADatabaseErrorEndsTheBackupAsFailed) {
    auto sim = terminal(3);
    // Without UserPower, the first user's right cannot be stored.
    exec("DROP VIEW V_UserClient");
    exec("DROP TABLE UserPower");
    const ops::BatchResult r = run(OperationId::Backup, sim);
    // The terminal is counted as failed, and the store error is written only once.
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(linesContaining(QStringLiteral("人员资料无法保存到数据库")).size(), 1);
    // The first user's Userinfo row went back with its failed UserPower statement.
    EXPECT_EQ(count("SELECT count(*) FROM Userinfo"), 0);
    // The completion line is not written.
    EXPECT_NE(ctx.texts.last(), "7[T7]备份人员完成");
}

INSTANTIATE_TEST_SUITE_P(Engines, UserTransferTest,
                         ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
