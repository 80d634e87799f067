#include "cli/cli_app.h"

#include "cli/cli_context.h"
#include "commands/command_exchange.h"
#include "core/folder_check.h"
#include "link/tcp_transport.h"
#include "link/trace_log.h"
#include "ops/link_setup.h"
#include "ops/terminal_registry.h"
#include "store/app_dir.h"
#include "store/database.h"
#include "store/language.h"
#include "store/schema.h"
#include "store/settings_file.h"
#include "store/status_cache.h"
#include "store/texts.h"

#include <QDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace mirelo::cli {

namespace {

// Written only by requestStop and read only by stopRequested; being atomic, a store from one
// thread and a load from another do not race.
std::atomic<bool> g_stop{false};

// The same name opens the connection in openDatabase and closes it in runCommand, so the two must
// stay equal.
const char* const kConnectionName = "mirelo-cli";

// The information pane of the command line: every line on stdout as the window shows it.
// A status bar text is printed as a line of its own (without the time) unless the same text
// goes to the pane right after it; the progress bar has no place here.
class CliContext : public ConsoleLinesContext {
public:
    CliContext(QTextStream& out, QVector<ops::TerminalItem>& terminals)
        : ConsoleLinesContext(out), m_terminals(terminals) {}

    // Rows outside the list are ignored; the model lands in the caller's terminal list because
    // m_terminals is a reference.
    void cacheModel(int row, const QString& model) override {
        if (row >= 0 && row < m_terminals.size())
            m_terminals[row].subItems[ops::SubModel] = model;
    }

private:
    // A reference, not a copy: the context must not outlive the vector it was given, which the run
    // helpers ensure by creating both in one scope.
    QVector<ops::TerminalItem>& m_terminals;
};

const char* const kUsage =
    "Usage: mirelo-cli [--home DIR] COMMAND [terminal options] [command options]\n"
    "\n"
    "Runs terminal operations without the window. Information lines are printed on\n"
    "standard output as the console's information pane shows them.\n";

const char* const kTerminalNote =
    "A terminal named on the command line is shown as \"0[<address>]\"; a registered one\n"
    "as \"<number>[<name>]\". The register lives in the database of DOZurov.dat.\n"
    "download, monitor, clear-records and write-back-records take a terminal named by\n"
    "address and --id as registered (its number, name and record status), and refuse\n"
    "one that is not registered ('mirelo-cli terminals add').\n"
    "Every frame is traced to <home>/Log/<yyyy-mm-dd>.txt.\n";

const char* const kExitStatus =
    "\n"
    "Exit status: 0 when every terminal answered and every command succeeded,\n"
    "1 otherwise, 2 for a usage error.\n";

// The long name of helpOption; isSet with it is true for both -h and --help in every parser.
const char* const kHelp = "help";

QCommandLineOption homeOption() {
    return QCommandLineOption(
        QStringLiteral("home"),
        QStringLiteral("program folder (DOZurov.dat, language files, Log/, Template/);\n"
                       "default: MIRELO_HOME, else beside the program (not when it is\n"
                       "installed), else the user's data folder"),
        QStringLiteral("DIR"));
}

QCommandLineOption helpOption() {
    return QCommandLineOption(
        QStringList{QStringLiteral("h"), QStringLiteral("help")},
        QStringLiteral("this text; after a command, that command's usage and options"));
}

// Shown in help only for commands that need terminals; the first parser also takes them, since it
// runs before the command is known.
QList<QCommandLineOption> terminalSelectionOptions() {
    return {
        QCommandLineOption(QStringLiteral("tcp"),
                           QStringLiteral("a terminal on the network (port 5010 unless given)"),
                           QStringLiteral("HOST[:PORT]")),
        QCommandLineOption(QStringLiteral("serial"),
                           QStringLiteral("a terminal on RS-485: COM port number or device path"),
                           QStringLiteral("PORT")),
        QCommandLineOption(QStringLiteral("id"),
                           QStringLiteral("the terminal's machine number; the k-th --id belongs "
                                          "to the k-th\n--tcp or --serial"),
                           QStringLiteral("SERIAL")),
        QCommandLineOption(QStringLiteral("terminal"),
                           QStringLiteral("a registered terminal (repeatable); without --tcp, "
                                          "--serial and\n--terminal, every registered terminal"),
                           QStringLiteral("N")),
    };
}

// Hidden options are skipped both when printing and when measuring the label column.
bool isHidden(const QCommandLineOption& o) {
    return o.flags().testFlag(QCommandLineOption::HiddenFromHelp);
}

// Single-letter names get one dash and longer ones two, in the order the option lists them:
// helpOption yields "-h, --help" and yesOption "--yes, -y", followed by the value name if there is
// one.
QString optionLabel(const QCommandLineOption& o) {
    QStringList names;
    for (const QString& n : o.names())
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString label = names.join(QLatin1String(", "));
    if (!o.valueName().isEmpty())
        label += QLatin1Char(' ') + o.valueName();
    return label;
}

// One option a line (continuation lines of a description indented below its first line).
void printOptions(QTextStream& out, const QList<QCommandLineOption>& options) {
    // The column is as wide as the longest visible label, so hidden options never widen it.
    qsizetype width = 0;
    for (const QCommandLineOption& o : options)
        if (!isHidden(o))
            width = std::max(width, optionLabel(o).size());
    for (const QCommandLineOption& o : options) {
        if (isHidden(o))
            continue;
        const QStringList lines = o.description().split(QLatin1Char('\n'));
        out << "  " << optionLabel(o).leftJustified(width) << "  " << lines.first() << '\n';
        // Continuation lines start under the description: two leading spaces plus two after the
        // label, so a width of 17 indents them by 21 spaces.
        for (qsizetype i = 1; i < lines.size(); ++i)
            out << QString(width + 4, QLatin1Char(' ')) << lines.at(i) << '\n';
    }
}

// A command that asks counts as having options even with an empty list, because ownOptions adds
// --yes to it.
bool hasVisibleOptions(const CliCommand& c) {
    if (c.asks)
        return true;
    for (const QCommandLineOption& o : c.options)
        if (!isHidden(o))
            return true;
    return false;
}

// c.usage is dereferenced, so every table entry needs a non-null usage text; an empty one falls
// back to "[options]" when there is anything to show.
QString usageLine(const CliCommand& c, const QString& name) {
    QString line = QStringLiteral("mirelo-cli [--home DIR] ") + name;
    if (c.needsTerminals)
        line += QStringLiteral(" [--terminal N ... | (--tcp HOST[:PORT] | --serial PORT) --id "
                               "SERIAL ...]");
    if (*c.usage)
        line += QLatin1Char(' ') + QString::fromUtf8(c.usage);
    else if (hasVisibleOptions(c))
        line += QStringLiteral(" [options]");
    return line;
}

// A command's own options, with --yes where it asks.
QList<QCommandLineOption> ownOptions(const CliCommand& c) {
    QList<QCommandLineOption> options = c.options;
    if (c.asks)
        options << yesOption();
    return options;
}

void printUsage(QTextStream& out) {
    out << kUsage << "\nOptions:\n";
    printOptions(out, commonOptions(nullptr));
    out << '\n' << kTerminalNote << "\nCommands:\n";
    // Command names are padded to 18 columns so the summaries line up.
    for (const auto& c : commandTable())
        out << "  " << QString::fromLatin1(c.name).leftJustified(18) << ' '
            << QString::fromUtf8(c.summary) << '\n';
    out << "\nRun 'mirelo-cli COMMAND --help' for the usage and options of a command.\n"
        << kExitStatus;
}

// `group`: the command whose action `c` is, else null.
void printCommandUsage(QTextStream& out, const CliCommand& c, const CliCommand* group) {
    // For an action the shown name is "group action", so its usage lines read as typed.
    const QString name =
        group ? QString::fromLatin1(group->name) + QLatin1Char(' ') + QString::fromLatin1(c.name)
              : QString::fromLatin1(c.name);
    // A plain command gets one usage line; a command with actions gets one line per action, the
    // later ones indented by seven spaces to sit under the text after "Usage: ".
    if (c.actions.empty()) {
        out << "Usage: " << usageLine(c, name) << "\n\n" << QString::fromUtf8(c.summary) << '\n';
        if (hasVisibleOptions(c)) {
            out << "\nOptions:\n";
            printOptions(out, ownOptions(c));
        }
    } else {
        QString prefix = QStringLiteral("Usage: ");
        for (const CliCommand& a : c.actions) {
            out << prefix << usageLine(a, name + QLatin1Char(' ') + QString::fromLatin1(a.name))
                << '\n';
            prefix = QStringLiteral("       ");
        }
        out << '\n' << QString::fromUtf8(c.summary) << '\n';
        for (const CliCommand& a : c.actions) {
            out << '\n'
                << name << ' ' << a.name << ": " << QString::fromUtf8(a.summary) << '\n';
            if (hasVisibleOptions(a))
                printOptions(out, ownOptions(a));
        }
    }
    if (c.needsTerminals) {
        out << "\nTerminals:\n";
        printOptions(out, terminalSelectionOptions());
        out << '\n' << kTerminalNote;
    }
    out << "\nCommon options:\n";
    // Only --home and --help are listed here; terminal options and --yes appear in the sections
    // above for the commands that take them.
    printOptions(out, {homeOption(), helpOption()});
    out << kExitStatus;
}

// Linear search returning the first exact match; the pointer points into `commands`, so that
// container must outlive it.
const CliCommand* findCommand(const QString& name, const auto& commands) {
    for (const auto& c : commands)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// A parser of `options`. `stopAtWord`: the first argument that is not an option or an
// option's value ends the options (the command's or the action's name); what follows it is
// left to the next parser. False when two options share a name: a fault of the table.
bool buildParser(QCommandLineParser& parser, const QList<QCommandLineOption>& options,
                 bool stopAtWord) {
    // Compacted mode reads "-hy" as -h and -y.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // With ParseAsPositionalArguments, everything from the first positional argument on stays
    // positional, which splitAtWord relies on to find where the word fell.
    if (stopAtWord)
        parser.setOptionsAfterPositionalArgumentsMode(
            QCommandLineParser::ParseAsPositionalArguments);
    for (const QCommandLineOption& o : options)
        if (!parser.addOption(o))
            return false;
    return true;
}

// QCommandLineParser::parse drops its first element as the program name, so one is put in front of
// the real arguments.
bool parseArgs(QCommandLineParser& parser, const QStringList& args) {
    // The first argument is taken for the program's name.
    return parser.parse(QStringList{QStringLiteral("mirelo-cli")} + args);
}

// Why the parser refused `args`, worded as the other usage errors: the first option that it
// does not know (`unknown` before it), a value missing after the last option or a value given
// to an option that takes none, whichever comes first.
QString parseProblem(const QCommandLineParser& parser, const QList<QCommandLineOption>& options,
                     const QStringList& args, bool stopAtWord, const QString& unknown) {
    const auto find = [&options](const QString& name) -> const QCommandLineOption* {
        for (const QCommandLineOption& o : options)
            if (o.names().contains(name))
                return &o;
        return nullptr;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--"))
            break;
        if (!a.startsWith(QLatin1Char('-')) || a.size() == 1) {
            if (stopAtWord)
                break;
            continue;
        }
        if (a.startsWith(QLatin1String("--"))) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            const QString shown = eq < 0 ? a : a.left(eq);
            const QCommandLineOption* o = find(shown.mid(2));
            if (!o)
                return unknown + shown;
            if (o->valueName().isEmpty() && eq >= 0)
                return shown + QStringLiteral(" takes no value");
            // The ++i steps over the value so it is not mistaken for an option on the next turn.
            if (!o->valueName().isEmpty() && eq < 0 && ++i >= args.size())
                return shown + QStringLiteral(" needs a value");
            continue;
        }
        // Single letters, several after one dash; one that takes a value takes the rest of
        // the word, else the next argument.
        for (qsizetype k = 1; k < a.size(); ++k) {
            const QCommandLineOption* o = find(a.mid(k, 1));
            if (!o)
                return unknown + a;
            if (!o->valueName().isEmpty()) {
                // Only a letter at the end of the word takes the next argument as its value; one
                // earlier takes the rest of the word and ends the scan of it.
                if (k + 1 == a.size() && ++i >= args.size())
                    return a + QStringLiteral(" needs a value");
                break;
            }
        }
    }
    return parser.errorText();
}

// The word that ended the options of a parser built with stopAtWord, and every other argument
// in order: the options before it, then all that followed it.
struct WordSplit {
    QString word; // empty when there is none
    QStringList others;
};

// Since everything from the word on is positional, the options before it are the arguments minus
// that tail. For instance, ["--home","D","terminals","add"] gives word "terminals" and others
// ["--home","D","add"].
WordSplit splitAtWord(const QCommandLineParser& parser, const QStringList& args) {
    const QStringList after = parser.positionalArguments();
    if (after.isEmpty())
        return {QString(), args};
    return {after.first(), args.mid(0, args.size() - after.size()) + after.mid(1)};
}

struct NamedTerminal {
    int linkKind;
    QString address;
};

bool stdinIsTerminal() {
    // Exactly 1 means standard input is a terminal; 0 on any other descriptor or on error.
    return ::isatty(STDIN_FILENO) == 1;
}

} // namespace

