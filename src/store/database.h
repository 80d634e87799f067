#pragma once
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace mirelo::store {

enum class DbEngine { Unknown, SQLite, PostgreSQL };

// The connection string of SYSCONTROL/DBConnection, e.g.
//   Driver=QSQLITE;Database=/opt/mirelo/Kadrix.db
//   Driver=QPSQL;Host=db.example;Port=5432;Database=attendance;User=clerk
// Keys are case-insensitive; a value holding ";" is written in braces ("{a;b}"). The optional
// key Options carries driver connect options (e.g. "connect_timeout=3" or libpq's
// "options='-c search_path=x'"). A PostgreSQL password is never part of the string: libpq
// reads it from the user's ~/.pgpass (or PGPASSFILE).
struct ConnectionSettings {
    DbEngine engine = DbEngine::Unknown;
    QString driver; // "QSQLITE" or "QPSQL"
    QString database;
    QString host;
    int port = 0; // 0: the driver's default
    QString user;
    QString options;
    QString error; // why the string cannot be used; empty when it can

    bool usable() const { return error.isEmpty(); }
};

ConnectionSettings parseConnectionString(const QString& conn);
QString buildConnectionString(const ConnectionSettings& s);
// Driver=QSQLITE;Database=<appDir>Kadrix.db
QString defaultConnectionString(const QString& appDir);
// Why `conn` must not be opened at start-up: it names an SQLite file that does not exist, which
// opening would create as a new, empty database (a mistyped path would then show no terminals,
// employees or punches). The default Kadrix.db of `appDir` is created on first start and so
// is allowed, as are an in-memory database and PostgreSQL. Empty when it may be opened.
QString missingDatabaseFile(const QString& conn, const QString& appDir);
// Whether two strings open the same database the same way, however their keys are spelt,
// ordered or quoted. Strings that cannot be used are the same only when equal as text.
bool sameConnection(const QString& a, const QString& b);
QString engineName(DbEngine e); // "SQLite", "PostgreSQL", "unknown"
DbEngine engineOf(const QSqlDatabase& db);

struct OpenResult {
    QSqlDatabase db;
    QString error; // empty on success

    bool ok() const { return error.isEmpty() && db.isOpen(); }
};

// Qt SQL connections belong to the thread that opened them, so every thread uses its own
// named connection to the same database.
class Database {
public:
    // Opens `conn` as the connection `connectionName` of the calling thread, replacing a
    // connection of that name. SQLite gets WAL mode and a busy timeout so that one thread can
    // read while another writes. On failure the name is released and `error` says why.
    static OpenResult open(const QString& conn, const QString& connectionName);
    // The calling thread's own connection to `conn`, opened on first use and reused after.
    static OpenResult openForThread(const QString& conn);
    static QString threadConnectionName();
    // Closes and forgets a connection; call from the thread that opened it.
    static void close(const QString& connectionName);
    static void closeThreadConnection() { close(threadConnectionName()); }

    static constexpr int kBusyTimeoutMs = 5000;
    static constexpr int kConnectTimeoutS = 10;
};

// Opens `conn` on a scratch connection and closes it again; empty when it works, else why not.
QString testConnection(const QString& conn);

// Choosing another database from the window's menu: what applyNewConnection did.
enum class DbChangeOutcome {
    Unchanged, // the same connection (or a cancelled dialog): nothing written, nothing reopened
    Opened,    // saved, and the new database opened: show LinkDB and end the program at once
    OpenFailed // saved, but it does not open: show LinkDBError; the next start uses it anyway
};
struct DbChange {
    DbChangeOutcome outcome = DbChangeOutcome::Unchanged;
    QString error; // OpenFailed: why
};
// `current` is the string in memory and is replaced by `chosen` when they differ; `save` writes
// it to DOZurov.dat (SYSCONTROL/DBConnection); `reopen` closes the program's connection and
// opens it on the new string, returning an empty text or why it failed (DataModule::reopen).
DbChange applyNewConnection(QString& current, const QString& chosen,
                            const std::function<void(const QString&)>& save,
                            const std::function<QString(const QString&)>& reopen);

// Stored times are "yyyy-MM-dd HH:mm:ss": text on SQLite (so text order is time order),
// timestamp on PostgreSQL (the same text binds to it without any time-zone shift). Bind
// times only through these; a QDateTime bound directly is written differently by each driver.
// Punch times and dates are plain wall-clock values of the terminal: the text is made from the
// date and the time as they stand, whatever their Qt::TimeSpec, so a local time that the
// workstation's zone skips (Qt calls it invalid, yet keeps its date and time) is written too.
QString dateTimeText(const QDateTime& t); // empty when the date or the time is not valid
QVariant sqlDateTime(const QDateTime& t); // null when dateTimeText is empty
QVariant sqlDate(const QDate& d);         // the day at 00:00:00; null when d is invalid
// Reads a stored time from either engine (text, timestamp or date) as the stored wall clock,
// returned in Qt::UTC so that no zone rule can move it or void it: an hour the local zone
// skips or repeats comes back as stored. Use date(), time() or dateTimeText() of the result,
// and compare it only with other wall-clock values in Qt::UTC. Invalid for null or no time.
QDateTime readDateTime(const QVariant& v);
// A wall-clock date and time in the form readDateTime returns.
inline QDateTime wallClock(const QDate& d, const QTime& t) {
    return QDateTime(d, t, Qt::UTC);
}

// Runs one statement: prepares `sql`, binds `params` by position (the first :name is 0) and
// executes it. False on any error; q.lastError() says which.
bool execSql(QSqlQuery& q, const QString& sql, const QVariantList& params = {});
// Runs a statement that returns rows and reads them all; `error` (if given) gets the failure.
QVector<QSqlRecord> selectRows(const QSqlDatabase& db, const QString& sql,
                               const QVariantList& params = {}, QString* error = nullptr);

} // namespace mirelo::store
