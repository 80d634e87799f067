// Storing downloaded punches, and writing them back, on both database engines.
#include "ops/record_store.h"
#include "ops/recording_context.h"
#include "store/schema.h"
#include "support/db_fixture.h"
#include "unit/commands/record_sim_transport.h"

#include <atomic>
#include <thread>
#include <time.h>

using namespace mirelo;
using commands::AttRecord;
using mirelo::testing::DbTest;
using mirelo::testing::SimTerminal;

namespace {

// Keeps the live rows a monitoring window would receive.
class LiveContext : public ops::RecordingContext {
public:
    void liveRecord(const session::LiveRecord& r) override { live.push_back(r); }
    std::vector<session::LiveRecord> live;
};

AttRecord punch(std::uint64_t user, std::uint32_t seconds, int status = 0, int flag = 1,
                std::uint32_t work = 0) {
    AttRecord r;
    r.userId = user;
    r.seconds = seconds;
    r.status = static_cast<std::uint8_t>(status);
    r.attFlag = static_cast<std::uint8_t>(flag);
    r.workCode = work;
    return r;
}

class RecordStoreTest : public DbTest {
protected:
    // One reply's records taken and made lasting, as a download does before acknowledging.
    bool store(ops::RecordStore& s, const std::vector<AttRecord>& records, int requested) {
        return s.storeBatch(ctx, records, requested) && s.commit(ctx);
    }
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        store::upgradeSchema(db());
        for (int n = 0; n < store::StatusCache::kSize; ++n)
            cache.setEntry(n, store::StatusCache::defaultEntry(n));
        cache.setEntry(3, {"3", "L", "Late"});
        ctx.setDatabase(db());
        ctx.machine().Number = 7;
        ctx.machine().Serial = 20000;
        ctx.machine().Name = QStringLiteral("Gate");
        ctx.setCurrentTerminalNumber(QStringLiteral("7"));
    }
    void addTerminal(const QString& serial, int recStatus) {
        exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, RecStatus) "
             "VALUES ('7', ?, 'Gate', ?)",
             {serial, recStatus});
    }
    QStringList rows() {
        QStringList out;
        QString err;
        for (const QSqlRecord& r : store::selectRows(
                 db(),
                 "SELECT Userid, CheckTime, CheckType, Sensorid, WorkType, AttFlag FROM "
                 "Checkinout ORDER BY Logid",
                 {}, &err))
            out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(r.value(0).toString(),
                            store::dateTimeText(store::readDateTime(r.value(1))),
                            r.value(2).toString(), r.value(3).toString(), r.value(4).toString(),
                            r.value(5).toString());
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return out;
    }

    store::StatusCache cache;
    LiveContext ctx;
};

TEST_P(RecordStoreTest, StoresEachPunchAsACheckinoutRow) {
    ops::RecordStore s(db(), cache);
    ASSERT_TRUE(store(s, {punch(12, 0, 0, 1, 0), punch(345, 86400 + 3661, 3, 9, 0xABCDEF)}, 2))
        << s.lastError().toStdString();
    EXPECT_EQ(rows(), (QStringList{"12|2000-01-02 00:00:00|I|7|0|1",
                                   "345|2000-01-03 01:01:01|L|7|11259375|9"}));
    EXPECT_EQ(s.stored(), 2);
    EXPECT_TRUE(ctx.live.empty()); // not monitoring
}

// A status beyond the 16 of the status list is stored as its number (up to two digits, what
// CheckType holds), not as an empty status.
TEST_P(RecordStoreTest, AStatusBeyondTheListIsStoredAsItsNumber) {
    ops::RecordStore s(db(), cache);
    ASSERT_TRUE(store(s, {punch(1, 0, 16), punch(1, 1, 99), punch(1, 2, 100), punch(1, 3, 15)}, 4))
        << s.lastError().toStdString();
    QStringList types;
    for (const QString& r : rows())
        types << r.section('|', 2, 2);
    EXPECT_EQ(types, (QStringList{"16", "99", "", "15"}));
}

