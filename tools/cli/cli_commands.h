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
int cmdParams(CliApp& app, const QCommandLineParser& args);
int cmdParamsGet(CliApp& app, const QCommandLineParser& args);
int cmdParamsSet(CliApp& app, const QCommandLineParser& args);
int cmdStatusList(CliApp& app, const QCommandLineParser& args);
int cmdStatusListShow(CliApp& app, const QCommandLineParser& args);
int cmdStatusListSet(CliApp& app, const QCommandLineParser& args);

// A value for one field of a listing line: a tab, line break or other control character inside
// it (a name read from a terminal, say) would split the line for whoever reads it, so each is
// shown as a blank.
QString listField(QString s);
int cmdBells(CliApp& app, const QCommandLineParser& args);
int cmdBellsShow(CliApp& app, const QCommandLineParser& args);
int cmdBellsSet(CliApp& app, const QCommandLineParser& args);
int cmdDoorPeriod(CliApp& app, const QCommandLineParser& args);
int cmdDoorPeriodSet(CliApp& app, const QCommandLineParser& args);
int cmdGroup(CliApp& app, const QCommandLineParser& args);
int cmdGroupSet(CliApp& app, const QCommandLineParser& args);
int cmdUsers(CliApp& app, const QCommandLineParser& args);
int cmdUsersBackup(CliApp& app, const QCommandLineParser& args);
int cmdUsersRestore(CliApp& app, const QCommandLineParser& args);
int cmdUsersUpload(CliApp& app, const QCommandLineParser& args);
int cmdUsersDownloadFingerprints(CliApp& app, const QCommandLineParser& args);
int cmdUsersDelete(CliApp& app, const QCommandLineParser& args);
int cmdPassword(CliApp& app, const QCommandLineParser& args);
int cmdPasswordSet(CliApp& app, const QCommandLineParser& args);
int cmdPasswordClear(CliApp& app, const QCommandLineParser& args);
int cmdNetwork(CliApp& app, const QCommandLineParser& args);
int cmdNetworkGet(CliApp& app, const QCommandLineParser& args);
int cmdNetworkSet(CliApp& app, const QCommandLineParser& args);
int cmdInfo(CliApp& app, const QCommandLineParser& args);
int cmdMessages(CliApp& app, const QCommandLineParser& args);
int cmdMessagesList(CliApp& app, const QCommandLineParser& args);
int cmdMessagesAdd(CliApp& app, const QCommandLineParser& args);
int cmdMessagesDelete(CliApp& app, const QCommandLineParser& args);

} // namespace mirelo::cli
