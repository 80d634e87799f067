/*
 * Checks the pure text formatting of exported records with no file involved. It covers the
 * check-time pattern formatter, the separator, the record and header lines for chosen field sets,
 * CSV quoting and formula guarding, and the file-extension rule. Each test fills an
 * `ExportOptions`, passes it with the fixture's sample row to `formatCheckTime`,
 * `exportSeparator`, `ExportRecordLine`, `ExportHeaderLine` or `extensionRule`, and compares the
 * result with a literal string.
 */
#include "records/check_time_format.h"
#include "records/export_line.h"
#include "records/export_options.h"
#include "records_fixture.h"

#include <gtest/gtest.h>

namespace mirelo::records {
namespace {

using testing::sampleRow;

TEST(CheckTimeFormat, PatternsOfTheListAndTypedOnes) {
    // Every field of this time differs (month 3, minute 8, second 9), so the output shows which
    // letter was read as month and which as minute.
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC);
    const struct {
        const char* pattern;
        // Letter case does not matter, and a single letter gives an unpadded value. "y" and "yy"
        // give 24 while "yyy" gives 2024, and letters inside quotes are still replaced, so s"s"
        // gives 9"9".
        const char* expected;
    } cases[] = {
        {"yyyy-mm-dd hh:mm:ss", "2024-03-05 07:08:09"},
        {"yyyy-m-d hh:mm:ss", "2024-3-5 07:08:09"},
        {"yy-mm-dd hh:mm:ss", "24-03-05 07:08:09"},
        {"yyyymmddhhmmss", "20240305070809"},
        // m right after an hour (across ":") means minutes; after any other letter, the month.
        {"hh:mm", "07:08"},
        {"dd/mm/yyyy h:m", "05/03/2024 7:8"},
        {"hh:nn mm", "07:08 03"},
        {"h mm", "7 08"},
        {"yyyy-MM-dd HH:mm:ss", "2024-03-05 07:08:09"},
        {"yyyy-mm-ddThh:nn", "2024-03-05T07:08"},
        {"y", "24"},
        {"d.m.yyy, s\"s\"", "5.3.2024, 9\"9\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatCheckTime(t, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
            << c.pattern;
    // An invalid date-time gives an empty string whatever the pattern.
    EXPECT_EQ(formatCheckTime(QDateTime(), QStringLiteral("yyyy")), QString());
    // Two-digit fields of a late-evening time.
    EXPECT_EQ(formatCheckTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58), Qt::UTC),
                              QStringLiteral("yy m d h n s")),
              QStringLiteral("99 12 31 23 59 58"));
}

TEST(ExportLine, EmployeeNumberWidth) {
    const struct {
        const char* id;
        const char* width;
        // For example, "56" with width 12 becomes nine zeros plus 56, which is 11 characters and
        // fewer than 12, so it is all kept. "12345678" with width 6 keeps its last six, "345678",
        // and "00" counts as zero.
        const char* expected;
    } cases[] = {
        {"56", "6", "000056"},     {"12345678", "6", "345678"},
        {"56", "", "56"},          {"56", "0", "56"},
        {"56", "00", "56"},        {"56", "12", "00000000056"},
        {"123456", "6", "123456"}, {"", "3", "000"},
        {"56", "1", "6"},
    };
    // With a positive width N, nine zeros go before the number and its last N characters are
    // kept; an empty, zero or unreadable width leaves the number as stored.
    for (const auto& c : cases) {
        ExportOptions o;
        o.fields = FieldUserid;
        o.userIdWidth = QString::fromUtf8(c.width);
        EXPECT_EQ(ExportRecordLine(o, sampleRow(QString::fromUtf8(c.id))),
                  QString::fromUtf8(c.expected))
            << c.id << " / " << c.width;
    }
}

