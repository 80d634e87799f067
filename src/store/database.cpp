/*
 * Parses and builds the semicolon-separated connection strings, opens and closes named Qt SQL
 * connections for SQLite and PostgreSQL, and provides the date-time conversion and statement
 * helpers the rest of the store uses. Database::open, missingDatabaseFile and sameConnection all
 * go through parseConnectionString, so a rule added there holds for each of them. Per-thread
 * connections are named from a thread-local counter and remembered with their connection string in
 * a mutex-guarded map, which Database::close also clears. Date-times are written as local
 * wall-clock "yyyy-MM-dd HH:mm:ss" texts.
 */
#include "store/database.h"

#include "core/folder_check.h"
#include "store/store_log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QUuid>
#include <atomic>

namespace mirelo::store {

namespace {

// Braces protect values the parser would otherwise split or trim: "a;b" becomes "{a;b}" and " x"
// becomes "{ x}".
QString quoteValue(const QString& v) {
    if (v.contains(QLatin1Char(';')) || v.startsWith(QLatin1Char('{')) || v != v.trimmed())
        return QLatin1Char('{') + v + QLatin1Char('}');
    return v;
}

// Splits at ";" outside braces.
QStringList splitPairs(const QString& conn) {
    // Braces nest, and they stay in the parts for unbrace to strip later. A "}" at depth 0 is
    // ignored, so depth never goes negative, and "Options={a;{b;c}};Database=x" splits into two
    // parts.
    QStringList parts;
    QString cur;
    int depth = 0;
    for (QChar c : conn) {
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}') && depth > 0)
            --depth;
        if (c == QLatin1Char(';') && depth == 0) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last part is always added, so a trailing ";" yields an empty part, which the parser
    // skips.
    parts << cur;
    return parts;
}

// Trims first, then removes only the outer pair: "{{x}}" gives "{x}", and "{a" stays as it is.
QString unbrace(QString v) {
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('{')) && v.endsWith(QLatin1Char('}')))
        return v.mid(1, v.size() - 2);
    return v;
}

// Never returns an empty text, so callers can treat an empty error as success.
QString lastErrorText(const QSqlError& e) {
    QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("unknown database error") : t;
}

// Why the SQLite database `database` cannot be written, or empty. SQLite reads a file in a
// folder it cannot write, but every change needs a journal (or WAL) file beside it; and a read
// of a WAL database fails there as a "readonly database", which would look like a file that is
// no database. The file itself is only asked about (access rights): opening and closing it here
// would drop the locks another connection of this process holds on it.
QString sqliteWriteProblem(const QString& database) {
    // In-memory and URI-style names have no plain file whose rights could be checked.
    if (database.isEmpty() || database == QLatin1String(":memory:") ||
        database.startsWith(QLatin1String("file:")))
        return {};
    const QFileInfo file(database);
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    // The folder is checked first because the journal files are created there even when the file
    // itself is writable.
    const QString folder = folderWriteProblem(file.absolutePath());
    if (!folder.isEmpty())
        return QStringLiteral("%1 is not writable: %2").arg(shown, folder);
    // A file that does not exist yet passes as long as its folder is writable, since SQLite
    // creates it on open.
    if (file.exists() && !file.isWritable())
        return QStringLiteral("%1 is not writable: the file is read-only").arg(shown);
    return {};
}

// Guards g_threadConn, which openForThread and close read and update from several threads.
QMutex g_threadMutex;
QHash<QString, QString> g_threadConn; // connection name -> connection string

} // namespace

