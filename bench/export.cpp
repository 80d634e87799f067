// Record query and export on a year of punches (1,000,000 records): how long the record grid
// takes to show the first page of a month, how fast a whole year is exported to CSV and to an
// xlsx workbook, and how much memory that takes. With MIRELO_TEST_PG set, the month's query is
// timed on PostgreSQL as well.
//
//   bench_export [RECORDS]      (default 1000000)
#include "records/export_job.h"
#include "records/export_options.h"
#include "records/record_range.h"
#include "records/sql_record_source.h"
#include "records/xlsx_export_writer.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/status_cache.h"
#include "ui/record_grid_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace mirelo;

namespace {

constexpr int kUsers = 500;
constexpr int kTerminals = 4;
const QDate kYear(2023, 1, 1);

long peakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024; // KiB on Linux
}

// User and system CPU time of the process, in seconds: on a busy machine a truer measure than
// the wall clock.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool run(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {}) {
    QSqlQuery q(db);
    if (!store::execSql(q, sql, params)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Departments, terminals, statuses and employees the view joins the punches with.
bool seedPartners(QSqlDatabase db) {
    store::upgradeSchema(db);
    bool ok = db.transaction();
    for (int d = 1; d <= 5; ++d)
        ok &= run(db, "insert into Dept (DeptName, SupDeptid) values (?, 0)",
                  {QStringLiteral("部门%1").arg(d)});
    for (int t = 1; t <= kTerminals; ++t)
        ok &= run(
            db, "insert into FingerClient (Clientid, ClientName, ClientNumber) values (?, ?, ?)",
            {QString::number(100000 + t), QStringLiteral("Gate %1").arg(t), QString::number(t)});
    for (int u = 1; u <= kUsers; ++u)
        ok &= run(db, "insert into Userinfo (Userid, Name, Deptid, Duty) values (?, ?, ?, 'Clerk')",
                  {QString::number(u), QStringLiteral("员工%1").arg(u), 1 + u % 5});
    ok &= db.commit();
    return ok && store::EnsureStatusRows(db);
}

// One transaction, one prepared statement, values bound per row.
bool seedPunchesPrepared(QSqlDatabase db, int n) {
    const qint64 spacing = 365LL * 86400 / n; // seconds between punches, over the year
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    if (!q.prepare("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, "
                   "AttFlag) values (?, ?, ?, ?, 0, ?)"))
        return false;
    const QDateTime start(kYear, QTime(0, 0), Qt::UTC);
    for (int i = 0; i < n; ++i) {
        q.bindValue(0, QString::number(1 + i % kUsers));
        q.bindValue(1, store::dateTimeText(start.addSecs(i * spacing)));
        q.bindValue(2, i % 2 ? QStringLiteral("O") : QStringLiteral("I"));
        q.bindValue(3, QString::number(1 + i % kTerminals));
        q.bindValue(4, i % 3 ? 1 : 9);
        if (!q.exec()) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return db.commit();
}

// PostgreSQL makes the rows itself: a million round trips would only time the socket. Its
// statistics are gathered as its autovacuum would, so the plans are the ones it settles on.
// SQLite gets none: the program never runs ANALYZE there, and statistics change its plans.
bool seedPunchesPg(const QSqlDatabase& db, int n) {
    const qint64 spacing = 365LL * 86400 / n;
    return run(db, QStringLiteral(
                       "insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, "
                       "AttFlag) select ((g % %1) + 1)::text, timestamp '2023-01-01 00:00:00' + "
                       "g * interval '%2 seconds', case when g % 2 = 1 then 'O' else 'I' end, "
                       "((g % %3) + 1)::text, 0, case when g % 3 = 0 then 9 else 1 end "
                       "from generate_series(0, %4) g")
                       .arg(kUsers)
                       .arg(spacing)
                       .arg(kTerminals)
                       .arg(n - 1)) &&
           run(db, "analyze Checkinout") && run(db, "analyze Userinfo");
}

long currentRssMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// The record grid's pages of a range, sorted by the number (the grid's order) and by a column
// no index helps with.
struct PageTimes {
    double firstMs = 0; // the statement and the rows a window shows
    double nextMs = 0;  // the next page, as scrolling past the first asks for it
    int rows = 0;       // rows the model holds after both
};

PageTimes pageTimes(const QSqlDatabase& db, const records::RecordRange& range, int sortColumn) {
    PageTimes p;
    ui::RecordGridModel grid;
    grid.sort(sortColumn, Qt::AscendingOrder);
    QElapsedTimer t;
    t.start();
    if (!grid.open(db, range)) {
        std::fprintf(stderr, "query: %s\n", qPrintable(grid.lastError()));
        return p;
    }
    const int shown = std::min(grid.rowCount(), 40);
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < ui::RecordGridModel::ColumnCount; ++c)
            grid.data(grid.index(r, c));
    p.firstMs = t.nsecsElapsed() / 1e6;
    t.restart();
    grid.fetchMore();
    p.nextMs = t.nsecsElapsed() / 1e6;
    p.rows = grid.rowCount();
    return p;
}

void timeQuery(const char* engine, const char* what, const QSqlDatabase& db,
               const records::RecordRange& range, int sortColumn) {
    std::vector<double> first, next;
    PageTimes p;
    for (int i = 0; i < 5; ++i) {
        p = pageTimes(db, range, sortColumn);
        first.push_back(p.firstMs);
        next.push_back(p.nextMs);
    }
    const double cold = first.front();
    std::sort(first.begin(), first.end());
    std::sort(next.begin(), next.end());
    std::printf("%-10s %s: first page %.1f ms (median of 5 %.1f ms), next page %.1f ms, "
                "%d rows held\n",
                engine, what, cold, first[2], next[2], p.rows);
}

void timeQueries(const char* engine, const QSqlDatabase& db) {
    const records::RecordRange month = records::recordRange(QDate(2023, 6, 1), QDate(2023, 6, 30));
    const records::RecordRange year = records::recordRange(kYear, QDate(2023, 12, 31));
    const long before = currentRssMiB();
    timeQuery(engine, "month by number", db, month, ui::RecordGridModel::ColUserid);
    timeQuery(engine, "year by number ", db, year, ui::RecordGridModel::ColUserid);
    timeQuery(engine, "month by name  ", db, month, ui::RecordGridModel::ColName);
    timeQuery(engine, "year by name   ", db, year, ui::RecordGridModel::ColName);
    std::printf("%-10s memory grown by the queries: %ld MiB\n", engine, currentRssMiB() - before);
}

void timeExport(const QSqlDatabase& db, records::ExportFormat format, const QString& path) {
    records::ExportOptions o;
    o.format = format;
    const records::RecordRange year = records::recordRange(kYear, QDate(2023, 12, 31));
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    const qint64 counted = records::countRecords(db, year);
    const double countMs = t.nsecsElapsed() / 1e6;
    records::SqlRecordSource source(db, year, o);
    records::PlainExportProgress progress;
    const records::ExportResult r = records::exportRecords(source, o, path, progress, 65001);
    const double s = t.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    if (!r.ok()) {
        std::fprintf(stderr, "export: %s\n", qPrintable(r.error));
        return;
    }
    std::printf("%-10s year export from %s: %lld records (count %lld in %.0f ms) in %.2f s = %.0f "
                "records/s (CPU %.2f s = %.0f records/CPU-s), file %.1f MiB, peak RSS %ld MiB\n",
                format == records::ExportFormat::Csv ? "CSV" : "xlsx",
                qPrintable(store::engineName(store::engineOf(db))),
                static_cast<long long>(r.rowsWritten), static_cast<long long>(counted), countMs, s,
                r.rowsWritten / s, cpu, r.rowsWritten / cpu, QFileInfo(path).size() / 1048576.0,
                peakRssMiB());
}

void benchPostgres(const QString& base, int n) {
    const QString schema = QStringLiteral("mt_bench_%1").arg(::getpid());
    {
        store::OpenResult admin = store::Database::open(base, "bench-admin");
        if (!admin.ok() || !run(admin.db, "create schema " + schema)) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(admin.error));
            return;
        }
    }
    store::Database::close("bench-admin");
    {
        const QString conn =
            base + QStringLiteral(";Options=options='-c search_path=%1'").arg(schema);
        store::OpenResult r = store::Database::open(conn, "bench-pg");
        if (r.ok() && seedPartners(r.db)) {
            QElapsedTimer t;
            t.start();
            if (seedPunchesPg(r.db, n)) {
                std::printf("PostgreSQL seed: %d punches in %.1f s (generate_series)\n", n,
                            t.nsecsElapsed() / 1e9);
                timeQueries("PostgreSQL", r.db);
                QTemporaryDir out;
                timeExport(r.db, records::ExportFormat::Csv, out.filePath("year-pg.csv"));
            }
        } else {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(r.error));
        }
    }
    store::Database::close("bench-pg");
    {
        store::OpenResult admin = store::Database::open(base, "bench-admin");
        if (admin.ok())
            run(admin.db, "drop schema " + schema + " cascade");
    }
    store::Database::close("bench-admin");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1000, atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // MIRELO_BENCH_KEEP: leave the database and the files behind for a closer look.
    if (qEnvironmentVariableIsSet("MIRELO_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    const QString conn = QStringLiteral("Driver=QSQLITE;Database=") + dir.filePath("Kadrix.db");
    {
        store::OpenResult r = store::Database::open(conn, "bench");
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return 1;
        }
        QElapsedTimer t;
        t.start();
        if (!seedPartners(r.db) || !seedPunchesPrepared(r.db, n))
            return 1;
        std::printf("SQLite seed: %d punches over 2023 in %.1f s (one transaction, prepared), "
                    "database %.0f MiB\n",
                    n, t.nsecsElapsed() / 1e9,
                    QFileInfo(dir.filePath("Kadrix.db")).size() / 1048576.0);

        timeQueries("SQLite", r.db);
        std::printf("peak RSS after the queries: %ld MiB\n", peakRssMiB());
        timeExport(r.db, records::ExportFormat::Csv, dir.filePath("year.csv"));
        if (records::XlsxExportWriter::available())
            timeExport(r.db, records::ExportFormat::Xlsx, dir.filePath("year.xlsx"));
    }
    store::Database::close("bench");

    const QString pg = qEnvironmentVariable("MIRELO_TEST_PG");
    if (!pg.isEmpty())
        benchPostgres(pg, n);
    else
        std::printf("PostgreSQL: skipped (MIRELO_TEST_PG not set)\n");
    return 0;
}
