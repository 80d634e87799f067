/*
 * Runs posted jobs one after another on a private thread, each with its own running flag and a
 * context that turns every report into a signal. post snapshots the settings, app folder,
 * transport factory and database hook, then queues runJob onto m_runner; runJob builds or reuses
 * the thread's Link, runs the job inside a catch-all, and closes any link left busy. The flag
 * list, guarded by m_flagsMutex, lets the window's thread see queued and running jobs. The
 * destructor discards queued jobs, queues endThread behind them and waits for the thread.
 */
#include "ops/operation_worker.h"

#include "link/trace_log.h"
#include "ops/link_setup.h"

#include <QMetaObject>
#include <exception>

namespace mirelo::ops {

// The worker thread's own objects: the link (its sockets belong to this thread) and its trace.
struct OperationWorker::State {
    std::unique_ptr<link::TraceLog> trace;
    std::unique_ptr<link::Link> link;
    bool keptOpen = false; // the last job left the link open for the next one
};

// Forwards everything a routine reports to the worker's signals; the window receives them
// queued, in the order they were sent.
class OperationWorker::Context : public OperationContext {
public:
    Context(OperationWorker* w, Flag running) : m_w(w), m_running(std::move(running)) {}

    void infoLine(const QString& text) override { emit m_w->infoLine(session::stampedLine(text)); }
    void statusText(const QString& text) override { emit m_w->statusText(text); }
    void progressMaximum(int max) override { emit m_w->progressMaximum(max); }
    void progressPosition(int pos) override { emit m_w->progressPosition(pos); }
    void progressAdvance(int by = 1) override { emit m_w->progressAdvance(by); }
    // Reads this job's own flag, so a stop aimed at another job is not seen here.
    bool running() const override { return m_running->load(); }
    void setRunning(bool on) override { m_running->store(on); }
    // The terminal being processed is the one at `row`: its number goes along.
    void markTerminal(int row, bool answered) override {
        emit m_w->terminalMarked(row, currentTerminalNumber(), answered);
    }
    void cacheModel(int row, const QString& model) override {
        emit m_w->modelCached(row, currentTerminalNumber(), model);
    }
    bool monitoring() const override { return m_w->m_monitoring.load(); }
    void liveRecord(const session::LiveRecord& r) override { emit m_w->liveRecordStored(r); }

private:
    OperationWorker* m_w;
    Flag m_running; // this job's own
};

OperationWorker::OperationWorker(QObject* parent)
    : QObject(parent), m_state(std::make_unique<State>()) {
    m_thread.setObjectName(QStringLiteral("OperationWorker"));
    // Created without a parent so it can move to the thread; the destructor deletes it after the
    // thread has stopped.
    m_runner = new QObject;
    m_runner->moveToThread(&m_thread);
    m_thread.start();
}

OperationWorker::~OperationWorker() {
    // Set first, so every job still queued returns from runJob without running.
    m_discard.store(true);
    m_looseRunning.store(false);
    {
        QMutexLocker lock(&m_flagsMutex);
        // Lowering every flag asks the running job to stop at its next check.
        for (const Flag& f : std::as_const(m_flags))
            f->store(false);
    }
    // Queued behind all pending jobs, so endThread runs after the last of them on the worker
    // thread, where the link's sockets live; the hook is copied now.
    QMetaObject::invokeMethod(
        m_runner, [this, hook = m_endHook] { endThread(hook); }, Qt::QueuedConnection);
    m_thread.quit();
    // Blocks until the current job and endThread have returned.
    m_thread.wait();
    delete m_runner;
}

void OperationWorker::setSettings(const store::Settings& s) {
    m_settings = s;
}
void OperationWorker::setAppDir(const QString& appDir) {
    m_appDir = appDir;
}
void OperationWorker::setTransportFactory(link::TransportFactory factory) {
    m_factory = std::move(factory);
}
void OperationWorker::setDatabaseHook(std::function<QSqlDatabase()> hook) {
    m_dbHook = std::move(hook);
}
void OperationWorker::setThreadEndHook(std::function<void()> hook) {
    m_endHook = std::move(hook);
}

bool OperationWorker::running() const {
    // A queued job posted without raiseRunning does not count here.
    return m_looseRunning.load() || runningJobs() > 0;
}

int OperationWorker::runningJobs() const {
    QMutexLocker lock(&m_flagsMutex);
    int n = 0;
    for (const Flag& f : m_flags)
        n += f->load() ? 1 : 0;
    return n;
}

void OperationWorker::requestStop() {
    m_looseRunning.store(false);
    QMutexLocker lock(&m_flagsMutex);
    // Only the first raised flag in posting order is lowered; e.g. with A and B both raised, A
    // stops and B still runs.
    for (const Flag& f : std::as_const(m_flags))
        if (f->exchange(false))
            return;
}

void OperationWorker::dropFlag(const Flag& f) {
    QMutexLocker lock(&m_flagsMutex);
    m_flags.removeOne(f);
}

int OperationWorker::post(Job job, JobOptions options) {
    Posted p;
    p.id = m_nextId.fetch_add(1);
    // Listed before queuing, so requestStop can reach the job while it waits.
    p.running = std::make_shared<std::atomic<bool>>(options.raiseRunning);
    {
        QMutexLocker lock(&m_flagsMutex);
        m_flags << p.running;
    }
    p.job = std::move(job);
    p.options = options;
    p.settings = m_settings;
    p.appDir = m_appDir;
    p.factory = m_factory;
    p.dbHook = m_dbHook;
    // Counted before queuing, so busy() is true as soon as post returns.
    m_pending.fetch_add(1);
    const int id = p.id;
    QMetaObject::invokeMethod(
        m_runner, [this, p = std::move(p)] { runJob(p); }, Qt::QueuedConnection);
    return id;
}

void OperationWorker::runJob(const Posted& p) {
    // A discarded job still gives up its flag and its pending count, so busy() can reach zero.
    if (m_discard.load()) {
        dropFlag(p.running);
        m_pending.fetch_sub(1);
        return;
    }
    emit jobStarted(p.id);

    State& st = *m_state;
    // A kept link is reused only while it exists; then only its two timeouts follow the new
    // snapshot, and its trace folder and transports stay as first built.
    if (!st.keptOpen || !st.link) {
        // A fresh link per job: the trace folder and the transports follow the snapshot.
        st.link.reset();
        st.trace = std::make_unique<link::TraceLog>(traceDirOf(p.appDir));
        st.link =
            std::make_unique<link::Link>(st.trace.get(), linkSettingsFrom(p.settings),
                                         p.factory ? p.factory : link::defaultTransportFactory());
    } else {
        const auto ls = linkSettingsFrom(p.settings);
        st.link->settings().comRespTimeoutSec = ls.comRespTimeoutSec;
        st.link->settings().netReadTimeoutMs = ls.netReadTimeoutMs;
    }

    Context ctx(this, p.running);
    ctx.setSettings(p.settings);
    ctx.setLink(st.link.get());
    // The hook runs inside the try, so a throwing hook reports jobFailed just as a throwing job
    // does.
    try {
        if (p.dbHook)
            ctx.setDatabase(p.dbHook());
        p.job(ctx);
    } catch (const std::exception& e) {
        emit jobFailed(p.id, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        emit jobFailed(p.id, QStringLiteral("unknown error"));
    }

    // Kept only when asked for and still busy; a job that closed its link leaves the next job a
    // fresh one.
    st.keptOpen = p.options.keepLinkOpen && link::Link::busy();
    if (!st.keptOpen && link::Link::busy()) {
        // A job that ended without closing (an exception, a forgotten close) must not keep the
        // terminal or the busy mark from the next job.
        st.link->close();
    }
    // The flag is lowered only after the link is settled, so running() stays true until then, and
    // jobFinished comes last.
    p.running->store(false);
    dropFlag(p.running);
    m_pending.fetch_sub(1);
    emit jobFinished(p.id);
}

void OperationWorker::endThread(const std::function<void()>& endHook) {
    State& st = *m_state;
    // Runs on the worker thread, so the link is closed and both objects are destroyed there before
    // the end hook.
    if (st.link && link::Link::busy())
        st.link->close();
    st.link.reset();
    st.trace.reset();
    if (endHook)
        endHook();
}

} // namespace mirelo::ops