// A null command stands for the first parse, which must accept every terminal option because it
// does not yet know whether the command takes them; --yes is added only for commands that ask.
QList<QCommandLineOption> commonOptions(const CliCommand* command) {
    QList<QCommandLineOption> options{homeOption()};
    if (!command || command->needsTerminals)
        options << terminalSelectionOptions();
    if (command && command->asks)
        options << yesOption();
    options << helpOption();
    return options;
}

QCommandLineOption yesOption() {
    return QCommandLineOption(
        QStringList{QStringLiteral("yes"), QStringLiteral("y")},
        QStringLiteral("do not ask (required when there is no terminal to ask on)"));
}

CliApp::CliApp(QTextStream& o, QTextStream& e) : out(o), err(e) {}

// Once a command is known, the hint names it, as in "Try 'mirelo-cli download --help'."; before
// that it points to the general help.
int CliApp::usageError(const QString& message) {
    err << "mirelo-cli: " << message << "\nTry 'mirelo-cli "
        << (command.isEmpty() ? QString() : command + QLatin1Char(' ')) << "--help'.\n";
    err.flush();
    return ExitUsage;
}

int CliApp::failure(const QString& message) {
    err << "mirelo-cli: " << message << '\n';
    err.flush();
    return ExitFailed;
}

// Opens at most once per run; later calls return true at once. Only a real open upgrades the
// schema and ensures the status rows, so every command sees an up-to-date database.
bool CliApp::openDatabase() {
    if (db.isOpen())
        return true;
    // A mistyped SQLite path must not become a new, empty database.
    if (const QString missing = store::missingDatabaseFile(settings.dbConnection, appDir);
        !missing.isEmpty()) {
        failure(QStringLiteral("cannot open the database: ") + missing);
        return false;
    }
    const store::OpenResult r =
        store::Database::open(settings.dbConnection, QString::fromLatin1(kConnectionName));
    if (!r.ok()) {
        failure(QStringLiteral("cannot open the database: ") + r.error);
        return false;
    }
    db = r.db;
    store::upgradeSchema(db);
    store::EnsureStatusRows(db);
    return true;
}

