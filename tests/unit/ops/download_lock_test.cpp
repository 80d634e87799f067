// The per-terminal download lock: what names a terminal, the lock on both engines (a second
// holder is refused until the first lets go), and a download visit that skips a terminal
// locked elsewhere without talking to it.
#include "ops/download_lock.h"
#include "ops/terminal_visit.h"
#include "store/app_dir.h"
#include "store/texts.h"
#include "support/db_fixture.h"
#include "unit/ops/fake_link_fixture.h"

#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::DbTest;

namespace {

// Builds terminal details with only the link kind, address and serial set.
link::TMachineInfo machine(int kind, const char* address, qint64 serial) {
    link::TMachineInfo m;
    m.LinkKind = kind;
    m.Address = QString::fromLatin1(address);
    m.Serial = serial;
    return m;
}

TEST(DownloadLockKey, NamesTheTerminalNotItsSpelling) {
    using ops::DownloadLock;
    const struct {
        link::TMachineInfo a;
        link::TMachineInfo b;
        bool same;
    } cases[] = {
        {machine(link::LinkTcp, "10.0.0.5", 1), machine(link::LinkTcp, "10.0.0.5:5010", 1), true},
        {machine(link::LinkTcp, "Gate.local", 1), machine(link::LinkTcp, "gate.local ", 1), true},
        // One network terminal, whatever machine number it is asked for.
        {machine(link::LinkTcp, "10.0.0.5", 1), machine(link::LinkTcp, "10.0.0.5", 2), true},
        {machine(link::LinkTcp, "10.0.0.5", 1), machine(link::LinkTcp, "10.0.0.5:5011", 1), false},
        {machine(link::LinkTcp, "10.0.0.5", 1), machine(link::LinkTcp, "10.0.0.6", 1), false},
        // Terminals on one RS-485 line answer to their machine numbers.
        {machine(link::LinkRs485, "3", 1), machine(link::LinkRs485, "3", 1), true},
        {machine(link::LinkRs485, "3", 1), machine(link::LinkRs485, "3", 2), false},
        {machine(link::LinkRs485, "/dev/ttyUSB0", 1), machine(link::LinkRs485, "3", 1), false},
        {machine(link::LinkUsb, "", 1), machine(link::LinkUsb, "", 9), true},
    };
    for (const auto& c : cases) {
        // Keys ignore letter case, surrounding spaces and an explicit :5010 on TCP addresses. The
        // serial is ignored for TCP and USB but is part of the key on RS-485.
        const QString a = DownloadLock::terminalKey(c.a);
        const QString b = DownloadLock::terminalKey(c.b);
        EXPECT_EQ(a == b, c.same) << a.toStdString() << " / " << b.toStdString();
    }
    // Slashes in the key become underscores and .lock is appended.
    EXPECT_EQ(DownloadLock::fileNameFor("rs485-/dev/ttyUSB0-7"), "rs485-_dev_ttyUSB0-7.lock");
}

class DownloadLockDb : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // A second program's connection to the same database.
        const store::OpenResult r = store::Database::open(conn(), QStringLiteral("lock-other"));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        other = r.db;
        // Advisory locks are seen by every schema of the database: an address of this run only.
        static std::atomic<int> n{0};
        // The process id plus a counter gives each test its own address, so runs sharing one
        // database cannot collide on a lock.
        address = QStringLiteral("lock-%1-%2").arg(::getpid()).arg(n++);
    }
    void TearDown() override {
        // The handle is dropped before its connection is closed by name.
        other = QSqlDatabase();
        store::Database::close(QStringLiteral("lock-other"));
        DbTest::TearDown();
    }
    link::TMachineInfo terminal(const QString& host) const {
        link::TMachineInfo m;
        m.LinkKind = link::LinkTcp;
        m.Address = host;
        m.Serial = 1;
        return m;
    }

    QSqlDatabase other;
    QString address;
    QString dataDir = mirelo::testing::makeTempDir();
};