TEST(ExportLine, SeparatorSymbolAndCount) {
    const struct {
        const char* symbol;
        const char* count;
        // Tab and Space are names for characters, and the count repeats the symbol; an empty or
        // zero count gives no separator at all.
        const char* expected;
    } cases[] = {
        {"-", "3", "---"},    {"-", "0", ""},      {"-", "", ""},   {"Tab", "1", "\t"},
        {"Tab", "2", "\t\t"}, {"Space", "1", " "}, {",", "1", ","}, {";", "2", ";;"},
    };
    for (const auto& c : cases) {
        ExportOptions o;
        o.separator = QString::fromUtf8(c.symbol);
        o.separatorCount = QString::fromUtf8(c.count);
        EXPECT_EQ(exportSeparator(o), QString::fromUtf8(c.expected)) << c.symbol << c.count;
    }
    ExportOptions o;
    o.separator = QStringLiteral("-");
    o.separatorCount = QStringLiteral("3");
    EXPECT_EQ(ExportRecordLine(o, sampleRow()),
              QStringLiteral("000056---2024-03-05 07:08:09---1---I"));
    o.separatorCount = QString();
    // With no separator the fields run together, which is why the number keeps its padding to six
    // digits.
    EXPECT_EQ(ExportRecordLine(o, sampleRow()), QStringLiteral("0000562024-03-05 07:08:091I"));
    // CSV and the workbook ignore the text separator.
    o.format = ExportFormat::Csv;
    // The format overrides the chosen symbol: CSV always uses a comma and the workbook a tab, even
    // though the separator is still "-".
    EXPECT_EQ(exportSeparator(o), QStringLiteral(","));
    o.format = ExportFormat::Xlsx;
    EXPECT_EQ(exportSeparator(o), QStringLiteral("\t"));
}

TEST(ExportLine, FieldsInBitOrder) {
    ExportOptions o; // defaults: fields 45, Tab, width 6, the first date pattern
    // The default line holds the number, time, terminal and status.
    EXPECT_EQ(ExportRecordLine(o, sampleRow()),
              QStringLiteral("000056\t2024-03-05 07:08:09\t1\tI"));

    o.fields = FieldCheckTime;
    o.dateTimePattern = QStringLiteral("yyyymmddhhmmss");
    EXPECT_EQ(ExportRecordLine(o, sampleRow()), QStringLiteral("20240305070809"));

    // With every field chosen, the order is number, name, time, terminal, terminal name, status,
    // status text, department and title.
    o.fields = kAllExportFields;
    o.dateTimePattern = QStringLiteral("yyyy-mm-dd hh:mm:ss");
    o.separator = QStringLiteral("/");
    EXPECT_EQ(ExportRecordLine(o, sampleRow()),
              QStringLiteral("000056/张三/2024-03-05 07:08:09/1/Gate/I/上班/总公司/Clerk"));

    // With no fields the line is empty, with no stray separators.
    o.fields = 0;
    EXPECT_EQ(ExportRecordLine(o, sampleRow()), QString());
}

TEST(ExportLine, HeaderLineTextVersusCsv) {
    ExportOptions o;
    // A text header always uses tabs and CSV always uses commas, whatever the separator.
    EXPECT_EQ(ExportHeaderLine(o), QStringLiteral("编号\t日期/时间\t机器号\t状态"));
    o.separator = QStringLiteral(";"); // the header of a text file ignores the separator
    EXPECT_EQ(ExportHeaderLine(o), QStringLiteral("编号\t日期/时间\t机器号\t状态"));
    o.format = ExportFormat::Csv;
    EXPECT_EQ(ExportHeaderLine(o), QStringLiteral("编号,日期/时间,机器号,状态"));
    // The language's texts replace the built-in ones.
    o.headers = QStringList{
        QStringLiteral("No."),         QStringLiteral("Name"),          QStringLiteral("Time"),
        QStringLiteral("Terminal"),    QStringLiteral("Terminal name"), QStringLiteral("Status"),
        QStringLiteral("Status text"), QStringLiteral("Department"),    QStringLiteral("Title")};
    // `headers` holds one text per field in field order, and only the chosen fields are emitted,
    // so Name and Duty pick the second and the last entries.
    o.fields = FieldName | FieldDuty;
    EXPECT_EQ(ExportHeaderLine(o), QStringLiteral("Name,Title"));
}

