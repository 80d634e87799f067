#include "cli/cli_app.h"

#include "commands/command_exchange.h"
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
#include <cstdio>
#include <unistd.h>

namespace mirelo::cli {

namespace {

std::atomic<bool> g_stop{false};

const char* const kConnectionName = "mirelo-cli";

// The information pane of the command line: every line on stdout as the window shows it.
// A status bar text is printed as a line of its own (without the time) unless the same text
// goes to the pane right after it; the progress bar has no place here.
class CliContext : public ops::OperationContext {
public:
    CliContext(QTextStream& out, QVector<ops::TerminalItem>& terminals)
        : m_out(out), m_terminals(terminals) {}
    ~CliContext() override { flushStatus(); }

    void infoLine(const QString& text) override {
        if (m_pendingStatus == text)
            m_pendingStatus.clear();
        flushStatus();
        m_out << session::stampedLine(text) << '\n';
        m_out.flush();
    }
    void statusText(const QString& text) override {
        flushStatus();
        m_pendingStatus = text;
    }
    void flushStatus() {
        if (m_pendingStatus.isEmpty())
            return;
        m_out << m_pendingStatus << '\n';
        m_out.flush();
        m_pendingStatus.clear();
    }
    void progressMaximum(int) override {}
    void progressPosition(int) override {}
    void progressAdvance(int) override {}
    bool running() const override { return m_running && !g_stop.load(); }
    void setRunning(bool on) override { m_running = on; }
    void markTerminal(int, bool) override {}
    void cacheModel(int row, const QString& model) override {
        if (row >= 0 && row < m_terminals.size())
            m_terminals[row].subItems[ops::SubModel] = model;
    }

private:
    QTextStream& m_out;
    QVector<ops::TerminalItem>& m_terminals;
    QString m_pendingStatus;
    bool m_running = true;
};

const char* const kUsage =
    "Usage: mirelo-cli [--home DIR] COMMAND [terminal options] [command options]\n"
    "\n"
    "Runs terminal operations without the window. Information lines are printed on\n"
    "standard output as the console's information pane shows them.\n"
    "\n"
    "Options:\n"
    "  --home DIR         program folder (DOZurov.dat, language files, Log/, Template/);\n"
    "                     default: MIRELO_HOME, else beside the program, else the user's\n"
    "                     data folder\n"
    "  --tcp HOST[:PORT]  a terminal on the network (port 5010 unless given)\n"
    "  --serial PORT      a terminal on RS-485: COM port number or device path\n"
    "  --id SERIAL        the terminal's machine number; the k-th --id belongs to the k-th\n"
    "                     --tcp or --serial\n"
    "  --terminal N       a registered terminal (repeatable); without --tcp, --serial and\n"
    "                     --terminal, every registered terminal\n"
    "  -h, --help         this text; after a command, that command's options\n"
    "\n"
    "A terminal named on the command line is shown as \"0[<address>]\"; a registered one\n"
    "as \"<number>[<name>]\". The register lives in the database of DOZurov.dat.\n"
    "Every frame is traced to <home>/Log/<yyyy-mm-dd>.txt.\n"
    "\n"
    "Commands:\n";

const char* const kExitStatus =
    "\n"
    "Exit status: 0 when every terminal answered and every command succeeded,\n"
    "1 otherwise, 2 for a usage error.\n";

void printUsage(QTextStream& out) {
    out << kUsage;
    for (const auto& c : commandTable())
        out << "  " << QString::fromLatin1(c.name).leftJustified(12) << ' '
            << QString::fromUtf8(c.summary) << '\n';
    out << kExitStatus;
}

void printCommandUsage(QTextStream& out, const CliCommand& c) {
    out << "Usage: mirelo-cli [--home DIR] " << c.name;
    if (c.needsTerminals)
        out << " [--terminal N ... | (--tcp HOST[:PORT] | --serial PORT) --id SERIAL ...]";
    out << "\n\n" << QString::fromUtf8(c.summary) << '\n';
    if (c.usage && *c.usage)
        out << "\nOptions:\n" << QString::fromUtf8(c.usage);
    out << kExitStatus;
}

const CliCommand* findCommand(const QString& name) {
    for (const auto& c : commandTable())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

struct NamedTerminal {
    int linkKind;
    QString address;
};

// A terminal option as given, kept for commands that read them themselves.
struct TerminalArg {
    QString option;
    QString value;
    qsizetype restIndex; // where it stood among the command's own arguments
};

bool stdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

} // namespace

CliApp::CliApp(QTextStream& o, QTextStream& e) : out(o), err(e) {}

int CliApp::usageError(const QString& message) {
    err << "mirelo-cli: " << message << "\nTry 'mirelo-cli --help'.\n";
    err.flush();
    return ExitUsage;
}

int CliApp::failure(const QString& message) {
    err << "mirelo-cli: " << message << '\n';
    err.flush();
    return ExitFailed;
}

bool CliApp::openDatabase() {
    if (db.isOpen())
        return true;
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

int CliApp::runOnTerminals(const ops::TerminalRoutine& routine) {
    link::TraceLog trace(ops::traceDirOf(appDir));
    link::Link lnk(&trace, ops::linkSettingsFrom(settings),
                   transportFactory ? transportFactory : link::defaultTransportFactory());
    CliContext ctx(out, terminals);
    ctx.setSettings(settings);
    ctx.setLink(&lnk);
    ctx.setDatabase(db);

    bool allOk = true;
    for (int row = 0; row < terminals.size(); ++row) {
        if (!ctx.running())
            break;
        if (!terminals[row].checked)
            continue;
        if (ops::visitTerminal(ctx, row, terminals[row], routine) != ops::VisitOutcome::Succeeded)
            allOk = false;
    }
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
    if (plan.row >= 0 && plan.row < terminals.size())
        terminals[plan.row] = plan.item;
    out.flush();
    return ok ? ExitOk : ExitFailed;
}

int CliApp::confirm(const QString& command, const QString& question, bool yes) {
    if (yes)
        return ExitOk;
    if (!interactive || !in)
        return usageError(command +
                          QStringLiteral(" asks for confirmation first: run it on a terminal to "
                                         "answer, or add --yes"));
    QString text = question;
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
int runCommand(CliApp& app, const CliCommand& command, const QStringList& rest,
               const QStringList& selected, bool useRegister) {
    int rc = ExitOk;
    if (useRegister)
        rc = selectRegisteredTerminals(app, selected);
    if (rc == ExitOk)
        rc = command.run(app, rest);
    if (app.db.isValid()) {
        app.db = QSqlDatabase();
        store::Database::close(QString::fromLatin1(kConnectionName));
    }
    return rc;
}

} // namespace

int runCli(const QStringList& args, QTextStream& out, QTextStream& err, const CliOptions& opts) {
    CliApp app(out, err);
    app.transportFactory = opts.transportFactory;
    app.interactive = opts.interactive < 0 ? stdinIsTerminal() : opts.interactive > 0;
    QTextStream stdinStream(stdin);
    app.in = opts.in ? opts.in : &stdinStream;

    QString home;
    bool help = false;
    QString commandName;
    QStringList rest;
    QVector<TerminalArg> terminalArgs;

    for (int i = 0; i < args.size(); ++i) {
        QString a = args.at(i);
        QString inlineValue;
        bool hasInline = false;
        if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
            const auto eq = a.indexOf(QLatin1Char('='));
            inlineValue = a.mid(eq + 1);
            a = a.left(eq);
            hasInline = true;
        }
        const bool common = a == QLatin1String("--home") || a == QLatin1String("--tcp") ||
                            a == QLatin1String("--serial") || a == QLatin1String("--id") ||
                            a == QLatin1String("--terminal");
        if (common) {
            QString v = inlineValue;
            if (!hasInline) {
                if (i + 1 >= args.size())
                    return app.usageError(a + QStringLiteral(" needs a value"));
                v = args.at(++i);
            }
            if (v.isEmpty())
                return app.usageError(a + QStringLiteral(" needs a value"));
            if (a == QLatin1String("--home"))
                home = v;
            else
                terminalArgs.append({a, v, rest.size()});
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            help = true;
        } else if (commandName.isEmpty() && !a.startsWith(QLatin1Char('-'))) {
            commandName = a;
        } else if (commandName.isEmpty()) {
            return app.usageError(QStringLiteral("unknown option ") + args.at(i));
        } else {
            rest.append(args.at(i));
        }
    }

    if (commandName.isEmpty()) {
        if (help) {
            printUsage(out);
            out.flush();
            return ExitOk;
        }
        return app.usageError(QStringLiteral("no command given"));
    }
    const CliCommand* command = findCommand(commandName);
    if (!command)
        return app.usageError(QStringLiteral("unknown command ") + commandName);
    if (help) {
        printCommandUsage(out, *command);
        out.flush();
        return ExitOk;
    }

    // Commands that do not run on terminals read the terminal options themselves
    // (terminals add --tcp ...).
    QVector<NamedTerminal> named;
    QStringList ids;
    QStringList selected;
    if (!command->needsTerminals) {
        qsizetype inserted = 0;
        for (const TerminalArg& t : terminalArgs) {
            const qsizetype at = t.restIndex + inserted;
            rest.insert(at, t.option);
            rest.insert(at + 1, t.value);
            inserted += 2;
        }
    } else {
        for (const TerminalArg& t : terminalArgs) {
            if (t.option == QLatin1String("--tcp"))
                named.append({link::LinkTcp, t.value});
            else if (t.option == QLatin1String("--serial"))
                named.append({link::LinkRs485, t.value});
            else if (t.option == QLatin1String("--id"))
                ids.append(t.value);
            else
                selected.append(t.value);
        }
    }
    if (ids.size() != named.size())
        return app.usageError(QStringLiteral("every --tcp or --serial needs its own --id"));
    if (!named.isEmpty() && !selected.isEmpty())
        return app.usageError(
            QStringLiteral("--terminal cannot be combined with --tcp or --serial"));
    app.terminalsNamed = !named.isEmpty() || !selected.isEmpty();
    for (int k = 0; k < named.size(); ++k) {
        bool ok = false;
        const qlonglong serial = ids.at(k).toLongLong(&ok);
        if (!ok || serial < 0)
            return app.usageError(QStringLiteral("--id needs a decimal machine number, not ") +
                                  ids.at(k));
        if (named[k].linkKind == link::LinkTcp && !link::parseTcpAddress(named[k].address))
            return app.usageError(QStringLiteral("not a network address: ") + named[k].address);
        app.terminals.append(ops::makeTerminalItem(QStringLiteral("0"), named[k].address,
                                                   QString::number(serial), named[k].linkKind,
                                                   named[k].address));
    }

    // The program folder as the window prepares it: settings, language, Log/ and Template/.
    app.appDir = store::resolveAppDir(home);
    store::setAppDir(app.appDir);
    const QDir dir(app.appDir);
    for (const char* sub : {"Log", "Template"}) {
        if (!dir.mkpath(QLatin1String(sub))) {
            err << "mirelo-cli: cannot create " << dir.filePath(QLatin1String(sub)) << '\n';
            err.flush();
            return ExitFailed;
        }
    }
    app.settings = store::SettingsFile(app.appDir).read();
    const QStringList languages = store::ListLanguages();
    const int lang = store::startupLanguageIndex(languages, app.settings.language);
    if (lang < 0 || !store::switchLanguage(languages.at(lang)).ok)
        store::applyBuiltInLanguage();

    const bool useRegister = command->needsTerminals && named.isEmpty();
    const int rc = runCommand(app, *command, rest, selected, useRegister);
    out.flush();
    err.flush();
    return rc;
}

void requestStop() {
    g_stop.store(true);
}
void resetStop() {
    g_stop.store(false);
}
bool stopRequested() {
    return g_stop.load();
}

} // namespace mirelo::cli
