// serve: the console's scheduled download without the window, for a service. It keeps the
// schedule of BasePara (read again every second, so a change made in the console counts at
// once), downloads the new records of every registered terminal at each time with the
// console's lines, and may poll chosen terminals in between as live monitoring does.
#include "cli/cli_commands.h"
#include "cli/cli_context.h"
#include "core/clock.h"
#include "link/link.h"
#include "link/trace_log.h"
#include "ops/download_lock.h"
#include "ops/link_setup.h"
#include "ops/live_columns.h"
#include "ops/monitoring.h"
#include "ops/schedule.h"
#include "ops/terminal_registry.h"
#include "store/texts.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <optional>

namespace mirelo::cli {

namespace {

constexpr int kTickMs = 1000; // as the console's Timer3

// SIGTERM and SIGINT: the first ends serve after the terminal in hand; a second one stops that
// terminal's download as the stop button does (what was stored stays stored, nothing is
// acknowledged).
std::atomic<int> g_signals{0};

extern "C" void onServeSignal(int) {
    if (g_signals.fetch_add(1) >= 1)
        requestStop();
}

class ServeSignals {
public:
    ServeSignals() {
        g_signals.store(0);
        m_term = std::signal(SIGTERM, onServeSignal);
        m_int = std::signal(SIGINT, onServeSignal);
    }
    ~ServeSignals() {
        std::signal(SIGTERM, m_term);
        std::signal(SIGINT, m_int);
    }
    ServeSignals(const ServeSignals&) = delete;
    ServeSignals& operator=(const ServeSignals&) = delete;

    static bool ending() { return g_signals.load() > 0 || stopRequested(); }

private:
    using Handler = void (*)(int);
    Handler m_term = SIG_DFL;
    Handler m_int = SIG_DFL;
};

// The system clock moved to start at a given time: tests run a scheduled time a few seconds
// after they start serve.
class ShiftedClock final : public Clock {
public:
    explicit ShiftedClock(const QDateTime& start)
        : m_shiftMs(QDateTime::currentDateTime().msecsTo(start)) {
        setClock(this);
    }
    ~ShiftedClock() override { setClock(nullptr); }
    ShiftedClock(const ShiftedClock&) = delete;
    ShiftedClock& operator=(const ShiftedClock&) = delete;
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(m_shiftMs); }

private:
    qint64 m_shiftMs;
};

// The lines of serve on stdout. A scheduled download writes the console's lines: its
// information lines stamped, status texts as lines of their own unless the same text follows
// in the pane. A poll, like live monitoring, writes only what matters (a failed store, a
// terminal locked by another program) and each punch it stores, stamped, with the live grid's
// columns.
class ServeContext : public ConsoleLinesContext {
public:
    using ConsoleLinesContext::ConsoleLinesContext;

    void setPolling(bool on) {
        flushStatus();
        m_polling = on;
    }

    void statusText(const QString& text) override {
        if (!m_polling)
            ConsoleLinesContext::statusText(text);
    }
    void cacheModel(int, const QString&) override {}
    bool monitoring() const override { return m_polling; }
    void liveRecord(const session::LiveRecord& r) override {
        infoLine(QStringList{r.Ucode, r.Uname, r.Udate, r.UStatusText, r.Sensorid, r.SensorNumber,
                             r.SensorName, r.Udept, r.Uduty, QString::number(r.UWorktype),
                             r.UAttFlagName}
                     .join(QLatin1Char('\t')));
    }

private:
    bool m_polling = false;
};

// --poll: 0 without it, -1 when it is not a number of seconds.
int pollSeconds(const QCommandLineParser& args) {
    if (!args.isSet(QStringLiteral("poll")))
        return 0;
    bool ok = false;
    const int s = args.value(QStringLiteral("poll")).toInt(&ok);
    return ok && s >= 1 ? s : -1;
}

class Server {
public:
    Server(CliApp& app, link::Link& lnk) : m_app(app), m_ctx(app.out) {
        m_ctx.setSettings(app.settings);
        m_ctx.setLink(&lnk);
        m_ctx.setDatabase(app.db);
    }

    // The register as the window lists it; the poll ticks the numbers of --terminal.
    bool readRegister(QVector<ops::TerminalItem>& items, const QStringList& pollNumbers) {
        QString error;
        items = ops::TerminalRegistry(m_app.db).FillTerminalList(&error);
        if (!error.isEmpty()) {
            reportOnce(QStringLiteral("cannot read the terminal register: ") + error);
            return false;
        }
        if (!pollNumbers.isEmpty())
            for (ops::TerminalItem& it : items)
                it.checked = pollNumbers.contains(it.subItems.value(ops::SubNumber));
        return true;
    }

    void scheduledDownload() {
        QVector<ops::TerminalItem> items;
        if (!readRegister(items, {}))
            return;
        m_ctx.setPolling(false);
        m_ctx.setRunning(true);
        const ops::PollResult r = ops::runScheduledDownload(m_ctx, items, ops::newRecordsRoutine(),
                                                            &ServeSignals::ending);
        m_ctx.flushStatus();
        // Each unreachable terminal got its line now; the polls until the next time keep quiet
        // about those.
        m_unreachedReported.clear();
        for (int row : r.unreachedRows)
            m_unreachedReported.insert(items.at(row).caption);
    }