namespace {

// Whether a registered address names the same terminal port as one given on the command line.
bool sameAddress(int linkKind, const QString& registered, const QString& given) {
    if (linkKind == link::LinkTcp) {
        const auto a = link::parseTcpAddress(registered.trimmed());
        const auto b = link::parseTcpAddress(given.trimmed());
        return a && b && a->port == b->port && a->host.compare(b->host, Qt::CaseInsensitive) == 0;
    }
    return registered.trimmed() == given.trimmed();
}

} // namespace

// Each terminal named by address must match a register row by link mode, machine number and
// address; the first one without a match ends the run. Matched rows replace the list, keeping the
// tick from the command line. namedByAddress is cleared, so a second call does nothing.
int CliApp::useRegistrations() {
    if (!namedByAddress)
        return ExitOk;
    if (!openDatabase())
        return ExitFailed;
    QString error;
    const QVector<ops::TerminalRecord> rows = ops::TerminalRegistry(db).records(-1, &error);
    if (!error.isEmpty())
        return failure(QStringLiteral("cannot read the terminal register: ") + error);
    QVector<ops::TerminalItem> registered;
    for (const ops::TerminalItem& item : terminals) {
        const int linkKind = item.subItems.value(ops::SubLinkMode).toInt();
        const QString address = item.subItems.value(ops::SubAddress);
        const QString serial = item.subItems.value(ops::SubSerial);
        const auto found = std::find_if(rows.cbegin(), rows.cend(), [&](const auto& r) {
            bool ok = false;
            // Machine numbers compare as numbers, so "007" matches 7; a register row whose number
            // does not parse never matches.
            return r.linkMode == linkKind &&
                   r.serial.trimmed().toLongLong(&ok) == serial.toLongLong() && ok &&
                   sameAddress(linkKind, r.address, address);
        });
        if (found == rows.cend()) {
            const QString option =
                linkKind == link::LinkTcp ? QStringLiteral("--tcp") : QStringLiteral("--serial");
            return failure(QStringLiteral("%1: the terminal %2 with machine number %3 is not "
                                          "registered; the record commands take registered "
                                          "terminals only, so that their punches are stored "
                                          "under their number and shown. Register it first: "
                                          "mirelo-cli terminals add --number N --id %3 --name "
                                          "NAME %4 %2")
                               .arg(command, address, serial, option));
        }
        ops::TerminalItem it = ops::itemForRecord(*found, false);
        it.checked = item.checked;
        registered.append(it);
    }
    terminals = registered;
    namedByAddress = false;
    return ExitOk;
}

