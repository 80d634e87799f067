#pragma once
#include "link/link.h"
#include "ops/batch_runner.h"
#include "ops/operation_context.h"
#include "ops/prompter.h"
#include "ops/terminal_list.h"
#include "ops/terminal_visit.h"
#include "store/settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>
#include <atomic>
#include <functional>
#include <vector>

namespace mirelo::cli {

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// What one run of mirelo-cli works with: the streams, the program folder and its settings, and
// the terminals named on the command line.
//
// Terminals: every --tcp HOST[:PORT] or --serial PORT names one terminal, and the k-th --id
// SERIAL belongs to the k-th of them. Such a terminal is shown as "0[<address>]": number 0
// and its address as the name; the record commands take its registration instead
// (useRegistrations()). Without them a command that needs
// terminals works on the register, as the window's list shows it: every registered terminal,
// or those named with --terminal N (ticked, in list order).
class CliApp {
public:
    CliApp(QTextStream& out, QTextStream& err);

    QTextStream& out;
    QTextStream& err;
    QTextStream* in = nullptr; // answers to confirmations
    bool interactive = false;  // a person can answer (stdin is a terminal)
    QString appDir;            // with a trailing "/"
    store::Settings settings;  // DOZurov.dat of appDir
    // The terminal list: ticked items are the targets, visited in list order.
    QVector<ops::TerminalItem> terminals;
    bool terminalsNamed = false;             // --tcp, --serial or --terminal was given
    bool namedByAddress = false;             // the terminals came from --tcp and --serial
    link::TransportFactory transportFactory; // empty: the real transports
    QSqlDatabase db;                         // open after openDatabase()

    QString command; // the command being run ("terminals add"), once it is known

    // Prints "mirelo-cli: <message>" and the hint to --help (of the command, once it is known)
    // on err; returns ExitUsage.
    int usageError(const QString& message);
    // Prints "mirelo-cli: <message>" on err; returns ExitFailed.
    int failure(const QString& message);

    // Opens the database of the settings as start-up does: open, bootstrap and upgrade the
    // schema, ensure the status rows. False (with the reason on err) when it does not open.
    bool openDatabase();

    // For a command that stores or clears records: each terminal named by address and machine
    // number becomes its registration (number, name; the record status follows the machine
    // number), so that its records are stored under its number. A terminal not registered with
    // that link, address and machine number is refused with a line that says how to register
    // it (ExitFailed). ExitOk when every terminal was found, or none was named by address.
    int useRegistrations();

    // Runs the routine on every ticked terminal in order, as a batch does: RS-485 pause, open,
    // routine, close, or the "连接不到机器" line. Information lines go to out as the
    // window's pane shows them. ExitOk when every terminal answered and every routine
    // succeeded; Ctrl-C stops before the next terminal.
    int runOnTerminals(const ops::TerminalRoutine& routine);

    // A batch of the operations table over the ticked terminals: information lines stamped as
    // the pane shows them, status bar texts that the pane does not repeat on lines of their
    // own. ExitOk when every terminal answered and succeeded and nothing stopped it.
    int runPlan(const ops::BatchPlan& plan);
    // The single-terminal pattern; ExitOk when the routine succeeded.
    int runSinglePlan(ops::SinglePlan& plan);

    // Asks `question` before a destructive command: on a terminal as a y/N question on err,
    // else only --yes (`yes`) lets it go ahead. ExitOk to go ahead; ExitFailed when the
    // operator declines; ExitUsage when nobody can answer and --yes is missing.
    int confirm(const QString& command, const QString& question, bool yes);
};

// One command of the dispatch table, or one action of a command that has several
// ("terminals add"). Its own QCommandLineParser takes `options` and the common options
// (commonOptions()); `mirelo-cli NAME --help` prints its usage from the same lists.
struct CliCommand {
    const char* name;
    const char* summary; // one line, for the command list
    // What follows the name on its usage line; empty: "[options]" when it has options.
    const char* usage = "";
    QList<QCommandLineOption> options = {}; // the command's own
    bool takesArguments = false;            // positional arguments (else a usage error)
    bool needsTerminals = false;            // runs on terminals: takes the terminal selection
    bool asks = false;                      // asks before it acts: takes --yes
    // Gets the parsed arguments; a command with actions gets them when none of its actions is
    // named (positionalArguments() empty, or the unknown name first) and says what is wrong.
    int (*run)(CliApp& app, const QCommandLineParser& args) = nullptr;
    std::vector<CliCommand> actions = {}; // "terminals list|add|remove"
};

// Every command, in the order --help lists them (cli_commands.cpp).
const QVector<CliCommand>& commandTable();

// The options every parser takes besides a command's own: --home and -h/--help; the terminal
// selection (--tcp, --serial, --id, --terminal) where the command runs on terminals, and before
// the command name, where the command is not known yet (command null); --yes where it asks.
QList<QCommandLineOption> commonOptions(const CliCommand* command);
// --yes, -y: go ahead without asking.
QCommandLineOption yesOption();

struct CliOptions {
    link::TransportFactory transportFactory; // tests: a scripted terminal
    // Whether confirmations can be asked: -1 when stdin is a terminal, 0 never, 1 always
    // (reading the answers from `in`, else stdin).
    int interactive = -1;
    QTextStream* in = nullptr;
};

// The whole program without main(): parses `args` (without the program name), prepares the
// program folder and runs the command. Needs a QCoreApplication.
//
// The command is the first argument that is neither an option nor an option's value; the
// options before it (--home, the terminal selection, --help) belong to it as if they followed
// it. A command with actions takes the action's name next ("terminals add").
int runCli(const QStringList& args, QTextStream& out, QTextStream& err,
           const CliOptions& opts = {});

// The stop button of the command line: the running operation ends before its next terminal.
void requestStop();
// Whether the stop was requested (for loops that run without a terminal context).
bool stopRequested();

} // namespace mirelo::cli
