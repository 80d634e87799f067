#pragma once
#include "cli/cli_app.h"

namespace mirelo::cli {

// Entry functions of the commands; the dispatch table is in cli_commands.cpp.
int cmdModel(CliApp& app, const QStringList& args);
int cmdTerminals(CliApp& app, const QStringList& args);
int cmdSyncTime(CliApp& app, const QStringList& args);
int cmdInit(CliApp& app, const QStringList& args);
int cmdOpenDoor(CliApp& app, const QStringList& args);
int cmdClearAdmins(CliApp& app, const QStringList& args);
int cmdDownload(CliApp& app, const QStringList& args);
int cmdClearRecords(CliApp& app, const QStringList& args);
int cmdWriteBackRecords(CliApp& app, const QStringList& args);
int cmdMonitor(CliApp& app, const QStringList& args);
int cmdRecords(CliApp& app, const QStringList& args);
int cmdExport(CliApp& app, const QStringList& args);
int cmdDb(CliApp& app, const QStringList& args);
int cmdEmployees(CliApp& app, const QStringList& args);

} // namespace mirelo::cli
