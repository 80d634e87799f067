/*
 * Drives the record commands over an open link to the simulated terminal: counting, reading new or
 * all records in batches with repeats, acknowledging or clearing, test reads, clearing everything
 * and writing stored punches back. BatchSink takes the place of the database; it keeps each batch
 * and commit, and its hooks can refuse a batch, fail the commit or act on the context in the
 * middle of a download. Spoil hooks on the terminal replace, empty or cut replies to simulate
 * faults. Each test then checks the command bytes that were sent, what the sink holds, the records
 * left on the terminal and the texts that were shown.
 */
#include "commands/record_commands.h"
#include "core/clock.h"
#include "session/recording_context.h"
#include "support/test_support.h"
#include "unit/commands/fake_transport.h"
#include "unit/commands/record_sim_transport.h"

#include <gtest/gtest.h>

using namespace mirelo;
using commands::AttRecord;
using mirelo::testing::cutShort;
using mirelo::testing::hexBytes;
using mirelo::testing::SimTerminal;

namespace {

const QString kCaption = QStringLiteral("1[Front door]");

// Keeps every batch it is given; can refuse one, or act when one arrives.
class BatchSink : public commands::RecordSink {
public:
    bool storeBatch(session::CommandContext& ctx, const std::vector<AttRecord>& records,
                    int requested) override {
        // failOnBatch is compared with the number of batches already stored, so a value of 1
        // refuses the second batch. A refused batch is neither counted nor stored.
        if (failOnBatch == static_cast<int>(requested_.size()))
            return false;
        requested_.push_back(requested);
        stored.insert(stored.end(), records.begin(), records.end());
        // onBatch gets the number of stored batches including this one, so 1 means the first
        // batch.
        if (onBatch)
            onBatch(ctx, static_cast<int>(requested_.size()));
        return true;
    }
    bool commit(session::CommandContext&) override {
        if (onCommit)
            onCommit();
        // commits counts every call, even when failCommit makes the result false.
        ++commits;
        return !failCommit;
    }
    QString lastError() const override { return QStringLiteral("disk full"); }
    std::vector<int> requested_;
    std::vector<AttRecord> stored;
    int failOnBatch = -1;
    std::function<void(session::CommandContext&, int batches)> onBatch;
    int commits = 0;
    bool failCommit = false;
    std::function<void()> onCommit;
};

// User numbers count up from firstUser and times rise by 60 seconds from 1000000, so a download
// can be checked by its first and last user number.
std::vector<termsim::SimRecord> punches(int n, std::uint32_t firstUser = 1) {
    std::vector<termsim::SimRecord> out;
    for (int i = 0; i < n; ++i) {
        termsim::SimRecord r;
        r.userId = firstUser + static_cast<std::uint32_t>(i);
        r.seconds = 1000000u + static_cast<std::uint32_t>(i) * 60;
        out.push_back(r);
    }
    return out;
}

class RecordCommands : public ::testing::Test {
protected:
    // The routines read the manual clock installed here, and TearDown removes it so that no later
    // test sees it.
    void SetUp() override {
        setClock(&clock);
        lnk = std::make_unique<link::Link>(&trace, link::LinkSettings{},
                                           mirelo::testing::simFactory(terminal));
        ctx.setLink(lnk.get());
        ctx.machine().Serial = 20000;
        ctx.machine().LinkKind = link::LinkTcp;
        ASSERT_TRUE(lnk->open(ctx.machine()));
    }
    void TearDown() override {
        lnk->close();
        setClock(nullptr);
    }
    // `all` records on the terminal, the last `fresh` of them not collected yet.
    void seed(int all, int fresh) {
        // newRecordIndex divides old records from new ones. seed(70, 60) sets it to 10, so users
        // 11 to 70 are new.
        terminal->sim.editState([&](termsim::TerminalState& s) {
            s.records = punches(all);
            s.newRecordIndex = static_cast<std::size_t>(all - fresh);
        });
    }
    // The settings are copied, changed in one field and set back as a whole.
    void setAutoDelRec(bool on) {
        store::Settings s = ctx.settings();
        s.autoDelRec = on;
        ctx.setSettings(s);
    }
    const termsim::TerminalState& sim() const { return terminal->sim.state(); }