TEST(ExportLine, CsvValuesThatWouldSplitTheLineAreQuoted) {
    ExportOptions o;
    o.format = ExportFormat::Csv;
    o.fields = FieldUserid | FieldName | FieldDuty;
    RecordRow r = sampleRow();
    r.name = QStringLiteral("Smith, John");
    r.duty = QStringLiteral("the \"boss\"\r\nand more");
    // A value with a comma, a quote or a line break is enclosed in quotes with its inner quotes
    // doubled, so the CR LF stays inside one cell.
    EXPECT_EQ(ExportRecordLine(o, r),
              QStringLiteral("000056,\"Smith, John\",\"the \"\"boss\"\"\r\nand more\""));
    // Text files keep values as they are.
    o.format = ExportFormat::Text;
    o.separator = QStringLiteral(",");
    EXPECT_EQ(ExportRecordLine(o, r),
              QStringLiteral("000056,Smith, John,the \"boss\"\r\nand more"));
}

// A CSV cell that a spreadsheet would run as a formula starts with a single quote; a text file
// keeps the value as it is.
TEST(ExportLine, CsvCellsThatWouldStartAFormulaAreQuotedAsText) {
    ExportOptions o;
    o.format = ExportFormat::Csv;
    o.fields = FieldName | FieldDeptName | FieldDuty | FieldClientName;
    RecordRow r = sampleRow();
    const struct {
        const char* value;
        // A leading =, +, - or @ gets an apostrophe, and ordinary CSV quoting then applies on top,
        // so "=1,2" becomes "'=1,2" inside quotes. An = after the first character, a leading space
        // or an empty value is left untouched.
        const char* csv;
    } cases[] = {{"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
                 {"+1", "'+1"},
                 {"-2+3", "'-2+3"},
                 {"@SUM(A1)", "'@SUM(A1)"},
                 {"=1,2", "\"'=1,2\""},
                 {"a=b", "a=b"},
                 {" =1", " =1"},
                 {"", ""}};
    for (const auto& c : cases) {
        // All four chosen fields get the same value, so the expected line is four equal cells
        // joined by commas.
        r.name = r.deptName = r.duty = r.clientName = QString::fromUtf8(c.value);
        const QString cell = QString::fromUtf8(c.csv);
        EXPECT_EQ(ExportRecordLine(o, r), QStringList({cell, cell, cell, cell}).join(','))
            << c.value;
    }
    r.name = QStringLiteral("=1+1");
    o.format = ExportFormat::Text;
    o.fields = FieldName;
    EXPECT_EQ(ExportRecordLine(o, r), QStringLiteral("=1+1"));
}

TEST(ExtensionRule, ReplacesAnyOtherExtension) {
    const struct {
        const char* name;
        ExportFormat format;
        // The extension is compared without regard to case and is replaced by txt, csv or xlsx. A
        // dot in a folder name is not an extension, and a bare trailing dot counts as an empty
        // extension.
        const char* expected;
    } cases[] = {
        {"/tmp/a.txt", ExportFormat::Text, "/tmp/a.txt"},
        {"/tmp/a.TXT", ExportFormat::Text, "/tmp/a.txt"},
        {"/tmp/a", ExportFormat::Text, "/tmp/a.txt"},
        {"/tmp/a.csv", ExportFormat::Text, "/tmp/a.txt"},
        {"/tmp/a.b.csv", ExportFormat::Csv, "/tmp/a.b.csv"},
        {"/tmp/a.b.Csv", ExportFormat::Csv, "/tmp/a.b.csv"},
        {"/tmp/a.", ExportFormat::Csv, "/tmp/a.csv"},
        {"/tmp/my.dir/report", ExportFormat::Csv, "/tmp/my.dir/report.csv"},
        {"/tmp/a.xls", ExportFormat::Xlsx, "/tmp/a.xlsx"},
        {"/tmp/a.XLSX", ExportFormat::Xlsx, "/tmp/a.xlsx"},
        {"/tmp/a.xlsx", ExportFormat::Xlsx, "/tmp/a.xlsx"},
        {"/tmp/a.xlsx", ExportFormat::Text, "/tmp/a.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extensionRule(QString::fromUtf8(c.name), c.format), QString::fromUtf8(c.expected))
            << c.name;
}

} // namespace
} // namespace mirelo::records
