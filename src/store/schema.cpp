/*
 * Creates, upgrades and checks the database schema for SQLite and PostgreSQL through Qt SQL.
 * typesFor() gives the column types that differ by engine, and the step builders return named
 * lists of statements that runStep() executes in order. upgradeSchema() is the start-up path: it
 * creates the base tables only when none exist, runs the upgrade steps unless T_UpdateClient
 * already exists, then rebuilds outdated views and adds missing indexes. The base tables lack
 * columns such as Userinfo.Picture and FingerClient.ClientNumber, which the upgrade steps add.
 * schemaReport() only reads: it checks every object, column and index listed here plus sixteen
 * Status rows, and formatSchemaReport() turns the result into text lines.
 */
#include "store/schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace mirelo::store {

namespace {

// Every engine that is not PostgreSQL gets the SQLite forms throughout this file.
bool isPg(DbEngine e) {
    return e == DbEngine::PostgreSQL;
}

// Column types that differ between the engines. Times are text on SQLite so that text order
// is time order; "bit" columns are boolean on PostgreSQL (bind them as bool).
struct Types {
    QString autoKey;  // auto-increment integer primary key
    QString dateTime; // a point in time
    // Boolean on PostgreSQL; an integer holding 0 or 1 on SQLite.
    QString bit;
    QString bitFalse; // default of a bit column
    // bytea on PostgreSQL, blob on SQLite; used for Userinfo.Picture.
    QString blob;
    QString text; // text without a given length
    QString now;  // default: the current local time
};

// autoKey carries PRIMARY KEY itself because SQLite accepts AUTOINCREMENT only on an integer
// primary key; PostgreSQL uses serial.
Types typesFor(DbEngine e) {
    if (isPg(e))
        return {QStringLiteral("serial PRIMARY KEY"),
                QStringLiteral("timestamp(0)"),
                QStringLiteral("boolean"),
                QStringLiteral("false"),
                QStringLiteral("bytea"),
                QStringLiteral("text"),
                QStringLiteral("LOCALTIMESTAMP(0)")};
    // SQLite accepts a function call as a column default only inside parentheses, hence the
    // brackets around datetime('now','localtime').
    return {QStringLiteral("integer PRIMARY KEY AUTOINCREMENT"),
            QStringLiteral("text"),
            QStringLiteral("integer"),
            QStringLiteral("0"),
            QStringLiteral("blob"),
            QStringLiteral("text"),
            QStringLiteral("(datetime('now','localtime'))")};
}

// The objects and columns the program reads and writes; the schema report checks them all.
struct Required {
    const char* kind; // "table" or "view"
    const char* name;
    // Each column must be selectable from the object; the report names every one that is not.
    QStringList columns;
};

const QVector<Required>& requiredObjects() {
    // Built once on first use. Names must match the CREATE statements as spelled, Brithday
    // included.
    static const QVector<Required> objs = {
        {"table", "Userinfo", {"Userid",      "Name",      "Sex",        "Pwd",       "Deptid",
                               "Nation",      "Brithday",  "EmployDate", "Telephone", "Duty",
                               "NativePlace", "IDCard",    "Address",    "Mobile",    "Educated",
                               "Polity",      "Specialty", "Remark",     "MgFlag",    "Cardnum",
                               "Picture",     "UserFlag",  "Groupid"}},
        {"table", "Dept", {"Deptid", "DeptName", "SupDeptid"}},
        {"table",
         "Checkinout",
         {"Logid", "Userid", "CheckTime", "CheckType", "Sensorid", "WorkType", "AttFlag"}},
        {"table",
         "FingerClient",
         {"ClientNumber", "Clientid", "ClientName", "LinkMode", "IPaddress", "Baudrate",
          "RecStatus", "FloorID", "MachineType"}},
        {"table", "BasePara", {"Company", "IsAutoDownRec", "DownRecTime"}},
        {"table", "CheckLog", {"Userid"}},
        {"table", "Usershift", {"Userid"}},
        {"table", "UserTempshift", {"Userid"}},
        {"table", "UserLeave", {"Userid"}},
        {"table", "Status", {"Statusid", "StatusChar", "StatusText"}},
        {"table", "UserPower", {"Logid", "Userid", "ClientNumber", "PowerFlag"}},
        {"table", "T_UpdateClient", {"Clientid"}},
        {"table",
         "T_Checkinout",
         {"Logid", "Userid", "CheckTime", "CheckType", "Sensorid", "Checked", "WorkType",
          "AttFlag"}},
        {"view",
         "V_UserClient",
         {"Logid", "Userid", "ClientNumber", "PowerFlag", "Name", "Pwd", "Cardnum", "Groupid",
          "UserFlag", "MgFlag"}},
        {"view",
         "V_Record",
         {"Logid", "Userid", "CheckTime", "CheckType", "Sensorid", "Name", "Deptid", "Duty",
          "DeptName", "Clientid", "ClientName", "StatusText", "WorkType", "AttFlag"}},
    };
    return objs;
}

const QStringList& requiredIndexes() {
    static const QStringList idx = {
        QStringLiteral("IX_Checkinout_CheckTime"), QStringLiteral("IX_Checkinout_Punch"),
        QStringLiteral("IX_UserPower_User"), QStringLiteral("IX_UserPower_Client")};
    return idx;
}

bool probe(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    // Forward-only, because the rows of these probes are never read.
    q.setForwardOnly(true);
    // Success of exec is the whole answer; any error, such as a missing table or column, reads as
    // false.
    return q.exec(sql);
}

bool objectExists(const QSqlDatabase& db, const QString& name) {
    // WHERE 1=0 returns no rows, so the query only tests that the name resolves.
    return probe(db, QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(name));
}

bool indexPresent(const QSqlDatabase& db, const QString& name) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok;
    // PostgreSQL stores unquoted identifiers in lower case, hence the lower-cased name; SQLite
    // keeps names as written, so its query compares lower(name).
    if (isPg(engineOf(db)))
        ok = execSql(q,
                     QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() "
                                    "AND indexname = ?"),
                     {name.toLower()});
    else
        ok = execSql(q,
                     QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' "
                                    "AND lower(name) = ?"),
                     {name.toLower()});
    // True only when the query ran and found a row.
    return ok && q.next();
}

