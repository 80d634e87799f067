/*
 * Builds the dispatch table of mirelo-cli, which is one list of CliCommand rows. Each row gives a
 * command's name, its one-line summary, its usage text, its own options and the function that runs
 * it, with nested rows for commands that take an action name ("terminals add"). A few local
 * helpers build the QCommandLineOption values the rows share, so that every option name is read as
 * Latin-1 and every description as UTF-8. The needsTerminals and asks flags add no options here:
 * commonOptions() adds the terminal selection and --yes for them, so a row lists only the options
 * that belong to it alone. The table is built on the first call, and every later call returns the
 * same vector.
 */
#include "cli/cli_commands.h"
#include "cli/cli_app.h"

namespace mirelo::cli {

namespace {

// An option without a value, such as --usb or --all, which the command tests for presence only.
QCommandLineOption flag(const char* name, const char* description) {
    // The description goes through fromUtf8, so any non-ASCII character in a help literal reaches
    // the help text intact; the name goes through fromLatin1, and every name in this table is
    // plain ASCII.
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description));
}

// An option that takes a value; valueName is only the placeholder that help prints after the name
// (the "N" of --number), and the parser does not check the value against it.
QCommandLineOption valued(const char* name, const char* valueName, const char* description) {
    // The three-argument constructor is the one that marks the option as taking a value; without
    // valueName the parser would treat "--number 5" as a flag followed by the positional argument
    // "5".
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description),
                              QString::fromLatin1(valueName));
}

// --yes where a command never asks: taken, as it always was, but not offered.
QCommandLineOption unlistedYes() {
    // Starts from yesOption() so that the name, the -y alias and the description stay the same as
    // those of the real --yes.
    QCommandLineOption o = yesOption();
    // sync-time and open-door never ask, yet they put this in their rows: their parser still
    // accepts --yes or -y, so a command line that passes it is not refused as a usage error, while
    // their help does not offer it.
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    return o;
}

// Shared by the upload, download-fingerprints and delete actions of users, so all three accept
// --employee in the same way. Each call builds a new instance for its row. QCommandLineParser
// returns one value for each repetition and does not split on commas, so the comma lists promised
// in the description must be split by whoever reads the values.
QCommandLineOption employeeOption() {
    return valued("employee", "N",
                  "an employee number; repeat it (or separate numbers by commas)\n"
                  "for more, taken in the order given");
}

// Takes the option by value, so an option built in place, such as serve's valued("clock-start",
// ...), can be hidden and returned in one expression.
QCommandLineOption hidden(QCommandLineOption o) {
    // HiddenFromHelp only leaves the option out of the help text; the parser still accepts it and
    // returns its value, which is how serve takes --clock-start without listing it.
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    return o;
}

// The --from/--to pair is shared by "records count" and export. Export joins its own options after
// it with QList's operator+, so in its help the two day options come first, before --out.
QList<QCommandLineOption> dayRange() {
    // QCommandLineParser has no idea of a required option: within this table "(required)" is only
    // help text, and a missing --from simply gives an empty value.
    return {valued("from", "YYYY-MM-DD", "the first day (required)"),
            valued("to", "YYYY-MM-DD", "the last day (required)")};
}

} // namespace