// Stops at the first problem and returns with error set and only the fields read so far filled in.
ConnectionSettings parseConnectionString(const QString& conn) {
    ConnectionSettings s;
    if (conn.trimmed().isEmpty()) {
        s.error = QStringLiteral("the database connection string is empty");
        return s;
    }
    // Empty parts, as from ";;" or a trailing ";", are skipped.
    for (const QString& part : splitPairs(conn)) {
        if (part.trimmed().isEmpty())
            continue;
        // Only the first "=" splits, so "Options=a=b" keeps "a=b" as its value.
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) {
            s.error = QStringLiteral("\"%1\" in the database connection string is not key=value")
                          .arg(part.trimmed());
            return s;
        }
        // Keys are compared in lower case, so "DATABASE" and "Database" are the same setting;
        // values keep their case.
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = unbrace(part.mid(eq + 1));
        // OLE DB keys are refused outright, so the message can say what kind of string this was.
        if (key == QLatin1String("provider") || key == QLatin1String("data source")) {
            s.error = QStringLiteral(
                "this is an Access/Jet (OLE DB) connection string, which this program cannot "
                "open; choose an SQLite database file or a PostgreSQL database instead");
            return s;
        }
        if (key == QLatin1String("password") || key == QLatin1String("pwd")) {
            s.error = QStringLiteral("the database connection string must not hold a password; "
                                     "put it in ~/.pgpass instead");
            return s;
        }
        if (key == QLatin1String("driver")) {
            // The driver name is upper-cased, so "qsqlite" is accepted.
            s.driver = value.toUpper();
        } else if (key == QLatin1String("database")) {
            s.database = value;
        } else if (key == QLatin1String("host")) {
            s.host = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            const int p = value.toInt(&ok);
            // Port=0, Port=70000 and Port=abc are all rejected.
            if (!ok || p < 1 || p > 65535) {
                s.error =
                    QStringLiteral("the port \"%1\" is not a number from 1 to 65535").arg(value);
                return s;
            }
            s.port = p;
        } else if (key == QLatin1String("user")) {
            s.user = value;
        } else if (key == QLatin1String("options")) {
            s.options = value;
        } else {
            // Unknown keys are errors rather than being ignored, so a misspelt key such as "Hots="
            // is reported.
            s.error = QStringLiteral("unknown setting \"%1\" in the database connection string")
                          .arg(part.left(eq).trimmed());
            return s;
        }
    }
    // Checked after the loop, so the order of the keys in the string does not matter.
    if (s.driver.isEmpty()) {
        s.error = QStringLiteral("the database connection string names no Driver (QSQLITE for "
                                 "an SQLite file, QPSQL for PostgreSQL)");
        return s;
    }
    if (s.driver == QLatin1String("QSQLITE")) {
        s.engine = DbEngine::SQLite;
    } else if (s.driver == QLatin1String("QPSQL")) {
        s.engine = DbEngine::PostgreSQL;
    } else {
        s.error =
            QStringLiteral("unknown database driver \"%1\" (use QSQLITE or QPSQL)").arg(s.driver);
        return s;
    }
    // Only Database is required for both engines; host, port and user may stay empty for
    // PostgreSQL.
    if (s.database.isEmpty())
        s.error = QStringLiteral("the database connection string names no Database");
    return s;
}

// Reverses parseConnectionString for the keys it knows. Host, Port and User are written only for
// PostgreSQL, so an SQLite settings value that carries a host loses it. The driver is written
// without braces.
QString buildConnectionString(const ConnectionSettings& s) {
    QStringList parts;
    parts << QStringLiteral("Driver=") + s.driver;
    if (s.engine == DbEngine::PostgreSQL && !s.host.isEmpty())
        parts << QStringLiteral("Host=") + quoteValue(s.host);
    if (s.engine == DbEngine::PostgreSQL && s.port > 0)
        parts << QStringLiteral("Port=") + QString::number(s.port);
    parts << QStringLiteral("Database=") + quoteValue(s.database);
    if (s.engine == DbEngine::PostgreSQL && !s.user.isEmpty())
        parts << QStringLiteral("User=") + quoteValue(s.user);
    if (!s.options.isEmpty())
        parts << QStringLiteral("Options=") + quoteValue(s.options);
    return parts.join(QLatin1Char(';'));
}

