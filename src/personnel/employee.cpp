/*
 * Converts between Userinfo rows and Employee values, checks the numbers a terminal can hold, and
 * adds, updates and deletes employees together with their fingerprint template files. Loading goes
 * through employeeFromRecord. Saving runs checkForSave first, then builds parameterised SQL from
 * kColumns and columnValues, which must stay in the same order. Template files are named by
 * templatePath, listed by TemplateFileSet and removed by deleteEmployees once their rows are
 * committed in timed store::Transaction groups.
 */
#include "personnel/employee.h"

#include "store/app_dir.h"
#include "store/database.h"
#include "store/texts.h"
#include "store/transaction.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace mirelo::personnel {

namespace {

// Only ASCII '0' to '9' count. An empty string gives true, so every caller tests for empty first
// or refuses it separately.
bool allDigits(const QString& s) {
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Access keeps "no date" as the zero date (1899-12-30); anything before 1900 counts as unset.
QDate storedDate(const QVariant& v) {
    const QDateTime t = store::readDateTime(v);
    // A value readDateTime cannot turn into a valid time also becomes no date rather than an
    // error.
    if (!t.isValid() || t.date().year() < 1900)
        return {};
    return t.date();
}

QVariant textOrEmpty(const QString& s) {
    // Turns a null QString into an empty, non-null one, so null and empty fields are written
    // alike.
    return s.isNull() ? QString(QLatin1String("")) : s;
}

QVariant pictureValue(const QByteArray& bytes) {
    // No picture is bound as a null variant typed QByteArray, so the Picture column gets a null
    // value rather than an empty blob.
    if (bytes.isEmpty())
        return QVariant(QMetaType(QMetaType::QByteArray));
    return bytes;
}

} // namespace

// Columns are read by name, so the query's column order does not matter. A missing or NULL text
// column reads as an empty string, and a NULL number reads as 0. UserFlag alone stays unset when
// NULL, so a later update leaves the stored value alone.
Employee employeeFromRecord(const QSqlRecord& r) {
    Employee e;
    auto text = [&](const char* name) { return r.value(QLatin1String(name)).toString(); };
    e.userid = text("Userid");
    e.deptid = r.value(QStringLiteral("Deptid")).toInt();
    e.cardnum = text("Cardnum");
    e.idCard = text("IDCard");
    e.name = text("Name");
    e.sex = text("Sex");
    e.nation = text("Nation");
    e.polity = text("Polity");
    e.pwd = text("Pwd");
    e.groupid = r.value(QStringLiteral("Groupid")).toInt();
    e.mgFlag = r.value(QStringLiteral("MgFlag")).toInt();
    const QVariant flag = r.value(QStringLiteral("UserFlag"));
    if (!flag.isNull())
        e.userFlag = flag.toInt();
    e.birthday = storedDate(r.value(QStringLiteral("Brithday")));
    e.employDate = storedDate(r.value(QStringLiteral("EmployDate")));
    e.duty = text("Duty");
    e.educated = text("Educated");
    e.specialty = text("Specialty");
    e.telephone = text("Telephone");
    e.mobile = text("Mobile");
    e.nativePlace = text("NativePlace");
    e.address = text("Address");
    e.picture = r.value(QStringLiteral("Picture")).toByteArray();
    return e;
}

std::optional<Employee> loadEmployee(const QSqlDatabase& db, const QString& userid,
                                     QString* error) {
    const QVector<QSqlRecord> rows = store::selectRows(
        db, QStringLiteral("SELECT * FROM Userinfo WHERE Userid = ?"), {userid}, error);
    // With no row, nullopt; otherwise only the first row is converted.
    if (rows.isEmpty())
        return std::nullopt;
    return employeeFromRecord(rows.first());
}

bool useridExists(const QSqlDatabase& db, const QString& userid, QString* error) {
    return !store::selectRows(db, QStringLiteral("SELECT Userid FROM Userinfo WHERE Userid = ?"),
                              {userid}, error)
                .isEmpty();
}

bool cardTakenByOther(const QSqlDatabase& db, const QString& userid, const QString& card) {
    // An empty card is never reported as taken, so any number of employees may have no card.
    if (card.isEmpty())
        return false;
    return !store::selectRows(
                db, QStringLiteral("SELECT Userid FROM Userinfo WHERE Userid <> ? AND Cardnum = ?"),
                {userid, card})
                .isEmpty();
}

// ---- lists ----

int mgFlagForIndex(int index) {
    // Any index other than 1 maps to the ordinary user flag 1; for example, 0 or -1 gives 1.
    return index == 1 ? 3 : 1;
}

int indexForMgFlag(int mgFlag) {
    // Any MgFlag other than 3 shows as index 0, the ordinary user.
    return mgFlag == 3 ? 1 : 0;
}

// Each known family sets the multiplier between list index and UserFlag, the list items to load,
// and which dialog parts to disable or hide. Families 2 and 4 differ only in the group field; 1
// and 5 differ only in it too. Any other value returns the default rule with factor 0.
VerifyModeRule verifyModeRule(int deviceType1) {
    VerifyModeRule r;
    switch (deviceType1) {
    case 1:
        r.factor = 2;
        r.itemsKey = QStringLiteral("L_bdfs.Items.Text1");
        r.cardDisabled = true;
        r.groupDisabled = true;
        break;
    case 2:
        r.factor = 1;
        r.itemsKey = QStringLiteral("L_bdfs.Items.Text2");
        break;
    case 3:
        r.factor = 3;
        r.itemsKey = QStringLiteral("L_bdfs.Items.Text3");
        r.enrollmentHidden = true;
        break;
    case 4:
        r.factor = 1;
        r.itemsKey = QStringLiteral("L_bdfs.Items.Text2");
        r.groupDisabled = true;
        break;
    case 5:
        r.factor = 2;
        r.itemsKey = QStringLiteral("L_bdfs.Items.Text1");
        r.cardDisabled = true;
        break;
    default:
        break;
    }
    return r;
}

std::optional<int> userFlagForIndex(int deviceType1, int index) {
    const VerifyModeRule r = verifyModeRule(deviceType1);
    // For example, family 1 (factor 2) with index 3 gives UserFlag 6. An unknown family or a
    // negative index gives nullopt, so the flag is not written.
    if (r.factor == 0 || index < 0)
        return std::nullopt;
    return r.factor * index;
}

int indexForUserFlag(int deviceType1, int userFlag) {
    const VerifyModeRule r = verifyModeRule(deviceType1);
    if (r.factor == 0)
        return -1;
    // Integer division: family 3 (factor 3) with UserFlag 7 gives index 2. Family 1 with UserFlag
    // 6 gives back index 3.
    return userFlag / r.factor;
}

QStringList defaultVerifyModeItems() {
    return {QStringLiteral("独立"), QStringLiteral("卡+指纹"), QStringLiteral("密码+指纹"),
            QStringLiteral("卡+密码")};
}

// ---- checks ----

FieldCheck checkUserid(const QString& userid) {
    // The field is set to Userid up front and cleared at the end when no message was chosen, so a
    // passing check has field None. Tests run empty, leading zero, then length and digits. For
    // example, "0123" gets Msg159 and "123456789" gets MsgUseridDigits.
    FieldCheck c;
    c.field = EmployeeField::Userid;
    if (userid.isEmpty())
        c.message = store::text(texts::Msg83);
    else if (userid.startsWith(QLatin1Char('0')))
        c.message = store::text(texts::Msg159);
    else if (userid.size() > 8 || !allDigits(userid))
        c.message = store::text(texts::MsgUseridDigits);
    if (c.ok())
        c.field = EmployeeField::None;
    return c;
}

FieldCheck checkCardnum(const QString& card) {
    FieldCheck c;
    if (card.isEmpty())
        return c;
    bool ok = false;
    // toULongLong alone is not relied on: allDigits also refuses any character other than 0 to 9.
    // The limit keeps the value below 4294967296, so "4294967295" passes and "4294967296" is
    // refused.
    const qulonglong v = card.toULongLong(&ok);
    if (!allDigits(card) || !ok || v >= 4294967296ULL) {
        c.field = EmployeeField::Cardnum;
        c.message = store::text(texts::MsgCardDigits);
    }
    return c;
}

FieldCheck checkPwd(const QString& pwd) {
    FieldCheck c;
    if (pwd.isEmpty())
        return c;
    // The length test comes first, so the value is only parsed from at most 15 digits, which fit
    // in qulonglong. "1048575" passes and "1048576" is refused. Leading zeros are allowed here,
    // unlike in Userid.
    if (pwd.size() > 15 || !allDigits(pwd) || pwd.toULongLong() > 1048575ULL) {
        c.field = EmployeeField::Pwd;
        c.message = store::text(texts::MsgPwdDigits);
    }
    return c;
}

FieldCheck checkForSave(const Employee& e) {
    // Stops at the first refusal, so when several fields fail, the Userid, card, password order
    // decides which message and focus the caller gets.
    for (const FieldCheck& c : {checkUserid(e.userid), checkCardnum(e.cardnum), checkPwd(e.pwd)}) {
        if (!c.ok())
            return c;
    }
    return {};
}

// ---- saving ----

namespace {

// The order must match kColumns one to one, because addEmployee and updateEmployee pair the two by
// position. Userid and UserFlag are not here; the callers bind them separately.
QVariantList columnValues(const Employee& e) {
    return {e.deptid,
            textOrEmpty(e.cardnum),
            textOrEmpty(e.idCard),
            textOrEmpty(e.name),
            textOrEmpty(e.sex),
            textOrEmpty(e.nation),
            textOrEmpty(e.polity),
            textOrEmpty(e.pwd),
            e.groupid,
            e.mgFlag,
            store::sqlDate(e.birthday),
            store::sqlDate(e.employDate),
            textOrEmpty(e.duty),
            textOrEmpty(e.educated),
            textOrEmpty(e.specialty),
            textOrEmpty(e.telephone),
            textOrEmpty(e.mobile),
            textOrEmpty(e.nativePlace),
            textOrEmpty(e.address),
            pictureValue(e.picture)};
}

// Twenty names, the same count and order as the values columnValues returns.
const char* const kColumns[] = {"Deptid",    "Cardnum",    "IDCard",      "Name",     "Sex",
                                "Nation",    "Polity",     "Pwd",         "Groupid",  "MgFlag",
                                "Brithday",  "EmployDate", "Duty",        "Educated", "Specialty",
                                "Telephone", "Mobile",     "NativePlace", "Address",  "Picture"};

// Carries the check's field and message over as a refusal; ok stays false.
SaveResult refused(const FieldCheck& c) {
    SaveResult r;
    r.focus = c.field;
    r.message = c.message;
    return r;
}

} // namespace

SaveResult addEmployee(const QSqlDatabase& db, const Employee& e,
                       const QStringList& terminalNumbers) {
    // The terminal checks run before any database access, so a malformed number never reaches a
    // query.
    if (const FieldCheck c = checkForSave(e); !c.ok())
        return refused(c);
    const FieldCheck duplicate{EmployeeField::Userid, store::text(texts::Msg84)};
    if (useridExists(db, e.userid))
        return refused(duplicate);

    // Userid leads both the column list and the values, followed by kColumns in order and, only
    // when set, UserFlag. Every value is a ? placeholder, so no value is spliced into the SQL
    // text.
    QStringList names = {QStringLiteral("Userid")};
    QStringList marks = {QStringLiteral("?")};
    QVariantList values = {e.userid};
    for (const char* c : kColumns) {
        names << QString::fromLatin1(c);
        marks << QStringLiteral("?");
    }
    values += columnValues(e);
    if (e.userFlag) {
        names << QStringLiteral("UserFlag");
        marks << QStringLiteral("?");
        values << *e.userFlag;
    }
    QSqlQuery q(db);
    const QString sql = QStringLiteral("INSERT INTO Userinfo (%1) VALUES (%2)")
                            .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    if (!store::execSql(q, sql, values)) {
        // Another workstation may have taken the number meanwhile; anything else is said as is.
        if (useridExists(db, e.userid))
            return refused(duplicate);
        // Any other failure keeps the driver's text and puts the focus on Userid.
        SaveResult r;
        r.focus = EmployeeField::Userid;
        r.message = q.lastError().text();
        return r;
    }
    // Reached only after the Userinfo insert succeeded. Each number is its own statement, and a
    // failing one is neither reported nor stops the rest.
    for (const QString& number : terminalNumbers)
        store::execSql(q,
                       QStringLiteral("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) "
                                      "VALUES (?, ?, 0)"),
                       {e.userid, number});
    SaveResult r;
    r.ok = true;
    return r;
}

SaveResult updateEmployee(const QSqlDatabase& db, const Employee& e) {
    // Only the terminal checks are made. Userid is the WHERE key and is never changed here, so no
    // duplicate test is needed.
    if (const FieldCheck c = checkForSave(e); !c.ok())
        return refused(c);
    QStringList sets;
    for (const char* c : kColumns)
        sets << QString::fromLatin1(c) + QStringLiteral(" = ?");
    QVariantList values = columnValues(e);
    if (e.userFlag) {
        sets << QStringLiteral("UserFlag = ?");
        values << *e.userFlag;
    }
    // Values follow the SET order, with the Userid for the WHERE clause last. When userFlag is
    // unset, UserFlag is left out of SET, so its stored value remains.
    values << e.userid;
    QSqlQuery q(db);
    const QString sql =
        QStringLiteral("UPDATE Userinfo SET %1 WHERE Userid = ?").arg(sets.join(QLatin1Char(',')));
    SaveResult r;
    if (!store::execSql(q, sql, values)) {
        r.message = q.lastError().text();
        return r;
    }
    // Deleted meanwhile (from another workstation): saying "saved" would lose the edit silently.
    if (q.numRowsAffected() == 0) {
        r.message = store::text(texts::Msg115);
        return r;
    }
    r.ok = true;
    return r;
}

// ---- template files ----

QString templatePath(const QString& dir, const QString& userid, int slot) {
    // No separator is added: "Template/", "1024" and slot 0 give "Template/1024_0.ftm".
    return dir + userid + QStringLiteral("_%1.ftm").arg(slot);
}

QString templateDir() {
    return store::appDir() + QStringLiteral("Template/");
}

TemplateFileSet TemplateFileSet::scan(const QString& dir) {
    // One unsorted pass over the folder; it may hold two files for every employee.
    TemplateFileSet s;
    // QDir::Hidden includes hidden files too. Only file names are kept, so has compares against
    // names built like templatePath's without the folder.
    QDirIterator it(dir, {QStringLiteral("*.ftm")}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        s.m_names.insert(it.fileName());
    }
    return s;
}

bool TemplateFileSet::has(const QString& userid, int slot) const {
    return m_names.contains(userid + QStringLiteral("_%1.ftm").arg(slot));
}

int EnrollmentFiles::discardAll() {
    int n = 0;
    // Only files that exist and are removed are counted. The set is emptied even when a removal
    // fails, so a second call does not retry those files.
    for (const QString& p : std::as_const(m_written)) {
        if (QFile::exists(p) && QFile::remove(p))
            ++n;
    }
    m_written.clear();
    return n;
}

FieldCheck checkEnrollNumber(const QSqlDatabase& db, const QString& userid) {
    // Uses the same number check as saving before asking the database. A number already on file
    // gets Msg84, the same message as the add-mode duplicate.
    FieldCheck c = checkUserid(userid);
    if (c.ok() && useridExists(db, userid)) {
        c.field = EmployeeField::Userid;
        c.message = store::text(texts::Msg84);
    }
    return c;
}

// ---- deleting ----

namespace {

// The rows that refer to an employee; every statement runs even when one fails (a table a
// database lacks). False when any failed.
bool deleteRowsOf(store::Transaction& t, QSqlQuery& q, const QString& userid) {
    static const char* const tables[] = {"Checkinout",    "CheckLog",  "Usershift",
                                         "UserTempshift", "UserLeave", "UserPower"};
    // deleteEmployees ignores this result and goes on to the Userinfo row either way.
    bool all = true;
    for (const char* table : tables) {
        if (!t.execIgnorable(
                q, QStringLiteral("DELETE FROM %1 WHERE Userid = ?").arg(QLatin1String(table)),
                {userid}))
            all = false;
    }
    return all;
}

bool deleteTemplateFiles(const QString& dir, const QString& userid) {
    bool all = true;
    // Both slots 0 and 1 are tried. An absent file is not a failure, only one that exists and
    // cannot be removed; deleteEmployees ignores the result.
    for (int slot = 0; slot < 2; ++slot) {
        const QString p = templatePath(dir, userid, slot);
        if (QFile::exists(p) && !QFile::remove(p))
            all = false;
    }
    return all;
}

} // namespace

int deleteEmployees(const QSqlDatabase& db, const QStringList& userids, const QString& dir,
                    const std::function<void()>& step, QString* error,
                    const std::function<bool()>& keepGoing) {
    // Written in groups of about a quarter second, each one commit: a commit per statement made
    // deleting a large register take the better part of an hour, while one transaction for all
    // would keep the worker's downloads waiting on the database for as long. The template files
    // of a group go once its rows are committed.
    constexpr qint64 kGroupMs = 250;
    // Only Userinfo rows whose group committed are counted. pending holds the open group's count
    // until its commit succeeds.
    int deleted = 0;
    QStringList group;
    QSqlQuery q(db); // before the transaction, so a rollback comes before it is freed
    // Engaged only while a group is open; the loop tests it to know when to start a new group.
    std::optional<store::Transaction> t;
    QElapsedTimer clock;
    // Commits the open group, then deletes that group's template files. On a failed commit the
    // files are kept, and false tells the caller not to count pending. With no open transaction it
    // only clears the group and returns true, as at the end after a break or a just-flushed group.
    auto flush = [&] {
        QString err;
        if (t && !t->commit(&err)) {
            if (error)
                *error = err;
            group.clear();
            t.reset();
            return false;
        }
        t.reset();
        for (const QString& u : std::as_const(group))
            deleteTemplateFiles(dir, u);
        group.clear();
        return true;
    };
    int pending = 0; // Userinfo rows deleted in the open group
    for (const QString& u : userids) {
        if (!t) {
            // Only here, between committed groups, may the deletion stop.
            if (keepGoing && !keepGoing())
                break;
            // A new transaction and clock for each group; the clock starts only after keepGoing
            // was asked.
            t.emplace(db);
            clock.start();
            pending = 0;
        }
        deleteRowsOf(*t, q, u);
        // A failed Userinfo delete records the driver's message, but the employee still joins the
        // group, so its template files go after the commit. Only a row actually deleted adds to
        // pending, so an employee already gone is not counted.
        if (!t->execIgnorable(q, QStringLiteral("DELETE FROM Userinfo WHERE Userid = ?"), {u})) {
            if (error)
                *error = q.lastError().text();
        } else {
            pending += q.numRowsAffected() > 0 ? 1 : 0;
        }
        group << u;
        if (step)
            step();
        // The group closes after the first employee that takes the clock past 250 ms, so every
        // group holds at least one employee. pending is reset whether or not the commit succeeded.
        if (clock.elapsed() >= kGroupMs) {
            if (flush())
                deleted += pending;
            pending = 0;
        }
    }
    // Closes the last, partly filled group.
    if (flush())
        deleted += pending;
    return deleted;
}

} // namespace mirelo::personnel