int CliApp::runOnTerminals(const ops::TerminalRoutine& routine) {
    link::TraceLog trace(ops::traceDirOf(appDir));
    // A transport factory set on the app, for instance by a test through CliOptions, replaces the
    // default one.
    link::Link lnk(&trace, ops::linkSettingsFrom(settings),
                   transportFactory ? transportFactory : link::defaultTransportFactory());
    CliContext ctx(out, terminals);
    ctx.setSettings(settings);
    ctx.setLink(&lnk);
    ctx.setDatabase(db);

    bool allOk = true;
    // Rows are visited in list order and unticked ones are skipped; one failed visit does not stop
    // the rest, it only sets the exit status.
    for (int row = 0; row < terminals.size(); ++row) {
        if (!ctx.running())
            break;
        if (!terminals[row].checked)
            continue;
        if (ops::visitTerminal(ctx, row, terminals[row], routine) != ops::VisitOutcome::Succeeded)
            allOk = false;
    }
    // A stop request ends the loop early, prints message 110 and makes the run fail even if every
    // visited terminal succeeded.
    if (!ctx.running()) {
        ctx.infoLine(store::text(texts::Msg110));
        allOk = false;
    }
    out.flush();
    return allOk ? ExitOk : ExitFailed;
}

int CliApp::runPlan(const ops::BatchPlan& plan) {
    link::TraceLog trace(ops::traceDirOf(appDir));
    link::Link lnk(&trace, ops::linkSettingsFrom(settings),
                   transportFactory ? transportFactory : link::defaultTransportFactory());
    ops::BatchResult result;
    {
        // The context is destroyed at the end of this block, before result.items replaces the list
        // it refers to.
        CliContext ctx(out, terminals);
        ctx.setSettings(settings);
        ctx.setLink(&lnk);
        ctx.setDatabase(db);
        result = ops::runBatch(ctx, plan);
    }
    terminals = result.items;
    out.flush();
    return result.allSucceeded() ? ExitOk : ExitFailed;
}

