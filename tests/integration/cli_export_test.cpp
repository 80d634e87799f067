// mirelo-cli records count and export on a seeded database, on SQLite and (when configured)
// PostgreSQL: the whole-day range rule, the files the writers produce, exit codes and usage.
#include "cli/cli_app.h"
#include "integration/cli_run.h"
#include "records/export_job.h"
#include "records/export_options.h"
#include "records/record_range.h"
#include "records/sql_record_source.h"
#include "records/xlsx_export_writer.h"
#include "store/language.h"
#include "store/schema.h"
#include "store/settings_file.h"
#include "store/status_cache.h"
#include "support/db_fixture.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

using mirelo::testing::CliRun;

// A file that cannot be opened reads as empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first worksheet's XML: the cells without the workbook's creation time.
QByteArray sheetXml(const QString& path) {
    // unzip -p writes the named archive member to standard output; the wait is capped at 30
    // seconds.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    EXPECT_TRUE(unzip.waitForFinished(30000));
    return unzip.readAllStandardOutput();
}

// A language file that names the code page of text exports.
void writeLanguageFile(const QString& path, int pageCode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Lines end in CRLF. The file is a UTF-16 little-endian byte-order mark followed by the text's
    // raw UTF-16 code units, two bytes each.
    const QString text = QStringLiteral("[LanguageOptions]\r\nPageCode=%1\r\n").arg(pageCode);
    f.write("\xFF\xFE");
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Parameterised over the configured database engines. SetUp seeds one department, one terminal
// numbered 3, two status rows and five punches, one per employee.
class CliExport : public mirelo::testing::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // DbTest::SetUp can skip the test when the engine is unavailable, or fail fatally. The
        // seeding below needs an open database, so it stops here in either case.
        if (IsSkipped() || HasFatalFailure())
            return;
        home = mirelo::testing::makeTempDir();
        // The CLI reads its connection from the settings file under home, so the runs reach this
        // same database.
        ASSERT_TRUE(store::SettingsFile(home).writeDbConnection(conn()));
        store::upgradeSchema(db());
        exec("insert into Dept (DeptName, SupDeptid) values ('Office', 0)");
        // Every seeded punch uses Sensorid '3', matching this terminal's ClientNumber. The
        // count-reason test depends on that, since it adds a punch from sensor 9, which has no
        // such row.
        exec("insert into FingerClient (Clientid, ClientName, ClientNumber) "
             "values ('777', 'Gate', '3')");
        exec("insert into Status (Statusid, StatusChar, StatusText) values (0, 'I', 'In')");
        exec("insert into Status (Statusid, StatusChar, StatusText) values (1, 'O', 'Out')");
        ASSERT_TRUE(store::EnsureStatusRows(db()));
        // Around 2024-03-05: the midnights on either side, and a name outside ASCII.
        const char* times[] = {"2024-03-04 23:59:59", "2024-03-05 00:00:00", "2024-03-05 12:34:56",
                               "2024-03-06 00:00:00", "2024-03-06 00:00:01"};
        int n = 0;
        for (const char* t : times) {
            ++n;
            // Employee ids come out as 51, 52, 12345678, 54 and 55, and the third gets the
            // non-ASCII name. Odd n punch 'I' and even n punch 'O', so 52 is 'O' at midnight and
            // 12345678 is 'I' at 12:34:56.
            const QString id = QString::number(n == 3 ? 12345678 : 50 + n);
            exec("insert into Userinfo (Userid, Name, Deptid, Duty) values (?, ?, 1, 'Clerk')",
                 {id, n == 3 ? QStringLiteral("张三") : QStringLiteral("Ann")});
            exec("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, "
                 "AttFlag) values (?, ?, ?, '3', 0, 1)",
                 {id, QString::fromLatin1(t), n % 2 ? "I" : "O"});
        }
    }
    void TearDown() override {
        // The runs open the database under the connection name "mirelo-cli"; closing it here
        // leaves no connection of theirs behind. The language reset clears state the runs loaded,
        // such as a code page from a language file in home.
        store::Database::close(QStringLiteral("mirelo-cli"));
        store::resetLanguageState();
        DbTest::TearDown();
    }

    CliRun run(const QStringList& args) {
        cli::CliOptions opts;
        opts.interactive = 0;
        return mirelo::testing::runCliCaptured(QStringList{"--home", home} + args, opts);
    }

    // What the export writers make of the same records, for comparison.
    QString expectedFile(const records::ExportOptions& o, const QDate& from, const QDate& to,
                         const QString& name) {
        // makeTempDir's result is used as a prefix, so the file lands in a fresh directory under
        // the given name and keeps the extension that selects the format.
        const QString path = mirelo::testing::makeTempDir() + name;
        // The same database, day range and options as the CLI run, sent through the writer path
        // directly with the current language code page.
        records::SqlRecordSource source(db(), records::recordRange(from, to), o);
        records::PlainExportProgress progress;
        const records::ExportResult r =
            records::exportRecords(source, o, path, progress, store::LangCodePage());
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return path;
    }

    QString home;
};

