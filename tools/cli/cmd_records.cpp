// The attendance record commands: download, clear-records and write-back-records over the
// selected terminals, and monitor, which polls them as live monitoring does.
#include "cli/cli_commands.h"
#include "cli/cli_context.h"
#include "link/link.h"
#include "link/trace_log.h"
#include "ops/batch_runner.h"
#include "ops/download_lock.h"
#include "ops/link_setup.h"
#include "ops/live_columns.h"
#include "ops/record_store.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

namespace mirelo::cli {

namespace {

// Live monitoring polls every five seconds, counted from the end of a poll, and waits at most
// three seconds for each byte from a network terminal while it does.
constexpr int kPollIntervalMs = 5000;
constexpr int kPollReadTimeoutMs = 3000;

// --seconds of monitor: 0 without it (until stopped), -1 when it is not a number of seconds.
int monitorSeconds(const QCommandLineParser& args) {
    if (!args.isSet(QStringLiteral("seconds")))
        return 0;
    bool ok = false;
    const int seconds = args.value(QStringLiteral("seconds")).toInt(&ok);
    return ok && seconds >= 1 ? seconds : -1;
}

// A record batch of the window's ribbon, with its question where the operation asks one.
int runRecordBatch(CliApp& app, const char* command, ops::OperationId id, bool alwaysAsk,
                   bool yes) {
    if (const int rc = app.useRegistrations(); rc != ExitOk)
        return rc;
    const ops::BatchPlan plan = ops::prepareBatch(id, app.terminals);
    if (!plan.ok())
        return app.failure(plan.refusal);
    if (alwaysAsk || plan.defaultButton == ops::DefaultButton::Cancel) {
        if (const int rc = app.confirm(QString::fromLatin1(command), plan.confirmation, yes);
            rc != ExitOk)
            return rc;
    }
    if (!app.openDatabase())
        return ExitFailed;
    return app.runPlan(plan);
}

// The context of a poll: monitoring is on, so the download writes only the lines that matter
// (a failed clear), and every punch stored comes back as a live row, printed with the live
// grid's columns.
class MonitorContext : public StreamContext {
public:
    using StreamContext::StreamContext;

    void infoLine(const QString& text) override {
        m_out << session::stampedLine(text) << '\n';
        m_out.flush();
    }
    void statusText(const QString&) override {}
    void cacheModel(int, const QString&) override {}
    bool monitoring() const override { return true; }
    void liveRecord(const session::LiveRecord& r) override {
        QStringList fields{r.Ucode,      r.Uname, r.Udate, r.UStatusText,
                           r.Sensorid,   r.SensorNumber, r.SensorName, r.Udept,
                           r.Uduty,      QString::number(r.UWorktype), r.UAttFlagName};
        for (QString& f : fields)
            f = listField(f);
        m_out << fields.join(QLatin1Char('\t')) << '\n';
        m_out.flush();
        ++punches;
    }

    int punches = 0;
};

// One poll: the new records of every ticked terminal. A terminal that does not answer is only
// passed over, as in the window (no line).
void poll(CliApp& app, MonitorContext& ctx) {
    link::Link* l = ctx.link();
    for (int row = 0; row < app.terminals.size() && ctx.running(); ++row) {
        ops::TerminalItem& item = app.terminals[row];
        if (!item.checked)
            continue;
        ctx.machine() = ops::machineInfoOf(item);
        ctx.setCurrentTerminalNumber(item.subItems.value(ops::SubNumber));
        ctx.setCurrentRow(row);
        ops::DownloadLock lock;
        if (!ops::lockForDownload(ctx, lock, item.caption))
            continue;
        if (ctx.machine().LinkKind == link::LinkRs485)
            ctx.rs485Pause();
        if (!l->open(ctx.machine())) {
            link::Link::clearBusy();
            continue;
        }
        ops::downloadNewRecords(ctx, item.caption, ctx.machine().Serial);
        l->close();
        ctx.machine().Connected = false;
    }
}

} // namespace

int cmdDownload(CliApp& app, const QCommandLineParser& args) {
    return runRecordBatch(app, "download",
                          args.isSet(QStringLiteral("all")) ? ops::OperationId::ReadRec
                                                            : ops::OperationId::ReadNewRec,
                          false, false);
}

int cmdClearRecords(CliApp& app, const QCommandLineParser& args) {
    return runRecordBatch(app, "clear-records", ops::OperationId::DelRec, true,
                          args.isSet(QStringLiteral("yes")));
}

int cmdWriteBackRecords(CliApp& app, const QCommandLineParser& args) {
    // Every stored record goes to every selected terminal, where it counts as a new punch: not
    // something to start by accident.
    return runRecordBatch(app, "write-back-records", ops::OperationId::RestoreRec, true,
                          args.isSet(QStringLiteral("yes")));
}

int cmdMonitor(CliApp& app, const QCommandLineParser& args) {
    const int seconds = monitorSeconds(args);
    if (seconds < 0)
        return app.usageError(QStringLiteral("monitor: --seconds takes a number of seconds"));
    if (const int rc = app.useRegistrations(); rc != ExitOk)
        return rc;
    const ops::BatchPlan plan = ops::prepareBatch(ops::OperationId::ReadNewRec, app.terminals);
    if (!plan.ok())
        return app.failure(plan.refusal);
    if (!app.openDatabase())
        return ExitFailed;

    link::TraceLog trace(ops::traceDirOf(app.appDir));
    link::LinkSettings ls = ops::linkSettingsFrom(app.settings);
    ls.netReadTimeoutMs = kPollReadTimeoutMs;
    link::Link lnk(&trace, ls,
                   app.transportFactory ? app.transportFactory : link::defaultTransportFactory());
    MonitorContext ctx(app.out);
    ctx.setSettings(app.settings);
    ctx.setLink(&lnk);
    ctx.setDatabase(app.db);

    QStringList header = ops::liveColumnCaptions();
    header.removeAt(ops::kLiveAttFlagColumn);
    app.out << header.join(QLatin1Char('\t')) << '\n';
    app.out.flush();

    QElapsedTimer clock;
    clock.start();
    const qint64 endMs = seconds > 0 ? qint64(seconds) * 1000 : -1;
    const auto timeUp = [&] { return endMs >= 0 && clock.elapsed() >= endMs; };
    while (ctx.running() && !timeUp()) {
        poll(app, ctx);
        QElapsedTimer wait;
        wait.start();
        while (ctx.running() && !timeUp() && wait.elapsed() < kPollIntervalMs)
            QThread::msleep(50);
    }
    return ExitOk;
}

} // namespace mirelo::cli