QString defaultConnectionString(const QString& appDir) {
    // appDir must end with a separator, as store::appDir() gives it. quoteValue braces the path
    // when it holds ";" or has spaces at either end.
    return QStringLiteral("Driver=QSQLITE;Database=") + quoteValue(appDir + "Kadrix.db");
}

// Gives an empty text for everything it does not check: unusable strings, PostgreSQL, in-memory or
// URI databases, and a file that exists.
QString missingDatabaseFile(const QString& conn, const QString& appDir) {
    const ConnectionSettings s = parseConnectionString(conn);
    if (!s.usable() || s.engine != DbEngine::SQLite || s.database == QLatin1String(":memory:") ||
        s.database.startsWith(QLatin1String("file:")))
        return {};
    const QFileInfo file(s.database);
    if (file.exists())
        return {};
    // The default Kadrix.db may be missing because SQLite creates it when opened. Any other absent
    // file is reported, so a mistyped path does not quietly become a new empty database.
    if (file.absoluteFilePath() ==
        QFileInfo(appDir + QStringLiteral("Kadrix.db")).absoluteFilePath())
        return {};
    return QStringLiteral("the database file %1 does not exist")
        .arg(QDir::toNativeSeparators(file.absoluteFilePath()));
}

// Identical texts match without parsing; otherwise the parsed settings are compared. So
// "driver=qsqlite;database=a" and "Driver=QSQLITE; Database={a}" are the same connection, while
// two differing texts that do not parse never are.
bool sameConnection(const QString& a, const QString& b) {
    if (a == b)
        return true;
    const ConnectionSettings x = parseConnectionString(a);
    const ConnectionSettings y = parseConnectionString(b);
    if (!x.usable() || !y.usable())
        return false;
    return x.engine == y.engine && x.database == y.database && x.host == y.host &&
           x.port == y.port && x.user == y.user && x.options == y.options;
}

QString engineName(DbEngine e) {
    switch (e) {
    case DbEngine::SQLite:
        return QStringLiteral("SQLite");
    case DbEngine::PostgreSQL:
        return QStringLiteral("PostgreSQL");
    case DbEngine::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Any other driver gives Unknown, including an invalid QSqlDatabase whose driver name is empty.
DbEngine engineOf(const QSqlDatabase& db) {
    if (db.driverName() == QLatin1String("QSQLITE"))
        return DbEngine::SQLite;
    if (db.driverName() == QLatin1String("QPSQL"))
        return DbEngine::PostgreSQL;
    return DbEngine::Unknown;
}

// A bad string or a missing driver returns before close, so an open connection of that name stays
// untouched. An SQLite write problem is found after close, so it returns with the old connection
// already gone.
OpenResult Database::open(const QString& conn, const QString& connectionName) {
    OpenResult r;
    const ConnectionSettings s = parseConnectionString(conn);
    if (!s.usable()) {
        r.error = s.error;
        return r;
    }
    if (!QSqlDatabase::isDriverAvailable(s.driver)) {
        r.error = QStringLiteral("the Qt SQL driver %1 is not installed").arg(s.driver);
        return r;
    }
    close(connectionName);
    if (s.engine == DbEngine::SQLite) {
        r.error = sqliteWriteProblem(s.database);
        if (!r.error.isEmpty()) {
            qCDebug(lcDb).noquote() << "open refused" << connectionName << r.error;
            return r;
        }
    }

    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(s.driver, connectionName);
        QStringList opts;
        db.setDatabaseName(s.database);
        if (s.engine == DbEngine::SQLite) {
            opts << QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
        } else {
            if (!s.host.isEmpty())
                db.setHostName(s.host);
            if (s.port > 0)
                db.setPort(s.port);
            if (!s.user.isEmpty())
                db.setUserName(s.user);
            // A server that does not answer must not hold the window for minutes.
            if (!s.options.contains(QLatin1String("connect_timeout")))
                opts << QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutS);
        }
        // The caller's options come after the defaults in the option list.
        if (!s.options.isEmpty())
            opts << s.options;
        db.setConnectOptions(opts.join(QLatin1Char(';')));

        if (!db.open()) {
            r.error = lastErrorText(db.lastError());
        } else if (s.engine == DbEngine::SQLite) {
            QSqlQuery q(db);
            // Opening succeeds on any file; the first read tells whether it is a database.
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                r.error = QStringLiteral("%1 is not an SQLite database (%2)")
                              .arg(s.database, lastErrorText(q.lastError()));
            } else {
                q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
                q.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyTimeoutMs));
                opened = true;
            }
        } else {
            opened = true;
        }
        if (opened)
            r.db = db;
        else
            db.close();
    }
    // A failed open leaves no named connection behind, so QSqlDatabase::contains is false for that
    // name afterwards.
    if (!opened)
        QSqlDatabase::removeDatabase(connectionName);
    if (opened)
        qCDebug(lcDb).noquote() << "opened" << connectionName << engineName(s.engine) << s.database;
    else
        qCDebug(lcDb).noquote() << "open failed" << connectionName << engineName(s.engine)
                                << s.database << "-" << r.error;
    return r;
}

