// The clock and control commands: sync-time and init over the selected terminals, open-door and
// clear-admins on one terminal.
#include "cli/cli_commands.h"
#include "ops/batch_runner.h"

namespace mirelo::cli {

namespace {

// The batch of the window's ribbon button: the same question (asked here only where the window
// offers Cancel as its default, i.e. for destructive operations), lines and end text.
int runBatchCommand(CliApp& app, const char* command, ops::OperationId id,
                    const QCommandLineParser& args) {
    const bool yes = args.isSet(QStringLiteral("yes"));
    const ops::BatchPlan plan = ops::prepareBatch(id, app.terminals);
    if (!plan.ok())
        return app.failure(plan.refusal);
    if (plan.defaultButton == ops::DefaultButton::Cancel) {
        if (const int rc = app.confirm(QString::fromLatin1(command), plan.confirmation, yes);
            rc != ExitOk)
            return rc;
    }
    return app.runPlan(plan);
}

// The context menu's pattern on the one terminal the command line names.
int runSingleCommand(CliApp& app, const char* command, ops::SingleOperationId id,
                     const QCommandLineParser& args) {
    const bool yes = args.isSet(QStringLiteral("yes"));
    int row = -1;
    int ticked = 0;
    for (int r = 0; r < app.terminals.size(); ++r) {
        if (app.terminals[r].checked) {
            ++ticked;
            row = r;
        }
    }
    if (!app.terminalsNamed || ticked != 1)
        return app.usageError(QString::fromLatin1(command) +
                              QStringLiteral(" works on one terminal: name it with --terminal N, "
                                             "or with one --tcp/--serial and --id"));
    ops::SinglePlan plan = ops::prepareSingle(id, app.terminals[row], row);
    if (plan.needsConfirmation()) {
        if (const int rc = app.confirm(QString::fromLatin1(command), plan.confirmation, yes);
            rc != ExitOk)
            return rc;
    }
    return app.runSinglePlan(plan);
}

} // namespace

int cmdSyncTime(CliApp& app, const QCommandLineParser& args) {
    return runBatchCommand(app, "sync-time", ops::OperationId::SyncTime, args);
}

int cmdInit(CliApp& app, const QCommandLineParser& args) {
    return runBatchCommand(app, "init", ops::OperationId::Init, args);
}

int cmdOpenDoor(CliApp& app, const QCommandLineParser& args) {
    return runSingleCommand(app, "open-door", ops::SingleOperationId::OpenDoor, args);
}

int cmdClearAdmins(CliApp& app, const QCommandLineParser& args) {
    return runSingleCommand(app, "clear-admins", ops::SingleOperationId::ClearMG, args);
}

} // namespace mirelo::cli
