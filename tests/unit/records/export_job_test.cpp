/*
 * Runs whole exports through `exportRecords` into temporary files and checks the bytes, or for
 * workbooks the sheet XML read back through the unzip tool. A `VectorRecordSource` feeds the
 * sample rows, a progress object counts one step per record and can stop the run, and the
 * code-page argument picks the text encoding. One overload takes an `XlsxExportWriter` to set the
 * rows per sheet. Workbook cases are skipped when the writer or unzip is missing, and on Unix a
 * lowered file-size limit makes writes fail so that error reporting and the survival of the
 * previous file can be checked.
 */
#include "records/export_job.h"
#include "records/export_line.h"
#include "records/xlsx_export_writer.h"
#include "records_fixture.h"
#include "store/text_codec.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace mirelo::records {
namespace {

using testing::readAll;
using testing::sampleRows;

// Clears the running flag once `stopAfter` records were written, as the stop button would.
class StoppingProgress : public ExportProgress {
public:
    explicit StoppingProgress(int stopAfter) : m_stopAfter(stopAfter) {}
    void advance() override { ++m_steps; }
    // `running()` turns false once `advance()` has been called `stopAfter` times; with 4, the
    // export sees the stop after the fourth record.
    bool running() const override { return m_steps < m_stopAfter; }
    int steps() const { return m_steps; }

private:
    int m_stopAfter;
    int m_steps = 0;
};

QStringList linesOf(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    // Every line, including the last, must end in CR LF. The final one is chopped before
    // splitting, and empty input yields no lines rather than one empty line.
    EXPECT_TRUE(text.endsWith(QLatin1String("\r\n")) || text.isEmpty());
    text.chop(2);
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

// The cells of a worksheet as rows of texts, read back from the file's sheet XML.
std::vector<QStringList> xlsxRows(const QString& path, const QString& sheet = "sheet1") {
    QProcess unzip;
    // `unzip -p` prints the sheet's XML from the archive to standard output without extracting
    // files; the wait is capped at 30 seconds.
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/%1.xml").arg(sheet)});
    EXPECT_TRUE(unzip.waitForFinished(30000));
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    std::vector<QStringList> rows;
    QString ref;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            rows.emplace_back();
        } else if (xml.name() == QLatin1String("c")) {
            // The cell reference is kept so that the following t element knows its column, and
            // every cell must be an inline string.
            ref = xml.attributes().value(QLatin1String("r")).toString();
            EXPECT_EQ(xml.attributes().value(QLatin1String("t")), QLatin1String("inlineStr"));
        } else if (xml.name() == QLatin1String("t")) {
            // Column letter A.. to index; empty cells are absent from the XML.
            const int col = ref.at(0).unicode() - 'A';
            // Only the first letter of the reference is read, which covers columns A to Z.
            QStringList& row = rows.back();
            // Skipped empty cells are filled with empty strings so the text lands at its column; a
            // cell in C after one in A adds one empty string for B.
            while (row.size() < col)
                row.append(QString());
            row.append(xml.readElementText());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rows;
}

bool haveUnzip() {
    // Workbook checks need the unzip program on the search path.
    return !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty();
}

TEST(ExportRecords, TextHasNoHeaderCsvHasOneWithByteOrderMark) {
    const QString dir = mirelo::testing::makeTempDir();
    ExportOptions o;
    o.separator = QStringLiteral("-");
    o.separatorCount = QStringLiteral("2");
    PlainExportProgress progress;
    VectorRecordSource text(sampleRows(3));
    const ExportResult tr = exportRecords(text, o, dir + "a.txt", progress, 65001);
    ASSERT_TRUE(tr.ok()) << tr.error.toStdString();
    EXPECT_EQ(tr.rowsWritten, 3);
    EXPECT_FALSE(tr.stopped);
    // One progress step for each of the 3 records.
    EXPECT_EQ(progress.steps(), 3);
    const QByteArray textBytes = readAll(dir + "a.txt");
    // Plain text has no byte-order mark and no header, while CSV starts with the UTF-8 mark EF BB
    // BF and a header row.
    EXPECT_FALSE(textBytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(linesOf(textBytes),
              (QStringList{"000100--2024-03-05 07:08:09--1--I", "000101--2024-03-05 07:09:09--1--O",
                           "000102--2024-03-05 07:10:09--1--I"}));

    o.format = ExportFormat::Csv;
    o.fields = FieldUserid | FieldName | FieldCheckType;
    VectorRecordSource csv(sampleRows(2));
    ASSERT_TRUE(exportRecords(csv, o, dir + "a.csv", progress, 65001).ok());
    const QByteArray csvBytes = readAll(dir + "a.csv");
    ASSERT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF"));
    // `mid(3)` drops the three-byte mark before the lines are compared.
    EXPECT_EQ(linesOf(csvBytes.mid(3)),
              (QStringList{"编号,姓名,状态", "000100,张三,I", "000101,张三,O"}));
}

TEST(ExportRecords, ReplacesAnExistingFile) {
    const QString path = mirelo::testing::makeTempDir() + "old.txt";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(10000, 'x'));
    }
    ExportOptions o;
    o.fields = FieldUserid;
    VectorRecordSource src(sampleRows(1));
    PlainExportProgress progress;
    ASSERT_TRUE(exportRecords(src, o, path, progress, 0).ok());
    // The result is exactly one line, so none of the 10000 old bytes remain after it.
    EXPECT_EQ(readAll(path), QByteArray("000100\r\n"));
}

TEST(ExportRecords, StopKeepsWhatWasWritten) {
    const QString dir = mirelo::testing::makeTempDir();
    for (ExportFormat format : {ExportFormat::Text, ExportFormat::Csv, ExportFormat::Xlsx}) {
        if (format == ExportFormat::Xlsx && (!XlsxExportWriter::available() || !haveUnzip()))
            continue;
        ExportOptions o;
        o.format = format;
        // A name per format keeps the three runs apart in one folder.
        const QString path = dir + "stop" + QString::number(int(format));
        VectorRecordSource src(sampleRows(10));
        StoppingProgress progress(4);
        const ExportResult r = exportRecords(src, o, path, progress, 65001);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.rowsWritten, 4);
        const int header = format == ExportFormat::Text ? 0 : 1;
        if (format == ExportFormat::Xlsx) {
            // A stop after 4 of 10 records keeps those 4 records, plus the header for CSV and the
            // workbook.
            EXPECT_EQ(xlsxRows(path).size(), std::size_t(4 + header));
        } else {
            QByteArray bytes = readAll(path);
            if (format == ExportFormat::Csv)
                bytes.remove(0, 3);
            const QStringList lines = linesOf(bytes);
            ASSERT_EQ(lines.size(), 4 + header);
            // The fourth record, 000103, is the last line; the expected text is written with tabs
            // and turned into commas for CSV.
            EXPECT_EQ(lines.last(), QStringLiteral("000103\t2024-03-05 07:11:09\t1\tO")
                                        .replace('\t', format == ExportFormat::Csv ? ',' : '\t'));
        }
    }
    // A stop after the last record is not a stop.
    VectorRecordSource src(sampleRows(3));
    // Here `running()` turns false only after the third and last record, so no record was left out
    // and the result is not a stop.
    StoppingProgress progress(3);
    const ExportResult r = exportRecords(src, ExportOptions(), dir + "all.txt", progress, 0);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.rowsWritten, 3);
}