    ManualClock clock{QDateTime(QDate(2009, 3, 1), QTime(9, 15, 2))};
    std::shared_ptr<SimTerminal> terminal = std::make_shared<SimTerminal>();
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    std::unique_ptr<link::Link> lnk;
    session::RecordingContext ctx;
    BatchSink sink;
};

// Sixty new records are read after the 0x3C command. The reads are 25, 25 and 10 (0x19, 0x19,
// 0x0A), the first with mode 02 and the next two with mode 00, and then 0x3C = 60 are
// acknowledged.
TEST_F(RecordCommands, SixtyNewRecordsInBatchesOf25And25And10ThenAcknowledged) {
    seed(70, 60);
    // The link kind changes after the link is open. Only this RS-485 setting brings in the pauses
    // counted at the end.
    ctx.machine().LinkKind = link::LinkRs485;
    qsizetype framesAtCommit = -1;
    sink.onCommit = [&] { framesAtCommit = terminal->sent.size(); };
    ASSERT_TRUE(commands::ReadNewRecords(ctx, sink, kCaption, 20000));
    // Four frames at the commit are the count and the three reads, so the records are kept before
    // any acknowledgement goes out.
    EXPECT_EQ(framesAtCommit, 4); // made lasting after the reads, before the acknowledgement

    EXPECT_EQ(terminal->commandsSent(),
              (QVector<QByteArray>{hexBytes("3C"), hexBytes("400219"), hexBytes("400019"),
                                   hexBytes("40000A"), hexBytes("4E0200003C")}));
    // The first read frame of terminal 20000 byte for byte.
    EXPECT_EQ(terminal->sent[1], hexBytes("A500004E204000020219"
                                          "5200"));
    EXPECT_EQ(sink.requested_, (std::vector<int>{25, 25, 10}));
    ASSERT_EQ(sink.stored.size(), 60u);
    EXPECT_EQ(sink.stored.front().userId, 11u);
    EXPECT_EQ(sink.stored.back().userId, 70u);
    EXPECT_EQ(sim().newRecordCount(), 0u);
    EXPECT_EQ(sim().records.size(), 70u);
    EXPECT_EQ(ctx.texts, QStringList{kCaption + "读取考勤记录完成，记录总数：60 ，读取成功：60 "});
    EXPECT_EQ(ctx.progressMax, 60);
    EXPECT_EQ(ctx.progressPos, 60);
    // RS-485: before the count, before the batches, after each batch, before the acknowledgement.
    EXPECT_EQ(ctx.pauses.size(), 6);
}

TEST_F(RecordCommands, NoNewRecordIsReportedOnlyOutsideMonitoring) {
    // No record is new, so neither a read nor an acknowledgement is sent in either mode.
    seed(5, 0);
    for (bool monitoring : {false, true}) {
        ctx.texts.clear();
        ctx.setMonitoring(monitoring);
        EXPECT_TRUE(commands::ReadNewRecords(ctx, sink, kCaption, 20000));
        EXPECT_EQ(ctx.texts, monitoring ? QStringList{} : QStringList{kCaption + "没有新记录"});
    }
    EXPECT_TRUE(terminal->framesOf(0x40).isEmpty());
    EXPECT_TRUE(terminal->framesOf(0x4E).isEmpty());
}

// AutoDelRec clears the terminal only after a complete download outside monitoring and only
// when no punch came in meanwhile; otherwise the collected records are acknowledged.
TEST_F(RecordCommands, AutoDelRecClearsOnlyWhenNothingArrivedAndNotMonitoring) {
    struct Case {
        bool monitoring;
        bool punchDuring;
        const char* last4E;
        std::size_t recordsLeft;
        std::size_t newLeft;
    };
    // Each case has 40 records with 30 new, and a punch during the first batch makes it 41 records
    // with 1 new. Only the first case clears (4E00000000). The others acknowledge 0x1E = 30, which
    // leaves the punch as new.
    const Case cases[] = {
        {false, false, "4E00000000", 0, 0},
        {false, true, "4E0200001E", 41, 1},
        {true, false, "4E0200001E", 40, 0},
        {true, true, "4E0200001E", 41, 1},
    };
    setAutoDelRec(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "monitoring " << c.monitoring << " punch " << c.punchDuring);
        seed(40, 30);
        terminal->sent.clear();
        ctx.texts.clear();
        ctx.setMonitoring(c.monitoring);
        BatchSink s;
        if (c.punchDuring)
            s.onBatch = [&](session::CommandContext&, int batches) {
                if (batches == 1)
                    terminal->sim.editState([](termsim::TerminalState& st) {
                        st.records.push_back(punches(1, 99)[0]);
                    });
            };
        ASSERT_TRUE(commands::ReadNewRecords(ctx, s, kCaption, 20000));
        EXPECT_EQ(s.stored.size(), 30u);
        EXPECT_EQ(terminal->commandsSent().last(), hexBytes(c.last4E));
        EXPECT_EQ(sim().records.size(), c.recordsLeft);
        EXPECT_EQ(sim().newRecordCount(), c.newLeft);
        if (!c.monitoring && !c.punchDuring) {
            EXPECT_EQ(ctx.texts.last(), kCaption + "清除考勤记录成功");
        }
        if (c.monitoring) {
            EXPECT_TRUE(ctx.texts.isEmpty());
        }
    }
}

