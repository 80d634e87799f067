// The terminal register: terminals list | add | remove.
#include "cli/cli_commands.h"
#include "link/tcp_transport.h"
#include "ops/terminal_registry.h"

namespace mirelo::cli {

namespace {

// Stored link modes 0, 1 and 2 print as usb, tcp and rs485, the same numbers add gives --usb,
// --tcp and --serial; any other stored number prints as itself, so an odd row still shows.
QString linkName(int mode) {
    switch (mode) {
    case 0:
        return QStringLiteral("usb");
    case 1:
        return QStringLiteral("tcp");
    case 2:
        return QStringLiteral("rs485");
    default:
        return QString::number(mode);
    }
}

// True only when every character is an ASCII digit, so signs, spaces and other scripts' digits
// fail; an empty string passes, which is why callers also check size or conversion.
bool allDigits(const QString& s) {
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// One line per terminal, in the list's order; the name comes last as it may hold spaces.
int cmdTerminalsList(CliApp& app, const QCommandLineParser&) {
    if (!app.openDatabase())
        return ExitFailed;
    QString error;
    // A failed read is known by a non-empty error, not by the result, so the error string is
    // tested before the rows are used.
    const QVector<ops::TerminalRecord> rows = ops::TerminalRegistry(app.db).records(-1, &error);
    if (!error.isEmpty())
        return app.failure(QStringLiteral("cannot read the terminal register: ") + error);
    auto line = [&app](const QString& number, const QString& serial, const QString& link,
                       const QString& address, const QString& group, const QString& status,
                       const QString& name) {
        app.out << number.leftJustified(10) << ' ' << serial.leftJustified(10) << ' '
                << link.leftJustified(5) << ' ' << address.leftJustified(21) << ' '
                << group.leftJustified(5) << ' ' << status.leftJustified(10) << ' ' << name << '\n';
    };
    // The header goes through the same lambda so its titles line up with the rows.
    line(QStringLiteral("NUMBER"), QStringLiteral("SERIAL"), QStringLiteral("LINK"),
         QStringLiteral("ADDRESS"), QStringLiteral("GROUP"), QStringLiteral("REC-STATUS"),
         QStringLiteral("NAME"));
    // USB terminals print an empty address; the stored floorId of 0 to 4 prints as group 1 to 5,
    // the range add accepts.
    for (const ops::TerminalRecord& r : rows)
        line(r.number, r.serial, linkName(r.linkMode), r.linkMode == 0 ? QString() : r.address,
             QString::number(r.floorId + 1), QString::number(r.recStatus), listField(r.name));
    return ExitOk;
}

// The dialog's fields from the options; the dialog's own checks (Msg85, Msg86) come after.
int cmdTerminalsAdd(CliApp& app, const QCommandLineParser& args) {
    ops::TerminalForm form;
    form.adding = true;
    // Exactly one of --tcp, --serial and --usb, once.
    int links = 0;
    // optionNames lists an option once per time it was given, so "--tcp a --tcp b" counts 2 and is
    // refused; linkMode keeps the last link named.
    for (const QString& name : args.optionNames()) {
        if (name == QLatin1String("usb")) {
            form.linkMode = 0;
            ++links;
        } else if (name == QLatin1String("tcp")) {
            form.linkMode = 1;
            ++links;
        } else if (name == QLatin1String("serial")) {
            form.linkMode = 2;
            ++links;
        }
    }
    // Fills value only when the option was given, so fields left out keep the form's defaults.
    const auto given = [&args](const char* name, QString* value) {
        if (!args.isSet(QLatin1String(name)))
            return false;
        *value = args.value(QLatin1String(name));
        return true;
    };
    QString v;
    if (given("number", &v)) {
        // "00123" passes and is kept as text with its zeros; "12a" or eleven digits are refused.
        if (!allDigits(v) || v.size() > 10)
            return app.usageError(QStringLiteral("--number takes up to 10 digits, not ") + v);
        form.number = v;
    }
    if (given("id", &v)) {
        // The machine number becomes the frames' identifier: a 64-bit decimal number.
        bool ok = false;
        // Only the ok flag of the conversion is used: an empty value passes allDigits but fails
        // here, as does a value beyond the 64-bit range.
        if (allDigits(v))
            v.toLongLong(&ok);
        if (!ok)
            return app.usageError(QStringLiteral("--id needs a decimal machine number, not ") + v);
        form.serial = v;
    }
    if (given("name", &v))
        form.name = v;
    if (given("tcp", &v)) {
        // The address is checked as link mode 1, the mode --tcp sets.
        if (!ops::addressProblem(1, v).isEmpty())
            return app.usageError(QStringLiteral("not a network address: ") + v +
                                  QStringLiteral(" (--tcp takes a host name or an IPv4 address, "
                                                 "with an optional port of 1 to 65535)"));
        form.address = v;
    }
    // A serial port name is taken as given, without a check here.
    if (given("serial", &v))
        form.address = v;
    if (given("group", &v)) {
        bool ok = false;
        const int g = v.toInt(&ok);
        if (!ok || g < 1 || g > 5)
            return app.usageError(QStringLiteral("--group takes 1 to 5, not ") + v);
        // Stored 0-based: --group 3 becomes floorId 2.
        form.floorId = g - 1;
    }
    if (given("rec-status", &v)) {
        bool ok = false;
        const int s = v.toInt(&ok);
        if (!ok || s < 0 || s > 2)
            return app.usageError(QStringLiteral("--rec-status takes 0, 1 or 2, not ") + v);
        form.recStatus = s;
    }
    // The link count is checked after the values, so a bad --group is reported before a missing
    // link.
    if (links != 1)
        return app.usageError(
            QStringLiteral("terminals add needs one of --tcp HOST[:PORT], --serial PORT, --usb"));
    // The database is opened only once every option has passed, so a usage error leaves it
    // untouched.
    if (!app.openDatabase())
        return ExitFailed;

    ops::TerminalRegistry registry(app.db);
    const ops::SaveResult r = registry.save(form);
    switch (r.outcome) {
    case ops::SaveOutcome::Saved:
        app.out << "added " << ops::terminalCaption(r.record.number, r.record.name) << '\n';
        return ExitOk;
    case ops::SaveOutcome::Incomplete:
    case ops::SaveOutcome::Duplicate:
    case ops::SaveOutcome::BadAddress:
        // These outcomes carry their own message; only Failed falls through to the database error
        // below.
        return app.failure(r.message);
    case ops::SaveOutcome::Failed:
        break;
    }
    return app.failure(QStringLiteral("cannot register the terminal: ") + r.error);
}

int cmdTerminalsRemove(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    if (words.size() != 1)
        return app.usageError(QStringLiteral("terminals remove takes one terminal number"));
    const QString number = words.first();
    if (!app.openDatabase())
        return ExitFailed;
    ops::TerminalRegistry registry(app.db);
    ops::TerminalRecord r;
    QString error;
    // A false result with an empty error means the number is not registered; a non-empty error
    // means the register could not be read.
    if (!registry.find(number, &r, &error)) {
        if (!error.isEmpty())
            return app.failure(QStringLiteral("cannot read the terminal register: ") + error);
        return app.failure(QStringLiteral("no registered terminal ") + number);
    }
    if (!registry.remove(number, &error))
        return app.failure(QStringLiteral("cannot remove terminal ") + number +
                           QStringLiteral(": ") + error);
    // The record found before removal supplies the name for the line, since it is gone from the
    // register by now.
    app.out << "removed " << ops::terminalCaption(r.number, r.name) << '\n';
    return ExitOk;
}

// "terminals" without its action, or with one it does not have.
int cmdTerminals(CliApp& app, const QCommandLineParser& args) {
    // Reached only when no action was matched, so both cases are usage errors.
    const QStringList words = args.positionalArguments();
    if (words.isEmpty())
        return app.usageError(QStringLiteral("terminals needs list, add or remove"));
    return app.usageError(QStringLiteral("terminals: unknown subcommand ") + words.first());
}

} // namespace mirelo::cli
