// The personnel tab over a large register: 50,000 employees in 200 departments with 200,000
// access rights, every tenth employee with a photo. Times building the department tree and
// loading the employee grid (what showing the tab does), and reading every cell the grid draws
// from top to bottom. Goal: under 0.5 s each. Then the changes an operator makes to the whole
// register at once: selecting everyone again after a reload, giving everyone the same rights,
// moving everyone, and deleting a tenth of the register. Where the window is built, the rights
// are also given to everyone through the window as the operator does (the rights dialog's OK),
// and the longest the window's event loop stood still meanwhile is printed. Goal: under 50 ms.
#include "personnel/dept_tree.h"
#include "personnel/employee_grid_model.h"
#include "personnel/rights.h"
#include "store/app_dir.h"
#include "store/data_module.h"
#include "store/database.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#ifdef MIRELO_BENCH_WINDOW
#include "ops/prompter.h"
#include "ui/main_window.h"
#include "ui/personnel_panel.h"
#include "ui/personnel_rights_dialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <vector>
#endif

using namespace mirelo;

namespace {

// Wall time and this process's CPU time: on a shared, busy machine the wall time also counts
// the waits for a core, so both are printed.
struct Stopwatch {
    QElapsedTimer wall;
    std::clock_t cpu = 0;
    void restart() {
        wall.restart();
        cpu = std::clock();
    }
    QString lap() const {
        return QStringLiteral("%1 ms (CPU %2 ms)")
            .arg(wall.elapsed())
            .arg(qint64(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC);
    }
    qint64 ms() const { return wall.elapsed(); }
};

constexpr int kEmployees = 50000;
constexpr int kDepartments = 200;
constexpr int kRights = 200000;
constexpr int kTemplateFiles = 20000;
constexpr int kPhotoEvery = 10;
constexpr int kPhotoBytes = 30 * 1024; // a small BMP
constexpr int kTerminals = 4;

bool seed(const QSqlDatabase& db) {
    store::upgradeSchema(db);
    QSqlQuery q(db);
    q.exec(QStringLiteral("BEGIN"));
    // Ten top-level departments, each with 19 below it (some two levels deep).
    int id = 0;
    for (int top = 0; top < 10; ++top) {
        const int topId = ++id;
        if (!store::execSql(q,
                            QStringLiteral("INSERT INTO Dept (Deptid, DeptName, SupDeptid) "
                                           "VALUES (?, ?, 0)"),
                            {topId, QStringLiteral("Division %1").arg(top)}))
            return false;
        int parent = topId;
        for (int k = 0; k < 19; ++k) {
            const int d = ++id;
            store::execSql(q,
                           QStringLiteral("INSERT INTO Dept (Deptid, DeptName, SupDeptid) "
                                          "VALUES (?, ?, ?)"),
                           {d, QStringLiteral("Team %1").arg(d), k % 5 == 0 ? topId : parent});
            parent = d;
        }
    }
    q.prepare(QStringLiteral("INSERT INTO Userinfo (Userid, Name, Cardnum, Pwd, Deptid, MgFlag, "
                             "Sex, Duty, Brithday, Telephone, Address, Groupid, UserFlag) "
                             "VALUES (?, ?, ?, ?, ?, ?, '男', 'Clerk', '1985-04-12 00:00:00', "
                             "'0755-1234567', 'Somewhere street 12', 1, 0)"));
    for (int i = 1; i <= kEmployees; ++i) {
        q.addBindValue(QString::number(i));
        q.addBindValue(QStringLiteral("Employee %1").arg(i));
        q.addBindValue(QString::number(1000000 + i));
        q.addBindValue(i % 3 ? QStringLiteral("1234") : QString(QLatin1String("")));
        q.addBindValue(1 + i % kDepartments);
        q.addBindValue(i % 50 == 0 ? 3 : 1);
        if (!q.exec())
            return false;
    }
    for (int t = 1; t <= kTerminals; ++t) {
        if (!store::execSql(q,
                            QStringLiteral("INSERT INTO FingerClient (ClientNumber, Clientid, "
                                           "ClientName, FloorID) VALUES (?, ?, ?, 0)"),
                            {QString::number(t), t, QStringLiteral("Gate %1").arg(t)}))
            return false;
    }
    QByteArray photo(kPhotoBytes, '\x7f');
    photo[0] = 'B';
    photo[1] = 'M';
    q.prepare(QStringLiteral("UPDATE Userinfo SET Picture = ? WHERE Userid = ?"));
    for (int i = kPhotoEvery; i <= kEmployees; i += kPhotoEvery) {
        q.addBindValue(photo);
        q.addBindValue(QString::number(i));
        if (!q.exec())
            return false;
    }
    q.prepare(
        QStringLiteral("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES (?, ?, 0)"));
    for (int i = 0; i < kRights; ++i) {
        q.addBindValue(QString::number(1 + i % kEmployees));
        q.addBindValue(QString::number(1 + i / kEmployees));
        if (!q.exec())
            return false;
    }
    return q.exec(QStringLiteral("COMMIT"));
}

#ifdef MIRELO_BENCH_WINDOW

// Goes ahead at every question and keeps the messages.
class YesPrompter : public ops::Prompter {
public:
    void information(const QString& text) override { messages << text; }
    bool confirm(const QString&, ops::DefaultButton) override { return true; }
    bool askYesNo(const QString&) override { return true; }
    QStringList messages;
};

// Ticks every 2 ms on the window's thread, in whatever event loop runs there (a dialog's
// included), and keeps each tick's wall time and the thread's CPU time: the longest wall time
// without a tick inside a span is the longest the window stood still then. On a busy machine
// part of that is waiting for a core; the CPU time the window's thread spent between two ticks
// is the part that its own work took.
class StallProbe {
public:
    struct Point {
        qint64 wall = 0; // ns
        qint64 cpu = 0;  // ns of the window thread's CPU time
    };
    struct Stall {
        double wallMs = 0;   // the longest gap between two ticks
        double cpuMs = 0;    // the window thread's CPU time within that gap
        double maxCpuMs = 0; // the most CPU time the window's thread spent between two ticks
    };

