/*
 * Moves employees between the database and a terminal's user store. Backup reads users and
 * templates from the terminal into MemUser, Userinfo and UserPower. Restore, upload, fingerprint
 * download and delete work from employee snapshots. sendUsers collects writes into frames and
 * sendBatch sends them, each stored user then getting its template files, while enrolment checks
 * read the terminal's UserPower rows once per terminal. Loop failures go through loopFailure,
 * which ends the operation only when AutoDisconnect is set; userRoutine wraps each operation as a
 * TerminalRoutine, three of them after EnsureModel.
 */
#include "ops/user_transfer.h"

#include "commands/command_exchange.h"
#include "commands/control_commands.h"
#include "commands/record_commands.h"
#include "commands/user_commands.h"
#include "ops/model_cache.h"
#include "store/database.h"
#include "store/texts.h"
#include "store/transaction.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>
#include <algorithm>
#include <optional>
#include <vector>

namespace mirelo::ops {

using commands::EmployeeToSend;
using commands::TerminalUser;

namespace {

QString msg(const store::TextKey& key) {
    return store::text(key);
}

// Fills the %d / %s placeholders of a text one after the other.
QString filled(QString text, const QStringList& values) {
    for (const QString& v : values) {
        // Each value takes the first '%' followed by d or s, searching again from the text's
        // start, so "%d of %s" with {"3", "7"} becomes "3 of 7"; other '%' signs are passed over.
        qsizetype at = text.indexOf(QLatin1Char('%'));
        while (at >= 0 && at + 1 < text.size() && text.at(at + 1) != QLatin1Char('d') &&
               text.at(at + 1) != QLatin1Char('s'))
            at = text.indexOf(QLatin1Char('%'), at + 1);
        // With no placeholder left the remaining values are dropped; with fewer values than
        // placeholders the rest stay in the text.
        if (at < 0 || at + 1 >= text.size())
            break;
        text.replace(at, 2, v);
    }
    return text;
}

// An information line: caption + text.
void infoLine(OperationContext& ctx, const QString& caption, const QString& text) {
    commands::reportLine(ctx, caption, text);
}

// A failure inside an employee or template loop. With AutoDisconnect it ends the batch: the
// running flag is cleared and the operation returns false at once.
bool loopFailure(OperationContext& ctx, const QString& text) {
    ctx.infoLine(text);
    // Returns true to let the loop go on with the next item; false only when AutoDisconnect
    // stopped the run, and callers pass that false straight up.
    if (ctx.settings().autoDisconnect) {
        ctx.setRunning(false);
        return false;
    }
    return true;
}

QString cell(const QSqlRecord& r, const char* field) {
    const QVariant v = r.value(QLatin1String(field));
    // A NULL column reads as an empty text and other values are trimmed; Name is taken untrimmed
    // below.
    return v.isNull() ? QString() : v.toString().trimmed();
}

EmployeeToSend employeeOf(const QSqlRecord& r) {
    EmployeeToSend e;
    e.userid = cell(r, "Userid");
    e.cardnum = cell(r, "Cardnum");
    e.name = r.value(QStringLiteral("Name")).toString();
    e.pwd = cell(r, "Pwd");
    e.mgFlag = cell(r, "MgFlag");
    e.groupid = cell(r, "Groupid");
    e.userFlag = cell(r, "UserFlag");
    return e;
}

// The employees enrolled on the current terminal (its UserPower rows), read once per terminal.
std::optional<QSet<QString>> enrolledOnTerminal(OperationContext& ctx, QString* error) {
    const QVector<QSqlRecord> rows = store::selectRows(
        ctx.database(), QStringLiteral("SELECT Userid FROM UserPower WHERE ClientNumber = ?"),
        {ctx.currentTerminalNumber()}, error);
    // Failure shows only as a non-empty error text, so the caller must pass `error`.
    if (error && !error->isEmpty())
        return std::nullopt;
    QSet<QString> set;
    for (const QSqlRecord& r : rows)
        set.insert(cell(r, "Userid"));
    return set;
}

// ---- backup ----

// One user read from the terminal into Userinfo and UserPower, in one transaction: an employee
// on file gets password, group, user type, verification mode and (when the terminal has one)
// card; name and department stay. A new one gets the terminal's name and no department.
bool storeUser(OperationContext& ctx, TerminalUser u, QString* error) {
    // "No password" and "no card" are stored as empty texts, as the employee dialog does.
    if (u.password.isNull())
        u.password = QStringLiteral("");
    if (u.card.isNull())
        u.card = QStringLiteral("");
    const QSqlDatabase db = ctx.database();
    const QString userid = QString::number(u.number);
    QSqlQuery q(db);
    // Every statement below runs inside t, and only a run that reaches the end commits; each
    // failure returns before commit.
    store::Transaction t(db);
    const auto fail = [&] {
        *error = q.lastError().text();
        return false;
    };
    if (!store::execSql(q, QStringLiteral("SELECT Userid FROM Userinfo WHERE Userid = ?"),
                        {userid}))
        return fail();
    const bool onFile = q.next();
    // Releases the SELECT before the same query object runs the next statement.
    q.finish();
    bool ok = false;
    // The card is written only when the terminal sent one, so an empty card never overwrites a
    // stored card.
    if (onFile && !u.card.isEmpty()) {
        ok = store::execSql(q,
                            QStringLiteral("UPDATE Userinfo SET Pwd = ?, Groupid = ?, MgFlag = ?, "
                                           "UserFlag = ?, Cardnum = ? WHERE Userid = ?"),
                            {u.password, u.group, u.auth, u.attMode, u.card, userid});
    } else if (onFile) {
        ok = store::execSql(q,
                            QStringLiteral("UPDATE Userinfo SET Pwd = ?, Groupid = ?, MgFlag = ?, "
                                           "UserFlag = ? WHERE Userid = ?"),
                            {u.password, u.group, u.auth, u.attMode, userid});
    } else {
        // A new employee takes the terminal's name; Cardnum gets the empty text when the terminal
        // had no card.
        ok = store::execSql(
            q,
            QStringLiteral("INSERT INTO Userinfo (Userid, Name, Cardnum, Pwd, "
                           "Groupid, MgFlag, UserFlag) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {userid, u.name, u.card, u.password, u.group, u.auth, u.attMode});
    }
    if (!ok)
        return fail();
    const QString number = ctx.currentTerminalNumber();
    if (!store::execSql(q,
                        QStringLiteral("SELECT Logid FROM UserPower WHERE Userid = ? AND "
                                       "ClientNumber = ?"),
                        {userid, number}))
        return fail();
    const bool hasRight = q.next();
    q.finish();
    // An existing row for this user and terminal gets its PowerFlag updated, otherwise one is
    // inserted, so a repeated backup adds no second row.
    ok = hasRight ? store::execSql(q,
                                   QStringLiteral("UPDATE UserPower SET PowerFlag = ? WHERE "
                                                  "Userid = ? AND ClientNumber = ?"),
                                   {u.auth, userid, number})
                  : store::execSql(q,
                                   QStringLiteral("INSERT INTO UserPower (Userid, ClientNumber, "
                                                  "PowerFlag) VALUES (?, ?, ?)"),
                                   {userid, number, u.auth});
    if (!ok)
        return fail();
    // Commit errors go to `error` as well, so the caller reports them like statement errors.
    return t.commit(error);
}

bool appendMemUser(store::MemTable& mem, const TerminalUser& u) {
    const QVariantMap row{{QStringLiteral("Ucode"), qlonglong(u.number)},
                          {QStringLiteral("Uname"), u.name},
                          {QStringLiteral("Upwd"), u.password},
                          {QStringLiteral("UAuth"), u.auth},
                          {QStringLiteral("UCardNo"), u.card},
                          {QStringLiteral("Udept"), u.dept},
                          {QStringLiteral("Ugroup"), u.group},
                          {QStringLiteral("Uattmode"), u.attMode},
                          {QStringLiteral("UFP1"), u.fp1},
                          {QStringLiteral("UFP2"), u.fp2}};
    // The caller keeps its own copy of the user only when this append succeeds.
    return mem.append(row);
}

// ---- writing users ----

struct Pending {
    // The userid names a refused user and addresses its templates; record holds its encoded bytes.
    QString userid;
    QByteArray record;
};

struct SendTexts {
    QString batchFailed;    // F
    QString templateFailed; // T, "%d" the finger
};

// Both template files of one user. False when AutoDisconnect ended the operation.
bool sendTemplates(OperationContext& ctx, qint64 serial, const QString& userid,
                   const SendTexts& lines) {
    // Fingers 1 and 2 are sent in order with a pause before each; a failed finger gives userid
    // plus the template text with %d set to the finger, and the loop goes on unless AutoDisconnect
    // ends it.
    for (int finger = 1; finger <= 2; ++finger) {
        commands::userPause(ctx);
        if (!commands::WriteTemplate(ctx, serial, userid, finger) &&
            !loopFailure(ctx, userid + filled(lines.templateFailed, {QString::number(finger)})))
            return false;
    }
    return true;
}

// One batch of 1 to 12 records, then the templates of the users it stored. False when
// AutoDisconnect ended the operation.
bool sendBatch(OperationContext& ctx, const QString& caption, qint64 serial,
               std::vector<Pending>& batch, const SendTexts& lines) {
    if (batch.empty())
        return true;
    QByteArray records;
    for (const Pending& p : batch)
        records += p.record;
    commands::userPause(ctx);
    // result stays kBatchFailed unless the exchange reports otherwise.
    std::uint16_t result = commands::kBatchFailed;
    const bool sent = commands::WriteUserBatch(ctx, serial, records, result);
    std::vector<Pending> done;
    // The batch is emptied before the outcome is checked, so the caller's next frame starts empty
    // whether or not this one was sent.
    std::swap(done, batch);
    if (!sent)
        return loopFailure(ctx, caption + lines.batchFailed);
    const bool templates = commands::modelSupportsTemplates(ctx.machine().Model);
    for (int i = 0; i < int(done.size()); ++i) {
        // kBatchAllStored covers the whole frame at once; otherwise batchUserStored tells, for
        // position i in the frame, whether that user was kept.
        if (result != commands::kBatchAllStored && !commands::batchUserStored(result, i)) {
            // A user the terminal refused is named; it never stops the operation.
            ctx.infoLine(caption + lines.batchFailed + QLatin1Char('(') + done[i].userid +
                         QLatin1Char(')'));
            continue;
        }
        // Templates go only to stored users, and only when the model supports them.
        if (templates && !sendTemplates(ctx, serial, done[i].userid, lines))
            return false;
    }
    return true;
}

// Adds an employee's record to the batch, or names the employee the record cannot hold.
void addToBatch(OperationContext& ctx, const EmployeeToSend& e, std::vector<Pending>& batch) {
    const commands::EncodedUser r = commands::encodeUserRecord(e);
    // An employee whose number, card or password cannot be encoded is named by notSentText and
    // left out of the frame.
    if (!r.ok()) {
        ctx.infoLine(notSentText(e.userid, r.problem));
        return;
    }
    batch.push_back({e.userid, r.bytes});
}

} // namespace

QString notSentText(const QString& userid, commands::UserRecordProblem problem) {
    QString why;
    // Each problem picks its reason text; None leaves the reason empty.
    switch (problem) {
    case commands::UserRecordProblem::Number:
        why = msg(texts::MsgUserBadNumber);
        break;
    case commands::UserRecordProblem::Card:
        why = msg(texts::MsgUserBadCard);
        break;
    case commands::UserRecordProblem::Password:
        why = msg(texts::MsgUserBadPwd);
        break;
    case commands::UserRecordProblem::None:
        break;
    }
    // MsgUserNotSent takes the userid first and the reason second.
    return filled(msg(texts::MsgUserNotSent), {userid, why});
}

EmployeeSnapshot loadEmployees(const QSqlDatabase& db, const QStringList& userids,
                               QStringList* missing, QString* error) {
    EmployeeSnapshot out;
    for (const QString& id : userids) {
        QString err;
        const QVector<QSqlRecord> rows = store::selectRows(
            db,
            QStringLiteral("SELECT Userid, Cardnum, Name, Pwd, MgFlag, Groupid, UserFlag "
                           "FROM Userinfo WHERE Userid = ?"),
            {id.trimmed()}, &err);
        // A query error discards the employees loaded so far and returns an empty snapshot
        // together with the error.
        if (!err.isEmpty()) {
            if (error)
                *error = err;
            return {};
        }
        // An unknown userid goes to `missing` untrimmed, as given, and is skipped.
        if (rows.isEmpty()) {
            if (missing)
                missing->append(id);
            continue;
        }
        // Only the first row of a userid is used.
        out.append(employeeOf(rows.first()));
    }
    return out;
}

namespace {

// Sends the employees `wanted` picks in frames of kMaxUsersPerFrame, one progress step per
// employee; false when the run is stopped or a frame fails.
template <class Wanted>
bool sendUsers(OperationContext& ctx, const QString& caption, qint64 serial,
               const EmployeeSnapshot& employees, const SendTexts& lines, Wanted wanted) {
    std::vector<Pending> batch;
    for (const EmployeeToSend& e : employees) {
        // The stop flag is checked before each employee; a frame that is not yet full is then
        // dropped unsent.
        if (!ctx.running())
            return false;
        ctx.yield();
        if (wanted(e))
            addToBatch(ctx, e, batch);
        // Progress moves one step per employee, whether wanted or not, which is why callers set
        // the maximum from the whole snapshot.
        ctx.progressAdvance(1);
        // A full frame is sent at once; the rest goes in the final call, which does nothing for an
        // empty batch, so two full frames plus one employee make two sends in the loop and one
        // single-record send at the end.
        if (int(batch.size()) == commands::kMaxUsersPerFrame &&
            !sendBatch(ctx, caption, serial, batch, lines))
            return false;
    }
    return sendBatch(ctx, caption, serial, batch, lines);
}

// The user numbers enrolled on the terminal; when they cannot be read, says so after `failure`.
std::optional<QSet<QString>> readEnrolled(OperationContext& ctx, const QString& caption,
                                          const store::TextKey& failure) {
    QString error;
    auto enrolled = enrolledOnTerminal(ctx, &error);
    // The line is the caption, then the failure text, a space and the database error.
    if (!enrolled)
        infoLine(ctx, caption, msg(failure) + QLatin1Char(' ') + error);
    return enrolled;
}

// Calls `each` with the number of every listed employee enrolled on the terminal, one progress
// step per employee; false when the list cannot be read, the run is stopped or `each` fails.
template <class Each>
bool forEachEnrolled(OperationContext& ctx, const QString& caption,
                     const EmployeeSnapshot& employees, const store::TextKey& failure, Each each) {
    const auto enrolled = readEnrolled(ctx, caption, failure);
    if (!enrolled)
        return false;
    // The bar is reset after the enrolment read, to one step per listed employee.
    ctx.progressPosition(0);
    ctx.progressMaximum(int(employees.size()));
    for (const EmployeeToSend& e : employees) {
        if (!ctx.running())
            return false;
        ctx.yield();
        const QString number = e.userid.trimmed();
        // Employees not enrolled on this terminal skip `each` but still count a progress step.
        if (enrolled->contains(number) && !each(number))
            return false;
        ctx.progressAdvance(1);
    }
    return true;
}

} // namespace

bool backupUsers(OperationContext& ctx, const QString& caption, qint64 serial) {
    commands::userPause(ctx);
    commands::RecordCounts counts;
    // A failed count read returns false with no line of its own here.
    if (!commands::ReadRecordCounts(ctx, serial, counts))
        return false;
    const int total = static_cast<int>(counts.users);
    if (total == 0) {
        infoLine(ctx, caption, msg(texts::Msg49));
        return true;
    }
    commands::userPause(ctx);
    ctx.progressPosition(0);
    ctx.progressMaximum(total);
    store::MemTable& mem = ctx.memUser();
    if (!mem.isOpen())
        mem.open();
    // The users posted to MemUser, in the order read. Their values are taken from here, not
    // read back from MemUser, whose password column is shorter than a 15-digit password.
    std::vector<TerminalUser> users;
    int read = 0;
    // Rounds up: a total one more than two full frames gives 3 pages, the last with a count of 1.
    const int pages = (total + commands::kMaxUsersPerFrame - 1) / commands::kMaxUsersPerFrame;
    for (int k = 0; k < pages; ++k) {
        ctx.yield();
        if (!ctx.running())
            return false;
        // Each page asks for a full frame, or on the last page for the users left.
        const int count =
            std::min(commands::kMaxUsersPerFrame, total - commands::kMaxUsersPerFrame * k);
        const auto page = commands::ReadUserPage(
            ctx, serial, k == 0 ? commands::UsersFirstPage : commands::UsersNextPage, count);
        // An unreadable page ends this terminal's backup with Msg17; users already posted to
        // MemUser stay there.
        if (!page) {
            infoLine(ctx, caption, msg(texts::Msg17));
            return false;
        }
        // A user that MemUser refuses is not stored in the database either.
        for (const TerminalUser& u : *page)
            if (appendMemUser(mem, u))
                users.push_back(u);
        // Progress and read grow by the count asked for, not by the size of the page returned.
        ctx.progressAdvance(count);
        read += count;
        commands::userPause(ctx);
    }
    infoLine(ctx, caption,
             filled(msg(texts::Msg18), {QString::number(total), QString::number(read)}));

    // Second phase: the bar is reset to the number of users actually posted.
    ctx.progressPosition(0);
    ctx.progressMaximum(static_cast<int>(users.size()));
    infoLine(ctx, caption, msg(texts::Msg19));
    const bool templates = commands::modelSupportsTemplates(ctx.machine().Model);
    for (const TerminalUser& u : users) {
        if (!ctx.running())
            return false;
        ctx.yield();
        QString error;
        if (!storeUser(ctx, u, &error)) {
            // Nothing of this user was written; the backup of this terminal is not done.
            infoLine(ctx, caption, filled(msg(texts::MsgUserStoreFailed), {error}));
            return false;
        }
        const QString m = QString::number(u.number);
        if (templates) {
            const store::TextKey* failed[] = {&texts::Msg20, &texts::Msg21};
            for (int finger = 1; finger <= 2; ++finger) {
                // fp2 is a finger mask, bit 0 for finger 1 and bit 1 for finger 2: fp2 = 2 reads
                // only finger 2, and fp2 = 0 reads none.
                if (!(u.fp2 & (1 << (finger - 1))))
                    continue;
                commands::userPause(ctx);
                // A failed template gives the user number plus Msg20 or Msg21 and goes on unless
                // AutoDisconnect ends it.
                if (!commands::ReadTemplate(ctx, serial, m, finger) &&
                    !loopFailure(ctx, m + msg(*failed[finger - 1])))
                    return false;
            }
        }
        ctx.progressAdvance(1);
    }
    infoLine(ctx, caption, msg(texts::Msg22));
    return true;
}

bool restoreUsers(OperationContext& ctx, const QString& caption, qint64 serial) {
    QString error;
    // The rows of V_UserClient for this terminal number, in Userid order.
    const QVector<QSqlRecord> rows = store::selectRows(
        ctx.database(),
        QStringLiteral("SELECT Userid, Cardnum, Name, Pwd, MgFlag, Groupid, UserFlag "
                       "FROM V_UserClient WHERE ClientNumber = ? ORDER BY Userid"),
        {ctx.currentTerminalNumber()}, &error);
    if (!error.isEmpty()) {
        infoLine(ctx, caption, msg(texts::Msg120) + QLatin1Char(' ') + error);
        return false;
    }
    // An empty list ends the restore as done, with Msg101 and nothing sent.
    if (rows.isEmpty()) {
        ctx.infoLine(caption + msg(texts::Msg101));
        return true;
    }
    ctx.progressPosition(0);
    // Six steps beyond one per employee; the bar is set to the full maximum once sending is over.
    ctx.progressMaximum(int(rows.size()) + 6);
    ctx.statusText(msg(texts::Msg102));
    EmployeeSnapshot employees;
    employees.reserve(rows.size());
    for (const QSqlRecord& r : rows)
        employees.append(employeeOf(r));
    // Every row is sent, with Msg120 and Msg34 as the frame and template failure texts.
    if (!sendUsers(ctx, caption, serial, employees, {msg(texts::Msg120), msg(texts::Msg34)},
                   [](const EmployeeToSend&) { return true; }))
        return false;
    ctx.progressPosition(int(rows.size()) + 6);
    ctx.statusText(caption + msg(texts::Msg39));
    infoLine(ctx, caption, msg(texts::Msg39));
    return true;
}

bool uploadUsers(OperationContext& ctx, const EmployeeSnapshot& employees, const QString& caption,
                 qint64 serial) {
    // The enrolment set is read before any frame goes, so only employees already enrolled on this
    // terminal in UserPower are uploaded.
    const auto enrolled = readEnrolled(ctx, caption, texts::Msg121);
    if (!enrolled)
        return false;
    ctx.progressPosition(0);
    // The maximum counts every listed employee, since sendUsers steps once per employee even for
    // one it skips.
    ctx.progressMaximum(int(employees.size()) + 6);
    if (!sendUsers(ctx, caption, serial, employees, {msg(texts::Msg121), msg(texts::Msg35)},
                   [&](const EmployeeToSend& e) { return enrolled->contains(e.userid.trimmed()); }))
        return false;
    ctx.progressPosition(int(employees.size()) + 6);
    ctx.statusText(caption + msg(texts::Msg33));
    infoLine(ctx, caption, msg(texts::Msg33));
    return true;
}

bool downloadFingerprints(OperationContext& ctx, const EmployeeSnapshot& employees,
                          const QString& caption, qint64 serial) {
    const bool done =
        forEachEnrolled(ctx, caption, employees, texts::Msg23, [&](const QString& number) {
            // A number the terminal cannot hold is reported and skipped; returning true lets the
            // loop go on.
            if (!commands::encodeUserNumber(number)) {
                ctx.infoLine(notSentText(number, commands::UserRecordProblem::Number));
                return true;
            }
            const store::TextKey* failed[] = {&texts::Msg23, &texts::Msg24};
            // Both fingers are read for every enrolled employee; unlike backup, there is no finger
            // mask here.
            for (int finger = 1; finger <= 2; ++finger) {
                commands::userPause(ctx);
                if (!commands::ReadTemplate(ctx, serial, number, finger) &&
                    !loopFailure(ctx, number + msg(*failed[finger - 1])))
                    return false;
            }
            return true;
        });
    if (!done)
        return false;
    ctx.statusText(caption + msg(texts::Msg25));
    infoLine(ctx, caption, msg(texts::Msg25));
    return true;
}

bool deleteUsersOnTerminal(OperationContext& ctx, const EmployeeSnapshot& employees,
                           const QString& caption, qint64 serial) {
    const bool done =
        forEachEnrolled(ctx, caption, employees, texts::Msg26, [&](const QString& number) {
            // The pause comes before the number check, so skipped numbers also wait.
            commands::userPause(ctx);
            if (!commands::encodeUserNumber(number)) {
                ctx.infoLine(notSentText(number, commands::UserRecordProblem::Number));
                return true;
            }
            // When the terminal refuses the delete, the UserPower row is left in place.
            if (!commands::DeleteTerminalUser(ctx, serial, number))
                return loopFailure(ctx, number + msg(texts::Msg26));
            QSqlQuery q(ctx.database());
            // The UserPower row is removed only after the terminal confirmed the delete; a
            // database error here stops this terminal's operation even without AutoDisconnect.
            if (!store::execSql(q,
                                QStringLiteral("DELETE FROM UserPower WHERE Userid = ? AND "
                                               "ClientNumber = ?"),
                                {number, ctx.currentTerminalNumber()})) {
                infoLine(ctx, caption,
                         filled(msg(texts::MsgUserRightsFailed), {q.lastError().text()}));
                return false;
            }
            return true;
        });
    if (!done)
        return false;
    ctx.statusText(caption + msg(texts::Msg27));
    infoLine(ctx, caption, msg(texts::Msg27));
    return true;
}

TerminalRoutine userRoutine(OperationId id, EmployeeSnapshot employees) {
    // Backup, Restore and UpFP go on only when EnsureModel succeeds, and it may update the item's
    // model cache; DownFP and DelU2 leave the item untouched, and the snapshot is copied into the
    // lambdas that use it.
    switch (id) {
    case OperationId::Backup:
        return
            [](OperationContext& ctx, TerminalItem& item, const QString& caption, qint64 serial) {
                return EnsureModel(ctx, item, caption, serial) && backupUsers(ctx, caption, serial);
            };
    case OperationId::Restore:
        return [](OperationContext& ctx, TerminalItem& item, const QString& caption,
                  qint64 serial) {
            return EnsureModel(ctx, item, caption, serial) && restoreUsers(ctx, caption, serial);
        };
    case OperationId::UpFP:
        return [employees](OperationContext& ctx, TerminalItem& item, const QString& caption,
                           qint64 serial) {
            return EnsureModel(ctx, item, caption, serial) &&
                   uploadUsers(ctx, employees, caption, serial);
        };
    case OperationId::DownFP:
        return [employees](OperationContext& ctx, TerminalItem&, const QString& caption,
                           qint64 serial) {
            return downloadFingerprints(ctx, employees, caption, serial);
        };
    case OperationId::DelU2:
        return [employees](OperationContext& ctx, TerminalItem&, const QString& caption,
                           qint64 serial) {
            return deleteUsersOnTerminal(ctx, employees, caption, serial);
        };
    default:
        // Any other operation gets an empty routine.
        return {};
    }
}

} // namespace mirelo::ops
