#pragma once
#include "link/link.h"
#include "ops/operation_context.h"
#include "store/settings.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace mirelo::ops {

using Job = std::function<void(OperationContext&)>;

struct JobOptions {
    // Raise the job's running flag as it is posted, so the stop button and the live-poll timer
    // see it at once; it is lowered when the job ends.
    bool raiseRunning = false;
    // Leave the link open after the job: a dialog that talks to one terminal across several
    // jobs closes it with its last job. Otherwise a link the job left open is closed.
    bool keepLinkOpen = false;
};

// Runs operations off the window's thread, one at a time, in the order they were posted.
// The object itself belongs to the thread that created it (the window's); the jobs run on a
// thread it owns. Each job gets a context whose reports arrive as this object's signals,
// queued to the window's thread; the context's link is the worker's own Link, tracing to
// <AppDir>Log, with the settings snapshot taken when the job was posted.
//
// Each job has its own running flag, so a job that ends (or is stopped) never ends another
// that waits behind it.
class OperationWorker : public QObject {
    Q_OBJECT
public:
    explicit OperationWorker(QObject* parent = nullptr);
    // Drops jobs not yet started, lets the running one end (the running flag is cleared),
    // closes the link and stops the thread.
    ~OperationWorker() override;

    // Snapshots handed to the jobs posted from now on.
    void setSettings(const store::Settings& s);
    void setAppDir(const QString& appDir);
    void setTransportFactory(link::TransportFactory factory);
    void setMonitoring(bool on) { m_monitoring.store(on); }

    // Called on the worker thread before every job; returns the thread's database connection
    // (Qt SQL connections belong to one thread, so the hook opens its own once).
    void setDatabaseHook(std::function<QSqlDatabase()> hook);
    // Called on the worker thread as it ends, e.g. to remove that connection.
    void setThreadEndHook(std::function<void()> hook);

    // Queues a job; returns its id as reported by jobStarted/jobFinished.
    int post(Job job, JobOptions options = {});

    // A job queued or running has its running flag raised (or the flag outside any job is).
    bool running() const;
    // The flag outside any job, for an operation the worker does not run.
    void setRunning(bool on) { m_looseRunning.store(on); }
    // The stop button: clears the flag outside any job and that of the oldest job whose flag is
    // raised (the one running, else the next to run). Routines test it between steps.
    void requestStop();
    // A job is queued or running.
    bool busy() const { return m_pending.load() > 0; }
    // Jobs queued or running whose running flag is raised.
    int runningJobs() const;
    // How many jobs are queued or running.
    int pendingJobs() const { return m_pending.load(); }

signals:
    void jobStarted(int id);
    void jobFinished(int id);
    // A job ended by an exception the routines did not handle; jobFinished follows.
    void jobFailed(int id, const QString& what);
    void infoLine(const QString& stampedLine);
    void statusText(const QString& text);
    void progressMaximum(int max);
    void progressPosition(int pos);
    void progressAdvance(int by);
    // `number` is the terminal's number (sub-item 0) at `row` of the job's snapshot, so the
    // window can find the terminal should its list have changed meanwhile.
    void terminalMarked(int row, const QString& number, bool answered);
    void modelCached(int row, const QString& number, const QString& model);
    // A punch stored while monitoring runs: the live grid, the counters and the notice.
    void liveRecordStored(const mirelo::session::LiveRecord& record);

private:
    class Context;
    struct State; // lives on the worker thread
    using Flag = std::shared_ptr<std::atomic<bool>>;
    struct Posted {
        int id = 0;
        Flag running;
        Job job;
        JobOptions options;
        store::Settings settings;
        QString appDir;
        link::TransportFactory factory;
        std::function<QSqlDatabase()> dbHook;
    };
    void runJob(const Posted& p);
    void endThread(const std::function<void()>& endHook);
    void dropFlag(const Flag& f);

    QThread m_thread;
    QObject* m_runner = nullptr; // moved to m_thread; receives the queued jobs
    std::unique_ptr<State> m_state;
    mutable QMutex m_flagsMutex;
    QList<Flag> m_flags; // of the jobs queued or running, oldest first
    std::atomic<bool> m_looseRunning{false};
    std::atomic<bool> m_monitoring{false};
    std::atomic<bool> m_discard{false};
    std::atomic<int> m_pending{0};
    std::atomic<int> m_nextId{1};

    // Read on the window's thread only (captured into each posted job).
    store::Settings m_settings;
    QString m_appDir;
    link::TransportFactory m_factory;
    std::function<QSqlDatabase()> m_dbHook;
    std::function<void()> m_endHook;
};

} // namespace mirelo::ops
