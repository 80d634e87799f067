// Record download throughput: the simulator over loopback TCP into a fresh SQLite database
// through the real link, commands and store; then the link alone and the database alone; then
// a small download over the paced 9600 bit/s pseudo-terminal against what its bytes and
// DelayTime pauses need. Prints figures; asserts nothing.
#include "commands/record_commands.h"
#include "link/link.h"
#include "ops/record_store.h"
#include "ops/recording_context.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/status_cache.h"
#include "termsim/lib/sim_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace mirelo;

namespace {

// Every TCP rate divides this count by a measured time: 100000 records in 4 s gives 25000 rec/s.
constexpr int kTcpRecords = 100000;
// With batches of 25 this gives (1000 + 24) / 25 = 40 read exchanges in the serial byte estimate.
constexpr int kSerialRecords = 1000;
const QString kCaption = QStringLiteral("1[Bench]");

// Takes the records and keeps nothing: the link and the commands alone.
class NullSink : public commands::RecordSink {
public:
    // Counts every record handed over, ignores the third argument and always reports success, so
    // the download runs to its end with nothing written anywhere.
    bool storeBatch(session::CommandContext&, const std::vector<commands::AttRecord>& records,
                    int) override {
        count += static_cast<int>(records.size());
        return true;
    }
    // Printed as the link-only record count, to compare with kTcpRecords.
    int count = 0;
};

// Each call uses its own file and connection name, both taken from name. A failed open ends the
// whole process, so callers only ever get an open database with the schema upgraded and the status
// rows ensured.
QSqlDatabase freshDatabase(const QString& dir, const QString& name) {
    const store::OpenResult r = store::Database::open(
        QStringLiteral("Driver=QSQLITE;Database=") + dir + QLatin1Char('/') + name + ".db", name);
    if (!r.ok()) {
        std::fprintf(stderr, "cannot open database: %s\n", qPrintable(r.error));
        std::exit(1);
    }
    // The schema goes first so that EnsureStatusRows finds the tables it fills.
    store::upgradeSchema(r.db);
    store::EnsureStatusRows(r.db);
    return r.db;
}

void seed(termsim::SimHost& sim, int n) {
    // The records go into the simulator's state, which it serves as new records on the next
    // download.
    sim.editState([n](termsim::TerminalState& s) {
        termsim::seedRecords(s, n, QDateTime(QDate(2024, 5, 6), QTime(17, 0)), 3);
    });
}

void rewind(termsim::SimHost& sim) {
    // Putting the new-record index back to 0 lets the second download in tcpFigures be offered the
    // same records again.
    sim.editState([](termsim::TerminalState& s) { s.newRecordIndex = 0; });
}

// CPU seconds of the whole process (the in-process simulator included): on a busy machine
// a steadier figure than the wall clock.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Seconds plus nanoseconds: tv_sec 2 and tv_nsec 500000000 give 2.5.
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Timed {
    bool ok = false;
    double seconds = 0;
    double cpu = 0;
};

// Both clocks start before the link opens, so opening and closing count in the figures. When the
// open fails, ok stays false and the times are still filled in.
Timed download(ops::OperationContext& ctx, link::Link& lnk, commands::RecordSink& sink) {
    QElapsedTimer t;
    t.start();
    const double cpu0 = processCpuSeconds();
    Timed r;
    if (lnk.open(ctx.machine())) {
        r.ok = commands::ReadNewRecords(ctx, sink, kCaption, ctx.machine().Serial);
        lnk.close();
    } else {
        // The link was never opened, so there is nothing to close; only the busy state is cleared.
        link::Link::clearBusy();
    }
    r.seconds = t.nsecsElapsed() / 1e9;
    r.cpu = processCpuSeconds() - cpu0;
    return r;
}

int rowCount(const QSqlDatabase& db) {
    const auto rows = store::selectRows(db, QStringLiteral("SELECT count(*) FROM Checkinout"));
    // A query that returns no row gives -1, which the printout keeps apart from a real 0.
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

void tcpFigures(const QString& dir) {
    termsim::SimHost sim(termsim::SimOptions{});
    seed(sim, kTcpRecords);
    // This copy is taken before any download, so the database-only pass inserts exactly the
    // records the simulator serves.
    const std::vector<termsim::SimRecord> records = sim.state().records;

    ops::RecordingContext ctx;
    ctx.machine().Serial = 20000;
    ctx.machine().LinkKind = link::LinkTcp;
    // The link reaches the in-process simulator at its loopback TCP port.
    ctx.machine().Address = QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort());
    ctx.setCurrentTerminalNumber(QStringLiteral("1"));
    link::Link lnk(nullptr, link::LinkSettings{});
    ctx.setLink(&lnk);

    // End to end.
    const QSqlDatabase db = freshDatabase(dir, QStringLiteral("end_to_end"));
    ctx.setDatabase(db);
    ops::RecordStore store(db);
    const Timed all = download(ctx, lnk, store);
    const int stored = rowCount(db);

    // The same exchanges, nothing stored.
    rewind(sim);
    NullSink nothing;
    const Timed linkOnly = download(ctx, lnk, nothing);

    // The same rows inserted the same way (batches of 25, one transaction each), no terminal.
    const QSqlDatabase db2 = freshDatabase(dir, QStringLiteral("store_only"));
    ops::RecordStore store2(db2);
    QElapsedTimer t;
    t.start();
    const double cpu0 = processCpuSeconds();
    bool dbOk = true;
    // Steps through the records 25 at a time: 100000 records make 4000 batches. The min on the
    // inner bound trims a short last batch, and the loop stops at the first failed batch.
    for (std::size_t i = 0; i < records.size() && dbOk; i += 25) {
        std::vector<commands::AttRecord> batch;
        for (std::size_t k = i; k < std::min(records.size(), i + 25); ++k) {
            const auto& s = records[k];
            batch.push_back({s.userId, s.seconds, s.verifyFlag, s.status, s.workCode});
        }
        dbOk = store2.storeBatch(ctx, batch, static_cast<int>(batch.size()));
    }
    // The rows are committed only once, after the last batch, and the commit's result is part of
    // dbOk.
    dbOk = dbOk && store2.commit(ctx);
    const double dbSeconds = t.nsecsElapsed() / 1e9;
    const double dbCpu = processCpuSeconds() - cpu0;

    const double e2e = kTcpRecords / all.seconds;
    const double linkRate = kTcpRecords / linkOnly.seconds;
    const double dbRate = kTcpRecords / dbSeconds;
    // The slower of the two parts is the reference for the end-to-end figure. For example, link
    // 40000 rec/s and database 30000 rec/s give 30000, and an end to end of 24000 rec/s then
    // prints 80%.
    const double slower = std::min(linkRate, dbRate);
    std::printf("TCP, %d records, fresh SQLite database\n", kTcpRecords);
    std::printf("  end to end:     %8.0f rec/s  (%.2f s, %s, %d rows stored)\n", e2e, all.seconds,
                all.ok ? "ok" : "FAILED", stored);
    std::printf("  link only:      %8.0f rec/s  (%.2f s, %s, %d records)\n", linkRate,
                linkOnly.seconds, linkOnly.ok ? "ok" : "FAILED", nothing.count);
    std::printf("  database only:  %8.0f rec/s  (%.2f s, %s, %d rows)\n", dbRate, dbSeconds,
                dbOk ? "ok" : "FAILED", rowCount(db2));
    std::printf("  end to end is %.0f%% of the slower part (goal: >= 25000 rec/s and >= 60%%)\n",
                100.0 * e2e / slower);
    std::printf("  by CPU time:    end to end %.0f rec/s, link only %.0f rec/s, database only "
                "%.0f rec/s\n",
                kTcpRecords / all.cpu, kTcpRecords / linkOnly.cpu, kTcpRecords / dbCpu);
}

void serialFigures(const QString& dir) {
    termsim::SimOptions o;
    o.tcp = false;
    o.serialPty = true;
    o.pacedSerial = true;
    termsim::SimHost sim(o);
    // Without a pseudo-terminal the serial figures are skipped with a message, and main still
    // returns 0.
    if (!sim.ok()) {
        std::printf("pseudo-terminal: not available (%s)\n", qPrintable(sim.errorString()));
        return;
    }
    seed(sim, kSerialRecords);

    ops::RecordingContext ctx;
    ctx.setSleepOnPause(true);
    store::Settings settings;
    ctx.setSettings(settings);
    ctx.machine().Serial = 20000;
    ctx.machine().LinkKind = link::LinkRs485;
    ctx.machine().Address = sim.ptyPath();
    ctx.setCurrentTerminalNumber(QStringLiteral("1"));
    link::Link lnk(nullptr, link::LinkSettings{});
    ctx.setLink(&lnk);
    const QSqlDatabase db = freshDatabase(dir, QStringLiteral("serial"));
    ctx.setDatabase(db);
    ops::RecordStore store(db);
    const Timed r = download(ctx, lnk, store);

    // Bytes on the line: counts (10 out, 29 back), each read (12 out, 12 + 14 n back), the
    // acknowledgement (14 out, 11 back); 10 bits a byte at 9600 bit/s.
    const int batches = (kSerialRecords + 24) / 25;
    // 10 + 12 × 40 + 14 = 504 bytes out.
    const qint64 out = 10 + 12LL * batches + 14;
    // 29 + 12 × 40 + 14 × 1000 + 11 = 14520 bytes back.
    const qint64 in = 29 + 12LL * batches + 14LL * kSerialRecords + 11;
    // Ten bits a byte: 504 × 10 / 9600 is about 0.53 s.
    const double bytesOut = out * 10 / 9600.0;
    // 14520 × 10 / 9600 is about 15.13 s.
    const double bytesIn = in * 10 / 9600.0;
    // Each pause the context recorded counts as one full DelayTime, in milliseconds, turned into
    // seconds.
    const double pauses = ctx.pauses.size() * settings.delayTime / 1000.0;
    std::printf("RS-485 pseudo-terminal at 9600 bit/s, %d records, DelayTime %d ms\n",
                kSerialRecords, settings.delayTime);
    std::printf("  measured:       %.2f s  (%s, %d rows stored)\n", r.seconds,
                r.ok ? "ok" : "FAILED", rowCount(db));
    std::printf("  bytes:          %.2f s  (%lld bytes out: %.2f s, %lld bytes back: %.2f s)\n",
                bytesOut + bytesIn, static_cast<long long>(out), bytesOut,
                static_cast<long long>(in), bytesIn);
    std::printf("  pauses:         %.2f s  (%lld of %d ms)\n", pauses,
                static_cast<long long>(ctx.pauses.size()), settings.delayTime);
    std::printf("  bytes + pauses: %.2f s  (replies only: %.2f s; the simulator paces only "
                "what it sends)\n",
                bytesOut + bytesIn + pauses, bytesIn + pauses);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Both figure runs share this folder under different database names, and it is removed when
    // main returns.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    tcpFigures(dir.path());
    serialFigures(dir.path());
    return 0;
}
