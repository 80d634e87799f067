#pragma once
#include "link/link.h"
#include "ops/operation_context.h"
#include "ops/terminal_list.h"
#include "ops/terminal_visit.h"
#include "store/settings.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>
#include <atomic>
#include <functional>

namespace mirelo::cli {

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// What one run of mirelo-cli works with: the streams, the program folder and its settings, and
// the terminals named on the command line.
//
// Terminals: every --tcp HOST[:PORT] or --serial PORT names one terminal, and the k-th --id
// SERIAL belongs to the k-th of them. Such a terminal is shown as "0[<address>]": number 0
// (it is not in the register) and its address as the name.
class CliApp {
public:
    CliApp(QTextStream& out, QTextStream& err);

    QTextStream& out;
    QTextStream& err;
    QString appDir;           // with a trailing "/"
    store::Settings settings; // DOZurov.dat of appDir
    QVector<ops::TerminalItem> terminals;
    link::TransportFactory transportFactory; // empty: the real transports

    // Prints "mirelo-cli: <message>" and the hint to --help on err; returns ExitUsage.
    int usageError(const QString& message);

    // Runs the routine on every terminal in order, as a batch does: RS-485 pause, open,
    // routine, close, or the "连接不到机器" line. Information lines go to out as the
    // window's pane shows them. ExitOk when every terminal answered and every routine
    // succeeded; Ctrl-C stops before the next terminal.
    int runOnTerminals(const ops::TerminalRoutine& routine);
};

// One command of the dispatch table. `run` gets the arguments after the command name with the
// common options (--home, --tcp, --serial, --id) already taken out.
struct CliCommand {
    const char* name;
    const char* summary;
    const char* usage; // the command's own options, one per line; may be empty
    bool needsTerminals;
    int (*run)(CliApp& app, const QStringList& args);
};

// Every command, in the order --help lists them (cli_commands.cpp).
const QVector<CliCommand>& commandTable();

struct CliOptions {
    link::TransportFactory transportFactory; // tests: a scripted terminal
};

// The whole program without main(): parses `args` (without the program name), prepares the
// program folder and runs the command. Needs a QCoreApplication.
int runCli(const QStringList& args, QTextStream& out, QTextStream& err,
           const CliOptions& opts = {});

// The stop button of the command line: the running operation ends before its next terminal.
void requestStop();
void resetStop();

} // namespace mirelo::cli
