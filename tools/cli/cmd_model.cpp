#include "cli/cli_commands.h"
#include "commands/control_commands.h"

namespace mirelo::cli {

// Prints the information lines of the model command (only failures have one) and, for every
// terminal that answered, its model name on a line of its own.
int cmdModel(CliApp& app, const QCommandLineParser&) {
    return app.runOnTerminals([&app](ops::OperationContext& ctx, ops::TerminalItem&,
                                     const QString& caption, qint64 serial) {
        if (!commands::ReadModel(ctx, caption, serial))
            return false;
        app.out << ctx.machine().Model << '\n';
        app.out.flush();
        return true;
    });
}

} // namespace mirelo::cli