int CliApp::runSinglePlan(ops::SinglePlan& plan) {
    link::TraceLog trace(ops::traceDirOf(appDir));
    link::Link lnk(&trace, ops::linkSettingsFrom(settings),
                   transportFactory ? transportFactory : link::defaultTransportFactory());
    CliContext ctx(out, terminals);
    ctx.setSettings(settings);
    ctx.setLink(&lnk);
    ctx.setDatabase(db);
    const bool ok = ops::runSingle(ctx, plan) == ops::VisitOutcome::Succeeded;
    // The plan's row is checked against the list before its item is written back; a row outside it
    // leaves the list as it was.
    if (plan.row >= 0 && plan.row < terminals.size())
        terminals[plan.row] = plan.item;
    out.flush();
    return ok ? ExitOk : ExitFailed;
}

// --yes skips the question. Without an interactive input the command is refused as a usage error
// rather than left waiting. Only "y" or "yes" in any case, after trimming, agrees; anything else,
// an empty line or end of input included, cancels.
int CliApp::confirm(const QString& command, const QString& question, bool yes) {
    if (yes)
        return ExitOk;
    if (!interactive || !in)
        return usageError(command +
                          QStringLiteral(" asks for confirmation first: run it on a terminal to "
                                         "answer, or add --yes"));
    QString text = question;
    // Message texts may carry CRLF line ends; they are reduced to plain newlines before printing.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    err << text << "\n[y/N] ";
    err.flush();
    const QString answer = in->readLine().trimmed().toLower();
    if (answer == QLatin1String("y") || answer == QLatin1String("yes"))
        return ExitOk;
    return failure(command + QStringLiteral(": cancelled"));
}

