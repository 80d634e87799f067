#pragma once
// Database tests run on SQLite (a temporary file per test) and, when MIRELO_TEST_PG holds a
// connection string, on PostgreSQL as well (a schema of their own per test, found first on
// the search path, dropped afterwards), so runs never see each other's rows.
#include "store/database.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <gtest/gtest.h>
#include <ostream>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace mirelo::testing {

struct DbParam {
    std::string name; // "SQLite" or "PostgreSQL"
};

inline void PrintTo(const DbParam& p, std::ostream* os) {
    *os << p.name;
}

// Both engines are always listed, so test discovery does not depend on the environment; the
// PostgreSQL cases skip themselves when MIRELO_TEST_PG is not set.
inline std::vector<DbParam> dbEngines() {
    return {{"SQLite"}, {"PostgreSQL"}};
}

inline std::string dbParamName(const ::testing::TestParamInfo<DbParam>& info) {
    return info.param.name;
}

// Qt SQL loads its drivers through the application object.
inline void ensureCoreApp() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char arg0[] = "mirelo-test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

class DbTest : public ::testing::TestWithParam<DbParam> {
protected:
    static constexpr const char* kMain = "test-main";

    void SetUp() override {
        ensureCoreApp();
        if (isPg()) {
            m_pgBase = qEnvironmentVariable("MIRELO_TEST_PG");
            if (m_pgBase.isEmpty())
                GTEST_SKIP() << "MIRELO_TEST_PG is not set";
            static std::atomic<int> counter{0};
            m_schema = QStringLiteral("mt_%1_%2").arg(::getpid()).arg(counter++);
            const QString admin = QStringLiteral("test-admin");
            {
                store::OpenResult r = store::Database::open(m_pgBase, admin);
                ASSERT_TRUE(r.ok()) << r.error.toStdString();
                dropStaleSchemas(r.db);
                QSqlQuery q(r.db);
                ASSERT_TRUE(q.exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema)))
                    << q.lastError().text().toStdString();
            }
            store::Database::close(admin);
            m_conn =
                m_pgBase + QStringLiteral(";Options=options='-c search_path=%1'").arg(m_schema);
        } else {
            m_conn = QStringLiteral("Driver=QSQLITE;Database=") + makeTempDir() +
                     QStringLiteral("Kadrix.db");
        }
        store::OpenResult r = store::Database::open(m_conn, QString::fromLatin1(kMain));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        m_db = r.db;
    }

    void TearDown() override {
        m_db = QSqlDatabase();
        store::Database::close(QString::fromLatin1(kMain));
        if (isPg() && !m_schema.isEmpty()) {
            const QString admin = QStringLiteral("test-admin");
            {
                store::OpenResult r = store::Database::open(m_pgBase, admin);
                if (r.ok()) {
                    QSqlQuery q(r.db);
                    q.exec(QStringLiteral("SET client_min_messages TO warning"));
                    q.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
                }
            }
            store::Database::close(admin);
        }
    }

    bool isPg() const { return GetParam().name == "PostgreSQL"; }
    QString conn() const { return m_conn; }
    QSqlDatabase db() const { return m_db; }

    // Runs a statement that must succeed.
    void exec(const QString& sql, const QVariantList& params = {}) {
        QSqlQuery q(m_db);
        ASSERT_TRUE(store::execSql(q, sql, params))
            << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    bool tryExec(const QString& sql, const QVariantList& params = {}) {
        QSqlQuery q(m_db);
        return store::execSql(q, sql, params);
    }
    // The first column of every row.
    QVariantList column(const QString& sql, const QVariantList& params = {}) {
        QString err;
        QVariantList out;
        for (const QSqlRecord& r : store::selectRows(m_db, sql, params, &err))
            out << r.value(0);
        EXPECT_TRUE(err.isEmpty()) << sql.toStdString() << ": " << err.toStdString();
        return out;
    }
    int count(const QString& sql, const QVariantList& params = {}) {
        const QVariantList c = column(sql, params);
        return c.isEmpty() ? -1 : c.first().toInt();
    }

private:
    // Schemas left by test processes that died before their tear-down.
    static void dropStaleSchemas(const QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(
                QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname LIKE 'mt\\_%\\_%'")))
            return;
        QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO warning"));
        QStringList stale;
        while (q.next()) {
            const QString name = q.value(0).toString();
            const int pid = name.section(QLatin1Char('_'), 1, 1).toInt();
            if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0)
                stale << name;
        }
        for (const QString& s : stale)
            QSqlQuery(db).exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(s));
    }

    QString m_pgBase;
    QString m_conn;
    QString m_schema;
    QSqlDatabase m_db;
};

} // namespace mirelo::testing