// If any one of these exists, the database is treated as not new.
const QStringList& baseTableNames() {
    static const QStringList names = {QStringLiteral("Userinfo"),   QStringLiteral("Dept"),
                                      QStringLiteral("Checkinout"), QStringLiteral("FingerClient"),
                                      QStringLiteral("BasePara"),   QStringLiteral("CheckLog"),
                                      QStringLiteral("Usershift"),  QStringLiteral("UserTempshift"),
                                      QStringLiteral("UserLeave")};
    return names;
}

// Statements run in order and stop at the first failure. Those already run stay done, so a step
// can be left half complete. ok starts true, so a step with no statements counts as done.
SchemaStepResult runStep(const QSqlDatabase& db, const SchemaStep& step) {
    SchemaStepResult r;
    r.name = step.name;
    r.ok = true;
    for (const QString& sql : step.statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            r.ok = false;
            r.error = q.lastError().text();
            break;
        }
    }
    return r;
}

QString userClientViewSql() {
    return QStringLiteral(
        "CREATE VIEW V_UserClient AS "
        "SELECT UserPower.Logid, UserPower.Userid, UserPower.ClientNumber, "
        "UserPower.PowerFlag, Userinfo.Name, Userinfo.Pwd, Userinfo.Cardnum, "
        "Userinfo.Groupid, Userinfo.UserFlag, Userinfo.MgFlag "
        "FROM UserPower INNER JOIN Userinfo ON UserPower.Userid = Userinfo.Userid");
}

QString recordViewSql() {
    return QStringLiteral(
        "CREATE VIEW V_Record AS "
        "SELECT Checkinout.Logid, Checkinout.Userid, Checkinout.CheckTime, "
        "Checkinout.CheckType, Checkinout.Sensorid, Userinfo.Name, Userinfo.Deptid, "
        "Userinfo.Duty, Dept.DeptName, FingerClient.Clientid, FingerClient.ClientName, "
        "Status.StatusText, Checkinout.WorkType, Checkinout.AttFlag "
        "FROM (((Checkinout INNER JOIN Userinfo ON Checkinout.Userid = Userinfo.Userid) "
        "INNER JOIN Dept ON Userinfo.Deptid = Dept.Deptid) "
        "INNER JOIN FingerClient ON Checkinout.Sensorid = FingerClient.ClientNumber) "
        "INNER JOIN Status ON Checkinout.CheckType = Status.StatusChar");
}

// The indexes made at every start where missing: range queries on record time, per-employee
// deletes and the duplicate-punch lookup of the record download, the enrolment lookups by
// employee and by terminal, and the unique punch index that keeps two writers from storing
// one punch twice (it cannot be made while the table holds doubled punches).
struct IndexDef {
    const char* name;
    const char* sql;
};

