#pragma once
#include <QByteArray>
#include <QDate>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace mirelo::personnel {

// One Userinfo row as the employee dialog edits it.
struct Employee {
    QString userid;
    int deptid = 0;
    QString cardnum;
    QString idCard;
    QString name;
    QString sex;
    QString nation;
    QString polity;
    QString pwd;
    int groupid = 1;
    int mgFlag = 1;              // 1 ordinary user, 3 administrator
    std::optional<int> userFlag; // not written when the terminal family has no coding for it
    QDate birthday;              // invalid: no date
    QDate employDate;            // invalid: no date
    QString duty;
    QString educated;
    QString specialty;
    QString telephone;
    QString mobile;
    QString nativePlace;
    QString address;
    QByteArray picture; // a BMP file; empty: none
};

Employee employeeFromRecord(const QSqlRecord& r);
std::optional<Employee> loadEmployee(const QSqlDatabase& db, const QString& userid,
                                     QString* error = nullptr);
// `error` (if given) gets the database's error; the employee then counts as not on file.
bool useridExists(const QSqlDatabase& db, const QString& userid, QString* error = nullptr);
// Another employee (not `userid`) already holds the card.
bool cardTakenByOther(const QSqlDatabase& db, const QString& userid, const QString& card);

// ---- user type and verification mode as the dialog's lists show them ----

// L_yhlx: index 1 is an administrator (MgFlag 3), index 0 an ordinary user (1).
int mgFlagForIndex(int index);
int indexForMgFlag(int mgFlag);

// What DeviceType1 (the terminal family) does to the verification mode list L_bdfs and the
// dialog. factor 0: the family is unknown; the list keeps the dialog's own items and the mode
// is neither stored nor shown.
struct VerifyModeRule {
    int factor = 0;   // UserFlag = factor * index; index = UserFlag div factor
    QString itemsKey; // FrmEditUser key of the list items; empty: the dialog's own list
    bool cardDisabled = false;
    bool groupDisabled = false;
    bool enrollmentHidden = false; // TabSheet3 hidden and the scanner not opened
};
VerifyModeRule verifyModeRule(int deviceType1);
std::optional<int> userFlagForIndex(int deviceType1, int index);
int indexForUserFlag(int deviceType1, int userFlag); // -1: not set
// The dialog's own items of L_bdfs.
QStringList defaultVerifyModeItems();

// ---- what a terminal can hold ----

enum class EmployeeField { None, Userid, Cardnum, Pwd };
struct FieldCheck {
    EmployeeField field = EmployeeField::None;
    QString message; // empty: acceptable

    bool ok() const { return message.isEmpty(); }
};

// 1 to 8 decimal digits, not beginning with "0": Msg83 when empty, Msg159 for a leading "0",
// MsgUseridDigits otherwise.
FieldCheck checkUserid(const QString& userid);
// Empty, or a decimal number below 4294967296.
FieldCheck checkCardnum(const QString& card);
// Empty, or at most 15 decimal digits with a value of at most 1048575.
FieldCheck checkPwd(const QString& pwd);
// The three in that order; the first refusal.
FieldCheck checkForSave(const Employee& e);

// ---- saving ----

struct SaveResult {
    bool ok = false;
    EmployeeField focus = EmployeeField::None; // the field to put the focus on when refused
    QString message;
};

// Add mode: refuses what a terminal cannot hold and a number on file (Msg84); then the row and
// one UserPower row (PowerFlag 0) per terminal number given, in order. A failing UserPower
// insert is skipped.
SaveResult addEmployee(const QSqlDatabase& db, const Employee& e,
                       const QStringList& terminalNumbers);
// Edit mode: the row of e.userid; UserFlag is left as stored when e.userFlag is empty. An
// employee no longer on file gives Msg115.
SaveResult updateEmployee(const QSqlDatabase& db, const Employee& e);

// ---- template files ----

// <dir><userid>_<slot>.ftm, slot 0 (first finger) or 1 (second finger); `dir` ends in "/".
QString templatePath(const QString& dir, const QString& userid, int slot);
// AppDir + "Template/"
QString templateDir();

// Which template files exist, from one listing of the folder (the grid asks for every row).
class TemplateFileSet {
public:
    TemplateFileSet() = default;
    static TemplateFileSet scan(const QString& dir);
    bool has(const QString& userid, int slot) const;
    int size() const { return int(m_names.size()); }

private:
    QSet<QString> m_names;
};

// The template files written while one employee dialog is open. Leaving the dialog without
// saving a new employee deletes these and only these, so files of an employee on file are
// never touched.
class EnrollmentFiles {
public:
    void noteWritten(const QString& path) { m_written.insert(path); }
    // Deletes every file noted (a number typed, enrolled under and then changed included).
    int discardAll();
    void clear() { m_written.clear(); }

private:
    QSet<QString> m_written;
};

// Whether a new employee's fingers may be enrolled under the typed number: refused (with the
// number check's message) for a number a terminal cannot hold or one already on file.
FieldCheck checkEnrollNumber(const QSqlDatabase& db, const QString& userid);

// ---- deleting ----

// Deletes the employees after the operator confirmed: for each, the rows that refer to it
// (Checkinout, CheckLog, Usershift, UserTempshift, UserLeave, UserPower; every statement runs
// even when one fails, as a database may lack a table, so nothing is left for a later employee
// with the same number), both template files and the Userinfo row. Written in groups of about
// a quarter second, each group's template files deleted once its rows are committed. `step`
// runs after each employee (the progress bar).
// `keepGoing` is asked before each group: false (the stop button) ends the deletion there, with
// every employee either wholly deleted or untouched. Returns the number of Userinfo rows deleted.
int deleteEmployees(const QSqlDatabase& db, const QStringList& userids, const QString& templateDir,
                    const std::function<void()>& step = {}, QString* error = nullptr,
                    const std::function<bool()>& keepGoing = {});

} // namespace mirelo::personnel
