#include "cli/cli_commands.h"
#include "cli/cli_app.h"

namespace mirelo::cli {

// To add a command: a cmd_<group>.cpp with its entry function, its declaration in
// cli_commands.h and one row here.
const QVector<CliCommand>& commandTable() {
    static const QVector<CliCommand> table = {
        {"model", "Read the terminal model and print it.", "", true, cmdModel},
        {"terminals", "List, add or remove registered terminals.",
         "  terminals list\n"
         "  terminals add --number N --id SERIAL --name NAME\n"
         "                (--tcp HOST[:PORT] | --serial PORT | --usb)\n"
         "                [--group G] [--rec-status S]\n"
         "      G: terminal group 1 to 5 (default 1); S: 0 keep the terminal's status,\n"
         "      1 every record on duty, 2 every record off duty (default 0)\n"
         "  terminals remove N   also removes its enrolments; its records stay\n",
         false, cmdTerminals},
        {"sync-time", "Set the terminals' clocks to this computer's time.", "", true, cmdSyncTime},
        {"init", "Initialise the terminals (asks first).",
         "  --yes, -y   do not ask (required when there is no terminal to ask on)\n", true,
         cmdInit},
        {"open-door", "Open the door of one terminal.", "", true, cmdOpenDoor},
        {"clear-admins", "Clear the administrators of one terminal (asks first).",
         "  --yes, -y   do not ask (required when there is no terminal to ask on)\n", true,
         cmdClearAdmins},
    };
    return table;
}

} // namespace mirelo::cli