TEST_P(CliExport, CountCoversWholeDaysUpToTheMidnightAfterTheLast) {
    struct Case {
        const char* from;
        const char* to;
        const char* count;
    };
    // For 03-05 the count includes 00:00:00 and 12:34:56 but not 03-06 00:00:00. For 03-04 it is
    // only 23:59:59, and for 03-06 both of that day's punches. The range 04..06 gives all five and
    // 07..09 none. A from date after the to date gives 0 with exit code 0, not an error.
    for (const Case& c :
         {Case{"2024-03-05", "2024-03-05", "2"}, // 00:00 up to, not including, the next 00:00
          Case{"2024-03-04", "2024-03-04", "1"}, Case{"2024-03-06", "2024-03-06", "2"},
          Case{"2024-03-04", "2024-03-06", "5"}, Case{"2024-03-07", "2024-03-09", "0"},
          Case{"2024-03-06", "2024-03-05", "0"}}) {
        const CliRun r = run({"records", "count", "--from", c.from, "--to", c.to});
        EXPECT_EQ(r.rc, 0) << c.from << " " << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromLatin1(c.count) + "\n") << c.from << ".." << c.to;
    }
}

// Punches the count leaves out (those the record tab does not show) are counted on a line of
// their own, with the reasons.
TEST_P(CliExport, CountSaysHowManyPunchesOfTheRangeAreNotShownAndWhy) {
    // User 999 has no Userinfo row, and the second punch comes from sensor 9, which has no
    // FingerClient row. Both fall on 03-05, so the first line stays 2 and the second line counts
    // 2, one for each reason.
    exec("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, AttFlag) "
         "values ('999', '2024-03-05 10:00:00', 'I', '3', 0, 1)");
    exec("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, AttFlag) "
         "values ('52', '2024-03-05 10:00:00', 'I', '9', 0, 1)");
    const CliRun r = run({"records", "count", "--from", "2024-03-05", "--to", "2024-03-05"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8("2\n此时间段还有 2 条记录未显示：人员不在人员档案中 1 条; "
                                       "机器未登记 1 条\n"));
    // With no hidden punches on 03-06, only the count line is printed.
    const CliRun other = run({"records", "count", "--from", "2024-03-06", "--to", "2024-03-06"});
    EXPECT_EQ(other.out, "2\n");
}

TEST_P(CliExport, FilesHoldWhatTheWritersWrite) {
    const QDate day(2024, 3, 5);
    struct Case {
        const char* name;
        QStringList args;
        records::ExportOptions options;
    };
    records::ExportOptions text;
    // 1|2|4|32 is 39, the same mask the text case passes as "039".
    text.fields = 1 | 2 | 4 | 32;
    text.separator = "-";
    text.separatorCount = "3";
    text.userIdWidth = "0";
    text.dateTimePattern = "yyyymmddhhnnss";
    records::ExportOptions csv;
    csv.format = records::ExportFormat::Csv;
    csv.fields = records::kAllExportFields;
    records::ExportOptions xlsx;
    xlsx.format = records::ExportFormat::Xlsx;
    const std::vector<Case> cases = {
        {"out.txt",
         // A leading zero is still decimal; "0x" gives hexadecimal.
         {"--format", "txt", "--fields", "039", "--separator", "-", "--separator-count", "3",
          "--id-width", "0", "--date-format", "yyyymmddhhnnss"},
         text},
        {"out.csv", {"--fields", "0x1FF"}, csv},
        {"out.xlsx", {"--format=xlsx"}, xlsx},
    };
    for (const Case& c : cases) {
        // The xlsx case runs only when the writer is available and unzip is on the path to read
        // the sheet back; otherwise it is skipped.
        if (c.options.format == records::ExportFormat::Xlsx &&
            (!records::XlsxExportWriter::available() ||
             QStandardPaths::findExecutable("unzip").isEmpty()))
            continue;
        const QString out = home + c.name;
        const CliRun r =
            run(QStringList{"export", "--from", "2024-03-05", "--to", "2024-03-05", "--out", out} +
                c.args);
        ASSERT_EQ(r.rc, 0) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("记录已成功导出到“ %1 ”\n").arg(out));
        // The expected file is written after the CLI run, into a separate directory, from the same
        // seeded rows.
        const QString expected = expectedFile(c.options, day, day, c.name);
        if (c.options.format == records::ExportFormat::Xlsx) {
            const QByteArray sheet = sheetXml(out);
            EXPECT_TRUE(sheet.contains("<t>345678</t>")) << sheet.toStdString();
            EXPECT_EQ(sheet, sheetXml(expected));
        } else {
            EXPECT_EQ(readAll(out), readAll(expected)) << c.name;
        }
    }
    // The text file as it must read, whatever the writers do: the next midnight is the next
    // day's.
    EXPECT_EQ(readAll(home + "out.txt"), QByteArray("52---Ann---20240305000000---O\r\n"
                                                    "12345678---张三---20240305123456---I\r\n"));
}

