#pragma once
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace mirelo::personnel {

struct EmployeeNameDept {
    QString name;
    QString deptName; // empty when the department is not on file
};

// The name and department of employee `userid`, when exactly one row has that number.
std::optional<EmployeeNameDept> employeeNameAndDept(const QSqlDatabase& db, const QString& userid);

} // namespace mirelo::personnel
