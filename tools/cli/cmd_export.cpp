// Record query and export from the command line: the record tab's range rule, fields,
// separators and file formats, without the window.
#include "cli/cli_commands.h"

#include "records/export_job.h"
#include "records/export_options.h"
#include "records/export_texts.h"
#include "records/record_range.h"
#include "records/sql_record_source.h"
#include "records/xlsx_export_writer.h"
#include "store/language.h"
#include "store/texts.h"

#include <QDate>
#include <QFileInfo>
#include <optional>

namespace mirelo::cli {

namespace {

// The format is strict: a one-digit month or day, or an impossible date, is invalid and gives
// nullopt.
std::optional<QDate> parseDay(const QString& text) {
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// --from and --to, both required.
int readRange(CliApp& app, const QString& command, const QCommandLineParser& p,
              records::RecordRange& range) {
    // --from is checked before --to, and only the first problem is reported.
    std::optional<QDate> days[2];
    const char* names[2] = {"from", "to"};
    for (int i = 0; i < 2; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (!p.isSet(name))
            return app.usageError(command + QStringLiteral(": --") + name +
                                  QStringLiteral(" YYYY-MM-DD is required"));
        days[i] = parseDay(p.value(name));
        if (!days[i])
            return app.usageError(command + QStringLiteral(": --") + name +
                                  QStringLiteral(" needs a date as YYYY-MM-DD, not ") +
                                  p.value(name));
    }
    // The order of the two days is not checked here; recordRange gets them as given.
    range = records::recordRange(*days[0], *days[1]);
    return ExitOk;
}

// A whole number from `min` to `max` written with digits only.
std::optional<int> parseCount(const QString& text, int min, int max) {
    // At most nine digits keeps the value within int. isDigit alone also accepts digits of other
    // scripts, hence the code limit of 127. Empty text gives nullopt.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    const int n = text.toInt();
    return n >= min && n <= max ? std::optional<int>(n) : std::nullopt;
}

// Matched without regard to case; "xls" also gives the workbook format.
std::optional<records::ExportFormat> formatNamed(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("txt"))
        return records::ExportFormat::Text;
    if (n == QLatin1String("csv"))
        return records::ExportFormat::Csv;
    if (n == QLatin1String("xlsx") || n == QLatin1String("xls"))
        return records::ExportFormat::Xlsx;
    return std::nullopt;
}

} // namespace

int cmdRecordsCount(CliApp& app, const QCommandLineParser& p) {
    const QString command = QStringLiteral("records count");
    records::RecordRange range;
    // readRange has already printed the usage error; its code is passed on.
    if (const int rc = readRange(app, command, p, range); rc != ExitOk)
        return rc;
    if (!app.openDatabase())
        return ExitFailed;
    QString error;
    // A negative count means the query failed.
    const qint64 n = records::countRecords(app.db, range, &error);
    if (n < 0)
        return app.failure(QStringLiteral("cannot read the records: ") + error);
    const std::optional<records::HiddenRecords> hidden =
        records::countHiddenRecords(app.db, range, &error);
    if (!hidden)
        return app.failure(QStringLiteral("cannot read the records: ") + error);
    // The count is printed first; the line on hidden punches follows only when there are any.
    app.out << n << '\n';
    // The punches of the range the count (and the record tab) leaves out, and why.
    if (hidden->total > 0)
        app.out << records::hiddenRecordsText(*hidden) << '\n';
    return ExitOk;
}

// "records" without its action, or with one it does not have.
int cmdRecords(CliApp& app, const QCommandLineParser& args) {
    // Reached with no action named, or with a first word that is not count.
    const QStringList words = args.positionalArguments();
    if (words.isEmpty())
        return app.usageError(QStringLiteral("records: say what to do: records count"));
    return app.usageError(QStringLiteral("records: unknown action ") + words.first());
}

int cmdExport(CliApp& app, const QCommandLineParser& p) {
    const QString command = QStringLiteral("export");
    records::RecordRange range;
    if (const int rc = readRange(app, command, p, range); rc != ExitOk)
        return rc;

    // Empty both when --out is missing and when it is given as an empty value.
    const QString out = p.value(QStringLiteral("out"));
    if (out.isEmpty())
        return app.usageError(QStringLiteral("export: --out FILE is required"));

    records::ExportOptions options;
    // Without --format the file name's extension tells.
    const QString formatName = p.isSet(QStringLiteral("format")) ? p.value(QStringLiteral("format"))
                                                                 : QFileInfo(out).suffix();
    const std::optional<records::ExportFormat> format = formatNamed(formatName);
    if (!format)
        return app.usageError(QStringLiteral("export: --format must be txt, csv or xlsx"));
    options.format = *format;

    if (p.isSet(QStringLiteral("fields"))) {
        // Decimal, or hexadecimal after "0x"; a leading zero does not make it octal.
        const QString text = p.value(QStringLiteral("fields"));
        bool ok = false;
        // "0x1F" is read as 31 and "010" as 10.
        const uint mask = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? text.mid(2).toUInt(&ok, 16)
                              : text.toUInt(&ok, 10);
        // A mask above all fields, or an unreadable one, gets the range message; 0 gets the
        // window's own "no field" text.
        if (!ok || mask > records::kAllExportFields)
            return app.usageError(QStringLiteral("export: --fields needs a field mask from 1 to "
                                                 "%1")
                                      .arg(records::kAllExportFields));
        if (mask == 0)
            return app.usageError(QStringLiteral("export: ") + records::noExportFieldText());
        options.fields = mask;
    }
    if (p.isSet(QStringLiteral("date-format")))
        options.dateTimePattern = p.value(QStringLiteral("date-format"));
    if (p.isSet(QStringLiteral("id-width"))) {
        const QString w = p.value(QStringLiteral("id-width"));
        // Validated as 0 to 99 but kept as text in the options.
        if (!parseCount(w, 0, 99))
            return app.usageError(QStringLiteral("export: --id-width needs a number from 0 to 99"));
        options.userIdWidth = w;
    }
    const bool textSeparatorGiven = p.isSet(QStringLiteral("separator")) ||
                                    p.isSet(QStringLiteral("separator-count"));
    // Separators apply only to text files, and are refused even when --format comes from the file
    // name's extension.
    if (textSeparatorGiven && options.format != records::ExportFormat::Text)
        return app.usageError(
            QStringLiteral("export: --separator and --separator-count apply to txt only"));
    if (p.isSet(QStringLiteral("separator"))) {
        const QString s = p.value(QStringLiteral("separator"));
        // The value must equal one of the entries exactly.
        if (!records::exportSeparatorEntries().contains(s))
            return app.usageError(QStringLiteral("export: --separator must be one of ") +
                                  records::exportSeparatorEntries().join(QLatin1Char(' ')));
        options.separator = s;
    }
    if (p.isSet(QStringLiteral("separator-count"))) {
        const QString n = p.value(QStringLiteral("separator-count"));
        if (!parseCount(n, 0, 9))
            return app.usageError(
                QStringLiteral("export: --separator-count needs a number from 0 to 9"));
        options.separatorCount = n;
    }
    options.headers = records::exportFieldTextsFromLanguage();

    // The window's rules for the file: the format's extension, and a question before replacing.
    const QString path = QFileInfo(records::extensionRule(out, options.format)).absoluteFilePath();
    if (QFileInfo::exists(path)) {
        // Asked only when the file exists; --yes is passed to confirm with the question.
        const int rc = app.confirm(command, records::fileExistQuestion(path),
                                   p.isSet(QStringLiteral("yes")));
        if (rc != ExitOk)
            return rc;
    }
    // Checked after the question and before the database is opened.
    if (options.format == records::ExportFormat::Xlsx && !records::XlsxExportWriter::available())
        return app.failure(records::noWorkbookWriterText());

    if (!app.openDatabase())
        return ExitFailed;
    records::SqlRecordSource source(app.db, range, options);
    if (!source.isActive())
        return app.failure(QStringLiteral("cannot read the records: ") + source.error());
    // The callback returns false once a stop is requested, which lets exportRecords stop early and
    // set result.stopped.
    records::CallbackExportProgress progress({}, [] { return !stopRequested(); });
    const records::ExportResult result =
        records::exportRecords(source, options, path, progress, store::LangCodePage());
    if (!result.ok())
        return app.failure(result.error);
    // As the window: where the file is, also after a stop (Ctrl-C), which then says so.
    app.out << records::exportDoneText(path) << '\n';
    // A stopped export still reports where the file is, then the stop message, and exits as
    // failed.
    if (result.stopped) {
        app.out << store::text(texts::Msg110) << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace mirelo::cli