const QVector<IndexDef>& startupIndexes() {
    static const QVector<IndexDef> idx = {
        {"IX_Checkinout_CheckTime",
         "CREATE INDEX IX_Checkinout_CheckTime ON Checkinout (CheckTime)"},
        {"IX_Checkinout_Punch",
         "CREATE INDEX IX_Checkinout_Punch ON Checkinout (Userid, CheckTime, Sensorid)"},
        {"IX_UserPower_User", "CREATE INDEX IX_UserPower_User ON UserPower (Userid, ClientNumber)"},
        {"IX_UserPower_Client", "CREATE INDEX IX_UserPower_Client ON UserPower (ClientNumber)"},
        {kUniquePunchIndex, "CREATE UNIQUE INDEX UX_Checkinout_Punch ON Checkinout "
                            "(Userid, CheckTime, Sensorid, CheckType, WorkType, AttFlag)"},
    };
    return idx;
}

} // namespace

// One step per table, named after it; this holds only the tables made when a database is created
// from nothing.
QVector<SchemaStep> baseTableSteps(DbEngine engine) {
    const Types t = typesFor(engine);
    // SQLite cannot add an auto-increment column to a table later, so its Checkinout is born
    // with Logid; elsewhere the upgrade adds it like any other database it meets.
    const QString checkinoutKey =
        isPg(engine) ? QString() : QStringLiteral("Logid %1, ").arg(t.autoKey);
    // On PostgreSQL checkinoutKey is empty, so its Checkinout starts "(Userid ...". The two date
    // columns of Userinfo both take %1, the engine's date type.
    return {
        {QStringLiteral("Userinfo"),
         {QStringLiteral(
              "CREATE TABLE Userinfo (Userid varchar(20) NOT NULL PRIMARY KEY, Name varchar(50), "
              "Sex varchar(10), Pwd varchar(50), Deptid integer, Nation varchar(50), "
              "Brithday %1, EmployDate %1, Telephone varchar(50), Duty varchar(50), "
              "NativePlace varchar(50), IDCard varchar(50), Address varchar(150), "
              "Mobile varchar(50), Educated varchar(50), Polity varchar(50), "
              "Specialty varchar(50), Remark varchar(250), MgFlag smallint, Cardnum varchar(20), "
              "UserFlag integer, Groupid integer)")
              .arg(t.dateTime)}},
        {QStringLiteral("Dept"),
         {QStringLiteral("CREATE TABLE Dept (Deptid %1, DeptName varchar(50) NOT NULL UNIQUE, "
                         "SupDeptid integer NOT NULL DEFAULT 0)")
              .arg(t.autoKey)}},
        {QStringLiteral("Checkinout"),
         {QStringLiteral("CREATE TABLE Checkinout (%1Userid varchar(20) NOT NULL, CheckTime %2, "
                         "CheckType varchar(2), Sensorid varchar(10), "
                         "WorkType integer DEFAULT 0, AttFlag integer DEFAULT 0)")
              .arg(checkinoutKey, t.dateTime)}},
        {QStringLiteral("FingerClient"),
         {QStringLiteral("CREATE TABLE FingerClient (Clientid varchar(20), ClientName %1, "
                         "LinkMode integer, IPaddress varchar(50), Baudrate varchar(10), "
                         "FloorID integer DEFAULT 0)")
              .arg(t.text)}},
        {QStringLiteral("BasePara"),
         {QStringLiteral("CREATE TABLE BasePara (Company %1)").arg(t.text)}},
        {QStringLiteral("CheckLog"),
         {QStringLiteral("CREATE TABLE CheckLog (Userid varchar(20))")}},
        {QStringLiteral("Usershift"),
         {QStringLiteral("CREATE TABLE Usershift (Userid varchar(20))")}},
        {QStringLiteral("UserTempshift"),
         {QStringLiteral("CREATE TABLE UserTempshift (Userid varchar(20))")}},
        {QStringLiteral("UserLeave"),
         {QStringLiteral("CREATE TABLE UserLeave (Userid varchar(20))")}},
    };
}

