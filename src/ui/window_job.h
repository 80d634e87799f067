#pragma once
#include "ops/operation_worker.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>

namespace mirelo::ui {

// Posts `job` to the window's worker. `started` (if given) is called on the window's thread as
// the job begins, `done` once it has ended, with the text of an exception the job did not
// handle (empty when none). Neither is called once `receiver` is gone. Returns the job's id.
int postJob(ops::OperationWorker& worker, QObject* receiver, ops::Job job,
            std::function<void(const QString& failure)> done, std::function<void()> started = {},
            ops::JobOptions options = {});

// The progress of a loop that runs on the worker, as the window's progress bar shows it: the
// maximum at once, then the position at most every 20 ms and once more at the end, so that a
// loop over tens of thousands of employees does not flood the window with signals.
class JobProgress {
public:
    JobProgress(ops::OperationContext& ctx, int maximum);
    ~JobProgress() { finish(); }
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    void step();
    void finish();

private:
    ops::OperationContext& m_ctx;
    int m_done = 0;
    int m_shown = 0;
    QElapsedTimer m_clock;
};

} // namespace mirelo::ui