namespace {

// The terminal list of the register, ticked as the command line selects: the numbers given,
// or every terminal when none is.
int selectRegisteredTerminals(CliApp& app, const QStringList& numbers) {
    if (!app.openDatabase())
        return ExitFailed;
    QString error;
    ops::TerminalRegistry registry(app.db);
    QVector<ops::TerminalItem> items = registry.FillTerminalList(&error);
    if (!error.isEmpty())
        return app.failure(QStringLiteral("cannot read the terminal register: ") + error);
    if (items.isEmpty())
        return app.usageError(
            QStringLiteral("no terminal named and none registered: add one with 'mirelo-cli "
                           "terminals add', or use --tcp HOST[:PORT] --id SERIAL or --serial "
                           "PORT --id SERIAL"));
    if (!numbers.isEmpty()) {
        // Untick everything first, so that only the numbers given end up selected.
        for (auto& it : items)
            it.checked = false;
        for (const QString& n : numbers) {
            bool found = false;
            for (auto& it : items) {
                if (it.subItems.value(ops::SubNumber) == n) {
                    it.checked = true;
                    found = true;
                }
            }
            if (!found)
                return app.usageError(QStringLiteral("no registered terminal ") + n);
        }
    }
    app.terminals = items;
    return ExitOk;
}

// Runs the command, then lets go of the database connection.
int runCommand(CliApp& app, const CliCommand& command, const QCommandLineParser& args,
               const QStringList& selected, bool useRegister) {
    // A failed selection skips the command but still reaches the close below.
    int rc = ExitOk;
    if (useRegister)
        rc = selectRegisteredTerminals(app, selected);
    if (rc == ExitOk)
        rc = command.run(app, args);
    // The app's handle is reset before the connection is closed, so the app holds no copy of it at
    // that point; an invalid handle means the database was never opened.
    if (app.db.isValid()) {
        app.db = QSqlDatabase();
        store::Database::close(QString::fromLatin1(kConnectionName));
    }
    return rc;
}

// Options that must not be left empty, whichever command takes them.
bool needsNonEmptyValue(const QString& name) {
    for (const char* n : {"home", "tcp", "serial", "id", "terminal"})
        if (name == QLatin1String(n))
            return true;
    return false;
}

} // namespace