TEST(ExportRecords, UnwritableFileIsReported) {
    // The folder does not exist, so each format must fail and leave no file behind.
    const QString missing = mirelo::testing::makeTempDir() + "no/such/folder/";
    for (ExportFormat format : {ExportFormat::Text, ExportFormat::Csv, ExportFormat::Xlsx}) {
        if (format == ExportFormat::Xlsx && !XlsxExportWriter::available())
            continue;
        ExportOptions o;
        o.format = format;
        VectorRecordSource src(sampleRows(2));
        PlainExportProgress progress;
        const ExportResult r = exportRecords(src, o, missing + "x", progress, 0);
        EXPECT_FALSE(r.ok()) << int(format);
        EXPECT_FALSE(QFile::exists(missing + "x"));
    }
}

#ifdef Q_OS_UNIX
// Lowers the largest file this process may write (a write beyond it fails with EFBIG, as one
// on a full disk fails with ENOSPC) for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limit is saved and SIGXFSZ ignored, so that crossing the limit makes the write
        // fail with EFBIG instead of ending the process; only the soft limit is lowered. The
        // destructor restores both.
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = nullptr;
};
#endif

// A write the system refuses fails the export with the system's own reason, in every format,
// and the file that was there before is left as it was, with no scratch file beside it.
TEST(ExportRecords, AFailedWriteSaysWhyAndKeepsThePreviousFile) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "needs a file size limit";
#else
    const QString dir = mirelo::testing::makeTempDir();
    // The expected reason is the system's own text for EFBIG, so the check holds in any language
    // the system uses.
    const QString expected = QString::fromLocal8Bit(std::strerror(EFBIG));
    // The workbook case is small enough once packed to pass the limit, so only its sheet,
    // written by the library without looking, is cut off.
    const struct {
        ExportFormat format;
        int rows;
    } cases[] = {{ExportFormat::Text, 4000}, {ExportFormat::Csv, 4000}, {ExportFormat::Xlsx, 2500}};
    // 4000 rows of all fields go well past the 64 KiB limit in text and CSV.
    for (const auto& c : cases) {
        if (c.format == ExportFormat::Xlsx && !XlsxExportWriter::available())
            continue;
        SCOPED_TRACE(int(c.format));
        const QString path = dir + "old" + QString::number(int(c.format));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the previous export");
        }
        ExportOptions o;
        o.format = c.format;
        o.fields = kAllExportFields;
        VectorRecordSource src(sampleRows(c.rows));
        PlainExportProgress progress;
        ExportResult r;
        {
            // The limit covers only this export, so the reads and the retry below run without it.
            FileSizeLimit limit(64 * 1024);
            r = exportRecords(src, o, path, progress, 65001);
        }
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(expected)) << r.error.toStdString();
        EXPECT_EQ(readAll(path), QByteArray("the previous export"));
        // Each pass adds one previous file, so the count equals the number of formats so far; any
        // scratch file left over would raise it.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), int(c.format) + 1)
            << QDir(dir).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        // Without the limit the same export replaces the file.
        VectorRecordSource again(sampleRows(c.rows));
        const ExportResult ok = exportRecords(again, o, path, progress, 65001);
        ASSERT_TRUE(ok.ok()) << ok.error.toStdString();
        // The retry succeeds and the file grows past 16 KiB, showing the full export replaced the
        // short previous one.
        EXPECT_GT(QFileInfo(path).size(), 64 * 1024 / 4);
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), int(c.format) + 1);
    }