// Each thread draws its number on its first call and keeps it, so a thread always gets the same
// name, such as "mirelo-thread-3", and no two threads share a number.
QString Database::threadConnectionName() {
    static std::atomic<quint64> next{1};
    thread_local const quint64 id = next++;
    return QStringLiteral("mirelo-thread-%1").arg(id);
}

// Reuses the thread's open connection when it was opened with the same string. A different string,
// or a connection found closed, leads to a fresh open, which replaces the old connection because
// open first closes that name.
OpenResult Database::openForThread(const QString& conn) {
    const QString name = threadConnectionName();
    {
        QMutexLocker lock(&g_threadMutex);
        if (g_threadConn.value(name) == conn && QSqlDatabase::contains(name)) {
            // The mutex is released before QSqlDatabase is asked for the handle, so other threads
            // are not held up meanwhile.
            lock.unlock();
            OpenResult r;
            r.db = QSqlDatabase::database(name, false);
            if (r.db.isOpen())
                return r;
        }
    }
    // open runs outside the lock, so a slow PostgreSQL connect on one thread does not block the
    // others; the map is updated only after the outcome is known.
    OpenResult r = open(conn, name);
    QMutexLocker lock(&g_threadMutex);
    if (r.ok())
        g_threadConn.insert(name, conn);
    else
        g_threadConn.remove(name);
    return r;
}

void Database::close(const QString& connectionName) {
    {
        QMutexLocker lock(&g_threadMutex);
        // The remembered string is dropped first, so openForThread never reuses a name after
        // close.
        g_threadConn.remove(connectionName);
    }
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // Scoped like the block in open, so this copy is gone before removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    qCDebug(lcDb).noquote() << "closed" << connectionName;
}

// A unique throwaway name keeps the test away from the main and thread connections. The OpenResult
// is scoped so its handle is gone before the connection is removed.
QString testConnection(const QString& conn) {
    const QString name =
        QStringLiteral("mirelo-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    {
        const OpenResult r = Database::open(conn, name);
        error = r.error;
    }
    Database::close(name);
    return error;
}

DbChange applyNewConnection(QString& current, const QString& chosen,
                            const std::function<void(const QString&)>& save,
                            const std::function<QString(const QString&)>& reopen) {
    // For an unchanged connection, c comes back as constructed, and neither save nor reopen is
    // called.
    DbChange c;
    // A dialog confirmed without a change may spell the same connection differently; that is
    // no reason to write the settings file and end the program.
    if (sameConnection(chosen, current))
        return c;
    // The choice is saved and taken as current before reopening, so a failed reopen still leaves
    // the settings and current pointing at the chosen database; only the error text decides the
    // outcome.
    if (save)
        save(chosen);
    current = chosen;
    c.error = reopen ? reopen(chosen) : QStringLiteral("no connection to reopen");
    c.outcome = c.error.isEmpty() ? DbChangeOutcome::Opened : DbChangeOutcome::OpenFailed;
    return c;
}