// RecStatus 1 makes every record of the terminal status 0, 2 makes it 1; 0, other values and a
// terminal not on file keep the status the terminal sent.
TEST_P(RecordStoreTest, TheTerminalsRecordStatusOverridesTheStatusSent) {
    EXPECT_EQ(ops::RecordStore::effectiveStatus(3, std::nullopt), 3);
    EXPECT_EQ(ops::RecordStore::effectiveStatus(3, 0), 3);
    EXPECT_EQ(ops::RecordStore::effectiveStatus(3, 1), 0);
    EXPECT_EQ(ops::RecordStore::effectiveStatus(3, 2), 1);
    EXPECT_EQ(ops::RecordStore::effectiveStatus(3, 5), 3);

    const struct {
        const char* clientId;
        int recStatus;
        const char* stored;
    } cases[] = {{nullptr, 0, "L"}, {"20000", 0, "L"}, {"20000", 1, "I"},
                 {"20000", 2, "O"}, {"20000", 7, "L"}, {"20001", 2, "L"}};
    std::uint32_t t = 0;
    for (const auto& c : cases) {
        exec("DELETE FROM FingerClient");
        if (c.clientId)
            addTerminal(QString::fromLatin1(c.clientId), c.recStatus);
        ops::RecordStore s(db(), cache);
        ASSERT_TRUE(store(s, {punch(1, ++t, 3)}, 1));
        EXPECT_EQ(rows().last().section('|', 2, 2), QString::fromLatin1(c.stored))
            << (c.clientId ? c.clientId : "none") << " " << c.recStatus;
    }
}

TEST_P(RecordStoreTest, APunchAlreadyStoredIsNotStoredAgain) {
    ctx.setMonitoring(true);
    ops::RecordStore s(db(), cache);
    const std::vector<AttRecord> batch = {punch(1, 100), punch(2, 100), punch(1, 100)};
    ASSERT_TRUE(store(s, batch, 3)) << s.lastError().toStdString();
    EXPECT_EQ(rows().size(), 2); // the same punch twice in one reply counts once
    EXPECT_EQ(ctx.live.size(), 2u);

    // The same records offered again, as after a download stopped before its acknowledgement.
    ops::RecordStore again(db(), cache);
    ASSERT_TRUE(store(again, batch, 3));
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(again.stored(), 0);
    EXPECT_EQ(again.duplicates(), 3);
    EXPECT_EQ(ctx.live.size(), 2u); // no live row for a punch not stored now

    // The same user at the same time on another terminal is another punch.
    ctx.setCurrentTerminalNumber(QStringLiteral("8"));
    ASSERT_TRUE(store(again, {punch(1, 100)}, 1));
    EXPECT_EQ(rows().size(), 3);
}

// Only a punch equal in every stored field is the same punch: a check-in and a check-out of one
// employee in the same second, or punches differing only in work code or verification, are
// all kept (the terminal is told all of them were collected).
TEST_P(RecordStoreTest, PunchesDifferingInAnyStoredFieldAreAllKept) {
    ops::RecordStore s(db(), cache);
    const std::vector<AttRecord> batch = {punch(1, 100, 0, 1, 0), punch(1, 100, 1, 1, 0),
                                          punch(1, 100, 0, 9, 0), punch(1, 100, 0, 1, 42)};
    ASSERT_TRUE(store(s, batch, 4)) << s.lastError().toStdString();
    EXPECT_EQ(rows(),
              (QStringList{"1|2000-01-02 00:01:40|I|7|0|1", "1|2000-01-02 00:01:40|O|7|0|1",
                           "1|2000-01-02 00:01:40|I|7|0|9", "1|2000-01-02 00:01:40|I|7|42|1"}));
    EXPECT_EQ(s.stored(), 4);
    ops::RecordStore again(db(), cache);
    ASSERT_TRUE(store(again, batch, 4));
    EXPECT_EQ(again.duplicates(), 4);
    EXPECT_EQ(rows().size(), 4);
}