#endif
}

TEST(ExportRecords, LanguageCodePageForTextAndCsv) {
    // Code page 936 goes through `TextCodec`, and the test is skipped where the system has no such
    // converter.
    if (!store::TextCodec(936).isValid())
        GTEST_SKIP() << "no converter for code page 936";
    const QString dir = mirelo::testing::makeTempDir();
    ExportOptions o;
    o.fields = FieldUserid | FieldName;
    o.format = ExportFormat::Csv;
    VectorRecordSource src(sampleRows(1));
    PlainExportProgress progress;
    ASSERT_TRUE(exportRecords(src, o, dir + "gbk.csv", progress, 936).ok());
    // No byte-order mark outside UTF-8; 张三 in GBK is D5C5 C8FD, 编号/姓名 likewise.
    EXPECT_EQ(readAll(dir + "gbk.csv"),
              store::TextCodec::encode(QStringLiteral("编号,姓名\r\n"), 936) +
                  QByteArray("000100,\xD5\xC5\xC8\xFD\r\n"));
}

TEST(ExportRecords, WorkbookCellsMatchTheCsvFields) {
    if (!XlsxExportWriter::available() || !haveUnzip())
        GTEST_SKIP() << "no workbook writer or no unzip";
    const QString dir = mirelo::testing::makeTempDir();
    std::vector<RecordRow> rows = sampleRows(5);
    // Row 1 carries a comma and XML special characters, row 2 an empty cell, and row 3 a value
    // that would start a formula.
    rows[1].name = QStringLiteral("Smith, John & <Co>");
    rows[2].duty.clear(); // an empty cell
    rows[3].name = QStringLiteral("=1+1");
    ExportOptions o;
    o.fields = kAllExportFields;
    o.format = ExportFormat::Csv;
    VectorRecordSource csvSrc(rows);
    PlainExportProgress progress;
    ASSERT_TRUE(exportRecords(csvSrc, o, dir + "r.csv", progress, 65001).ok());
    o.format = ExportFormat::Xlsx;
    VectorRecordSource xlsxSrc(rows);
    const ExportResult r = exportRecords(xlsxSrc, o, dir + "r.xlsx", progress, 65001);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.rowsWritten, 5);

    // The expected cells: the CSV's header and rows, split at the fields.
    const ExportLineBuilder builder(o);
    // The builder gives the raw field texts without CSV quoting, which is what the workbook's text
    // cells should hold.
    std::vector<QStringList> expected{builder.headerCells()};
    std::vector<QString> cells;
    for (const RecordRow& row : rows) {
        builder.fill(row, cells);
        expected.emplace_back(cells.begin(), cells.end());
    }
    std::vector<QStringList> got = xlsxRows(dir + "r.xlsx");
    // Trailing empty cells are absent from the XML, so rows are padded to the full field count
    // before comparing.
    for (QStringList& row : got)
        while (row.size() < kExportFieldCount)
            row.append(QString());
    EXPECT_EQ(got, expected);
    // The CSV holds the same texts (a value with a comma is quoted there, and one that would
    // start a formula takes a leading quote, where the workbook's text cell needs none).
    const QStringList csvLines = linesOf(readAll(dir + "r.csv").mid(3));
    // One header line and five records.
    ASSERT_EQ(csvLines.size(), 6);
    EXPECT_EQ(csvLines.at(0), expected.at(0).join(','));
    EXPECT_EQ(csvLines.at(1), expected.at(1).join(','));
    EXPECT_EQ(csvLines.at(3), expected.at(3).join(','));
    QStringList formulaRow = expected.at(4);
    ASSERT_EQ(formulaRow.at(1), QStringLiteral("=1+1"));
    // Row 3's name is field 1, and only CSV adds the apostrophe.
    formulaRow[1] = QStringLiteral("'=1+1");
    EXPECT_EQ(csvLines.at(4), formulaRow.join(','));
}