TEST_P(CliExport, TextFollowsTheLanguageCodePageAndReplacingAsksFirst) {
    // The language file in home names code page 936, and the run uses it for the text export.
    writeLanguageFile(home + "Chinese.ind", 936);
    const QStringList args = {"export", "--from",     "2024-03-05",
                              "--to",   "2024-03-05", "--fields",
                              "2",      "--out",      home + "names.TXT"};
    // --fields 2 exports the name only, one per line.
    CliRun r = run(args);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // GB 2312 bytes of 张三; the extension spelled as the format's.
    EXPECT_EQ(readAll(home + "names.txt"), QByteArray("Ann\r\n\xD5\xC5\xC8\xFD\r\n"));

    // Nobody to ask: the file stays unless --yes says so.
    QFile::resize(home + "names.txt", 3);
    // Cutting the file to 3 bytes leaves "Ann", so any rewrite would show. With prompting off and
    // no --yes, the run refuses with usage code 2 and mentions --yes.
    r = run(args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(r.err.contains("--yes")) << r.err.toStdString();
    EXPECT_EQ(readAll(home + "names.txt"), QByteArray("Ann"));
    r = run(args + QStringList{"--yes"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // Ann, CRLF, four bytes for the second name and CRLF make 3 + 2 + 4 + 2 = 11, so the whole
    // file was written again.
    EXPECT_EQ(readAll(home + "names.txt").size(), 11);
}

// One instance per engine that dbEngines() reports, each named by dbParamName.
INSTANTIATE_TEST_SUITE_P(Engines, CliExport, ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

// Calls runCli directly with streams over the CliRun strings. Every case must end with exit code 2
// and a message containing the given text, and no output file may be left.
TEST(CliExportUsage, BadArgumentsAreUsageErrorsAndWriteNothing) {
    mirelo::testing::ensureCoreApp();
    const QString home = mirelo::testing::makeTempDir();
    const QString out = home + "x.csv";
    // A valid day range, appended to cases that supply every argument except the one under test.
    const QStringList range = {"--from", "2024-03-05", "--to", "2024-03-05"};
    struct Case {
        QStringList args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"records"}, "records count"},
        {{"records", "sum"}, "unknown action sum"},
        {{"records", "count", "--from", "2024-03-05"}, "--to YYYY-MM-DD is required"},
        {{"records", "count", "--from", "2024-13-01", "--to", "2024-03-05"}, "not 2024-13-01"},
        {{"export", "--from", "2024-03-05", "--to", "2024-03-05"}, "--out FILE is required"},
        {QStringList{"export", "--out", out, "--format", "doc"} + range, "txt, csv or xlsx"},
        {QStringList{"export", "--out", home + "x"} + range, "txt, csv or xlsx"},
        {QStringList{"export", "--out", out, "--fields", "0"} + range, "请选择导出的字段！"},
        {QStringList{"export", "--out", out, "--fields", "512"} + range, "from 1 to 511"},
        {QStringList{"export", "--out", out, "--fields", "five"} + range, "field mask"},
        {QStringList{"export", "--out", out, "--id-width", "100"} + range, "0 to 99"},
        {QStringList{"export", "--out", out, "--separator", ";"} + range, "txt only"},
        {QStringList{"export", "--out", home + "x.txt", "--separator", "|"} + range, "one of"},
        {QStringList{"export", "--out", home + "x.txt", "--separator-count", "10"} + range,
         "0 to 9"},
        {QStringList{"export", "--out", out, "--bogus"} + range, "unexpected argument --bogus"},
        {QStringList{"export", "--out"}, "--out needs a value"},
    };
    for (const Case& c : cases) {
        CliRun r;
        QTextStream o(&r.out), e(&r.err);
        cli::CliOptions opts;
        opts.interactive = 0;
        r.rc = cli::runCli(QStringList{"--home", home} + c.args, o, e, opts);
        // Flushing moves whatever the stream still holds into r.err before it is checked.
        e.flush();
        EXPECT_EQ(r.rc, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says)))
            << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(home + "x.txt"));
    // Runs may load language state, and this reset keeps it from reaching later tests.
    store::resetLanguageState();
}

TEST(CliExportUsage, DatabaseThatDoesNotOpenFails) {
    mirelo::testing::ensureCoreApp();
    const QString home = mirelo::testing::makeTempDir();
    // A driver name that is not available, so opening the database fails. That is a failure (1),
    // not a usage error, and no file is made.
    ASSERT_TRUE(store::SettingsFile(home).writeDbConnection("Driver=QNOSUCH;Database=x"));
    CliRun r;
    QTextStream o(&r.out), e(&r.err);
    cli::CliOptions opts;
    opts.interactive = 0;
    r.rc = cli::runCli({"--home", home, "export", "--from", "2024-03-05", "--to", "2024-03-05",
                        "--out", home + "x.txt"},
                       o, e, opts);
    e.flush();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("cannot open the database")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(home + "x.txt"));
    store::resetLanguageState();
}

} // namespace
