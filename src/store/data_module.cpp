/*
 * Runs the shared read queries as free functions that work on any connection: terminal status,
 * UserPower rights, the status list, and the employee and record statements. DataModule keeps the
 * main connection and the datasets the window shows on it. open closes everything first, opens the
 * named main connection, and only then creates the status table model. Each requery replaces a
 * loaded set whole. Errors come back through an optional string or are kept in m_lastError, which
 * each fill or reload overwrites; an empty text means success.
 */
#include "store/data_module.h"

#include "store/status_cache.h"

#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <numeric>

namespace mirelo::store {

// Columns are read by position, so the SELECT order must match the struct's field order. When the
// query fails, the list comes back empty and error holds the reason.
QVector<RecStatusRow> loadRecStatus(const QSqlDatabase& db, QString* error) {
    QVector<RecStatusRow> out;
    const QVector<QSqlRecord> rows = selectRows(
        db,
        QStringLiteral("SELECT Clientid, ClientName, RecStatus, ClientNumber FROM FingerClient"),
        {}, error);
    for (const QSqlRecord& r : rows)
        out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toInt(),
                       r.value(3).toString()});
    return out;
}

// Scans in order, so when two Clientids differ only by case the first row wins. The returned
// pointer points into rows and is only good while that vector stays unchanged.
const RecStatusRow* findRecStatus(const QVector<RecStatusRow>& rows, const QString& serial) {
    for (const RecStatusRow& r : rows) {
        if (r.clientId.compare(serial, Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

// m_order starts as 0, 1, 2, ... and is sorted by Userid only when it is not already in that
// order. stable_sort keeps one employee's rows in the order given, so the ClientNumber order from
// the query survives.
UserPowerSet::UserPowerSet(QVector<UserPowerRow> rows) : m_rows(std::move(rows)) {
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    // QryMachine comes ordered by Userid already; anything else is put in order here.
    const auto byUser = [this](int a, int b) { return m_rows[a].userid < m_rows[b].userid; };
    if (!std::is_sorted(m_order.begin(), m_order.end(), byUser))
        std::stable_sort(m_order.begin(), m_order.end(), byUser);
    m_runs.reserve(m_rows.size() / 2 + 1);
    // Groups equal Userids into runs. For ordered rows A, A, B the hash gets A -> (0, 2) and B ->
    // (2, 1), so each lookup scans only that employee's rows.
    for (int p = 0; p < m_order.size();) {
        const QString& u = m_rows[m_order[p]].userid;
        int q = p + 1;
        while (q < m_order.size() && m_rows[m_order[q]].userid == u)
            ++q;
        m_runs.insert(u, {p, q - p});
        p = q;
    }
}

bool UserPowerSet::contains(const QString& userid, const QString& clientNumber) const {
    // An unknown employee has no run, so the answer is false without any scan.
    const auto it = m_runs.constFind(userid);
    if (it == m_runs.cend())
        return false;
    // first and second are a position and a count in m_order, not row indexes into m_rows.
    for (int p = it->first; p < it->first + it->second; ++p) {
        if (m_rows[m_order[p]].clientNumber == clientNumber)
            return true;
    }
    return false;
}

// Copies the employee's rows in m_order sequence; the result is empty for an unknown Userid.
QVector<UserPowerRow> UserPowerSet::rowsOf(const QString& userid) const {
    QVector<UserPowerRow> out;
    const auto it = m_runs.constFind(userid);
    if (it == m_runs.cend())
        return out;
    out.reserve(it->second);
    for (int p = it->first; p < it->first + it->second; ++p)
        out.push_back(m_rows[m_order[p]]);
    return out;
}

// Walks the same run as rowsOf, keeping only the ClientNumbers.
QStringList UserPowerSet::terminalsOf(const QString& userid) const {
    QStringList out;
    const auto it = m_runs.constFind(userid);
    if (it == m_runs.cend())
        return out;
    out.reserve(it->second);
    for (int p = it->first; p < it->first + it->second; ++p)
        out << m_rows[m_order[p]].clientNumber;
    return out;
}

UserPowerSet loadUserPower(const QSqlDatabase& db, QString* error) {
    // Read straight from the query: the table can hold hundreds of thousands of rows, and a
    // record object per row costs more than the rows themselves.
    QVector<UserPowerRow> out;
    // Forward-only lets the driver drop each row once it has been read instead of keeping the
    // whole result for scrolling back.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Sorting by Userid in SQL means the UserPowerSet constructor finds the rows already in order
    // and skips its own sort.
    if (!execSql(q, QStringLiteral("SELECT Logid, Userid, ClientNumber, PowerFlag FROM UserPower "
                                   "ORDER BY Userid, ClientNumber"))) {
        // A failed query returns an empty set, which looks the same as an empty table; only error
        // tells them apart.
        if (error)
            *error = q.lastError().text();
        return {};
    }
    while (q.next())
        out.push_back(
            {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
    if (error)
        error->clear();
    return UserPowerSet(std::move(out));
}

// Rows come in Statusid order, and columns are read by position as in the SELECT.
QVector<StatusRow> loadStatusRows(const QSqlDatabase& db, QString* error) {
    QVector<StatusRow> out;
    const QVector<QSqlRecord> rows = selectRows(
        db, QStringLiteral("SELECT Statusid, StatusChar, StatusText FROM Status ORDER BY Statusid"),
        {}, error);
    for (const QSqlRecord& r : rows)
        out.push_back({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString()});
    return out;
}

namespace {

// What the employee grid shows: every column but the photo, which is read only when one
// employee's photo is shown, so a register full of photos does not travel with every reload.
QString selectUsers() {
    // Holds no photo column, so every caller of these queries gets the same fourteen columns in
    // this order.
    return QStringLiteral("SELECT Userid, Name, Deptid, Cardnum, Pwd, Sex, Duty, Brithday, "
                          "EmployDate, Telephone, Address, MgFlag, Groupid, UserFlag "
                          "FROM Userinfo");
}

} // namespace

UserQuery userQueryAll() {
    return {selectUsers() + QStringLiteral(" ORDER BY Userid"), {}};
}

// An empty department list matches no one rather than everyone: WHERE 1=0 gives an empty grid.
UserQuery userQueryForDepartments(const QVector<int>& deptIds) {
    if (deptIds.isEmpty())
        return {selectUsers() + QStringLiteral(" WHERE 1=0"), {}};
    UserQuery q;
    QStringList marks;
    // One placeholder per id: ids 3 and 7 give "Deptid IN (?,?)" with params 3 and 7.
    for (int id : deptIds) {
        marks << QStringLiteral("?");
        q.params << id;
    }
    q.sql =
        selectUsers() +
        QStringLiteral(" WHERE Deptid IN (%1) ORDER BY Userid").arg(marks.join(QLatin1Char(',')));
    return q;
}

// Criteria are joined with AND in the order userid, name, terminal, and each param is appended in
// the same order as its placeholder. Name and terminal alone give "WHERE Name = ? AND Userid IN
// (...)" with params name, clientNumber.
UserQuery userQuerySearch(const QString& userid, const QString& name, const QString& clientNumber) {
    UserQuery q;
    QStringList where;
    if (!userid.isEmpty()) {
        where << QStringLiteral("Userid = ?");
        q.params << userid;
    }
    if (!name.isEmpty()) {
        where << QStringLiteral("Name = ?");
        q.params << name;
    }
    if (!clientNumber.isEmpty()) {
        where << QStringLiteral("Userid IN (SELECT Userid FROM UserPower WHERE ClientNumber = ?)");
        q.params << clientNumber;
    }
    q.sql = selectUsers();
    if (!where.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    q.sql += QStringLiteral(" ORDER BY Userid");
    return q;
}

// The bounds travel as "yyyy-MM-dd HH:mm:ss" texts from sqlDateTime. An invalid bound becomes SQL
// NULL, and a comparison with NULL matches no row.
UserQuery recordQuery(const QDateTime& from, const QDateTime& to) {
    return {QStringLiteral("SELECT * FROM V_Record WHERE CheckTime >= ? AND CheckTime < ? "
                           "ORDER BY Logid"),
            {sqlDateTime(from), sqlDateTime(to)}};
}

// The memory tables get their columns here, once, before any dataset is opened.
DataModule::DataModule(QObject* parent) : QObject(parent) {
    defineMemUser(m_memUser);
    defineMemRecord(m_memRecord);
    defineMemMessage(m_memMessage);
}

DataModule::~DataModule() {
    close();
}

// The status model is deleted rather than cleared because it is bound to the connection that is
// about to go; open makes a new one.
void DataModule::resetDatasets() {
    m_qryUser.clear();
    delete m_qryStatus;
    m_qryStatus = nullptr;
    m_recStatus.clear();
    m_machine = UserPowerSet();
}

void DataModule::close() {
    resetDatasets();
    // The handle is dropped before Database::close, so removeDatabase does not find this copy of
    // the connection still in use.
    m_db = QSqlDatabase();
    Database::close(QString::fromLatin1(kConnectionName));
}

OpenResult DataModule::open(const QString& conn) {
    // Everything is closed first, even when conn then fails to open, so after a failure the module
    // holds no connection and no status model.
    close();
    m_conn = conn;
    OpenResult r = Database::open(conn, QString::fromLatin1(kConnectionName));
    m_lastError = r.error;
    if (r.ok()) {
        m_db = r.db;
        // The status model is created only on success, with this module as its parent;
        // openQryStatus returns false while it is null.
        m_qryStatus = new QSqlTableModel(this, m_db);
    }
    return r;
}

bool DataModule::ensureStatusRows(QString* error) {
    return EnsureStatusRows(m_db, statusCache(), error);
}

// On failure the model is cleared, so the grid shows nothing rather than the previous result.
bool DataModule::fillModel(QSqlQueryModel& model, const UserQuery& q) {
    QSqlQuery query(m_db);
    if (!execSql(query, q.sql, q.params)) {
        m_lastError = query.lastError().text();
        model.clear();
        return false;
    }
    model.setQuery(std::move(query));
    // Grids sort and count every row, so read them all now.
    while (model.canFetchMore())
        model.fetchMore();
    // A successful fill clears the error left by an earlier failure.
    m_lastError.clear();
    return true;
}

bool DataModule::openQryUser(const UserQuery& q) {
    // The statement is stored before it runs, so requeryUser repeats it even when this run fails.
    m_userQuery = q;
    return fillModel(m_qryUser, q);
}

bool DataModule::openQryStatus() {
    if (!m_qryStatus)
        return false;
    // PostgreSQL keeps unquoted names in lower case, and the model quotes the name it is given.
    m_qryStatus->setTable(engine() == DbEngine::PostgreSQL ? QStringLiteral("status")
                                                           : QStringLiteral("Status"));
    // With OnFieldChange, each edited cell is written to the table as soon as the edit is
    // committed, with no separate submit.
    m_qryStatus->setEditStrategy(QSqlTableModel::OnFieldChange);
    m_qryStatus->setSort(m_qryStatus->fieldIndex(QStringLiteral("Statusid")), Qt::AscendingOrder);
    if (!m_qryStatus->select()) {
        m_lastError = m_qryStatus->lastError().text();
        return false;
    }
    return true;
}

void DataModule::closeQryStatus() {
    if (m_qryStatus)
        m_qryStatus->clear();
}

// On failure the previous list is replaced by the empty one loadRecStatus returns, and the error
// decides the result.
bool DataModule::reopenQryRecStatus() {
    QString err;
    m_recStatus = loadRecStatus(m_db, &err);
    m_lastError = err;
    return err.isEmpty();
}

// On failure the previous set is replaced by an empty UserPowerSet, so lookups find no rights
// until a requery succeeds.
bool DataModule::requeryMachine() {
    QString err;
    m_machine = loadUserPower(m_db, &err);
    m_lastError = err;
    return err.isEmpty();
}

} // namespace mirelo::store