    StallProbe() {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_ticks.push_back(now()); });
        m_timer.start();
    }
    Point now() const {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return {m_clock.nsecsElapsed(), qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec};
    }
    Stall longestStall(const Point& from, const Point& to) const {
        Stall s;
        Point last = from;
        auto gap = [&](const Point& p) {
            const double wall = double(p.wall - last.wall) / 1e6;
            const double cpu = double(p.cpu - last.cpu) / 1e6;
            if (wall > s.wallMs) {
                s.wallMs = wall;
                s.cpuMs = cpu;
            }
            s.maxCpuMs = std::max(s.maxCpuMs, cpu);
            last = p;
        };
        for (const Point& p : m_ticks) {
            if (p.wall <= from.wall)
                continue;
            if (p.wall > to.wall)
                break;
            gap(p);
        }
        gap(to);
        return s;
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::vector<Point> m_ticks;
};

// The personnel tab of the window over the register: every employee selected, the rights
// dialog opened, terminals 1 and 2 ticked and OK pressed. Prints the longest stall from OK until
// the dialog has closed (the save) and until the grid has been read again (the whole action).
// Returns false when the rights did not come out as asked.
bool saveRightsThroughTheWindow(store::DataModule& dm) {
    YesPrompter prompter;
    ui::TFrmMain w(&prompter, &dm);
    w.resize(1024, 700);
    w.show();
    w.bringToFront(ui::TFrmMain::View::Employees);
    QCoreApplication::processEvents();
    auto* panel = w.findChild<ui::PersonnelPanel*>();
    panel->S_AllUClick();
    const qsizetype selected = panel->selectedUserids().size();

    StallProbe probe;
    StallProbe::Point clicked{-1, 0};
    StallProbe::Point closed{-1, 0};
    QTimer::singleShot(50, [&] {
        auto* dlg = qobject_cast<ui::TFrmSetPower*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        for (int i = 0; i < dlg->rights().size(); ++i) {
            const QString number = dlg->rights().node(i).clientNumber;
            if (!dlg->rights().isGroup(i) && (number == "1" || number == "2"))
                dlg->toggle(i);
        }
        QObject::connect(dlg, &QDialog::finished, [&] { closed = probe.now(); });
        clicked = probe.now();
        dlg->findChild<QPushButton*>(QStringLiteral("S_OK"))->click();
    });
    panel->S_SetPowerClick();
    const StallProbe::Point reloaded = probe.now();
    if (clicked.wall < 0 || closed.wall < 0) {
        std::printf("rights through the window: the dialog did not run\n");
        return false;
    }
    const StallProbe::Stall save = probe.longestStall(clicked, closed);
    const StallProbe::Stall whole = probe.longestStall(clicked, reloaded);
    const QVector<QSqlRecord> rows =
        store::selectRows(dm.db(), QStringLiteral("SELECT COUNT(*) FROM UserPower"));
    const int rights = rows.isEmpty() ? -1 : rows.first().value(0).toInt();
    const bool ok = rights == 2 * kEmployees && prompter.messages.isEmpty() &&
                    panel->selectedUserids().size() == selected;
    std::printf("rights for %lld employees through the window: saved in %.0f ms, grid read again "
                "%.0f ms later (%d rights rows%s)\n",
                (long long)selected, double(closed.wall - clicked.wall) / 1e6,
                double(reloaded.wall - closed.wall) / 1e6, rights,
                ok ? ""
                   : qPrintable(QStringLiteral(", NOT AS ASKED: ") +
                                prompter.messages.join(QLatin1Char('|'))));
    std::printf("  longest window stall while the rights are saved: %.1f ms (CPU %.1f ms; the "
                "most CPU between two turns of the event loop: %.1f ms) (goal: under 50 ms: %s)\n",
                save.wallMs, save.cpuMs, save.maxCpuMs, save.wallMs < 50 ? "met" : "not met");
    std::printf("  longest window stall including the grid read again after the save: %.1f ms "
                "(CPU %.1f ms)\n",
                whole.wallMs, whole.cpuMs);
    return ok;
}

#endif

} // namespace

