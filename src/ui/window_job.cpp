/*
 * Posts jobs to the operation worker and routes the worker's started, failed and finished signals
 * for one job to that call's callbacks. It also throttles the progress reports of loops on the
 * worker. postJob shares a Pending record, holding the job's id, its failure text and the three
 * connections, among the slots. The finished slot tears the connections down and calls done.
 */
#include "ui/window_job.h"

#include <memory>

namespace mirelo::ui {

int postJob(ops::OperationWorker& worker, QObject* receiver, ops::Job job,
            std::function<void(const QString& failure)> done, std::function<void()> started,
            ops::JobOptions options) {
    // Connected before the job is posted: the worker may end it before post() returns. The
    // queued reports reach the window's thread only after the id below is set.
    struct Pending {
        int id = 0;
        QString failure;
        QMetaObject::Connection started, failed, finished;
    };
    // Every slot holds the shared_ptr, so Pending lives until the finished slot drops the
    // connections.
    auto p = std::make_shared<Pending>();
    if (started)
        p->started = QObject::connect(&worker, &ops::OperationWorker::jobStarted, receiver,
                                      [p, started](int id) {
                                          // The worker's signals carry every job's events, so each
                                          // slot acts only on its own id.
                                          if (id == p->id)
                                              started();
                                      });
    p->failed = QObject::connect(&worker, &ops::OperationWorker::jobFailed, receiver,
                                 [p](int id, const QString& what) {
                                     if (id == p->id)
                                         p->failure = what;
                                 });
    p->finished = QObject::connect(&worker, &ops::OperationWorker::jobFinished, receiver,
                                   [p, done](int id) {
                                       if (id != p->id)
                                           return;
                                       // This slot goes with the disconnection: keep what it
                                       // needs on the stack.
                                       const std::shared_ptr<Pending> keep = p;
                                       // done is copied to the stack because disconnecting
                                       // destroys the lambda that holds it.
                                       const auto call = done;
                                       QObject::disconnect(keep->started);
                                       QObject::disconnect(keep->failed);
                                       QObject::disconnect(keep->finished);
                                       // Clearing the handles leaves no stored connections in
                                       // Pending, whose slots all hold it.
                                       keep->started = keep->failed = keep->finished = {};
                                       call(keep->failure);
                                   });
    p->id = worker.post(std::move(job), options);
    return p->id;
}

JobProgress::JobProgress(ops::OperationContext& ctx, int maximum) : m_ctx(ctx) {
    m_ctx.progressMaximum(maximum);
    m_ctx.progressPosition(0);
    m_clock.start();
}

void JobProgress::step() {
    ++m_done;
    // Example: 1000 steps spread over 100 ms send about five position reports instead of 1000; the
    // steps in between are only counted.
    if (m_clock.elapsed() >= 20) {
        m_ctx.progressPosition(m_done);
        m_shown = m_done;
        m_clock.restart();
    }
}

void JobProgress::finish() {
    // The report is skipped when the last step was already shown, so finish run by the caller and
    // again by the destructor sends at most one signal.
    if (m_shown != m_done) {
        m_ctx.progressPosition(m_done);
        m_shown = m_done;
    }
}

} // namespace mirelo::ui
