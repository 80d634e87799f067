// The employee register: employees list [--dept ID].
#include "cli/cli_commands.h"
#include "personnel/dept_tree.h"
#include "personnel/rights.h"
#include "store/data_module.h"

#include <QHash>
#include <QSqlRecord>

namespace mirelo::cli {

// One line per employee in number order, tab-separated (names may hold spaces): number, name,
// card, department, terminals (comma-separated).
int cmdEmployeesList(CliApp& app, const QCommandLineParser& args) {
    // -1 means no department filter; --dept must be a whole number above 0.
    int dept = -1;
    if (args.isSet(QStringLiteral("dept"))) {
        const QString v = args.value(QStringLiteral("dept"));
        bool ok = false;
        dept = v.toInt(&ok);
        if (!ok || dept <= 0)
            return app.usageError(QStringLiteral("--dept takes a department id, not ") + v);
    }
    // The arguments are checked first, so a usage error never needs the database.
    if (!app.openDatabase())
        return ExitFailed;

    QString error;
    const personnel::DeptTree tree = personnel::ReadDeptTree(app.db, &error);
    if (!error.isEmpty())
        return app.failure(QStringLiteral("cannot read the departments: ") + error);
    // Maps each department id to its name. An employee whose Deptid is not in the tree gets an
    // empty department field, since QHash::value returns an empty string.
    QHash<int, QString> deptNames;
    for (int i : tree.flatOrder())
        deptNames.insert(tree.node(i).deptId, tree.node(i).name);

    store::UserQuery query = store::userQueryAll();
    if (dept > 0) {
        // An unknown id fails here rather than listing nobody. The query then covers the ids
        // CollectDeptIds gathers from that node.
        const int node = tree.findByDeptId(dept);
        if (node < 0)
            return app.failure(QStringLiteral("no department with id %1").arg(dept));
        query = store::userQueryForDepartments(personnel::CollectDeptIds(tree, node));
    }
    // Loaded once and looked up for each row by the employee number.
    const store::UserPowerSet rights = store::loadUserPower(app.db, &error);
    if (!error.isEmpty())
        return app.failure(QStringLiteral("cannot read the access rights: ") + error);
    const QVector<QSqlRecord> rows = store::selectRows(app.db, query.sql, query.params, &error);
    if (!error.isEmpty())
        return app.failure(QStringLiteral("cannot read the employees: ") + error);

    app.out << "NUMBER\tNAME\tCARD\tDEPARTMENT\tTERMINALS\n";
    for (const QSqlRecord& r : rows) {
        const QString userid = r.value(QStringLiteral("Userid")).toString();
        // Every field, the header's names aside, goes through listField, so the five columns stay
        // in place whatever the data holds.
        app.out << listField(userid) << '\t'
                << listField(r.value(QStringLiteral("Name")).toString()) << '\t'
                << listField(r.value(QStringLiteral("Cardnum")).toString()) << '\t'
                << listField(deptNames.value(r.value(QStringLiteral("Deptid")).toInt())) << '\t'
                << listField(personnel::TerminalsOfEmployee(rights, userid)) << '\n';
    }
    return ExitOk;
}

QString listField(QString s) {
    for (QChar& c : s) {
        // For example "Ann\tLee" becomes "Ann Lee".
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return s;
}

// "employees" without its action, or with one it does not have.
int cmdEmployees(CliApp& app, const QCommandLineParser& args) {
    const QStringList words = args.positionalArguments();
    // Reached with no action named, or with a first word that is not list.
    if (words.isEmpty())
        return app.usageError(QStringLiteral("employees: say what to do: list"));
    return app.usageError(QStringLiteral("employees: unknown action ") + words.first());
}

} // namespace mirelo::cli
