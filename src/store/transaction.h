#pragma once
#include "store/database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace mirelo::store {

// The statements of one change (the rights of the selected employees, a move, a deletion) as
// one transaction: the change takes effect whole or not at all, and a change
// over thousands of employees costs one commit instead of one per statement. When no
// transaction can be begun (one is already open on the connection), the statements take
// effect one by one as before. Declare the statements' QSqlQuery before the Transaction, so
// that an abandoned transaction is rolled back before the statement is freed.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db)) { m_open = m_db.transaction(); }
    ~Transaction() {
        if (m_open)
            m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False, with the database's error, when the commit failed; nothing was then written.
    bool commit(QString* error = nullptr) {
        if (!m_open)
            return true;
        m_open = false;
        if (m_db.commit())
            return true;
        if (error)
            *error = m_db.lastError().text();
        m_db.rollback();
        return false;
    }

    // A statement whose failure is to be ignored: its failure must not spoil the rest of the
    // transaction (PostgreSQL refuses every later statement of a transaction after an error).
    bool execIgnorable(QSqlQuery& q, const QString& sql, const QVariantList& params = {}) {
        if (!m_open)
            return execSql(q, sql, params);
        QSqlQuery mark(m_db);
        mark.exec(QStringLiteral("SAVEPOINT step"));
        const bool ok = execSql(q, sql, params);
        if (!ok)
            mark.exec(QStringLiteral("ROLLBACK TO SAVEPOINT step"));
        mark.exec(QStringLiteral("RELEASE SAVEPOINT step"));
        return ok;
    }

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace mirelo::store