TEST_P(DownloadLockDb, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    using State = ops::DownloadLock::State;
    ops::DownloadLock first;
    ops::DownloadLock second;
    ASSERT_EQ(first.acquire(db(), dataDir, terminal(address)), State::Taken)
        << first.error().toStdString();
    EXPECT_TRUE(first.held());
    // Adding :5010 still names the same terminal, so the second holder is refused while the first
    // holds it.
    EXPECT_EQ(second.acquire(other, dataDir, terminal(address + ":5010")), State::Busy);
    EXPECT_FALSE(second.held());
    // Another terminal is free.
    ops::DownloadLock third;
    EXPECT_EQ(third.acquire(other, dataDir, terminal(address + "-b")), State::Taken);

    first.release();
    EXPECT_EQ(second.acquire(other, dataDir, terminal(address)), State::Taken);
    // Once second holds the lock, first is the one refused: whoever takes it first wins.
    EXPECT_EQ(first.acquire(db(), dataDir, terminal(address)), State::Busy);
    second.release();
    EXPECT_EQ(first.acquire(db(), dataDir, terminal(address)), State::Taken);
    // On the engine other than PostgreSQL, the lock shows up as a file in the data directory's
    // Lock folder.
    if (!isPg()) {
        const QString file =
            ops::DownloadLock::fileNameFor(ops::DownloadLock::terminalKey(terminal(address)));
        EXPECT_TRUE(QFileInfo::exists(dataDir + "Lock/" + file));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DownloadLockDb, ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

class LockedVisit : public mirelo::testing::FakeLinkTest {
protected:
    LockedVisit() : FakeLinkTest(0) {}
    void SetUp() override {
        FakeLinkTest::SetUp();
        store::setAppDir(dataDir);
    }
    void TearDown() override {
        store::setAppDir({});
        FakeLinkTest::TearDown();
    }
    QString dataDir = mirelo::testing::makeTempDir();
    ops::TerminalItem item = ops::makeTerminalItem("7", "Gate", "20000", 1, "10.1.1.1");
    int calls = 0;
    ops::TerminalRoutine routine = [this](ops::OperationContext&, ops::TerminalItem&,
                                          const QString&, qint64) {
        ++calls;
        return true;
    };
};

TEST_F(LockedVisit, ATerminalLockedElsewhereIsSkippedWithItsLineAndNotOpened) {
    ops::DownloadLock elsewhere;
    // The lock is taken with an empty database handle, through the data directory that the visit
    // also uses.
    ASSERT_EQ(elsewhere.acquire(QSqlDatabase(), dataDir, ops::machineInfoOf(item)),
              ops::DownloadLock::State::Taken);
    ops::VisitOptions visit;
    visit.downloadLock = true;
    // With downloadLock set, the visit checks the lock before opening the link. The busy terminal
    // is neither opened nor passed to the routine, and it gets no mark.
    EXPECT_EQ(ops::visitTerminal(ctx, 0, item, routine, visit), ops::VisitOutcome::Skipped);
    EXPECT_EQ(ctx.lines, QStringList{QStringLiteral("[2026-05-04 08:00:00]7[Gate]") +
                                     store::text(texts::MsgDownloadBusy)});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(terminal->opens, 0);
    EXPECT_TRUE(ctx.marks.isEmpty());

    // Let go, the visit runs and lets go in turn.
    elsewhere.release();
    EXPECT_EQ(ops::visitTerminal(ctx, 0, item, routine, visit), ops::VisitOutcome::Succeeded);
    EXPECT_EQ(calls, 1);
    // Taking the lock again succeeds, which shows the visit released the lock it held when it
    // finished.
    EXPECT_EQ(elsewhere.acquire(QSqlDatabase(), dataDir, ops::machineInfoOf(item)),
              ops::DownloadLock::State::Taken);
}

} // namespace