// Thirty new records make batches of 25 and 5, and the cut replies fall on the first batch and its
// repeats, which use mode 0x10 and size 25. With 3 broken replies the fourth request succeeds and
// five reads go out in all. With 4, the routine gives up after three repeats.
TEST_F(RecordCommands, ABrokenReplyIsAskedForAgainWithMode10UpToThreeTimes) {
    for (int broken : {1, 3, 4}) {
        SCOPED_TRACE(broken);
        seed(30, 30);
        terminal->sent.clear();
        ctx.texts.clear();
        int seen = 0;
        // The first batch's reply is cut short `broken` times.
        terminal->spoil = [&](int, QByteArray& reply) {
            // Byte 5 of a reply is its command, 0xC0 for a record read, so `seen` counts only read
            // replies.
            if (static_cast<quint8>(reply.at(5)) == 0xC0 && seen++ < broken)
                cutShort(reply);
        };
        BatchSink s;
        const bool ok = commands::ReadNewRecords(ctx, s, kCaption, 20000);
        const auto reads = terminal->framesOf(0x40);
        EXPECT_EQ(reads.at(0).mid(8, 2), hexBytes("0219"));
        for (int k = 1; k <= std::min(broken, 3); ++k)
            EXPECT_EQ(reads.at(k).mid(8, 2), hexBytes("1019"));
        if (broken <= 3) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(reads.size(), broken + 2); // then the second batch
            EXPECT_EQ(s.stored.size(), 30u);     // every record once
            EXPECT_EQ(sim().newRecordCount(), 0u);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(reads.size(), 4);
            EXPECT_TRUE(s.stored.empty());
            EXPECT_TRUE(terminal->framesOf(0x4E).isEmpty());
            EXPECT_EQ(ctx.texts, QStringList{kCaption + "读取考勤记录失败"});
        }
    }
}

// An empty reply or one with status 1 is not asked for again, unlike a broken one. There is one
// read and no acknowledgement, and all 30 records stay new.
TEST_F(RecordCommands, SilenceOrARefusalEndsTheDownloadWithoutRetryOrAcknowledgement) {
    for (int fault : {0, 1}) {
        seed(30, 30);
        terminal->sent.clear();
        ctx.texts.clear();
        terminal->spoil = [&](int, QByteArray& reply) {
            if (static_cast<quint8>(reply.at(5)) != 0xC0)
                return;
            if (fault == 0)
                reply.clear();
            else
                reply = link::buildReply(link::terminalId(20000), 0xC0, 1, QByteArray());
        };
        EXPECT_FALSE(commands::ReadNewRecords(ctx, sink, kCaption, 20000));
        EXPECT_EQ(terminal->framesOf(0x40).size(), 1);
        EXPECT_TRUE(terminal->framesOf(0x4E).isEmpty());
        EXPECT_EQ(ctx.texts, QStringList{kCaption + "读取考勤记录失败"});
        EXPECT_EQ(sim().newRecordCount(), 30u);
    }
}

