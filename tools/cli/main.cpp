#include "cli/cli_app.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>

namespace {

// The first Ctrl-C acts as the stop button; a second one ends the program at once.
extern "C" void onInterrupt(int) {
    mirelo::cli::requestStop();
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirelo"));
    std::signal(SIGINT, onInterrupt);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return mirelo::cli::runCli(args, out, err);
}
