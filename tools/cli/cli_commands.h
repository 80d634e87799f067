#pragma once
#include "cli/cli_app.h"

namespace mirelo::cli {

// Entry functions of the commands, given what their parsers found; the dispatch table is in
// cli_commands.cpp.
int cmdModel(CliApp& app, const QCommandLineParser& args);
// A command with actions gets its arguments when none of the actions is named.
int cmdTerminals(CliApp& app, const QCommandLineParser& args);
int cmdTerminalsList(CliApp& app, const QCommandLineParser& args);
int cmdTerminalsAdd(CliApp& app, const QCommandLineParser& args);
int cmdTerminalsRemove(CliApp& app, const QCommandLineParser& args);
int cmdSyncTime(CliApp& app, const QCommandLineParser& args);
int cmdInit(CliApp& app, const QCommandLineParser& args);
int cmdOpenDoor(CliApp& app, const QCommandLineParser& args);
int cmdClearAdmins(CliApp& app, const QCommandLineParser& args);
int cmdDownload(CliApp& app, const QCommandLineParser& args);
int cmdClearRecords(CliApp& app, const QCommandLineParser& args);
int cmdWriteBackRecords(CliApp& app, const QCommandLineParser& args);
int cmdMonitor(CliApp& app, const QCommandLineParser& args);
int cmdServe(CliApp& app, const QCommandLineParser& args);
int cmdRecords(CliApp& app, const QCommandLineParser& args);
int cmdRecordsCount(CliApp& app, const QCommandLineParser& args);
int cmdExport(CliApp& app, const QCommandLineParser& args);
int cmdDb(CliApp& app, const QCommandLineParser& args);
int cmdDbCheck(CliApp& app, const QCommandLineParser& args);
int cmdEmployees(CliApp& app, const QCommandLineParser& args);
int cmdEmployeesList(CliApp& app, const QCommandLineParser& args);

} // namespace mirelo::cli