// A reply whose record count is not what was asked for, or whose data does not hold the
// records it counts, is a failed batch: asked for again, never stored short.
TEST_F(RecordCommands, AReplyWithTheWrongNumberOfRecordsIsNotStored) {
    // Fault 0 lowers the count byte from 25 to 24. Fault 1 drops the last record's 14 bytes, so
    // the count promises more than the data carries. Either way the first read and its three
    // repeats fail, which makes four reads.
    for (int fault : {0, 1}) {
        SCOPED_TRACE(fault);
        seed(30, 30);
        terminal->sent.clear();
        terminal->spoil = [&](int, QByteArray& reply) {
            if (static_cast<quint8>(reply.at(5)) != 0xC0)
                return;
            QByteArray data = link::replyData(reply);
            if (fault == 0)
                data[0] = static_cast<char>(data[0] - 1); // one record fewer than asked for
            else
                data.chop(commands::kRecordSize); // counted but not carried
            reply = link::buildReply(link::terminalId(20000), 0xC0, 0, data);
        };
        BatchSink s;
        EXPECT_FALSE(commands::ReadNewRecords(ctx, s, kCaption, 20000));
        EXPECT_EQ(terminal->framesOf(0x40).size(), 4);
        EXPECT_TRUE(s.stored.empty());
        EXPECT_TRUE(terminal->framesOf(0x4E).isEmpty());
    }
    terminal->spoil = nullptr;
    // With the hook removed, all 30 records download, because nothing was acknowledged in the
    // failed runs.
    EXPECT_TRUE(commands::ReadNewRecords(ctx, sink, kCaption, 20000));
    EXPECT_EQ(sink.stored.size(), 30u);
}

TEST_F(RecordCommands, NothingIsAcknowledgedAfterAStoreFailureOrAStop) {
    seed(60, 60);
    // The first batch is stored and the second is read but refused. Without an acknowledgement the
    // terminal keeps all 60 as new.
    sink.failOnBatch = 1;
    EXPECT_FALSE(commands::ReadNewRecords(ctx, sink, kCaption, 20000));
    EXPECT_EQ(terminal->framesOf(0x40).size(), 2); // the second batch was read, not stored
    EXPECT_TRUE(terminal->framesOf(0x4E).isEmpty());
    const QStringList storeFailed{kCaption + "读取考勤记录失败",
                                  kCaption + "考勤记录无法保存到数据库：disk full"};
    EXPECT_EQ(ctx.texts, storeFailed);
    EXPECT_EQ(sim().newRecordCount(), 60u);

    // While monitoring, only the database's refusal is shown.
    terminal->sent.clear();
    // The sink already holds one batch from the run above, so failOnBatch 1 now refuses this run's
    // first batch.
    ctx.texts.clear();
    ctx.setMonitoring(true);
    EXPECT_FALSE(commands::ReadNewRecords(ctx, sink, kCaption, 20000));
    ctx.setMonitoring(false);
    EXPECT_EQ(ctx.texts, QStringList{storeFailed.last()});
    EXPECT_TRUE(terminal->framesOf(0x4E).isEmpty());
    EXPECT_EQ(sim().newRecordCount(), 60u);

    // Records that cannot be made lasting are not acknowledged either.
    terminal->sent.clear();
    ctx.texts.clear();
    BatchSink unlasting;
    // All three batches are stored but the commit fails, so nothing is acknowledged and the texts
    // match a refused batch.
    unlasting.failCommit = true;
    EXPECT_FALSE(commands::ReadNewRecords(ctx, unlasting, kCaption, 20000));
    EXPECT_EQ(terminal->framesOf(0x40).size(), 3);
    EXPECT_TRUE(terminal->framesOf(0x4E).isEmpty());
    EXPECT_EQ(ctx.texts, storeFailed);
    EXPECT_FALSE(commands::TestReadRecords(ctx, unlasting, kCaption, 20000));
    EXPECT_TRUE(terminal->framesOf(0x4E).isEmpty());

    terminal->sent.clear();
    ctx.texts.clear();
    BatchSink stopping;
    // Clearing the running flag after the first batch ends the download without a message. The
    // commit still runs once, so the first batch is kept, but nothing is acknowledged.
    stopping.onBatch = [](session::CommandContext& c, int) { c.setRunning(false); };
    EXPECT_FALSE(commands::ReadNewRecords(ctx, stopping, kCaption, 20000));
    EXPECT_EQ(terminal->framesOf(0x40).size(), 1);
    EXPECT_TRUE(terminal->framesOf(0x4E).isEmpty());
    EXPECT_TRUE(ctx.texts.isEmpty());
    EXPECT_EQ(stopping.commits, 1); // what was stored before the stop is kept
    EXPECT_EQ(sim().newRecordCount(), 60u);
}

