#include "cli/cli_commands.h"
#include "cli/cli_app.h"

namespace mirelo::cli {

namespace {

QCommandLineOption flag(const char* name, const char* description) {
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description));
}

QCommandLineOption valued(const char* name, const char* valueName, const char* description) {
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description),
                              QString::fromLatin1(valueName));
}

// --yes where a command never asks: taken, as it always was, but not offered.
QCommandLineOption unlistedYes() {
    QCommandLineOption o = yesOption();
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    return o;
}

QCommandLineOption hidden(QCommandLineOption o) {
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    return o;
}

QList<QCommandLineOption> dayRange() {
    return {valued("from", "YYYY-MM-DD", "the first day (required)"),
            valued("to", "YYYY-MM-DD", "the last day (required)")};
}

} // namespace

// To add a command: a cmd_<group>.cpp with its entry function, its declaration in
// cli_commands.h and one row here; its options go in the row, the common ones
// (commonOptions()) come with needsTerminals and asks.
const QVector<CliCommand>& commandTable() {
    static const QVector<CliCommand> table = {
        {.name = "model",
         .summary = "Read the terminal model and print it.",
         .needsTerminals = true,
         .run = cmdModel},
        {.name = "terminals",
         .summary = "List, add or remove registered terminals.",
         .run = cmdTerminals,
         .actions =
             {
                 {.name = "list",
                  .summary = "One line per registered terminal, in the list's order.",
                  .run = cmdTerminalsList},
                 {.name = "add",
                  .summary = "Register a terminal.",
                  .usage = "--number N --id SERIAL --name NAME "
                           "(--tcp HOST[:PORT] | --serial PORT | --usb) [--group G] "
                           "[--rec-status S]",
                  .options = {valued("number", "N", "the terminal's number: up to 10 digits"),
                              valued("id", "SERIAL", "its machine number"),
                              valued("name", "NAME", "its name"),
                              valued("tcp", "HOST[:PORT]",
                                     "on the network (port 5010 unless "
                                     "given)"),
                              valued("serial", "PORT",
                                     "on RS-485: COM port number or device "
                                     "path"),
                              flag("usb", "on USB"),
                              valued("group", "G", "terminal group 1 to 5 (default 1)"),
                              valued("rec-status", "S",
                                     "0 keep the terminal's status, 1 every record on duty,\n"
                                     "2 every record off duty (default 0)")},
                  .run = cmdTerminalsAdd},
                 {.name = "remove",
                  .summary = "Unregister terminal N; also removes its enrolments, its records "
                             "stay.",
                  .usage = "N",
                  .takesArguments = true,
                  .run = cmdTerminalsRemove},
             }},
        {.name = "employees",
         .summary = "List the employees with their departments and terminals.",
         .run = cmdEmployees,
         .actions =
             {
                 {.name = "list",
                  .summary = "Number, name, card, department and terminals, tab-separated.",
                  .options = {valued("dept", "ID",
                                     "only that department and the departments below it")},
                  .run = cmdEmployeesList},
             }},
        {.name = "sync-time",
         .summary = "Set the terminals' clocks to this computer's time.",
         .options = {unlistedYes()},
         .needsTerminals = true,
         .run = cmdSyncTime},
        {.name = "init",
         .summary = "Initialise the terminals (asks first).",
         .needsTerminals = true,
         .asks = true,
         .run = cmdInit},
        {.name = "db",
         .summary = "Check the database: connection, engine, schema.",
         .run = cmdDb,
         .actions =
             {
                 {.name = "check",
                  .summary = "Open (and if new, create) the database as the console does and "
                             "report whether its schema is complete (exit 1 when not).",
                  .run = cmdDbCheck},
             }},
        {.name = "download",
         .summary = "Download the attendance records of the terminals.",
         .options = {flag("all", "every record on the terminal, not only the new ones")},
         .needsTerminals = true,
         .run = cmdDownload},
        {.name = "clear-records",
         .summary = "Clear the attendance records of the terminals (asks first).",
         .needsTerminals = true,
         .asks = true,
         .run = cmdClearRecords},
        {.name = "write-back-records",
         .summary = "Send every stored record back to the terminals (asks first).",
         .needsTerminals = true,
         .asks = true,
         .run = cmdWriteBackRecords},
        {.name = "monitor",
         .summary = "Poll the terminals every five seconds and print each new punch.",
         .options = {valued("seconds", "S", "stop after S seconds (default: until Ctrl-C)")},
         .needsTerminals = true,
         .run = cmdMonitor},
        {.name = "serve",
         .summary = "Download every terminal's new records at the console's scheduled "
                    "times, until SIGTERM or Ctrl-C.",
         .usage = "[--poll SECONDS [--terminal N ...]]",
         .options = {valued("poll", "SECONDS",
                            "also poll terminals for new records every SECONDS, as live\n"
                            "monitoring does"),
                     valued("terminal", "N",
                            "a registered terminal to poll (repeatable; default: every\n"
                            "registered terminal)"),
                     hidden(valued("clock-start", "yyyy-MM-ddTHH:mm:ss",
                                   "run the clock from this time (tests)"))},
         .run = cmdServe},
        {.name = "open-door",
         .summary = "Open the door of one terminal.",
         .options = {unlistedYes()},
         .needsTerminals = true,
         .run = cmdOpenDoor},
        {.name = "clear-admins",
         .summary = "Clear the administrators of one terminal (asks first).",
         .needsTerminals = true,
         .asks = true,
         .run = cmdClearAdmins},
        {.name = "records",
         .summary = "Count the records of a range of days.",
         .run = cmdRecords,
         .actions =
             {
                 {.name = "count",
                  .summary = "The records from the first day 00:00 up to, not including, the "
                             "day after the last one, 00:00; then, when some punches of the "
                             "range are not shown, how many and why.",
                  .usage = "--from YYYY-MM-DD --to YYYY-MM-DD",
                  .options = dayRange(),
                  .run = cmdRecordsCount},
             }},
        {.name = "export",
         .summary = "Export the records of a range of days to a text, CSV or xlsx file.",
         .usage = "--from YYYY-MM-DD --to YYYY-MM-DD --out FILE [options]",
         .options =
             dayRange() +
             QList<QCommandLineOption>{
                 valued("out", "FILE", "the file (required); its extension becomes the format's"),
                 valued("format", "txt|csv|xlsx", "default: from the extension of FILE"),
                 valued("fields", "MASK",
                        "sum of: 1 number, 2 name, 4 date/time, 8 terminal no.,\n"
                        "16 terminal name, 32 status, 64 status name,\n"
                        "128 department, 256 position (default 45); decimal,\n"
                        "or hexadecimal after 0x"),
                 valued("date-format", "PATTERN",
                        "yyyy yy m mm d dd h hh n nn s ss (default\n"
                        "\"yyyy-mm-dd hh:mm:ss\"; m after h is minutes)"),
                 valued("id-width", "N",
                        "employee numbers padded or cut to N digits; 0 as stored\n"
                        "(default 6)"),
                 valued("separator", "SYMBOL",
                        "txt only: , ; _ / - Tab Space (default "
                        "Tab)"),
                 valued("separator-count", "N",
                        "txt only: the symbol repeated N times, 0 to 9 (default 1)"),
             },
         .asks = true,
         .run = cmdExport},
    };
    return table;
}

} // namespace mirelo::cli
