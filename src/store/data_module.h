#pragma once
#include "store/database.h"
#include "store/mem_table.h"
#include "store/schema.h"

#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QString>
#include <QVariantList>
#include <QVector>

namespace mirelo::store {

// ---- The shared queries as plain functions: any thread, on that thread's own connection. ----

// QryRecStatus: "Select Clientid,ClientName,RecStatus,Clientnumber from FingerClient".
struct RecStatusRow {
    QString clientId;
    QString clientName;
    int recStatus = 0;
    QString clientNumber;
};
QVector<RecStatusRow> loadRecStatus(const QSqlDatabase& db, QString* error = nullptr);
// The row whose Clientid equals `serial` without regard to case; null when none.
const RecStatusRow* findRecStatus(const QVector<RecStatusRow>& rows, const QString& serial);

// QryMachine: every UserPower row, ordered by Userid, ClientNumber, with the lookups the
// transfers and the rights dialogs make on it.
struct UserPowerRow {
    int logid = 0;
    QString userid;
    QString clientNumber;
    int powerFlag = 0;
};
class UserPowerSet {
public:
    UserPowerSet() = default;
    explicit UserPowerSet(QVector<UserPowerRow> rows);

    const QVector<UserPowerRow>& rows() const { return m_rows; }
    // Whether the employee is enrolled on the terminal (a row with both values).
    bool contains(const QString& userid, const QString& clientNumber) const;
    QVector<UserPowerRow> rowsOf(const QString& userid) const;
    QStringList terminalsOf(const QString& userid) const; // ClientNumbers, in order

private:
    QVector<UserPowerRow> m_rows;
    // Row numbers ordered by Userid (stable), and each employee's run in that order: one hash
    // entry per employee, not per row, for sets of hundreds of thousands of rows.
    QVector<int> m_order;
    QHash<QString, QPair<int, int>> m_runs; // Userid -> (first position in m_order, count)
};
UserPowerSet loadUserPower(const QSqlDatabase& db, QString* error = nullptr);

// QryStatus: "Select * from Status order by Statusid", as values.
struct StatusRow {
    int statusId = 0;
    QString statusChar;
    QString statusText;
};
QVector<StatusRow> loadStatusRows(const QSqlDatabase& db, QString* error = nullptr);

// QryUser statements: all employees, the department filter and the search. Operator input
// only ever travels as parameters.
struct UserQuery {
    QString sql;
    QVariantList params;
};
UserQuery userQueryAll();
UserQuery userQueryForDepartments(const QVector<int>& deptIds);
// Empty criteria are left out; with none, every employee.
UserQuery userQuerySearch(const QString& userid, const QString& name, const QString& clientNumber);

// The records of V_Record from `from` (included) up to `to` (not included), in record order,
// for the record grid and the export. The record query passes E_From at 00:00:00 and the day
// after E_To at 00:00:00, so a punch at that midnight belongs to the next day only.
UserQuery recordQuery(const QDateTime& from, const QDateTime& to);

// ---- The data module: the program's connection, the window's datasets, the memory tables. ----

class DataModule : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kConnectionName = "mirelo-main";

    explicit DataModule(QObject* parent = nullptr);
    ~DataModule() override;

    // ADOConnection1: closes what is open and opens `conn` as the calling thread's main
    // connection. The datasets are closed by it.
    OpenResult open(const QString& conn);
    // For applyNewConnection: empty on success, else why it failed.
    QString reopen(const QString& conn) { return open(conn).error; }
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase db() const { return m_db; }
    QString connectionString() const { return m_conn; }
    DbEngine engine() const { return engineOf(m_db); }

    // Start-up steps on this connection.
    UpgradeResult upgradeSchema() { return store::upgradeSchema(m_db); }
    bool ensureStatusRows(QString* error = nullptr);

    // Qry, Qry2, QryPower, AdoQry: statement-less scratch queries; each call gives a fresh one.
    QSqlQuery query() const { return QSqlQuery(m_db); }

    // QryUser (employee grid through DSUser); opened with every employee ordered by Userid.
    QSqlQueryModel* QryUser() { return &m_qryUser; }
    bool openQryUser(const UserQuery& q = userQueryAll());
    bool requeryUser() { return openQryUser(m_userQuery); }
    const UserQuery& userQuery() const { return m_userQuery; }

    // QryStatus (status list grid through DSStatus): edits are written at once.
    QSqlTableModel* QryStatus() { return m_qryStatus; }
    bool openQryStatus();
    void closeQryStatus();

    // QryRecStatus, reopened after every change of the terminal register.
    const QVector<RecStatusRow>& QryRecStatus() const { return m_recStatus; }
    bool reopenQryRecStatus();

    // QryMachine, re-run after every change of UserPower.
    const UserPowerSet& QryMachine() const { return m_machine; }
    bool requeryMachine();

    MemTable* MemUser() { return &m_memUser; }
    MemTable* MemRecord() { return &m_memRecord; }
    MemTable* MemMessage() { return &m_memMessage; }

    QString lastError() const { return m_lastError; }

private:
    bool fillModel(QSqlQueryModel& model, const UserQuery& q);
    void resetDatasets();

    QSqlDatabase m_db;
    QString m_conn;
    QString m_lastError;
    QSqlQueryModel m_qryUser;
    UserQuery m_userQuery;
    QSqlTableModel* m_qryStatus = nullptr;
    QVector<RecStatusRow> m_recStatus;
    UserPowerSet m_machine;
    MemTable m_memUser;
    MemTable m_memRecord;
    MemTable m_memMessage;
};

} // namespace mirelo::store