TEST_F(RecordCommands, ReadAllStartsAtTheFirstRecordAndAcknowledgesTheNewOnes) {
    // Read-all starts with mode 01, reads 25 and then 5, and acknowledges only the 4 records that
    // were new (0x04).
    seed(30, 4);
    ASSERT_TRUE(commands::ReadAllRecords(ctx, sink, kCaption, 20000));
    EXPECT_EQ(terminal->commandsSent(),
              (QVector<QByteArray>{hexBytes("3C"), hexBytes("400119"), hexBytes("400005"),
                                   hexBytes("4E02000004")}));
    EXPECT_EQ(sink.stored.size(), 30u);
    EXPECT_EQ(sink.stored.front().userId, 1u);
    EXPECT_EQ(sim().newRecordCount(), 0u);

    // Nothing new: nothing to acknowledge. AutoDelRec clears even while monitoring.
    terminal->sent.clear();
    EXPECT_TRUE(commands::ReadAllRecords(ctx, sink, kCaption, 20000));
    EXPECT_TRUE(terminal->framesOf(0x4E).isEmpty());
    setAutoDelRec(true);
    // Monitoring stays on for the rest of the test, so the final message about there being no
    // records is shown while monitoring.
    ctx.setMonitoring(true);
    EXPECT_TRUE(commands::ReadAllRecords(ctx, sink, kCaption, 20000));
    EXPECT_EQ(terminal->commandsSent().last(), hexBytes("4E00000000"));
    EXPECT_TRUE(sim().records.empty());

    ctx.texts.clear();
    EXPECT_TRUE(commands::ReadAllRecords(ctx, sink, kCaption, 20000));
    EXPECT_EQ(ctx.texts, QStringList{kCaption + "没有记录"});
}

TEST_F(RecordCommands, TestReadStoresOneBatchAndAcknowledgesWhatCame) {
    // The first test read takes one batch of 25 from 30 new records and acknowledges 0x19. The
    // second finds the remaining 5 and acknowledges 5.
    seed(40, 30);
    ASSERT_TRUE(commands::TestReadRecords(ctx, sink, kCaption, 20000));
    EXPECT_EQ(terminal->commandsSent(),
              (QVector<QByteArray>{hexBytes("3C"), hexBytes("400219"), hexBytes("4E02000019")}));
    EXPECT_EQ(sink.requested_, std::vector<int>{25});
    terminal->sent.clear();
    ASSERT_TRUE(commands::TestReadRecords(ctx, sink, kCaption, 20000));
    EXPECT_EQ(terminal->commandsSent().last(), hexBytes("4E02000005"));
    EXPECT_EQ(sink.requested_, (std::vector<int>{25, 5}));
    EXPECT_EQ(sim().newRecordCount(), 0u);
}

TEST_F(RecordCommands, ClearAllReportsSuccessQuietlyWhileMonitoringButAlwaysItsFailure) {
    seed(3, 3);
    ASSERT_TRUE(commands::ClearAllRecords(ctx, kCaption, 20000));
    // The clear frame carries command 0x4E and four zero data bytes to serial 20000.
    EXPECT_EQ(terminal->sent.last(), hexBytes("A500004E204E000400000000037D"));
    EXPECT_TRUE(sim().records.empty());
    ctx.setMonitoring(true);
    ASSERT_TRUE(commands::ClearAllRecords(ctx, kCaption, 20000));
    terminal->spoil = [](int, QByteArray& reply) {
        reply = link::buildReply(link::terminalId(20000), 0xCE, 1, QByteArray());
    };
    // The success text comes only from the first call, made outside monitoring. The failure from
    // this third call is shown even while monitoring.
    EXPECT_FALSE(commands::ClearAllRecords(ctx, kCaption, 20000));
    EXPECT_EQ(ctx.texts,
              (QStringList{kCaption + "清除考勤记录成功", kCaption + "清除考勤记录失败"}));
}

