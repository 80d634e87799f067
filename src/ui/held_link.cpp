/*
 * Runs a dialog's terminal work as jobs on the shared worker, all of them holding one HeldTerminal
 * through a shared pointer. open raises the worker's running flag and lowers it again only if the
 * step does not give Done. close lowers the flag after posting the closing job.
 */
#include "ui/held_link.h"

#include "ui/window_job.h"

namespace mirelo::ui {

HeldLink::HeldLink(ops::OperationWorker& worker, ops::HeldTerminal terminal, QObject* parent)
    : QObject(parent), m_worker(worker),
      m_terminal(std::make_shared<ops::HeldTerminal>(std::move(terminal))) {}

HeldLink::~HeldLink() {
    close();
}

void HeldLink::open(OpenStep step, std::function<void(ops::HeldOutcome)> done) {
    // Starts as Failed, so a step that never assigns a result is reported as a failure.
    auto outcome = std::make_shared<ops::HeldOutcome>(ops::HeldOutcome::Failed);
    auto t = m_terminal;
    m_worker.setRunning(true);
    postJob(
        m_worker, this,
        [t, step, outcome](ops::OperationContext& ctx) { *outcome = step(ctx, *t); },
        [this, outcome, done](const QString&) {
            // Only a Done outcome counts as open, which is what later lets close post its job.
            m_open = *outcome == ops::HeldOutcome::Done;
            if (!m_open)
                m_worker.setRunning(false);
            if (done)
                done(*outcome);
        },
        {}, {.keepLinkOpen = true});
}

void HeldLink::post(Action action, std::function<void(const QString& failure)> done) {
    auto t = m_terminal;
    postJob(
        m_worker, this,
        [t, action](ops::OperationContext& ctx) {
            t->enter(ctx, true);
            action(ctx, *t);
        },
        [done](const QString& failure) {
            if (done)
                done(failure);
        },
        {}, {.keepLinkOpen = true});
}

void HeldLink::close() {
    if (!m_open)
        return;
    // Cleared first, so a second call, or the destructor after close, posts nothing more.
    m_open = false;
    // Not tied to this object: the link is closed even when the dialog is gone by then.
    m_worker.post([](ops::OperationContext& ctx) { ops::closeHeldTerminal(ctx); });
    m_worker.setRunning(false);
}

} // namespace mirelo::ui
