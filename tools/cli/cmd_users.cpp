// Users and fingerprints on the terminals: users backup | restore | upload | download-fingerprints
// | delete, the window's batches of the same names with the same lines.
#include "cli/cli_commands.h"
#include "ops/batch_runner.h"
#include "ops/user_transfer.h"

namespace mirelo::cli {

namespace {

// One user batch over the selected terminals (registered ones, so that rights are stored under
// the terminal's number). The employee operations take the employees named by --employee, in
// the order given, as the window takes the selected rows.
int runUserBatch(CliApp& app, const QCommandLineParser& args, const char* command,
                 ops::OperationId id, bool asks) {
    const bool onEmployees = ops::operation(id).onEmployees;
    QStringList numbers;
    if (onEmployees) {
        for (const QString& v : args.values(QStringLiteral("employee")))
            for (const QString& n : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
                numbers << n.trimmed();
        if (numbers.isEmpty())
            return app.usageError(QStringLiteral("%1 needs --employee N").arg(app.command));
    }
    if (const int rc = app.useRegistrations(); rc != ExitOk)
        return rc;
    ops::BatchPlan plan = ops::prepareBatch(id, app.terminals, !numbers.isEmpty());
    if (!plan.ok())
        return app.failure(plan.refusal);
    if (asks) {
        if (const int rc = app.confirm(QString::fromLatin1(command), plan.confirmation,
                                       args.isSet(QStringLiteral("yes")));
            rc != ExitOk)
            return rc;
    }
    if (!app.openDatabase())
        return ExitFailed;
    ops::EmployeeSnapshot employees;
    if (onEmployees) {
        QStringList missing;
        QString error;
        employees = ops::loadEmployees(app.db, numbers, &missing, &error);
        if (!error.isEmpty())
            return app.failure(QStringLiteral("cannot read the employees: ") + error);
        if (!missing.isEmpty())
            return app.failure(QStringLiteral("no employee numbered ") +
                               missing.join(QStringLiteral(", ")));
    }
    plan.routine = ops::userRoutine(id, employees);
    return app.runPlan(plan);
}

} // namespace

int cmdUsers(CliApp& app, const QCommandLineParser& args) {
    const QStringList rest = args.positionalArguments();
    if (rest.isEmpty())
        return app.usageError(QStringLiteral(
            "users takes an action: backup, restore, upload, download-fingerprints or delete"));
    return app.usageError(QStringLiteral("users: unknown action ") + rest.first());
}

int cmdUsersBackup(CliApp& app, const QCommandLineParser& args) {
    return runUserBatch(app, args, "users backup", ops::OperationId::Backup, false);
}

int cmdUsersRestore(CliApp& app, const QCommandLineParser& args) {
    return runUserBatch(app, args, "users restore", ops::OperationId::Restore, false);
}

int cmdUsersUpload(CliApp& app, const QCommandLineParser& args) {
    return runUserBatch(app, args, "users upload", ops::OperationId::UpFP, false);
}

int cmdUsersDownloadFingerprints(CliApp& app, const QCommandLineParser& args) {
    return runUserBatch(app, args, "users download-fingerprints", ops::OperationId::DownFP, false);
}

int cmdUsersDelete(CliApp& app, const QCommandLineParser& args) {
    return runUserBatch(app, args, "users delete", ops::OperationId::DelU2, true);
}

} // namespace mirelo::cli
