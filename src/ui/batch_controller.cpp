/*
 * Connects the main window's ribbon buttons and terminal-menu actions to worker jobs and carries
 * the worker's reports back to the window's widgets. A start resolves the routine, gets a plan
 * from prepareBatch or prepareSingle, shows its refusal or confirmation, then posts the plan to
 * the worker. A batch also locks widgets through WidgetLock and keeps its job id, so only one
 * batch runs at a time. Finished jobs are matched against that id and the single-job table, and
 * each kind then runs its own cleanup and signal.
 */
#include "ui/batch_controller.h"

#include "ops/operation_worker.h"
#include "ops/terminal_list.h"
#include "personnel/employee_grid_model.h"
#include "store/data_module.h"
#include "store/mem_table.h"
#include "ui/main_window.h"
#include "ui/ribbon.h"

#include <QAbstractButton>
#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

namespace mirelo::ui {

BatchController::BatchController(TFrmMain& window, const Widgets& widgets)
    : m_window(window), m_ui(widgets) {
    connectWorkerReports();
    connectButtons();
    ops::OperationWorker& w = window.worker();
    connect(&w, &ops::OperationWorker::jobFinished, this, &BatchController::onJobFinished);
    connect(&w, &ops::OperationWorker::jobFailed, this, &BatchController::onJobFailed);
}

void BatchController::connectWorkerReports() {
    ops::OperationWorker& w = m_window.worker();
    ops::TerminalList& list = m_window.terminalList();
    // The lines arrive stamped with the time the routine wrote them.
    if (QPlainTextEdit* info = m_ui.info)
        connect(&w, &ops::OperationWorker::infoLine, info, &QPlainTextEdit::appendPlainText);
    connect(&w, &ops::OperationWorker::statusText, this,
            [this](const QString& t) { m_window.setStatusText(t); });
    if (QProgressBar* bar = m_ui.progress) {
        // A maximum of 0 (the routine drives the bar and has not started) shows an empty bar,
        // not the busy animation a zero range would give.
        auto set = [this, bar](int pos) {
            // A position is clamped to the last announced maximum, or to the bar's own maximum if
            // none has been announced yet. For example, with a maximum of 10, a position of 14
            // shows as 10 and -3 shows as 0.
            bar->setValue(qBound(0, pos, m_progressMax < 0 ? bar->maximum() : m_progressMax));
        };
        connect(&w, &ops::OperationWorker::progressMaximum, bar, [this, bar](int max) {
            m_progressMax = qMax(0, max);
            bar->setRange(0, qMax(1, m_progressMax));
            // The current value is pulled into the new range, so a smaller maximum does not leave
            // the bar past its end.
            bar->setValue(qMin(qMax(0, bar->value()), m_progressMax));
        });
        connect(&w, &ops::OperationWorker::progressPosition, bar, set);
        connect(&w, &ops::OperationWorker::progressAdvance, bar,
                [bar, set](int by) { set(qMax(0, bar->value()) + by); });
    }
    connect(&w, &ops::OperationWorker::terminalMarked, &list,
            qOverload<int, const QString&, bool>(&ops::TerminalList::setAnswered));
    connect(&w, &ops::OperationWorker::modelCached, &list,
            qOverload<int, const QString&, const QString&>(&ops::TerminalList::setModelCache));
}

void BatchController::connectButtons() {
    for (const ops::Operation& op : ops::operationsTable()) {
        // Dialog batches are started by their dialogs through startBatch.
        if (!*op.caption)
            continue;
        QAbstractButton* b = m_ui.batchButtons.value(op.id);
        if (!b)
            continue;
        const ops::OperationId id = op.id;
        connect(b, &QAbstractButton::clicked, this, [this, id] { startBatch(id); });
    }
    for (const ops::SingleOperation& op : ops::singleOperationsTable()) {
        // The dialog entries open their own dialogs.
        if (!op.routine)
            continue;
        QAction* a = m_ui.singleActions.value(op.id);
        if (!a)
            continue;
        const ops::SingleOperationId id = op.id;
        connect(a, &QAction::triggered, this, [this, id] { startSingle(id); });
    }
}

bool BatchController::employeesSelected() const {
    const QTableView* grid = m_ui.employeeGrid;
    return grid && grid->selectionModel() && grid->selectionModel()->hasSelection();
}

ops::EmployeeSnapshot BatchController::selectedEmployees() const {
    using Grid = personnel::EmployeeGridModel;
    ops::EmployeeSnapshot out;
    const QTableView* grid = m_ui.employeeGrid;
    if (!grid || !grid->selectionModel() || !grid->model())
        return out;
    const QAbstractItemModel* m = grid->model();
    for (const QModelIndex& r : grid->selectionModel()->selectedRows()) {
        // Values are read through the view's model by the grid model's column constants, so the
        // snapshot matches what the operator sees.
        const auto cell = [&](int column) { return m->index(r.row(), column).data().toString(); };
        out.append({.userid = cell(Grid::ColUserid),
                    .cardnum = cell(Grid::ColCardnum),
                    .name = cell(Grid::ColName),
                    .pwd = cell(Grid::ColPwdText),
                    .mgFlag = cell(Grid::ColMgFlag),
                    .groupid = cell(Grid::ColGroupid),
                    .userFlag = cell(Grid::ColUserFlag)});
    }
    return out;
}

int BatchController::selectedTerminalRow() const {
    const QListView* view = m_ui.terminalList;
    if (!view || !view->selectionModel())
        return -1;
    const QModelIndexList sel = view->selectionModel()->selectedIndexes();
    // Only the first selected index counts; a row beyond the terminal list's count gives -1, as if
    // nothing were selected.
    if (sel.isEmpty() || sel.first().row() >= m_window.terminalList().rowCount())
        return -1;
    return sel.first().row();
}

void BatchController::setWindowEnabled(const ops::Operation& op, bool on) {
    if (on) {
        // Enabling unlocks whatever the last lock call recorded, whichever op is passed in.
        m_lock.unlock();
        return;
    }
    QList<QWidget*> widgets;
    if (op.disablesWindow) {
        widgets = m_ui.starters.widgets();
        if (op.onEmployees)
            widgets << m_ui.employeeGrid << m_ui.deptTree;
    }
    m_lock.lock(widgets);
}

bool BatchController::startBatch(ops::OperationId id, ops::TerminalRoutine routine) {
    const ops::Operation& op = ops::operation(id);
    // The routine is chosen in this order: the one passed in, then an employee routine built from
    // the current selection, then the table's routine.
    if (!routine && op.onEmployees)
        routine = ops::userRoutine(id, selectedEmployees());
    if (!routine)
        routine = op.routine;
    // A row without terminal commands: the button does nothing.
    if (!routine || batchRunning())
        return false;

    // Planning and confirmation come before any widget changes, so a refusal or a cancel leaves
    // the window as it was.
    ops::BatchPlan plan = ops::prepareBatch(id, m_window.terminalList(), employeesSelected());
    ops::Prompter& prompter = m_window.prompter();
    if (!plan.ok()) {
        prompter.information(plan.refusal);
        return false;
    }
    if (!prompter.confirm(plan.confirmation, plan.defaultButton))
        return false;
    // The routine joins the plan only after confirmation; the lambda captures the plan by value,
    // so the job never reads the controller's fields.
    plan.routine = std::move(routine);

    setWindowEnabled(op, false);
    if (m_ui.stop)
        m_ui.stop->setEnabled(op.stoppable);
    // m_op and m_jobId identify the batch for onJobFinished, and a nonzero m_jobId blocks a second
    // batch.
    m_op = id;
    m_jobId = m_window.worker().post(
        [plan](ops::OperationContext& ctx) { ops::runBatch(ctx, plan); }, {.raiseRunning = true});
    return true;
}

bool BatchController::startSingle(ops::SingleOperationId id) {
    const int row = selectedTerminalRow();
    if (row < 0)
        return false;
    ops::SinglePlan plan = ops::prepareSingle(id, m_window.terminalList().item(row), row);
    if (!plan.routine)
        return false;
    if (plan.needsConfirmation() &&
        !m_window.prompter().confirm(plan.confirmation, plan.defaultButton))
        return false;
    const int job = m_window.worker().post(
        [plan](ops::OperationContext& ctx) mutable { ops::runSingle(ctx, plan); });
    // Single jobs neither take the batch slot nor lock the window, so several can be queued; each
    // is remembered by job id until it finishes.
    m_singleJobs.insert(job, id);
    return true;
}

void BatchController::onJobFailed(int id, const QString& what) {
    // What the routines did not handle reaches the operator as a message.
    if (id == m_jobId || m_singleJobs.contains(id))
        m_window.prompter().information(what);
}

void BatchController::onJobFinished(int id) {
    if (m_singleJobs.contains(id)) {
        emit singleFinished(m_singleJobs.take(id));
        return;
    }
    // A job id of 0 means no batch, so it is never taken as the batch's own.
    if (id != m_jobId || id == 0)
        return;
    m_jobId = 0;
    const ops::Operation& op = ops::operation(m_op);
    // A job queued behind this one (a poll, a download) keeps the stop button.
    if (m_ui.stop)
        m_ui.stop->setEnabled(m_window.worker().running());
    setWindowEnabled(op, true);
    store::DataModule& dm = m_window.dataModule();
    // The table row decides the cleanup: the employee memory table is closed, and the machine
    // query is rerun only while the data module is open.
    if (op.closesMemUser)
        dm.MemUser()->close();
    if (op.requeriesMachine && dm.isOpen())
        dm.requeryMachine();
    emit batchFinished(m_op);
}

} // namespace mirelo::ui