// Steps are independent: each runs even when an earlier one failed, for example because its column
// or table already exists.
QVector<SchemaStep> upgradeSteps(DbEngine engine) {
    const Types t = typesFor(engine);
    const bool pg = isPg(engine);
    // PostgreSQL needs ADD COLUMN; SQLite accepts plain ADD.
    const QString add = pg ? QStringLiteral("ADD COLUMN") : QStringLiteral("ADD");
    QVector<SchemaStep> steps;
    // CheckTime defaults to the current local time and Checked to false, so an insert may give
    // only Userid.
    steps << SchemaStep{QStringLiteral("T_Checkinout"),
                        {QStringLiteral("CREATE TABLE T_Checkinout (Logid %1, "
                                        "Userid varchar(20) NOT NULL, CheckTime %2 DEFAULT %3, "
                                        "CheckType varchar(2) NULL, Sensorid varchar(10) NULL, "
                                        "Checked %4 DEFAULT %5 NOT NULL, "
                                        "WorkType integer DEFAULT 0 NOT NULL, "
                                        "AttFlag integer DEFAULT 0 NOT NULL)")
                             .arg(t.autoKey, t.dateTime, t.now, t.bit, t.bitFalse)}};
    // T_UpdateClient is the marker that upgradeSchema() and the report look for. Because each step
    // stands alone, the marker exists even when later steps fail.
    steps << SchemaStep{QStringLiteral("T_UpdateClient"),
                        {QStringLiteral("CREATE TABLE T_UpdateClient ("
                                        "Clientid varchar(10) NOT NULL PRIMARY KEY)")}};
    // SQLite adds one column per statement, so the pair becomes two independent steps.
    if (pg) {
        // In one statement both columns are added or neither.
        steps << SchemaStep{QStringLiteral("BasePara.IsAutoDownRec,DownRecTime"),
                            {QStringLiteral("ALTER TABLE BasePara ADD COLUMN IsAutoDownRec "
                                            "boolean, ADD COLUMN DownRecTime varchar(50)")}};
    } else {
        steps << SchemaStep{QStringLiteral("BasePara.IsAutoDownRec"),
                            {QStringLiteral("ALTER TABLE BasePara ADD IsAutoDownRec integer")}};
        steps << SchemaStep{QStringLiteral("BasePara.DownRecTime"),
                            {QStringLiteral("ALTER TABLE BasePara ADD DownRecTime varchar(50)")}};
    }
    steps << SchemaStep{QStringLiteral("Status"),
                        {QStringLiteral("CREATE TABLE Status (Statusid integer NOT NULL PRIMARY "
                                        "KEY, StatusChar varchar(2) NOT NULL, "
                                        "StatusText varchar(50) NOT NULL)")}};
    steps << SchemaStep{QStringLiteral("UserPower"),
                        {QStringLiteral("CREATE TABLE UserPower (Logid %1, "
                                        "Userid varchar(20) NOT NULL, "
                                        "ClientNumber varchar(10) NOT NULL, "
                                        "PowerFlag integer NOT NULL)")
                             .arg(t.autoKey)}};
    steps << SchemaStep{QStringLiteral("Userinfo.Picture"),
                        {QStringLiteral("ALTER TABLE Userinfo %1 Picture %2").arg(add, t.blob)}};
    steps << SchemaStep{
        QStringLiteral("FingerClient.ClientNumber"),
        {QStringLiteral("ALTER TABLE FingerClient %1 ClientNumber varchar(10)").arg(add)}};
    // On SQLite the Logid step is three statements. Against a Checkinout that already has Logid,
    // as the base table here does, the ALTER fails and runStep stops, so the UPDATE and trigger
    // never run. Otherwise existing rows copy their rowid, and the trigger fills Logid after each
    // insert that leaves it null.
    if (pg) {
        // Adding a serial column fills it for the rows already present and for later inserts.
        steps << SchemaStep{QStringLiteral("Checkinout.Logid"),
                            {QStringLiteral("ALTER TABLE Checkinout ADD COLUMN Logid serial")}};
    } else {
        // A Checkinout that lacks Logid (one not made by this program) takes its row id as
        // record number, now and for every later insert.
        steps << SchemaStep{
            QStringLiteral("Checkinout.Logid"),
            {QStringLiteral("ALTER TABLE Checkinout ADD Logid integer"),
             QStringLiteral("UPDATE Checkinout SET Logid = rowid"),
             QStringLiteral("CREATE TRIGGER Checkinout_Logid AFTER INSERT ON Checkinout "
                            "WHEN NEW.Logid IS NULL BEGIN "
                            "UPDATE Checkinout SET Logid = NEW.rowid WHERE rowid = NEW.rowid; "
                            "END")}};
    }
    steps << SchemaStep{
        QStringLiteral("FingerClient.RecStatus"),
        {QStringLiteral("ALTER TABLE FingerClient %1 RecStatus integer DEFAULT 0").arg(add)}};
    steps << SchemaStep{
        QStringLiteral("FingerClient.MachineType"),
        {QStringLiteral("ALTER TABLE FingerClient %1 MachineType integer DEFAULT 0").arg(add)}};
    // The restore of users reads Groupid, UserFlag and MgFlag from this view.
    steps << SchemaStep{QStringLiteral("V_UserClient"), {userClientViewSql()}};
    // The record grid shows the work code and the verification flags too.
    steps << SchemaStep{QStringLiteral("V_Record"), {recordViewSql()}};
    // The two view steps come last because they join columns that earlier steps add.
    return steps;
}

