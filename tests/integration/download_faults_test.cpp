// Record downloads from the simulator over TCP into SQLite while the line misbehaves: every
// punch ends up stored exactly once, and the terminal is told a record was collected only
// once it is in the database.
#include "link/link.h"
#include "link/trace_log.h"
#include "ops/record_store.h"
#include "ops/recording_context.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/status_cache.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <QSet>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

QString keyOf(std::uint32_t user, std::uint32_t seconds) {
    return QString::number(user) + QLatin1Char('|') + commands::recordTimeText(seconds);
}

// The real store, with a hook after every batch it has taken.
class HookedStore : public commands::RecordSink {
public:
    explicit HookedStore(const QSqlDatabase& db) : m_store(db) {}
    bool storeBatch(session::CommandContext& ctx, const std::vector<commands::AttRecord>& records,
                    int requested) override {
        if (!m_store.storeBatch(ctx, records, requested))
            return false;
        ++batches;
        if (afterBatch)
            afterBatch(ctx, batches);
        return true;
    }
    bool commit(session::CommandContext& ctx) override { return m_store.commit(ctx); }
    int batches = 0;
    std::function<void(session::CommandContext&, int)> afterBatch;

private:
    ops::RecordStore m_store;
};

class DownloadFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        const QString conn = QStringLiteral("Driver=QSQLITE;Database=") +
                             mirelo::testing::makeTempDir() + QStringLiteral("Kadrix.db");
        const store::OpenResult r = store::Database::open(conn, QStringLiteral("download-faults"));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        db = r.db;
        store::upgradeSchema(db);
        store::EnsureStatusRows(db);

        link::LinkSettings ls;
        ls.netReadTimeoutMs = 300;
        lnk = std::make_unique<link::Link>(&trace, ls);
        ctx.setLink(lnk.get());
        ctx.setDatabase(db);
        ctx.setCurrentTerminalNumber(QStringLiteral("1"));
        ctx.machine().Serial = 20000;
        ctx.machine().Address = QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort());
    }
    void TearDown() override {
        db = QSqlDatabase();
        store::Database::close(QStringLiteral("download-faults"));
    }

    // n more punches on the terminal, each batch of them on a day of its own.
    void seed(int n) {
        const QDateTime until(QDate(2024, 5, 6).addDays(seeded++), QTime(17, 0));
        sim.editState([&](termsim::TerminalState& s) { termsim::seedRecords(s, n, until, 7); });
    }

    // One new-record download on a fresh connection; the hook runs after each stored batch.
    bool download(const std::function<void(session::CommandContext&, int)>& afterBatch = {}) {
        HookedStore store(db);
        store.afterBatch = afterBatch;
        framesBefore = sim.framesReceived();
        if (!lnk->open(ctx.machine())) {
            link::Link::clearBusy();
            return false;
        }
        const bool ok = commands::ReadNewRecords(ctx, store, QStringLiteral("1[Gate]"), 20000);
        lnk->close();
        sim.setFaults({});
        return ok;
    }

    // Stored punches with how often each is stored.
    QHash<QString, int> stored() {
        QHash<QString, int> out;
        for (const QSqlRecord& r :
             store::selectRows(db, QStringLiteral("SELECT Userid, CheckTime FROM Checkinout")))
            ++out[r.value(0).toString() + QLatin1Char('|') + r.value(1).toString()];
        return out;
    }

    // Every record the terminal counts as collected is in the database.
    void expectCollectedAreStored() {
        const termsim::TerminalState s = sim.state();
        const QHash<QString, int> have = stored();
        for (std::size_t k = 0; k < s.newRecordIndex; ++k)
            ASSERT_TRUE(have.contains(keyOf(s.records[k].userId, s.records[k].seconds)))
                << "record " << k << " acknowledged but not stored";
    }

    void expectEveryRecordStoredOnce() {
        const termsim::TerminalState s = sim.state();
        const QHash<QString, int> have = stored();
        EXPECT_EQ(have.size(), static_cast<int>(s.records.size()));
        for (const auto& r : s.records)
            EXPECT_EQ(have.value(keyOf(r.userId, r.seconds)), 1);
        EXPECT_EQ(s.newRecordCount(), 0u);
    }

    termsim::SimHost sim{termsim::SimOptions{}};
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    std::unique_ptr<link::Link> lnk;
    QSqlDatabase db;
    ops::RecordingContext ctx;
    int framesBefore = 0;
    int seeded = 0;
};