    void poll(const QStringList& numbers) {
        QVector<ops::TerminalItem> items;
        if (!readRegister(items, numbers))
            return;
        m_ctx.setPolling(true);
        m_ctx.setRunning(true);
        const ops::PollResult r =
            ops::runPoll(m_ctx, items, ops::newRecordsRoutine(), &ServeSignals::ending);
        m_ctx.setPolling(false);
        // A terminal that stays unreachable is reported once per scheduled time, not every
        // few seconds.
        for (int row : r.unreachedRows) {
            const QString caption = items.at(row).caption;
            if (m_unreachedReported.contains(caption))
                continue;
            m_unreachedReported.insert(caption);
            m_ctx.infoLine(caption + store::text(texts::Msg42));
        }
    }

    // The schedule as BasePara holds it now; a failed read keeps the one held and is said once.
    void readSchedule() {
        QString error;
        const ops::BaseParaSchedule s = ops::loadSchedule(m_app.db, &error);
        if (!error.isEmpty()) {
            reportOnce(QStringLiteral("cannot read the download schedule: ") + error);
            return;
        }
        m_lastProblem.clear();
        if (m_schedule.update(s, clock().now()))
            sayNext();
    }

    void tick() {
        if (m_schedule.tick(clock().now())) {
            scheduledDownload();
            m_schedule.restart(clock().now());
            sayNext();
        }
    }

private:
    void sayNext() {
        const QString next = m_schedule.next();
        m_app.out << (next.isEmpty() ? QStringLiteral("serve: no scheduled download")
                                     : QStringLiteral("serve: next scheduled download at ") + next)
                  << '\n';
        m_app.out.flush();
    }

    void reportOnce(const QString& problem) {
        if (problem == m_lastProblem)
            return;
        m_lastProblem = problem;
        m_app.err << "mirelo-cli serve: " << problem << '\n';
        m_app.err.flush();
    }

    CliApp& m_app;
    ServeContext m_ctx;
    ops::DownloadSchedule m_schedule;
    QSet<QString> m_unreachedReported;
    QString m_lastProblem;
};

} // namespace

int cmdServe(CliApp& app, const QCommandLineParser& args) {
    const int pollEvery = pollSeconds(args);
    if (pollEvery < 0)
        return app.usageError(QStringLiteral("serve: --poll takes a number of seconds"));
    const QStringList pollNumbers = args.values(QStringLiteral("terminal"));
    if (!pollNumbers.isEmpty() && pollEvery == 0)
        return app.usageError(QStringLiteral("serve: --terminal chooses the terminals of --poll"));
    std::optional<ShiftedClock> shifted;
    if (args.isSet(QStringLiteral("clock-start"))) {
        const QDateTime start =
            QDateTime::fromString(args.value(QStringLiteral("clock-start")), Qt::ISODate);
        if (!start.isValid())
            return app.usageError(
                QStringLiteral("serve: --clock-start takes a time as yyyy-MM-ddTHH:mm:ss"));
        shifted.emplace(start);
    }
    const ServeSignals stopOnSignal;
    if (!app.openDatabase())
        return ExitFailed;

    // One link and one day's trace file for the whole run, as the console keeps them.
    link::TraceLog trace(ops::traceDirOf(app.appDir));
    link::Link lnk(&trace, ops::linkSettingsFrom(app.settings),
                   app.transportFactory ? app.transportFactory : link::defaultTransportFactory());
    Server server(app, lnk);
    if (!pollNumbers.isEmpty()) {
        QVector<ops::TerminalItem> items;
        if (!server.readRegister(items, {}))
            return ExitFailed;
        for (const QString& n : pollNumbers) {
            const bool known = std::any_of(items.cbegin(), items.cend(), [&n](const auto& it) {
                return it.subItems.value(ops::SubNumber) == n;
            });
            if (!known)
                return app.usageError(QStringLiteral("no registered terminal ") + n);
        }
    }
    app.out << "serve: started" << '\n';
    app.out.flush();

    QElapsedTimer sincePoll;
    sincePoll.start();
    bool polledOnce = false;
    while (!ServeSignals::ending()) {
        server.readSchedule();
        server.tick();
        if (ServeSignals::ending())
            break;
        if (pollEvery > 0 && (!polledOnce || sincePoll.elapsed() >= qint64(pollEvery) * 1000)) {
            server.poll(pollNumbers);
            polledOnce = true;
            sincePoll.start(); // counted from the end of a poll, as the console's Timer1
        }
        // Sleep to the next tick in short steps, so a signal ends serve at once.
        QElapsedTimer wait;
        wait.start();
        while (!ServeSignals::ending() && wait.elapsed() < kTickMs)
            QThread::msleep(50);
    }
    app.out << "serve: stopped" << '\n';
    app.out.flush();
    return ExitOk;
}

} // namespace mirelo::cli
