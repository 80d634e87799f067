#include "cli/cli_commands.h"
#include "cli/cli_app.h"

namespace mirelo::cli {

// To add a command: a cmd_<group>.cpp with its entry function, its declaration in
// cli_commands.h and one row here.
const QVector<CliCommand>& commandTable() {
    static const QVector<CliCommand> table = {
        {"model", "Read the terminal model and print it.", "", true, cmdModel},
    };
    return table;
}

} // namespace mirelo::cli