int main(int argc, char** argv) {
#ifdef MIRELO_BENCH_WINDOW
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // An optional folder keeps the database and templates for a look afterwards.
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    dir.setAutoRemove(argc < 2);
    const QString conn =
        QStringLiteral("Driver=QSQLITE;Database=") + dir.filePath(QStringLiteral("Kadrix.db"));
    const QString templates = dir.filePath(QStringLiteral("Template")) + QLatin1Char('/');
    QDir().mkpath(templates);
    for (int i = 1; i <= kTemplateFiles / 2; ++i) {
        for (int slot = 0; slot < 2; ++slot) {
            QFile f(personnel::templatePath(templates, QString::number(i * 2), slot));
            if (f.open(QIODevice::WriteOnly))
                f.write("tpl");
        }
    }

    // The window, where it is built, finds the database and the template folder here.
    store::setAppDir(dir.path() + QLatin1Char('/'));
    store::DataModule dm;
    if (!dm.open(conn).ok() || !seed(dm.db())) {
        std::fprintf(stderr, "cannot prepare the database: %s\n", qPrintable(dm.lastError()));
        return 1;
    }
    std::printf("register: %d employees, %d departments, %d rights, %d template files, "
                "%d photos of %d KiB\n",
                kEmployees, kDepartments, kRights, kTemplateFiles, kEmployees / kPhotoEvery,
                kPhotoBytes / 1024);

    personnel::EmployeeGridModel model;
    model.setSources(dm.QryUser(), &dm.QryMachine());

    // Showing the tab: the tree, then the employees of its selected (top-level) department,
    // with the rights and the template folder read once for the drawn columns.
    Stopwatch t;
    t.restart();
    const personnel::DeptTree tree = personnel::BuildDeptTree(dm.db(), QStringLiteral("HQ"));
    std::printf("department tree (%d nodes): %s\n", int(tree.flatOrder().size()),
                qPrintable(t.lap()));
    Stopwatch piece;
    piece.restart();
    dm.requeryMachine();
    const QString rightsLap = piece.lap();
    piece.restart();
    dm.openQryUser(store::userQueryAll());
    const QString usersLap = piece.lap();
    piece.restart();
    model.setTemplates(personnel::TemplateFileSet::scan(templates));
    const QString scanLap = piece.lap();
    model.reload();
    const qint64 showMs = t.ms();
    std::printf("show the personnel tab (tree + %d grid rows): %s\n", model.rowCount(),
                qPrintable(t.lap()));
    std::printf("  of which: rights %s, employees %s, template folder %s\n", qPrintable(rightsLap),
                qPrintable(usersLap), qPrintable(scanLap));

    // Scrolling top to bottom: every visible cell's text, the administrators' colour and the
    // icon columns.
    t.restart();
    qint64 chars = 0;
    int admins = 0;
    int present = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < personnel::EmployeeGridModel::ColumnCount; ++c) {
            if (!personnel::EmployeeGridModel::columnInfo(c).visible)
                continue;
            const QModelIndex idx = model.index(r, c);
            chars += model.data(idx, Qt::DisplayRole).toString().size();
            admins += model.data(idx, personnel::EmployeeGridModel::AdminRole).toBool() ? 1 : 0;
            if (personnel::EmployeeGridModel::isDrawn(c))
                present +=
                    model.data(idx, personnel::EmployeeGridModel::PresentRole).toBool() ? 1 : 0;
        }
    }
    const qint64 scrollMs = t.ms();
    std::printf("scroll the grid top to bottom (%d rows): %s  [%lld chars, %d admin cells, "
                "%d marks]\n",
                model.rowCount(), qPrintable(t.lap()), (long long)chars, admins, present);

    // The department filter of a mid-level node, as a click on the tree does.
    t.restart();
    const int node = tree.findByDeptId(12);
    dm.requeryMachine();
    dm.openQryUser(store::userQueryForDepartments(personnel::CollectDeptIds(tree, node)));
    model.reload();
    std::printf("department filter (%d rows): %s\n", model.rowCount(), qPrintable(t.lap()));
    std::printf("goal: under 500 ms each for showing and scrolling: %s\n",
                showMs < 500 && scrollMs < 500 ? "met" : "not met (wall time)");

    // What the grid would hold if it read every column, photos included.
    {
        QSqlQueryModel all;
        t.restart();
        QSqlQuery full(dm.db());
        full.exec(QStringLiteral("SELECT * FROM Userinfo ORDER BY Userid"));
        all.setQuery(std::move(full));
        while (all.canFetchMore())
            all.fetchMore();
        qint64 bytes = 0;
        const int pic = all.record().indexOf(QStringLiteral("Picture"));
        for (int r = 0; r < all.rowCount(); ++r)
            bytes += all.data(all.index(r, pic)).toByteArray().size();
        std::printf("for comparison, every column with the photos (%d rows, %lld MiB of photos): "
                    "%s\n",
                    all.rowCount(), (long long)(bytes >> 20), qPrintable(t.lap()));
    }

