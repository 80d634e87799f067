/*
 * Looks up one employee's name and department name by employee number. The LEFT JOIN to Dept still
 * returns an employee whose Deptid has no Dept row, and the department name is then empty.
 */
#include "personnel/employee_lookup.h"

#include "store/database.h"

#include <QSqlRecord>

namespace mirelo::personnel {

std::optional<EmployeeNameDept> employeeNameAndDept(const QSqlDatabase& db, const QString& userid) {
    const auto rows = store::selectRows(
        db,
        QStringLiteral("SELECT Userinfo.Userid, Userinfo.Name, Userinfo.Deptid, Dept.DeptName "
                       "FROM Userinfo LEFT JOIN Dept ON Userinfo.Deptid = Dept.Deptid "
                       "WHERE Userinfo.Userid = ?"),
        {userid});
    // Zero rows and duplicate employee numbers both give no result.
    if (rows.size() != 1)
        return std::nullopt;
    // Columns 1 and 3 are Name and DeptName.
    return EmployeeNameDept{rows.first().value(1).toString(), rows.first().value(3).toString()};
}

} // namespace mirelo::personnel