TEST_F(RecordCommands, ACountFailureIsReportedOutsideMonitoring) {
    // Every reply is dropped, so the first request, the count, fails. Its message appears once,
    // from the run outside monitoring.
    terminal->spoil = [](int, QByteArray& reply) { reply.clear(); };
    EXPECT_FALSE(commands::ReadNewRecords(ctx, sink, kCaption, 20000));
    ctx.setMonitoring(true);
    EXPECT_FALSE(commands::ReadNewRecords(ctx, sink, kCaption, 20000));
    EXPECT_EQ(ctx.texts, QStringList{kCaption + "读取考勤机上的记录数信息失败"});
}

} // namespace

// Stored punches handed over as a list; can fail to count, or fail to read after some rows.
class PunchList : public commands::StoredPunchSource {
public:
    // count reports -1 when failCount is set. next fails with an error at index failAt, whose
    // default of size_t(-1) is never reached.
    qint64 count() override { return failCount ? -1 : qint64(punches.size()); }
    bool next(commands::StoredPunch& punch) override {
        if (at == failAt) {
            m_error = QStringLiteral("connection lost");
            return false;
        }
        if (at >= punches.size())
            return false;
        punch = punches[at++];
        return true;
    }
    QString error() const override { return m_error; }

    std::vector<commands::StoredPunch> punches;
    bool failCount = false;
    size_t failAt = size_t(-1);
    size_t at = 0;

private:
    QString m_error;
};

// Rows are left out if their user number is not a number after trimming, if it needs more than
// five bytes (2^40 = 1099511627776), or if their time is invalid. The two rows that remain are
// each sent in a frame of their own.
TEST_F(RecordCommands, WriteBackLeavesOutWhatTheWireCannotCarry) {
    const QDateTime t(QDate(2000, 1, 2), QTime(0, 1, 40), Qt::UTC);
    PunchList list;
    list.punches = {{QStringLiteral(" 7 "), t},
                    {QStringLiteral("A7"), t},
                    {QStringLiteral("1099511627776"), t}, // one more than five bytes hold
                    {QStringLiteral("8"), QDateTime()},
                    {QString(), t},
                    {QStringLiteral("1099511627775"), t.addSecs(1)}};
    ASSERT_TRUE(commands::WriteRecordsBack(ctx, list, 20000));
    ASSERT_EQ(terminal->sent.size(), 2);
    ASSERT_EQ(sim().records.size(), 2u);
    // " 7 " is trimmed to 7, and 100 seconds after 2000-01-02 00:00 UTC gives seconds 100. The
    // record carries flag 1.
    EXPECT_EQ(sim().records[0], (termsim::SimRecord{7, 100, 1, 0, 0}));
    // The last row's 1099511627775 is the largest five-byte value, FFFFFFFFFF, and one second
    // later gives 0x65 = 101.
    EXPECT_EQ(terminal->sent[1].mid(8, 14), hexBytes("FFFFFFFFFF"
                                                     "00000065"
                                                     "01"
                                                     "00"
                                                     "000000"));
    // Every row counts towards the progress, sent or not.
    EXPECT_EQ(ctx.progressMax, 6);
    EXPECT_EQ(ctx.progressPos, 6);
    EXPECT_TRUE(ctx.texts.isEmpty());
}

TEST_F(RecordCommands, WriteBackFailsWhenItsPunchesCannotBeRead) {
    const QDateTime t(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    PunchList list;
    list.punches = {{QStringLiteral("1"), t}, {QStringLiteral("2"), t}, {QStringLiteral("3"), t}};
    list.failCount = true;
    // A count that fails stops the routine before any frame is sent.
    EXPECT_FALSE(commands::WriteRecordsBack(ctx, list, 20000));
    EXPECT_TRUE(terminal->sent.isEmpty());

    // Read part way: what came before is sent, and the routine says it did not finish.
    list.failCount = false;
    // Rows "1" and "2" are read before the failure at index 2, so two 0x41 frames go out. No
    // message is added, and the routine still reports that it did not finish.
    list.failAt = 2;
    EXPECT_FALSE(commands::WriteRecordsBack(ctx, list, 20000));
    EXPECT_EQ(terminal->framesOf(0x41).size(), 2);
    EXPECT_TRUE(ctx.texts.isEmpty());
}