int runCli(const QStringList& args, QTextStream& out, QTextStream& err, const CliOptions& opts) {
    CliApp app(out, err);
    app.transportFactory = opts.transportFactory;
    // A negative opts.interactive means ask the operating system about stdin; otherwise any
    // positive value counts as interactive and zero as not.
    app.interactive = opts.interactive < 0 ? stdinIsTerminal() : opts.interactive > 0;
    QTextStream stdinStream(stdin);
    // stdinStream lives only for this call, so app.in must not be used after runCli returns.
    app.in = opts.in ? opts.in : &stdinStream;
    const QString help = QString::fromLatin1(kHelp);

    // The command's name, past the options before it.
    const QList<QCommandLineOption> global = commonOptions(nullptr);
    QCommandLineParser first;
    buildParser(first, global, true);
    if (!parseArgs(first, args))
        return app.usageError(
            parseProblem(first, global, args, true, QStringLiteral("unknown option ")));
    const WordSplit atCommand = splitAtWord(first, args);
    // With no command word, --help prints the general usage and anything else is an error.
    if (atCommand.word.isEmpty()) {
        if (first.isSet(help)) {
            printUsage(out);
            out.flush();
            return ExitOk;
        }
        return app.usageError(QStringLiteral("no command given"));
    }
    const CliCommand* command = findCommand(atCommand.word, commandTable());
    if (!command)
        return app.usageError(QStringLiteral("unknown command ") + atCommand.word);
    app.command = QString::fromLatin1(command->name);
    QStringList rest = atCommand.others;

    // The action's name, past the options before it (any that one of the actions takes).
    const CliCommand* group = nullptr;
    // Before the action word, any option of any action is allowed. Duplicates are left out by
    // comparing whole name lists, so "terminals --yes add" parses even when only the actions ask.
    if (!command->actions.empty()) {
        QList<QCommandLineOption> all = commonOptions(command);
        for (const CliCommand& a : command->actions) {
            for (const QCommandLineOption& o : a.options + commonOptions(&a)) {
                const bool known = std::any_of(all.cbegin(), all.cend(), [&o](const auto& k) {
                    return k.names() == o.names();
                });
                if (!known)
                    all << o;
            }
        }
        QCommandLineParser p;
        buildParser(p, all, true);
        if (!parseArgs(p, rest))
            return app.usageError(app.command + QStringLiteral(": ") +
                                  parseProblem(p, all, rest, true,
                                               QStringLiteral("unexpected argument ")));
        const WordSplit atAction = splitAtWord(p, rest);
        const CliCommand* action = findCommand(atAction.word, command->actions);
        // Without a known action, --help shows the group's usage; otherwise the group's own run
        // reports the problem.
        if (!action) {
            if (p.isSet(help)) {
                printCommandUsage(out, *command, nullptr);
                out.flush();
                return ExitOk;
            }
            return command->run(app, p); // says what is missing or unknown
        }
        group = command;
        command = action;
        app.command += QLatin1Char(' ') + QString::fromLatin1(action->name);
        rest = atAction.others;
    }

    // The command's own parser.
    const QList<QCommandLineOption> options = command->options + commonOptions(command);
    QCommandLineParser parser;
    // A false result means two options in the command's table share a name; this is reported as a
    // failure, not as a usage error.
    if (!buildParser(parser, options, false))
        return app.failure(app.command + QStringLiteral(": two options share a name"));
    const bool parsed = parseArgs(parser, rest);
    // --help is checked before the parse result, so it still prints the usage when other arguments
    // are wrong.
    if (parser.isSet(help)) {
        printCommandUsage(out, *command, group);
        out.flush();
        return ExitOk;
    }
    if (!parsed)
        return app.usageError(
            app.command + QStringLiteral(": ") +
            parseProblem(parser, options, rest, false, QStringLiteral("unexpected argument ")));
    // Words left over are refused unless the command takes arguments.
    if (!command->takesArguments && !parser.positionalArguments().isEmpty())
        return app.usageError(app.command + QStringLiteral(": unexpected argument ") +
                              parser.positionalArguments().first());
    // parser.values lists one entry per occurrence, so a single empty "--tcp=" among several is
    // still caught.
    for (const QString& name : parser.optionNames())
        if (needsNonEmptyValue(name) && parser.values(name).contains(QString()))
            return app.usageError(QStringLiteral("--") + name + QStringLiteral(" needs a value"));

    // The terminals named: each --tcp and --serial in the order given, the k-th --id for the
    // k-th of them; or registered ones by --terminal.
    QVector<NamedTerminal> named;
    QStringList ids;
    QStringList selected;
    if (command->needsTerminals) {
        const QStringList tcp = parser.values(QStringLiteral("tcp"));
        const QStringList serial = parser.values(QStringLiteral("serial"));
        qsizetype nextTcp = 0;
        qsizetype nextSerial = 0;
        // optionNames lists names in the order given, once per occurrence. This keeps --tcp and
        // --serial interleaved: "--serial 3 --tcp h --id 1 --id 2" gives id 1 to the serial port
        // and id 2 to h.
        for (const QString& name : parser.optionNames()) {
            if (name == QLatin1String("tcp"))
                named.append({link::LinkTcp, tcp.value(nextTcp++)});
            else if (name == QLatin1String("serial"))
                named.append({link::LinkRs485, serial.value(nextSerial++)});
        }
        ids = parser.values(QStringLiteral("id"));
        selected = parser.values(QStringLiteral("terminal"));
    }
    // For a command without terminals both lists are empty and this passes.
    if (ids.size() != named.size())
        return app.usageError(QStringLiteral("every --tcp or --serial needs its own --id"));
    if (!named.isEmpty() && !selected.isEmpty())
        return app.usageError(
            QStringLiteral("--terminal cannot be combined with --tcp or --serial"));
    app.terminalsNamed = !named.isEmpty() || !selected.isEmpty();
    app.namedByAddress = !named.isEmpty();
    for (int k = 0; k < named.size(); ++k) {
        bool ok = false;
        const qlonglong serial = ids.at(k).toLongLong(&ok);
        // toLongLong parses base 10, so "0x10", "12a" and negative numbers are refused.
        if (!ok || serial < 0)
            return app.usageError(QStringLiteral("--id needs a decimal machine number, not ") +
                                  ids.at(k));
        if (named[k].linkKind == link::LinkTcp && !link::parseTcpAddress(named[k].address))
            return app.usageError(QStringLiteral("not a network address: ") + named[k].address);
        // Named terminals get the number "0" and use their address as their name, the
        // "0[<address>]" form described in the help.
        app.terminals.append(ops::makeTerminalItem(QStringLiteral("0"), named[k].address,
                                                   QString::number(serial), named[k].linkKind,
                                                   named[k].address));
    }

    // The program folder as the window prepares it: settings, language, Log/ and Template/.
    app.appDir = store::resolveAppDir(parser.value(QStringLiteral("home")));
    store::setAppDir(app.appDir);
    const QDir dir(app.appDir);
    // Log and Template are created if missing; failing to create either ends the run before the
    // command starts.
    for (const char* sub : {"Log", "Template"}) {
        if (!dir.mkpath(QLatin1String(sub))) {
            err << "mirelo-cli: cannot create " << dir.filePath(QLatin1String(sub)) << '\n';
            err.flush();
            return ExitFailed;
        }
    }
    // The trace is the evidence of what the terminals said: a Log folder that cannot be written
    // is said once, on one line; the command still runs (the trace never stops an exchange).
    if (const QString problem = folderWriteProblem(dir.filePath(QStringLiteral("Log")));
        !problem.isEmpty()) {
        err << "mirelo-cli: warning: the communication trace will not be kept: " << problem << '\n';
        err.flush();
    }
    // Settings are read only after the folder exists; a language that cannot be found or switched
    // to falls back to the built-in texts.
    app.settings = store::SettingsFile(app.appDir).read();
    const QStringList languages = store::ListLanguages();
    const int lang = store::startupLanguageIndex(languages, app.settings.language);
    if (lang < 0 || !store::switchLanguage(languages.at(lang)).ok)
        store::applyBuiltInLanguage();

    // The register is used for --terminal numbers and for no selection at all; terminals named by
    // address bypass it here and are checked later by useRegistrations.
    const bool useRegister = command->needsTerminals && named.isEmpty();
    const int rc = runCommand(app, *command, parser, selected, useRegister);
    out.flush();
    err.flush();
    return rc;
}

void requestStop() {
    g_stop.store(true);
}
bool stopRequested() {
    return g_stop.load();
}

} // namespace mirelo::cli