// The unique punch index refuses a doubled punch from any writer; a table that already holds
// one goes without the index and still takes downloads, without doubling them.
TEST_P(RecordStoreTest, TheUniquePunchIndexIsMadeWhereTheStoredPunchesAllowIt) {
    ASSERT_TRUE(store::indexExists(db(), store::kUniquePunchIndex));
    const QString insert = "INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid, "
                           "WorkType, AttFlag) VALUES ('1', ?, 'I', '7', 0, 1)";
    const QVariant t = store::sqlDateTime(QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
    exec(insert, {t});
    EXPECT_FALSE(tryExec(insert, {t}));

    exec("DROP INDEX " + QString::fromLatin1(store::kUniquePunchIndex));
    exec(insert, {t});
    store::upgradeSchema(db()); // the next start cannot make the index
    EXPECT_FALSE(store::indexExists(db(), store::kUniquePunchIndex));
    ops::RecordStore s(db(), cache);
    ASSERT_TRUE(store(s, {punch(1, 100), punch(1, 100), punch(2, 100)}, 3))
        << s.lastError().toStdString();
    ASSERT_TRUE(store(s, {punch(1, 100), punch(2, 100)}, 2));
    EXPECT_EQ(count("SELECT count(*) FROM Checkinout"), 4);
}

// Two programs downloading the same punches at once store each punch once, with the unique
// index and (on PostgreSQL) with the lock that stands in for it.
TEST_P(RecordStoreTest, ConcurrentWritersNeverDoubleAPunch) {
    for (const bool withIndex : {true, false}) {
        exec("DELETE FROM Checkinout");
        if (!withIndex)
            exec("DROP INDEX " + QString::fromLatin1(store::kUniquePunchIndex));
        std::vector<AttRecord> all;
        for (std::uint32_t i = 0; i < 3000; ++i)
            all.push_back(punch(1 + i % 50, 1000 + i));
        std::atomic<int> failures{0};
        const auto writer = [&](int n) {
            const QString name = QStringLiteral("writer-%1").arg(n);
            {
                store::OpenResult r = store::Database::open(conn(), name);
                if (!r.ok()) {
                    ++failures;
                    return;
                }
                ops::RecordingContext wctx;
                wctx.setDatabase(r.db);
                wctx.setCurrentTerminalNumber(QStringLiteral("7"));
                ops::RecordStore s(r.db, cache);
                // Small replies, each made lasting before the next, as downloads do.
                for (std::size_t at = 0; at < all.size(); at += 100) {
                    const std::vector<AttRecord> part(all.begin() + at, all.begin() + at + 100);
                    if (!s.storeBatch(wctx, part, 100) || !s.commit(wctx)) {
                        ++failures;
                        break;
                    }
                }
            }
            store::Database::close(name);
        };
        std::thread a(writer, 1), b(writer, 2);
        a.join();
        b.join();
        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(count("SELECT count(*) FROM Checkinout"), 3000) << "index " << withIndex;
    }
}

// Replies are written in groups: at a commit, or once a group is large (or old) enough.
TEST_P(RecordStoreTest, BatchesAreWrittenInGroupsAndAtTheCommit) {
    ops::RecordStore s(db(), cache);
    ASSERT_TRUE(s.storeBatch(ctx, {punch(1, 1), punch(2, 1)}, 2));
    ASSERT_TRUE(s.storeBatch(ctx, {punch(3, 1)}, 1));
    EXPECT_TRUE(rows().isEmpty());
    ASSERT_TRUE(s.commit(ctx));
    EXPECT_EQ(rows().size(), 3);
    EXPECT_TRUE(s.commit(ctx)); // nothing left to write

    std::vector<AttRecord> many;
    for (int i = 0; i < ops::RecordStore::kGroupRecords; ++i)
        many.push_back(punch(100, static_cast<std::uint32_t>(i)));
    ASSERT_TRUE(s.storeBatch(ctx, many, 25));
    EXPECT_EQ(rows().size(), 3 + ops::RecordStore::kGroupRecords);
}

TEST_P(RecordStoreTest, ABatchWithAPunchThatCannotBeStoredKeepsNothing) {
    if (isPg())
        exec("ALTER TABLE Checkinout ADD CONSTRAINT no13 CHECK (Userid <> '13')");
    else
        exec("CREATE TRIGGER no13 BEFORE INSERT ON Checkinout WHEN NEW.Userid = '13' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ctx.setMonitoring(true);
    ops::RecordStore s(db(), cache);
    // Two replies in one group; the second holds a punch the database refuses.
    EXPECT_TRUE(s.storeBatch(ctx, {punch(11, 1)}, 1));
    EXPECT_FALSE(store(s, {punch(12, 1), punch(13, 1), punch(14, 1)}, 3));
    EXPECT_FALSE(s.lastError().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(ctx.live.empty());
    // The connection is usable afterwards.
    EXPECT_TRUE(store(s, {punch(12, 1)}, 1));
    EXPECT_EQ(rows().size(), 1);
}

TEST_P(RecordStoreTest, LiveRowsCarryTheEmployeeAndThePhotoOnlyForSmallBatches) {
    exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('Sales', 0)");
    exec("INSERT INTO Userinfo (Userid, Name, Deptid, Duty, Picture) "
         "SELECT '5', 'Ann', Deptid, 'Clerk', ? FROM Dept",
         {QByteArray("BMpicture")});
    ctx.setMonitoring(true);
    ops::RecordStore s(db(), cache);
    ASSERT_TRUE(store(s, {punch(5, 86400, 3, 9, 42), punch(6, 86400, 1)}, 4));
    ASSERT_EQ(ctx.live.size(), 2u);
    const session::LiveRecord& a = ctx.live[0];
    EXPECT_EQ(a.Ucode, "5");
    EXPECT_EQ(a.Uname, "Ann");
    EXPECT_EQ(a.Udept, "Sales");
    EXPECT_EQ(a.Uduty, "Clerk");
    EXPECT_EQ(a.Udate, "2000-01-03 00:00:00");
    EXPECT_EQ(a.UStatusChar, "L");
    EXPECT_EQ(a.UStatusText, "Late");
    EXPECT_EQ(a.UAttFlag, 9);
    EXPECT_EQ(a.UAttFlagName, QString::fromUtf8("卡+指纹1"));
    EXPECT_EQ(a.UWorktype, 42);
    EXPECT_EQ(a.Sensorid, "7");
    EXPECT_EQ(a.SensorNumber, "20000");
    EXPECT_EQ(a.SensorName, "Gate");
    EXPECT_EQ(a.status, 3);
    EXPECT_EQ(a.batchRequested, 4);
    EXPECT_EQ(a.picture, QByteArray("BMpicture"));
    EXPECT_EQ(ctx.live[1].Uname, ""); // not on file: listed all the same
    EXPECT_EQ(ctx.live[1].UStatusChar, "O");

    ASSERT_TRUE(store(s, {punch(5, 2 * 86400)}, 5));
    EXPECT_TRUE(ctx.live.back().picture.isEmpty());
}

TEST_P(RecordStoreTest, TimesAreStoredAsTheTerminalsWallClock) {
    // 2021-03-28 02:30:00 falls in a skipped hour in Central Europe.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const std::uint32_t secs = 7756u * 86400 + 9000;
    ops::RecordStore s(db(), cache);
    ASSERT_TRUE(store(s, {punch(1, secs)}, 1));
    EXPECT_EQ(count("SELECT count(*) FROM Checkinout WHERE CheckTime = ?",
                    {store::sqlDateTime(commands::recordDateTime(secs))}),
              1);
    EXPECT_EQ(commands::recordTimeText(secs), "2021-03-28 02:30:00");
    // Written back, the time goes out as it came in.
    auto terminal = std::make_shared<SimTerminal>();
    link::Link lnk(nullptr, {}, mirelo::testing::simFactory(terminal));
    ctx.setLink(&lnk);
    ASSERT_TRUE(lnk.open(ctx.machine()));
    EXPECT_TRUE(ops::writeRecordsBack(ctx, 20000));
    lnk.close();
    ASSERT_EQ(terminal->sim.state().records.size(), 1u);
    EXPECT_EQ(terminal->sim.state().records[0].seconds, secs);
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_P(RecordStoreTest, WriteBackSendsEveryRowInRecordOrderAndStopsAtARefusal) {
    ops::RecordStore s(db(), cache);
    ASSERT_TRUE(store(s, {punch(30, 500, 3, 8, 9), punch(10, 100), punch(20, 86400)}, 3));
    auto terminal = std::make_shared<SimTerminal>();
    link::Link lnk(nullptr, {}, mirelo::testing::simFactory(terminal));
    ctx.setLink(&lnk);
    ASSERT_TRUE(lnk.open(ctx.machine()));
    ASSERT_TRUE(ops::writeRecordsBack(ctx, 20000));
    const auto& recs = terminal->sim.state().records;
    ASSERT_EQ(recs.size(), 3u);
    // Flag 1, status 0 and work code 0 whatever the row says.
    EXPECT_EQ(recs[0], (termsim::SimRecord{30, 500, 1, 0, 0}));
    EXPECT_EQ(recs[1], (termsim::SimRecord{10, 100, 1, 0, 0}));
    EXPECT_EQ(recs[2], (termsim::SimRecord{20, 86400, 1, 0, 0}));
    // A 24-byte frame: header, the record, CRC.
    EXPECT_EQ(terminal->sent[0].size(), 24);
    EXPECT_EQ(terminal->sent[0].mid(8, 14), QByteArray::fromHex("000000001E"
                                                                "000001F4"
                                                                "01"
                                                                "00"
                                                                "000000"));
    EXPECT_EQ(ctx.progressMax, 3);
    EXPECT_EQ(ctx.progressPos, 3);

    terminal->sent.clear();
    terminal->spoil = [](int index, QByteArray& reply) {
        if (index == 1)
            reply = link::buildReply(link::terminalId(20000), 0xC1, 1, QByteArray());
    };
    EXPECT_FALSE(ops::writeRecordsBack(ctx, 20000));
    EXPECT_EQ(terminal->sent.size(), 2);
    lnk.close();
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordStoreTest,
                         ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
