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
        {"employees", "List the employees with their departments and terminals.",
         "  employees list [--dept ID]\n"
         "      number, name, card, department and terminals, tab-separated; with --dept\n"
         "      only that department and the departments below it\n",
         false, cmdEmployees},
        {"sync-time", "Set the terminals' clocks to this computer's time.", "", true, cmdSyncTime},
        {"init", "Initialise the terminals (asks first).",
         "  --yes, -y   do not ask (required when there is no terminal to ask on)\n", true,
         cmdInit},
        {"db", "Check the database: connection, engine, schema.",
         "  db check   opens (and if new, creates) the database as the console does and\n"
         "             reports whether its schema is complete (exit 1 when not)\n",
         false, cmdDb},
        {"download", "Download the attendance records of the terminals.",
         "  --all       every record on the terminal, not only the new ones\n", true, cmdDownload},
        {"clear-records", "Clear the attendance records of the terminals (asks first).",
         "  --yes, -y   do not ask (required when there is no terminal to ask on)\n", true,
         cmdClearRecords},
        {"write-back-records", "Send every stored record back to the terminals (asks first).",
         "  --yes, -y   do not ask (required when there is no terminal to ask on)\n", true,
         cmdWriteBackRecords},
        {"monitor", "Poll the terminals every five seconds and print each new punch.",
         "  --seconds S  stop after S seconds (default: until Ctrl-C)\n", true, cmdMonitor},
        {"open-door", "Open the door of one terminal.", "", true, cmdOpenDoor},
        {"clear-admins", "Clear the administrators of one terminal (asks first).",
         "  --yes, -y   do not ask (required when there is no terminal to ask on)\n", true,
         cmdClearAdmins},
        {"records", "Count the records of a range of days.",
         "  records count --from YYYY-MM-DD --to YYYY-MM-DD\n"
         "      the records from the first day 00:00 to the day after the last one, 00:00\n",
         false, cmdRecords},
        {"export", "Export the records of a range of days to a text, CSV or xlsx file.",
         "  --from YYYY-MM-DD --to YYYY-MM-DD   the days (as records count)\n"
         "  --out FILE            the file; its extension becomes the format's\n"
         "  --format txt|csv|xlsx default: from the extension of FILE\n"
         "  --fields MASK         sum of: 1 number, 2 name, 4 date/time, 8 terminal no.,\n"
         "                        16 terminal name, 32 status, 64 status name,\n"
         "                        128 department, 256 position (default 45)\n"
         "  --date-format PATTERN yyyy yy m mm d dd h hh n nn s ss (default\n"
         "                        \"yyyy-mm-dd hh:mm:ss\"; m after h is minutes)\n"
         "  --id-width N          employee numbers padded or cut to N digits; 0 as stored\n"
         "                        (default 6)\n"
         "  --separator SYMBOL    txt only: , ; _ / - Tab Space (default Tab)\n"
         "  --separator-count N   txt only: the symbol repeated N times, 0 to 9 (default 1)\n"
         "  --yes, -y             replace an existing file without asking\n",
         false, cmdExport},
    };
    return table;
}

} // namespace mirelo::cli
