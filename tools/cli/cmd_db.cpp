#include "cli/cli_commands.h"
#include "store/database.h"
#include "store/schema.h"

namespace mirelo::cli {

// "db check": opens the database as start-up does (only the default one is created when missing;
// the schema is upgraded, the status rows are ensured) and reports the connection, the engine
// and whether the schema is complete.
int cmdDbCheck(CliApp& app, const QCommandLineParser&) {
    // Try the connection on its own first so the report can say why it does not open.
    {
        QString error = store::missingDatabaseFile(app.settings.dbConnection, app.appDir);
        if (error.isEmpty()) {
            const store::OpenResult probe = store::Database::open(
                app.settings.dbConnection, QStringLiteral("mirelo-cli-db-check"));
            error = probe.ok() ? QString() : probe.error;
        }
        store::Database::close(QStringLiteral("mirelo-cli-db-check"));
        if (!error.isEmpty()) {
            store::SchemaReport failed;
            failed.connection = app.settings.dbConnection;
            failed.openError = error;
            app.out << store::formatSchemaReport(failed) << '\n';
            app.out.flush();
            return ExitFailed;
        }
    }
    if (!app.openDatabase()) {
        store::SchemaReport failed;
        failed.connection = app.settings.dbConnection;
        failed.opened = false;
        app.out << store::formatSchemaReport(failed) << '\n';
        app.out.flush();
        return ExitFailed;
    }
    const store::SchemaReport report = store::schemaReport(app.db, app.settings.dbConnection);
    app.out << store::formatSchemaReport(report) << '\n';
    app.out.flush();
    return report.complete() ? ExitOk : ExitFailed;
}

// "db" without its action, or with one it does not have.
int cmdDb(CliApp& app, const QCommandLineParser&) {
    return app.usageError(QStringLiteral("db: expected 'db check'"));
}

} // namespace mirelo::cli
