#pragma once
#include "store/database.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace mirelo::store {

// One step of the schema upgrade: its statements for the connection's engine, run in order;
// the step stops at its first failing statement, and a failing step never stops the upgrade.
struct SchemaStep {
    QString name;
    QStringList statements;
};

struct SchemaStepResult {
    QString name;
    bool ok = false;
    QString error;
};

struct UpgradeResult {
    bool bootstrapped = false;    // the database held none of the base tables and got them
    bool alreadyUpgraded = false; // T_UpdateClient was there: no upgrade step ran
    QVector<SchemaStepResult> steps;
    QVector<SchemaStepResult> additions; // what ensureStartupAdditions made or tried
};

// The unique index on every stored field of a punch (Userid, CheckTime, Sensorid, CheckType,
// WorkType, AttFlag). Made at start-up where the stored punches allow it; a table already
// holding a punch twice goes without it.
inline constexpr const char* kUniquePunchIndex = "UX_Checkinout_Punch";

// The base tables (Userinfo, Dept, Checkinout, FingerClient, BasePara, CheckLog, Usershift,
// UserTempshift, UserLeave) as they are before any upgrade, for `engine`.
QVector<SchemaStep> baseTableSteps(DbEngine engine);
// The upgrade after the T_UpdateClient test, in order, for `engine`, indexes last.
QVector<SchemaStep> upgradeSteps(DbEngine engine);

// Creates the base tables when the database holds none of them (a new, empty database).
bool bootstrapBaseTables(const QSqlDatabase& db);

// What every start checks and makes, whether or not the upgrade ran: the extra columns of
// V_UserClient (Groupid, UserFlag, MgFlag) and V_Record (WorkType, AttFlag) on a view that
// lacks them, and the indexes on Checkinout and UserPower that are missing. Each is tried on
// its own and its failure ignored (and reported back); nothing present is touched.
QVector<SchemaStepResult> ensureStartupAdditions(const QSqlDatabase& db);

// Runs once right after the connection opens: the bootstrap of a new database, then the
// upgrade unless T_UpdateClient exists, then ensureStartupAdditions. Every step's failure is
// ignored (and reported back).
UpgradeResult upgradeSchema(const QSqlDatabase& db);

// Whether an index of that name exists in the connection's schema.
bool indexExists(const QSqlDatabase& db, const QString& name);

// What `mirelo-cli db check` prints: the connection, the engine and what the schema lacks.
struct SchemaReport {
    QString connection;
    DbEngine engine = DbEngine::Unknown;
    bool opened = false;
    QString openError;
    bool upgraded = false; // T_UpdateClient present
    int statusRows = 0;    // rows 0..15 present in Status
    QStringList missing;   // "table X", "column X.Y", "view X", "index X", "Status row n"
    // The engine's quick integrity check (SQLite's quick_check): its findings, empty when it
    // passed; not run on PostgreSQL, which has no such check of its own.
    bool integrityChecked = false;
    QStringList integrityErrors;

    bool complete() const { return opened && missing.isEmpty() && integrityErrors.isEmpty(); }
};
SchemaReport schemaReport(const QSqlDatabase& db, const QString& connection);
// Lines such as "connection: ...", "engine: SQLite", "schema: complete" / "schema: incomplete".
QString formatSchemaReport(const SchemaReport& r);

} // namespace mirelo::store
