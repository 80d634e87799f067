#pragma once
#include "commands/user_codec.h"
#include "ops/operation_context.h"
#include "ops/operations.h"
#include "ops/terminal_visit.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace mirelo::ops {

// The users and fingerprint templates of the terminals: backup into the database and the
// template files, restore and upload back to a terminal, fingerprint download, deletion. Each
// runs over one open link (ctx.link()) for the terminal of ctx.machine() and the current
// terminal number, writes its lines and returns true when done, false when failed or stopped.
// The statements on Userinfo and UserPower that these make live here.

// The employees of the selected grid rows, in selection order, with the values the grid shows.
using EmployeeSnapshot = QVector<commands::EmployeeToSend>;

// The Userinfo rows of the given employee numbers, in the order given; numbers not on file are
// left out and named in `missing` (if given).
EmployeeSnapshot loadEmployees(const QSqlDatabase& db, const QStringList& userids,
                               QStringList* missing = nullptr, QString* error = nullptr);

// Every user of the terminal into MemUser (ctx.memUser()), then into Userinfo (an employee on
// file keeps name and department) and UserPower, and both templates into files unless the model
// keeps none ("RK-C"). A database error ends the terminal as failed with a line.
bool backupUsers(OperationContext& ctx, const QString& caption, qint64 serial);
// Every employee of V_UserClient for the terminal, in batches of 12, with their template files.
bool restoreUsers(OperationContext& ctx, const QString& caption, qint64 serial);
// The employees enrolled on the terminal (a UserPower row), with their template files.
bool uploadUsers(OperationContext& ctx, const EmployeeSnapshot& employees, const QString& caption,
                 qint64 serial);
// Both templates of the employees enrolled on the terminal, into files.
bool downloadFingerprints(OperationContext& ctx, const EmployeeSnapshot& employees,
                          const QString& caption, qint64 serial);
// The employees enrolled on the terminal are deleted there, and their UserPower rows with them.
bool deleteUsersOnTerminal(OperationContext& ctx, const EmployeeSnapshot& employees,
                           const QString& caption, qint64 serial);

// The routine of a user row of the operations table (Backup, Restore, DownFP, UpFP, DelU2).
// Backup, Restore and UpFP read the model first (EnsureModel) for the "RK-C" rule. The employee
// operations work on `employees`, the snapshot taken when the batch was started.
TerminalRoutine userRoutine(OperationId id, EmployeeSnapshot employees = {});

// The line for an employee that cannot travel in a user record (MsgUserNotSent).
QString notSentText(const QString& userid, commands::UserRecordProblem problem);

} // namespace mirelo::ops