// To add a command: a cmd_<group>.cpp with its entry function, its declaration in
// cli_commands.h and one row here; its options go in the row, the common ones
// (commonOptions()) come with needsTerminals and asks.
const QVector<CliCommand>& commandTable() {
    // A function-local static is built once, on the first call, and C++11 makes that first
    // initialisation thread-safe. It lives until exit, so the references and the const CliCommand
    // pointers that callers take to rows stay valid. The rows use designated initialisers, which
    // must follow the order in which CliCommand declares its members (name, summary, usage,
    // options, takesArguments, needsTerminals, asks, run, actions). Members may be skipped, but
    // putting them out of order does not compile. A skipped member keeps its default, for example
    // usage "" or run nullptr.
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
        {.name = "users",
         .summary = "Move users and fingerprints between the terminals and the database.",
         // Its usage lists the actions' options, --yes of delete among them.
         .asks = true,
         .run = cmdUsers,
         .actions =
             {
                 {.name = "backup",
                  .summary = "Every user of the terminals into the database, and their "
                             "fingerprints into Template/.",
                  .needsTerminals = true,
                  .run = cmdUsersBackup},
                 {.name = "restore",
                  .summary = "Every employee with rights on a terminal back to it, with "
                             "their fingerprints.",
                  .needsTerminals = true,
                  .run = cmdUsersRestore},
                 {.name = "upload",
                  .summary = "The employees named to the terminals they have rights on, with "
                             "their fingerprints.",
                  .usage = "--employee N [--employee N...]",
                  .options = {employeeOption()},
                  .needsTerminals = true,
                  .run = cmdUsersUpload},
                 {.name = "download-fingerprints",
                  .summary = "The fingerprints of the employees named into Template/.",
                  .usage = "--employee N [--employee N...]",
                  .options = {employeeOption()},
                  .needsTerminals = true,
                  .run = cmdUsersDownloadFingerprints},
                 {.name = "delete",
                  .summary = "Delete the employees named on the terminals, and their rights "
                             "there (asks first).",
                  .usage = "--employee N [--employee N...] [--yes]",
                  .options = {employeeOption()},
                  .needsTerminals = true,
                  .asks = true,
                  .run = cmdUsersDelete},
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
        {.name = "bells",
         .summary = "Show the stored bell schedule or write a new one to the terminals.",
         .run = cmdBells,
         .actions =
             {
                 {.name = "show",
                  .summary = "The stored bells: slot, time, day mask and days.",
                  .run = cmdBellsShow},
                 {.name = "set",
                  .summary = "Store the bells (at most 30), then write them to the terminals; "
                             "DAYS as mon-fri (the default), sat,sun or none.",
                  .usage = "HH:MM[/DAYS]...",
                  .takesArguments = true,
                  .needsTerminals = true,
                  .run = cmdBellsSet},
             }},
        {.name = "door-period",
         .summary = "Write a door time period to the terminals.",
         .run = cmdDoorPeriod,
         .actions =
             {
                 {.name = "set",
                  .summary = "Write period N (1-32); days not given keep their stored window.",
                  .usage = "N [--all W] [--mon W] ... [--sun W]",
                  .options = {valued("all", "HH:MM-HH:MM", "the window of every day"),
                              valued("mon", "HH:MM-HH:MM", "Monday's window"),
                              valued("tue", "HH:MM-HH:MM", "Tuesday's window"),
                              valued("wed", "HH:MM-HH:MM", "Wednesday's window"),
                              valued("thu", "HH:MM-HH:MM", "Thursday's window"),
                              valued("fri", "HH:MM-HH:MM", "Friday's window"),
                              valued("sat", "HH:MM-HH:MM", "Saturday's window"),
                              valued("sun", "HH:MM-HH:MM", "Sunday's window")},
                  .takesArguments = true,
                  .needsTerminals = true,
                  .run = cmdDoorPeriodSet},
             }},
        {.name = "group",
         .summary = "Write an access group to the terminals.",
         .run = cmdGroup,
         .actions =
             {
                 {.name = "set",
                  .summary = "Write group N (2-16); periods not given keep their stored value.",
                  .usage = "N [--period1 P] ... [--period4 P]",
                  .options = {valued("period1", "P", "time period 1: 1-32 or none"),
                              valued("period2", "P", "time period 2: 1-32 or none"),
                              valued("period3", "P", "time period 3: 1-32 or none"),
                              valued("period4", "P", "time period 4: 1-32 or none")},
                  .takesArguments = true,
                  .needsTerminals = true,
                  .run = cmdGroupSet},
             }},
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
        {.name = "password",
         .summary = "Set or remove the console's administrator password.",
         .asks = true, // "password clear" does
         .run = cmdPassword,
         .actions =
             {
                 {.name = "set",
                  .summary = "Read the new password twice from standard input (one line each, "
                             "not shown on a terminal) and store it; an empty one removes the "
                             "login.",
                  .run = cmdPasswordSet},
                 {.name = "clear",
                  .summary = "Remove the password: the console starts without a login (asks "
                             "first).",
                  .asks = true,
                  .run = cmdPasswordClear},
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
        {.name = "network",
         .summary = "Read or change the network parameters of terminals.",
         .run = cmdNetwork,
         .actions =
             {
                 {.name = "get",
                  .summary = "IP address, gateway, mask, MAC and server address.",
                  .needsTerminals = true,
                  .run = cmdNetworkGet},
                 {.name = "set",
                  .summary = "Change the given fields; the rest is written back as read. The "
                             "terminal takes them after a restart.",
                  .usage = "[--ip A] [--gateway G] [--mask M]",
                  .options = {valued("ip", "A", "the IP address (one terminal only)"),
                              valued("gateway", "G", "the default gateway"),
                              valued("mask", "M", "the subnet mask")},
                  .needsTerminals = true,
                  .run = cmdNetworkSet},
             }},
        {.name = "info",
         .summary = "The counts of employees, fingerprints, passwords, cards and records, and "
                    "the firmware version.",
         .needsTerminals = true,
         .run = cmdInfo},
        {.name = "messages",
         .summary = "List, add or delete the messages of terminals.",
         .asks = true, // messages delete --all
         .run = cmdMessages,
         .actions =
             {
                 {.name = "list",
                  .summary = "Index, type, employee, name, start, end and text, tab-separated.",
                  .needsTerminals = true,
                  .run = cmdMessagesList},
                 {.name = "add",
                  .summary = "Add a message for everybody, or for one employee.",
                  .usage = "[--employee N] [--start YYYY-MM-DD] [--end YYYY-MM-DD] TEXT",
                  .options = {valued("employee", "N", "the employee on file (default 0: public)"),
                              valued("start", "YYYY-MM-DD", "the first day (default today)"),
                              valued("end", "YYYY-MM-DD", "the last day (default today)")},
                  .takesArguments = true,
                  .needsTerminals = true,
                  .run = cmdMessagesAdd},
                 {.name = "delete",
                  .summary = "Delete the messages of the given indexes (stops at the first "
                             "refusal), or all of them (asks first).",
                  .usage = "INDEX... | --all",
                  .options = {flag("all", "every message")},
                  .takesArguments = true,
                  .needsTerminals = true,
                  .asks = true,
                  .run = cmdMessagesDelete},
             }},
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
        {.name = "params",
         .summary = "Read or write the terminals' working parameters.",
         .run = cmdParams,
         .actions =
             {
                 {.name = "get",
                  .summary = "Both parameter blocks of each terminal as NAME=VALUE lines.",
                  .needsTerminals = true,
                  .run = cmdParamsGet},
                 {.name = "set",
                  .summary = "Read each terminal's parameters, change the named ones, write them "
                             "back (limited as the dialog limits them) and keep them in "
                             "MachineInfo.dat. Names: CommPassword SleepTime Volume RecordAlarm "
                             "RepeatAtt WiegandHead LockTime (digits, or empty); DTFormat "
                             "TTFormat VerPrecision WorkCode RealTime Ring UpdateFP WiegandMode "
                             "(the index of a choice).",
                  .usage = "NAME=VALUE...",
                  .takesArguments = true,
                  .needsTerminals = true,
                  .run = cmdParamsSet},
             }},
        {.name = "status-list",
         .summary = "Show the attendance status descriptions, or change them and send them to "
                    "the terminals.",
         .run = cmdStatusList,
         .actions =
             {
                 {.name = "show",
                  .summary = "Number, code and description of each status; \"sent\" marks "
                             "those the terminals get.",
                  .run = cmdStatusListShow},
                 {.name = "set",
                  .summary = "Store the descriptions of statuses N (0-15), then write the "
                             "status list to the terminals.",
                  .usage = "N=TEXT...",
                  .takesArguments = true,
                  .needsTerminals = true,
                  .run = cmdStatusListSet},
             }},
    };
    // The order of the vector, and of each actions list, is the order that --help lists. When
    // usage is empty, the usage line shows "[options]" if the row has options: download has no
    // usage but has --all, so it gets "[options]", while model gets nothing after its name. The
    // parent rows users, password and messages set asks so that their usage line, which lists
    // their actions' options, also takes --yes. In export's help, the --fields default 45 is the
    // sum 1+4+8+32: number, date/time, terminal no. and status.
    return table;
}

} // namespace mirelo::cli