// Notices, stray bytes before a reply and replies in pieces are absorbed by the link.
TEST_F(DownloadFaults, RepliesTheLinkCanReadCostNothing) {
    const struct {
        const char* name;
        termsim::Faults faults;
    } cases[] = {{"notice", {.noticeBefore = true}},
                 {"junk before", {.junkBefore = true}},
                 {"split", {.splitReply = true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed(40);
        sim.setFaults(c.faults);
        HookedStore store(db);
        ASSERT_TRUE(lnk->open(ctx.machine()));
        EXPECT_TRUE(commands::ReadNewRecords(ctx, store, QStringLiteral("1[Gate]"), 20000));
        lnk->close();
        sim.setFaults({});
        expectEveryRecordStoredOnce();
    }
}

// After the second batch is stored, the next replies break in one way or another, for fewer
// or more frames than the three retries cover. A failed download acknowledges nothing; the
// next one, on a quiet line, brings what is missing without storing anything twice.
TEST_F(DownloadFaults, BrokenRepliesNeverLoseOrDuplicateAPunch) {
    struct Case {
        const char* name;
        termsim::Faults faults;
        bool closeConnection;
        bool survives; // within what the retries cover
    };
    const Case cases[] = {
        {"bad crc x2", {.badCrc = true, .onlyNextFrames = 2}, false, true},
        {"bad crc x4", {.badCrc = true, .onlyNextFrames = 4}, false, false},
        {"junk after x1", {.junkAfter = true, .onlyNextFrames = 1}, false, true},
        {"notice then silence x1", {.noticeOnly = true, .onlyNextFrames = 1}, false, true},
        {"notice then silence x4", {.noticeOnly = true, .onlyNextFrames = 4}, false, false},
        {"no reply", {.noReply = true, .onlyNextFrames = 1}, false, false},
        {"connection closed", {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed(130);
        const std::size_t ackBefore = sim.state().newRecordIndex;
        const bool ok = download([&](session::CommandContext&, int batches) {
            if (batches != 2)
                return;
            termsim::Faults f = c.faults;
            if (c.closeConnection)
                f.closeAfterFrames = sim.framesReceived() - framesBefore;
            sim.setFaults(f);
        });
        EXPECT_EQ(ok, c.survives);
        expectCollectedAreStored();
        if (!ok) {
            EXPECT_EQ(sim.state().newRecordIndex, ackBefore) << "acknowledged after a failure";
            EXPECT_TRUE(download());
        }
        expectEveryRecordStoredOnce();
    }
}

TEST_F(DownloadFaults, AStoppedDownloadAcknowledgesNothingAndIsResumedWithoutDuplicates) {
    seed(100);
    EXPECT_FALSE(download([](session::CommandContext& c, int batches) {
        if (batches == 2)
            c.setRunning(false);
    }));
    EXPECT_EQ(sim.state().newRecordIndex, 0u);
    EXPECT_EQ(stored().size(), 50);
    ctx.setRunning(true);
    EXPECT_TRUE(download());
    expectEveryRecordStoredOnce();
}

TEST_F(DownloadFaults, ARetriedBatchIsStoredOnce) {
    seed(60);
    // Every reply of the first read is spoiled twice: the batch is asked for again with
    // mode 0x10 and stored once.
    EXPECT_TRUE(download([&](session::CommandContext&, int batches) {
        if (batches == 1)
            sim.setFaults({.badCrc = true, .onlyNextFrames = 3});
    }));
    expectEveryRecordStoredOnce();
}

} // namespace
