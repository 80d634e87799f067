/*
 * Helpers for the window tests: they make a fresh data folder, seed its database before a window
 * opens, and run the event loop while a test waits on the window. Call freshAppDir first, because
 * seedDatabase and registerTerminals open the database inside the folder it returns.
 * registerTerminals goes through seedDatabase, with its own filling step.
 */
#include "window_sim_support.h"

#include "ops/terminal_registry.h"
#include "store/app_dir.h"
#include "store/database.h"
#include "store/language.h"
#include "store/schema.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QWidget>
#include <gtest/gtest.h>

namespace mirelo::testing {

bool waitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is checked once more after the loop, so a state reached in the last pass of
    // events still counts after the deadline has run out.
    return done();
}

QString freshAppDir() {
    const QString dir = makeTempDir();
    store::setAppDir(dir);
    store::resetLanguageState();
    return dir;
}

void seedDatabase(const QString& dir, const std::function<void(QSqlDatabase&)>& fill) {
    {
        // The handle lives only inside this block, so it is released before the named connection
        // is closed below.
        store::OpenResult r = store::Database::open(store::defaultConnectionString(dir), "seed");
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        store::upgradeSchema(r.db);
        if (fill)
            fill(r.db);
    }
    store::Database::close(QStringLiteral("seed"));
}

void registerTerminals(const QString& dir, std::initializer_list<TcpTerminal> terminals) {
    seedDatabase(dir, [&](QSqlDatabase& db) {
        ops::TerminalRegistry reg(db);
        for (const TcpTerminal& t : terminals) {
            ops::TerminalForm f;
            f.number = QString::fromLatin1(t.number);
            f.serial = QString::fromLatin1(t.serial);
            f.name = QString::fromLatin1(t.name);
            f.linkMode = 1;
            f.address = QStringLiteral("127.0.0.1:%1").arg(t.port);
            // An ASSERT here returns only from the filling step, so seedDatabase still goes on to
            // close the connection.
            ASSERT_EQ(reg.save(f).outcome, ops::SaveOutcome::Saved) << t.number;
        }
    });
}

termsim::SimOptions simAt(std::int64_t serial, const char* model) {
    termsim::SimOptions o;
    o.serial = serial;
    if (model)
        o.model = QString::fromLatin1(model);
    o.checkIdentifier = true;
    return o;
}

quint16 closedPort() {
    QTcpServer s;
    // Port 0 lets the system pick a free port, and closing the server releases it again.
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

void shot(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("MIRELO_SHOTS");
    if (dir.isEmpty() || !w)
        return;
    // Pending events are handled first, so the picture shows the widget's current state.
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace mirelo::testing