// An invalid date or time, such as a default QDateTime, gives an empty text.
QString dateTimeText(const QDateTime& t) {
    // Qt voids a local time in a skipped hour but keeps its date and time; both are used as
    // they stand, so the value written is the one given.
    const QDate d = t.date();
    const QTime tm = t.time();
    if (!d.isValid() || !tm.isValid())
        return {};
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           tm.toString(QStringLiteral("HH:mm:ss"));
}

QVariant sqlDateTime(const QDateTime& t) {
    const QString s = dateTimeText(t);
    // Returns a typed null string rather than an empty one, so the bound parameter becomes SQL
    // NULL.
    if (s.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    return s;
}

QVariant sqlDate(const QDate& d) {
    if (!d.isValid())
        return QVariant(QMetaType::fromType<QString>());
    // A date is written as its midnight, with " 00:00:00" after the day.
    return dateTimeText(wallClock(d, QTime(0, 0)));
}

namespace {

// Date and time of a parsed or driver-made value, valid or not in the local zone.
QDateTime wallClockOf(const QDateTime& t) {
    if (!t.date().isValid() || !t.time().isValid())
        return {};
    return wallClock(t.date(), t.time());
}

} // namespace

// Accepts a driver QDateTime or QDate, or an ISO text with a space or "T" between date and time;
// anything unreadable gives an invalid QDateTime.
QDateTime readDateTime(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return {};
    // QPSQL makes a local date-time of a timestamp: one in an hour the zone skips is invalid
    // to Qt, but still holds the stored date and time.
    if (v.typeId() == QMetaType::QDateTime)
        return wallClockOf(v.toDateTime());
    if (v.typeId() == QMetaType::QDate) {
        const QDate d = v.toDate();
        return d.isValid() ? wallClock(d, QTime(0, 0)) : QDateTime();
    }
    QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // A text such as SQLite returns, "yyyy-MM-dd HH:mm:ss", has its space at index 10 turned into
    // the "T" the ISO parsers expect.
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    // The parse with milliseconds is tried first, then plain ISO.
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.date().isValid())
        t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.date().isValid()) {
        // A bare day is midnight; a day followed by a time that does not parse is no time.
        const QDate d = s.size() == 10 ? QDate::fromString(s, Qt::ISODate) : QDate();
        return d.isValid() ? wallClock(d, QTime(0, 0)) : QDateTime();
    }
    return wallClockOf(t);
}

// Returns false after logging; the error stays in q.lastError() for the caller.
bool execSql(QSqlQuery& q, const QString& sql, const QVariantList& params) {
    const auto failed = [&] {
        // The values are left out: they may be templates or personal data.
        qCDebug(lcDb).noquote() << "statement failed:" << sql << "with" << params.size()
                                << "parameter(s) -" << lastErrorText(q.lastError());
        return false;
    };
    // PostgreSQL cannot prepare DDL, so statements without parameters run directly.
    if (params.isEmpty())
        return q.exec(sql) || failed();
    // Values bind by position, so params must follow the order of the "?" marks in sql.
    if (!q.prepare(sql))
        return failed();
    for (const QVariant& p : params)
        q.addBindValue(p);
    return q.exec() || failed();
}

// A failure leaves rows empty and fills error. Success clears error, so an empty text after the
// call means the query ran, even when it returned no rows.
QVector<QSqlRecord> selectRows(const QSqlDatabase& db, const QString& sql,
                               const QVariantList& params, QString* error) {
    QVector<QSqlRecord> rows;
    QSqlQuery q(db);
    // Forward-only, since each row is copied out once and never revisited.
    q.setForwardOnly(true);
    if (!execSql(q, sql, params)) {
        if (error)
            *error = lastErrorText(q.lastError());
        return rows;
    }
    while (q.next())
        rows.push_back(q.record());
    if (error)
        error->clear();
    return rows;
}

} // namespace mirelo::store
