#include "store/data_module.h"

#include "store/status_cache.h"

#include <QSqlError>
#include <QSqlRecord>

namespace mirelo::store {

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

const RecStatusRow* findRecStatus(const QVector<RecStatusRow>& rows, const QString& serial) {
    for (const RecStatusRow& r : rows) {
        if (r.clientId.compare(serial, Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

UserPowerSet::UserPowerSet(QVector<UserPowerRow> rows) : m_rows(std::move(rows)) {
    for (int i = 0; i < m_rows.size(); ++i)
        m_byUser.insert(m_rows[i].userid, i);
}

bool UserPowerSet::contains(const QString& userid, const QString& clientNumber) const {
    for (auto it = m_byUser.constFind(userid); it != m_byUser.cend() && it.key() == userid; ++it) {
        if (m_rows[it.value()].clientNumber == clientNumber)
            return true;
    }
    return false;
}

QVector<UserPowerRow> UserPowerSet::rowsOf(const QString& userid) const {
    QList<int> idx = m_byUser.values(userid);
    std::sort(idx.begin(), idx.end());
    QVector<UserPowerRow> out;
    for (int i : idx)
        out.push_back(m_rows[i]);
    return out;
}

QStringList UserPowerSet::terminalsOf(const QString& userid) const {
    QStringList out;
    for (const UserPowerRow& r : rowsOf(userid))
        out << r.clientNumber;
    return out;
}

UserPowerSet loadUserPower(const QSqlDatabase& db, QString* error) {
    QVector<UserPowerRow> out;
    const QVector<QSqlRecord> rows =
        selectRows(db,
                   QStringLiteral("SELECT Logid, Userid, ClientNumber, PowerFlag FROM UserPower "
                                  "ORDER BY Userid, ClientNumber"),
                   {}, error);
    for (const QSqlRecord& r : rows)
        out.push_back(
            {r.value(0).toInt(), r.value(1).toString(), r.value(2).toString(), r.value(3).toInt()});
    return UserPowerSet(std::move(out));
}

QVector<StatusRow> loadStatusRows(const QSqlDatabase& db, QString* error) {
    QVector<StatusRow> out;
    const QVector<QSqlRecord> rows = selectRows(
        db, QStringLiteral("SELECT Statusid, StatusChar, StatusText FROM Status ORDER BY Statusid"),
        {}, error);
    for (const QSqlRecord& r : rows)
        out.push_back({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString()});
    return out;
}

UserQuery userQueryAll() {
    return {QStringLiteral("SELECT * FROM Userinfo ORDER BY Userid"), {}};
}

UserQuery userQueryForDepartments(const QVector<int>& deptIds) {
    if (deptIds.isEmpty())
        return {QStringLiteral("SELECT * FROM Userinfo WHERE 1=0"), {}};
    UserQuery q;
    QStringList marks;
    for (int id : deptIds) {
        marks << QStringLiteral("?");
        q.params << id;
    }
    q.sql = QStringLiteral("SELECT * FROM Userinfo WHERE Deptid IN (%1) ORDER BY Userid")
                .arg(marks.join(QLatin1Char(',')));
    return q;
}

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
    q.sql = QStringLiteral("SELECT * FROM Userinfo");
    if (!where.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    q.sql += QStringLiteral(" ORDER BY Userid");
    return q;
}

UserQuery recordQuery(const QDateTime& from, const QDateTime& to) {
    return {QStringLiteral("SELECT * FROM V_Record WHERE CheckTime >= ? AND CheckTime <= ? "
                           "ORDER BY Logid"),
            {sqlDateTime(from), sqlDateTime(to)}};
}

DataModule::DataModule(QObject* parent) : QObject(parent) {
    defineMemUser(m_memUser);
    defineMemRecord(m_memRecord);
    defineMemMessage(m_memMessage);
}

DataModule::~DataModule() {
    close();
}

void DataModule::resetDatasets() {
    m_qryUser.clear();
    m_qryRecord.clear();
    delete m_qryStatus;
    m_qryStatus = nullptr;
    m_recStatus.clear();
    m_machine = UserPowerSet();
}

void DataModule::close() {
    resetDatasets();
    m_db = QSqlDatabase();
    Database::close(QString::fromLatin1(kConnectionName));
}

OpenResult DataModule::open(const QString& conn) {
    close();
    m_conn = conn;
    OpenResult r = Database::open(conn, QString::fromLatin1(kConnectionName));
    m_lastError = r.error;
    if (r.ok()) {
        m_db = r.db;
        m_qryStatus = new QSqlTableModel(this, m_db);
    }
    return r;
}

bool DataModule::ensureStatusRows(QString* error) {
    return EnsureStatusRows(m_db, statusCache(), error);
}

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
    m_lastError.clear();
    return true;
}

bool DataModule::openQryUser(const UserQuery& q) {
    m_userQuery = q;
    return fillModel(m_qryUser, q);
}

bool DataModule::openQryRecord(const QDateTime& from, const QDateTime& to) {
    return fillModel(m_qryRecord, recordQuery(from, to));
}

bool DataModule::openQryStatus() {
    if (!m_qryStatus)
        return false;
    // PostgreSQL keeps unquoted names in lower case, and the model quotes the name it is given.
    m_qryStatus->setTable(engine() == DbEngine::PostgreSQL ? QStringLiteral("status")
                                                           : QStringLiteral("Status"));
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

bool DataModule::reopenQryRecStatus() {
    QString err;
    m_recStatus = loadRecStatus(m_db, &err);
    m_lastError = err;
    return err.isEmpty();
}

bool DataModule::requeryMachine() {
    QString err;
    m_machine = loadUserPower(m_db, &err);
    m_lastError = err;
    return err.isEmpty();
}

} // namespace mirelo::store