bool bootstrapBaseTables(const QSqlDatabase& db) {
    for (const QString& name : baseTableNames()) {
        // Returns at the first base table found, so a database holding any of them is left alone
        // even when others are missing.
        if (objectExists(db, name))
            return false;
    }
    // Results are not checked; a failed CREATE leaves that table out, which the schema report then
    // lists.
    for (const SchemaStep& step : baseTableSteps(engineOf(db)))
        runStep(db, step);
    return true;
}

// Public wrapper over the engine-specific catalog query.
bool indexExists(const QSqlDatabase& db, const QString& name) {
    return indexPresent(db, name);
}

// Views first, then indexes. Only an outdated view or a missing index adds an entry, so an
// up-to-date database returns an empty list.
QVector<SchemaStepResult> ensureStartupAdditions(const QSqlDatabase& db) {
    QVector<SchemaStepResult> out;
    // A view made before it carried these columns is made again with them; the drop and the
    // new view go together, so a view that cannot be made keeps its old form.
    const struct {
        const char* name;
        // Columns the current view has and an older one lacks; whether they select tells the two
        // apart.
        const char* columns;
        QString create;
    } views[] = {{"V_UserClient", "Groupid, UserFlag, MgFlag", userClientViewSql()},
                 {"V_Record", "WorkType, AttFlag", recordViewSql()}};
    for (const auto& v : views) {
        const QString name = QString::fromLatin1(v.name);
        // The view is skipped when absent or when its new columns already select, so only an
        // existing view lacking them is rebuilt.
        if (!objectExists(db, name) || probe(db, QStringLiteral("SELECT %1 FROM %2 WHERE 1=0")
                                                     .arg(QLatin1String(v.columns), name)))
            continue;
        // A copy of the handle refers to the same connection and, unlike the const reference,
        // allows transaction() and commit().
        QSqlDatabase conn = db;
        // If no transaction can begin, the statements still run, but a failed CREATE then leaves
        // the view dropped.
        const bool inTransaction = conn.transaction();
        // SQLite makes a view without looking at its tables: read it before keeping it.
        SchemaStepResult r = runStep(
            db,
            {name,
             {QStringLiteral("DROP VIEW %1").arg(name), v.create,
              QStringLiteral("SELECT %1 FROM %2 WHERE 1=0").arg(QLatin1String(v.columns), name)}});
        // Inside a transaction, any failed statement, the closing SELECT of the new columns
        // included, is rolled back with the drop, so the old view stays.
        if (inTransaction) {
            // A failed commit turns the result into a failure that carries the connection's error,
            // then rolls back like any other failure.
            if (r.ok && !conn.commit()) {
                r.ok = false;
                r.error = conn.lastError().text();
            }
            if (!r.ok)
                conn.rollback();
        }
        out << r;
    }
    for (const IndexDef& idx : startupIndexes()) {
        const QString name = QString::fromLatin1(idx.name);
        // Each index is checked by name and only a missing one is created. A failure, such as the
        // unique index meeting doubled punches, goes into its result and the other indexes still
        // proceed.
        if (!indexPresent(db, name))
            out << runStep(db, {name, {QString::fromLatin1(idx.sql)}});
    }
    return out;
}

UpgradeResult upgradeSchema(const QSqlDatabase& db) {
    UpgradeResult r;
    r.bootstrapped = bootstrapBaseTables(db);
    // The marker alone decides, so a database holding T_UpdateClient never runs the upgrade steps
    // again, whatever else it lacks.
    if (objectExists(db, QStringLiteral("T_UpdateClient"))) {
        r.alreadyUpgraded = true;
    } else {
        for (const SchemaStep& step : upgradeSteps(engineOf(db)))
            r.steps << runStep(db, step);
    }
    // Runs either way, so every start brings the views and indexes up to date.
    r.additions = ensureStartupAdditions(db);
    return r;
}