TEST(ExportRecords, FullSheetContinuesOnTheNextWithTheHeader) {
    if (!XlsxExportWriter::available() || !haveUnzip())
        GTEST_SKIP() << "no workbook writer or no unzip";
    const QString path = mirelo::testing::makeTempDir() + "big.xlsx";
    ExportOptions o;
    o.format = ExportFormat::Xlsx;
    o.fields = FieldUserid;
    // Four rows per sheet counting the header, so 7 records fill sheets of 3, 3 and 1, and each
    // sheet starts again with the header.
    XlsxExportWriter writer(4); // header + 3 records per sheet
    VectorRecordSource src(sampleRows(7));
    PlainExportProgress progress;
    const ExportResult r = exportRecords(src, o, path, progress, writer);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // `rowsWritten` counts records only, not the header rows repeated on each sheet.
    EXPECT_EQ(r.rowsWritten, 7);
    const QStringList header{QStringLiteral("编号")};
    EXPECT_EQ(xlsxRows(path, "sheet1"),
              (std::vector<QStringList>{header, {"000100"}, {"000101"}, {"000102"}}));
    EXPECT_EQ(xlsxRows(path, "sheet2"),
              (std::vector<QStringList>{header, {"000103"}, {"000104"}, {"000105"}}));
    EXPECT_EQ(xlsxRows(path, "sheet3"), (std::vector<QStringList>{header, {"000106"}}));
}

} // namespace
} // namespace mirelo::records