#ifdef MIRELO_BENCH_WINDOW
    saveRightsThroughTheWindow(dm);
    // The window is gone; the data module is ours again.
    dm.open(conn);
#else
    std::printf("rights through the window: not measured (built without the window)\n");
#endif

    // The whole register at once.
    dm.openQryUser(store::userQueryAll());
    model.reload();
    QStringList everyone;
    for (int r = 0; r < model.rowCount(); ++r)
        everyone << model.userid(r);
    t.restart();
    const QItemSelection again = model.rowsOfUserids(everyone);
    std::printf("select all %lld employees again after a reload: %s (%lld ranges)\n",
                (long long)everyone.size(), qPrintable(t.lap()), (long long)again.size());
    t.restart();
    const bool rightsOk = personnel::saveRights(dm.db(), everyone, {"1", "2"});
    std::printf("give everyone the same two terminals: %s%s\n", qPrintable(t.lap()),
                rightsOk ? "" : " (failed)");
    t.restart();
    const int moved = personnel::moveEmployees(dm.db(), everyone, 1);
    std::printf("move everyone to one department (%d moved): %s\n", moved, qPrintable(t.lap()));
    t.restart();
    const int deleted =
        personnel::deleteEmployees(dm.db(), everyone.mid(0, kEmployees / 10), templates);
    std::printf("delete a tenth of the register (%d employees with their rights, records and "
                "templates): %s\n",
                deleted, qPrintable(t.lap()));
    return 0;
}