SchemaReport schemaReport(const QSqlDatabase& db, const QString& connection) {
    SchemaReport r;
    r.connection = connection;
    r.engine = engineOf(db);
    r.opened = db.isOpen();
    // An unopened database is reported with its open error and nothing else is checked.
    if (!r.opened) {
        r.openError = db.lastError().text();
        return r;
    }
    if (r.engine == DbEngine::SQLite) {
        // A damaged file may still hold every table; the engine's own check finds it.
        r.integrityChecked = true;
        QString error;
        // quick_check gives a single "ok" row when it finds no problem, otherwise one row per
        // problem; each row other than "ok" is recorded.
        const QVector<QSqlRecord> rows =
            selectRows(db, QStringLiteral("PRAGMA quick_check"), {}, &error);
        if (!error.isEmpty())
            r.integrityErrors << error;
        for (const QSqlRecord& row : rows) {
            const QString line = row.value(0).toString();
            if (line != QLatin1String("ok"))
                r.integrityErrors << line;
        }
        // A check that neither fails nor returns any row also counts as an integrity error.
        if (error.isEmpty() && rows.isEmpty())
            r.integrityErrors << QStringLiteral("the check returned nothing");
    }
    for (const Required& o : requiredObjects()) {
        const QString name = QString::fromLatin1(o.name);
        if (!objectExists(db, name)) {
            r.missing << QStringLiteral("%1 %2").arg(QLatin1String(o.kind), name);
            continue;
        }
        // One query tests all columns of an object at once; only when it fails are the columns
        // tried one by one to name each missing one.
        if (probe(db, QStringLiteral("SELECT %1 FROM %2 WHERE 1=0")
                          .arg(o.columns.join(QLatin1Char(',')), name)))
            continue;
        for (const QString& c : o.columns) {
            if (!probe(db, QStringLiteral("SELECT %1 FROM %2 WHERE 1=0").arg(c, name)))
                r.missing << QStringLiteral("column %1.%2").arg(name, c);
        }
    }
    // Only these four indexes are required; the unique punch index made at start-up is not checked
    // here.
    for (const QString& idx : requiredIndexes()) {
        if (!indexPresent(db, idx))
            r.missing << QStringLiteral("index %1").arg(idx);
    }
    r.upgraded = objectExists(db, QStringLiteral("T_UpdateClient"));
    if (objectExists(db, QStringLiteral("Status"))) {
        // Ids 0 to 15 are each looked up. Every absent id is listed and every present one counted,
        // so ids 0 to 13 present give "status rows: 14 of 16" and two missing entries.
        for (int n = 0; n < 16; ++n) {
            const QVector<QSqlRecord> rows = selectRows(
                db, QStringLiteral("SELECT Statusid FROM Status WHERE Statusid = ?"), {n});
            if (rows.isEmpty())
                r.missing << QStringLiteral("Status row %1").arg(n);
            else
                ++r.statusRows;
        }
    }
    return r;
}

// One line per fact, joined with LF; an unopened connection ends after its open error with
// "schema: unknown".
QString formatSchemaReport(const SchemaReport& r) {
    QStringList lines;
    lines << QStringLiteral("connection: %1").arg(r.connection);
    lines << QStringLiteral("engine: %1").arg(engineName(r.engine));
    if (!r.opened) {
        lines << QStringLiteral("open: failed: %1").arg(r.openError);
        lines << QStringLiteral("schema: unknown");
        return lines.join(QLatin1Char('\n'));
    }
    lines << QStringLiteral("open: ok");
    lines << QStringLiteral("upgraded: %1").arg(r.upgraded ? "yes" : "no");
    // Printed even without a Status table, in which case the count reads 0.
    lines << QStringLiteral("status rows: %1 of 16").arg(r.statusRows);
    if (r.integrityChecked) {
        if (r.integrityErrors.isEmpty())
            lines << QStringLiteral("integrity: ok");
        for (const QString& e : r.integrityErrors)
            lines << QStringLiteral("integrity: %1").arg(e);
    }
    // complete() decides. When it is false and nothing is listed as missing, the line reads
    // "damaged" instead of "incomplete".
    if (r.complete()) {
        lines << QStringLiteral("schema: complete");
    } else {
        lines << (r.missing.isEmpty() ? QStringLiteral("schema: damaged")
                                      : QStringLiteral("schema: incomplete"));
        for (const QString& m : r.missing)
            lines << QStringLiteral("missing: %1").arg(m);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace mirelo::store
