#pragma once
#include "ops/operation_context.h"
#include "ops/operations.h"
#include "ops/prompter.h"
#include "ops/terminal_list.h"
#include "ops/terminal_visit.h"

#include <QString>
#include <QVector>
#include <functional>

namespace mirelo::ops {

// A batch runs over the ticked terminals in two parts: the window's, which asks, and the
// worker's, which visits the terminals.
//
// The window (on its thread):
//   - plan = prepareBatch(id, list, employeesSelected);
//     if (!plan.ok()) { prompter.information(plan.refusal); return; }
//     if (!prompter.confirm(plan.confirmation, plan.defaultButton)) return;
//   - it disables the ribbon, the terminal list and the group tree when
//     plan.op->disablesWindow, and the employee grid and department tree when
//     plan.op->onEmployees; it enables the stop button when plan.op->stoppable
//   - worker.post([plan](OperationContext& ctx) { runBatch(ctx, plan); },
//                 {.raiseRunning = true});
//     the worker's signals carry the lines, the status texts, the progress and the marks
//   - on jobFinished it disables the stop button and enables again what it disabled (and
//     requeries QryMachine / closes MemUser when the row says so)
// The CLI and the tests call prepareBatch and runBatch directly on their own contexts.

struct BatchPlan {
    const Operation* op = nullptr;
    // Msg40 (no terminal ticked) or NoSelected (no employee selected): shown as information;
    // nothing runs.
    QString refusal;
    // Msg00 with the captions of the ticked terminals, asked with defaultButton.
    QString confirmation;
    DefaultButton defaultButton = DefaultButton::Ok;
    // The whole list as it was when the button was pressed; rows keep their list index, so the
    // marks reach the right rows. Only ticked items are visited.
    QVector<TerminalItem> items;
    // The table's routine; a caller with more to pass (a dialog's fields, the selected
    // employees) puts its own closure here.
    TerminalRoutine routine;
    // Called before each ticked terminal (operations that empty the user memory table).
    std::function<void(OperationContext&)> beforeTerminal;

    bool ok() const { return refusal.isEmpty(); }
};

// The checks and the question of a batch, without the message boxes: the refusal when nothing
// may run, else the confirmation to ask.
BatchPlan prepareBatch(OperationId id, const QVector<TerminalItem>& snapshot,
                       bool employeesSelected = false);
BatchPlan prepareBatch(OperationId id, const TerminalList& list, bool employeesSelected = false);

// Msg40, the text of every terminal operation started with no terminal ticked.
QString noTerminalTickedText();
// Msg00 with the list text: CR LF, then every ticked caption followed by CR LF. The same
// question is asked before deleting terminals from the register.
QString confirmationText(const QVector<TerminalItem>& items);

struct BatchResult {
    QVector<TerminalItem> items; // the snapshot after the batch: marks and model cache
    int visited = 0;
    int succeeded = 0;
    int failed = 0;       // reached, but the routine failed
    int unreached = 0;    // the link did not open
    int skipped = 0;      // another program held the terminal's download lock
    bool stopped = false; // the stop button ended the batch (Msg110)

    bool allSucceeded() const { return !stopped && failed == 0 && unreached == 0 && skipped == 0; }
};

// The terminal visits of a batch, on the calling thread: progress, start text, the loop over
// the ticked terminals (stop test, per-terminal text, visitTerminal), then the end text or
// Msg110. The caller raises the running flag before (the worker's raiseRunning; a fresh
// context has it raised); the runner lowers it at the end. Throws std::logic_error
// when the plan has no routine (an operation row without terminal commands).
BatchResult runBatch(OperationContext& ctx, const BatchPlan& plan);

// The single-terminal pattern of the context menu (S_OpenDoor, S_ClearMG).
struct SinglePlan {
    const SingleOperation* op = nullptr;
    int row = -1; // the selected row
    TerminalItem item;
    // Asked first when not empty (Msg162 for S_ClearMG, Cancel being the default).
    QString confirmation;
    DefaultButton defaultButton = DefaultButton::Ok;
    TerminalRoutine routine;

    bool needsConfirmation() const { return !confirmation.isEmpty(); }
};

SinglePlan prepareSingle(SingleOperationId id, const TerminalItem& selected, int row);
// Fill, open (no DelayTime pause), routine, mark, close; or the "连接不到机器" line. No
// progress, status text or running flag. Throws std::logic_error without a routine.
VisitOutcome runSingle(OperationContext& ctx, SinglePlan& plan);

} // namespace mirelo::ops
