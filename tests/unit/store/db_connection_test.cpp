/*
 * Tests the connection-string layer of the store and the per-thread connections. Strings are
 * parsed into ConnectionSettings and rebuilt. Strings that cannot be opened fail with a reason in
 * the error text and leave no connection registered. A missing SQLite file is refused unless it is
 * the default one, and a read-only folder is refused. applyNewConnection switches a DataModule
 * using save and reopen callbacks that the test supplies. Connections are compared by meaning, not
 * by spelling. The last suite runs once for each engine that dbEngines yields.
 */
#include "store/data_module.h"
#include "store/database.h"
#include "support/db_fixture.h"

#include <QFile>
#include <QThread>

using namespace mirelo::store;
using mirelo::testing::DbTest;
using mirelo::testing::ensureCoreApp;
using mirelo::testing::makeTempDir;

namespace {

TEST(DbConnectionString, ParsesAndBuildsBack) {
    struct Case {
        QString text;
        DbEngine engine;
        QString database, host, user, options;
        int port;
    };
    // Keys and driver names match regardless of case and surrounding spaces, and a trailing ';' is
    // allowed. Braces quote a value, so a ';' inside them stays part of the database path.
    const QVector<Case> cases = {
        {"Driver=QSQLITE;Database=/opt/m/Kadrix.db", DbEngine::SQLite, "/opt/m/Kadrix.db", "", "",
         "", 0},
        {" driver = qpsql ; HOST=db.example;Port=5433;Database=attendance;User=clerk;",
         DbEngine::PostgreSQL, "attendance", "db.example", "clerk", "", 5433},
        {"Driver=QSQLITE;Database={/tmp/we;ird.db}", DbEngine::SQLite, "/tmp/we;ird.db", "", "", "",
         0},
        {"Driver=QPSQL;Host=h;Database=d;Options=connect_timeout=3", DbEngine::PostgreSQL, "d", "h",
         "", "connect_timeout=3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ConnectionSettings s = parseConnectionString(c.text);
        ASSERT_TRUE(s.usable()) << s.error.toStdString();
        EXPECT_EQ(s.engine, c.engine);
        EXPECT_EQ(s.database, c.database);
        EXPECT_EQ(s.host, c.host);
        EXPECT_EQ(s.user, c.user);
        EXPECT_EQ(s.options, c.options);
        EXPECT_EQ(s.port, c.port);
        // Round trip: a string built from the parsed settings, including a brace-quoted path that
        // contains ';', must parse back to the same fields.
        const ConnectionSettings back = parseConnectionString(buildConnectionString(s));
        ASSERT_TRUE(back.usable()) << buildConnectionString(s).toStdString();
        EXPECT_EQ(back.database, s.database);
        EXPECT_EQ(back.host, s.host);
        EXPECT_EQ(back.port, s.port);
        EXPECT_EQ(back.user, s.user);
        EXPECT_EQ(back.options, s.options);
    }
    // The default connection joins the given folder, which already ends in a separator, with the
    // file name Kadrix.db.
    EXPECT_EQ(defaultConnectionString("/opt/m/"), "Driver=QSQLITE;Database=/opt/m/Kadrix.db");
}

TEST(DbConnectionString, UnusableStringsFailToOpenWithAClearReason) {
    ensureCoreApp();
    // Each pair is a connection string and a piece of text its error must contain. The last pair
    // has an empty piece, which any error contains, so for a path in a folder that does not exist
    // only the failure itself is checked.
    const QVector<std::pair<QString, QString>> cases = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Kadrix\\Kadrix.mdb", "Access/Jet"},
        {"", "empty"},
        {"Database=x.db", "no Driver"},
        {"Driver=QODBC;Database=x", "unknown database driver \"QODBC\""},
        {"Driver=QSQLITE", "no Database"},
        {"Driver=QPSQL;Host=h;Database=d;Password=secret", "password"},
        {"Driver=QPSQL;Host=h;Port=99999;Database=d", "port"},
        {"Driver=QSQLITE;Database=x;Colour=red", "unknown setting \"Colour\""},
        {"Driver=QSQLITE;Database=" + makeTempDir() + "no/such/folder/Kadrix.db", ""},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text.toStdString());
        const OpenResult r = Database::open(text, "bad");
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.error.contains(reason)) << r.error.toStdString();
        // A failed open must leave no connection registered under the requested name.
        EXPECT_FALSE(QSqlDatabase::contains("bad"));
    }

    // A file that is not an SQLite database (such as an Access file given a new name).
    const QString path = makeTempDir() + "Kadrix.db";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The 19-byte pattern repeated 64 times gives a 1216-byte file whose content is not an SQLite
    // database, so the open must fail on content and not on a missing file.
    f.write(QByteArray("\0\1\0\0Standard Jet DB", 19).repeated(64));
    f.close();
    const OpenResult r = Database::open("Driver=QSQLITE;Database=" + path, "bad");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("not an SQLite database")) << r.error.toStdString();
    EXPECT_FALSE(QSqlDatabase::contains("bad"));
}

// A mistyped SQLite path is refused at start-up instead of becoming a new, empty database;
// the default file of the data folder may still be created on first start.
TEST(DbConnectionString, MissingSqliteFileIsRefusedExceptTheDefault) {
    ensureCoreApp();
    const QString dir = makeTempDir();
    const QString existing = dir + "old.db";
    {
        // This open creates old.db, so the case below that names it points at a file that exists.
        const OpenResult r = Database::open("Driver=QSQLITE;Database=" + existing, "made");
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
    }
    // The file stays on disk after its connection is closed.
    Database::close("made");
    const struct {
        QString conn;
        bool refused;
    } cases[] = {
        {"Driver=QSQLITE;Database=" + dir + "typo.db", true},
        {"Driver=QSQLITE;Database=" + existing, false},
        {defaultConnectionString(dir), false},
        {"Driver=QSQLITE;Database=" + dir + "sub/../Kadrix.db", false},
        {"Driver=QSQLITE;Database=:memory:", false},
        {"Driver=QPSQL;Host=h;Database=d", false},
    };
    for (const auto& c : cases) {
        const QString why = missingDatabaseFile(c.conn, dir);
        EXPECT_EQ(!why.isEmpty(), c.refused) << c.conn.toStdString();
        if (c.refused) {
            EXPECT_TRUE(why.contains("typo.db")) << why.toStdString();
        }
    }
    // Checking a missing file must not create it.
    EXPECT_FALSE(QFile::exists(dir + "typo.db"));
}

// A database in a folder that cannot be written is refused as not writable: SQLite would
// read it (or, in WAL mode, fail as if the file were no database) and fail at the first change.
TEST(DbConnectionString, DatabaseInAReadOnlyFolderIsNotWritable) {
    ensureCoreApp();
    const QString dir = makeTempDir();
    {
        const OpenResult r = Database::open("Driver=QSQLITE;Database=" + dir + "wal.db", "made");
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        QSqlQuery q(r.db);
        ASSERT_TRUE(q.exec("CREATE TABLE t (x INTEGER)"));
    }
    Database::close("made");
    mirelo::testing::ReadOnlyFolder readOnly(dir);
    ASSERT_TRUE(readOnly.ok());
    // The loop covers wal.db, which exists with a table, and the default name, which was never
    // created in dir; both must be refused as not writable and named in the error.
    for (const QString& file : {QStringLiteral("wal.db"), QStringLiteral("Kadrix.db")}) {
        SCOPED_TRACE(file.toStdString());
        const OpenResult r = Database::open("Driver=QSQLITE;Database=" + dir + file, "ro");
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains("not writable")) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(file)) << r.error.toStdString();
        EXPECT_FALSE(QSqlDatabase::contains("ro"));
    }
}

TEST(DbConnectionChange, SavesReopensOrDoesNothing) {
    ensureCoreApp();
    const QString a = "Driver=QSQLITE;Database=" + makeTempDir() + "a.db";
    const QString b = "Driver=QSQLITE;Database=" + makeTempDir() + "b.db";
    const QString jet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Kadrix.mdb";
    DataModule dm;
    // The save and reopen callbacks record what applyNewConnection writes and let it reopen the
    // real DataModule, so each step can check what was saved and whether the module is open.
    ASSERT_TRUE(dm.open(a).ok());
    QString current = a;
    QStringList saved;
    auto save = [&](const QString& s) { saved << s; };
    auto reopen = [&](const QString& s) { return dm.reopen(s); };

    // The candidate equals the current string: the outcome is Unchanged, nothing is saved, and the
    // open database stays open.
    DbChange c = applyNewConnection(current, a, save, reopen);
    EXPECT_EQ(c.outcome, DbChangeOutcome::Unchanged);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(dm.isOpen());

    // An unusable string is still saved and becomes current, but the reopen fails and the module
    // ends up closed.
    c = applyNewConnection(current, jet, save, reopen);
    EXPECT_EQ(c.outcome, DbChangeOutcome::OpenFailed);
    EXPECT_TRUE(c.error.contains("Access/Jet"));
    EXPECT_EQ(saved, QStringList{jet}); // kept, so the next start tries it again
    EXPECT_EQ(current, jet);
    EXPECT_FALSE(dm.isOpen());

    // Starting from that failed state, a usable string is saved, reopened and reported as Opened.
    c = applyNewConnection(current, b, save, reopen);
    EXPECT_EQ(c.outcome, DbChangeOutcome::Opened);
    EXPECT_EQ(saved, (QStringList{jet, b}));
    EXPECT_EQ(current, b);
    EXPECT_TRUE(dm.isOpen());
    EXPECT_EQ(dm.connectionString(), b);

    // The same database spelt another way is no change: nothing written, nothing reopened.
    const QString bSpelt =
        "database={" + b.mid(QString("Driver=QSQLITE;Database=").size()) + "}; driver=qsqlite";
    // bSpelt puts the path in braces, lowercases the keys and swaps their order. It counts as b,
    // so the outcome is Unchanged and saved keeps its two entries.
    c = applyNewConnection(current, bSpelt, save, reopen);
    EXPECT_EQ(c.outcome, DbChangeOutcome::Unchanged);
    EXPECT_EQ(saved, (QStringList{jet, b}));
    EXPECT_EQ(current, b);

    // testConnection returns an empty string for a connection that opens and an error text for one
    // that does not.
    EXPECT_TRUE(testConnection(a).isEmpty());
    EXPECT_FALSE(testConnection(jet).isEmpty());
}

TEST(DbConnectionChange, SameConnectionLooksAtMeaningNotSpelling) {
    const QString pg = "Driver=QPSQL;Host=db;Port=5433;Database=att;User=clerk";
    struct Case {
        QString other;
        bool same;
    };
    // Key order, key case, braces and a trailing ';' are ignored. An omitted port is not equal to
    // 5433, and database names compare with case.
    const Case cases[] = {
        {pg, true},
        {"user=clerk;database=att;port=5433;host=db;driver=QPSQL", true},
        {"Driver=QPSQL;Host={db};Port=5433;Database=att;User=clerk;", true},
        {"Driver=QPSQL;Host=db;Database=att;User=clerk", false}, // the driver's default port
        {"Driver=QPSQL;Host=db;Port=5433;Database=att;User=boss", false},
        {"Driver=QPSQL;Host=db;Port=5433;Database=Att;User=clerk", false},
        {"Driver=QPSQL;Host=db;Port=5433;Database=att;User=clerk;Options=sslmode=require", false},
        {"Driver=QSQLITE;Database=att", false},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=att", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameConnection(pg, c.other), c.same) << c.other.toStdString();
    EXPECT_TRUE(sameConnection("Provider=x", "Provider=x")); // unusable, but the same text
}

class DbConnectionTest : public DbTest {};

TEST_P(DbConnectionTest, EachThreadUsesItsOwnConnectionToTheSameDatabase) {
    exec("CREATE TABLE Probe (n integer)");
    // On SQLite the fixture's database must be in WAL journal mode, so the worker thread can write
    // while this thread's connections stay open.
    if (!isPg()) {
        EXPECT_EQ(column("PRAGMA journal_mode").value(0).toString().toLower(), "wal");
    }

    QString myName;
    {
        // A second openForThread call from the same thread returns the same named connection, so
        // the name identifies this thread's connection.
        const OpenResult mine = Database::openForThread(conn());
        ASSERT_TRUE(mine.ok()) << mine.error.toStdString();
        myName = mine.db.connectionName();
        EXPECT_EQ(Database::openForThread(conn()).db.connectionName(), myName);
    }

    QString workerName, workerError;
    // The worker's OpenResult and query live in an inner scope, so they are gone before
    // closeThreadConnection removes the connection; Qt warns when a connection still in use is
    // removed.
    QThread* t = QThread::create([&] {
        {
            const OpenResult r = Database::openForThread(conn());
            workerName = r.db.connectionName();
            QSqlQuery q(r.db);
            if (!r.ok())
                workerError = r.error;
            else if (!execSql(q, "INSERT INTO Probe (n) VALUES (?)", {42}))
                workerError = q.lastError().text();
        }
        Database::closeThreadConnection();
    });
    t->start();
    // Waiting at most 30 seconds makes a hung worker fail the test instead of blocking it.
    ASSERT_TRUE(t->wait(30000));
    delete t;
    EXPECT_TRUE(workerError.isEmpty()) << workerError.toStdString();
    EXPECT_NE(workerName, myName);
    // The worker's own closeThreadConnection removed its connection, while this thread's
    // connection remains.
    EXPECT_FALSE(QSqlDatabase::contains(workerName));
    // The fixture's connection sees the worker's insert, so both connections reach the same
    // database.
    EXPECT_EQ(column("SELECT n FROM Probe"), QVariantList{42});
    {
        QSqlQuery q(QSqlDatabase::database(myName, false));
        ASSERT_TRUE(execSql(q, "SELECT count(*) FROM Probe"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    // closeThreadConnection removes only the calling thread's connection, which is myName here.
    Database::closeThreadConnection();
    EXPECT_FALSE(QSqlDatabase::contains(myName));
}

INSTANTIATE_TEST_SUITE_P(Engines, DbConnectionTest,
                         ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
