/*
 * Checks and runs terminal operations over a snapshot of the terminal list. prepareBatch takes the
 * refusal or the confirmation text from the operation's table row. runBatch walks the ticked rows,
 * calls visitTerminal for each and counts the outcomes. prepareSingle and runSingle do the same
 * for one selected row. The context's running flag decides when a stoppable batch breaks off, and
 * runBatch lowers that flag at the end.
 */
#include "ops/batch_runner.h"

#include "store/texts.h"

#include <stdexcept>

namespace mirelo::ops {

namespace {

int tickedCount(const QVector<TerminalItem>& items) {
    int n = 0;
    for (const TerminalItem& it : items)
        n += it.checked ? 1 : 0;
    return n;
}

} // namespace

QString noTerminalTickedText() {
    return store::text(texts::Msg40);
}

QString confirmationText(const QVector<TerminalItem>& items) {
    // With the ticked captions "A" and "B" the list becomes "\r\nA\r\nB\r\n".
    QString list = QStringLiteral("\r\n");
    for (const TerminalItem& it : items)
        if (it.checked)
            list += it.caption + QStringLiteral("\r\n");
    QString text = store::text(texts::Msg00);
    // Only the first placeholder takes the list, as the formatting routine fills one argument.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, list);
    return text;
}

BatchPlan prepareBatch(OperationId id, const QVector<TerminalItem>& snapshot,
                       bool employeesSelected) {
    BatchPlan plan;
    plan.op = &operation(id);
    plan.items = snapshot;
    plan.routine = plan.op->routine;
    plan.defaultButton = plan.op->defaultButton;
    // The ticked check comes first, so with nothing ticked the employee check is never reached and
    // no confirmation is built.
    if (tickedCount(snapshot) == 0) {
        plan.refusal = noTerminalTickedText();
        return plan;
    }
    if (plan.op->onEmployees && !employeesSelected) {
        plan.refusal = store::text(texts::NoSelected);
        return plan;
    }
    plan.confirmation = confirmationText(snapshot);
    return plan;
}

BatchPlan prepareBatch(OperationId id, const TerminalList& list, bool employeesSelected) {
    return prepareBatch(id, list.items(), employeesSelected);
}

BatchResult runBatch(OperationContext& ctx, const BatchPlan& plan) {
    if (!plan.op || !plan.routine)
        throw std::logic_error(std::string("no command routine for ") +
                               (plan.op ? plan.op->button : "an unknown operation"));
    const Operation& op = *plan.op;
    BatchResult result;
    result.items = plan.items;

    ctx.progressPosition(0);
    // A maximum of 0 leaves the scale to the routine; otherwise each ticked row is one step.
    ctx.progressMaximum(op.routineDrivesProgress ? 0 : tickedCount(plan.items));
    if (op.startText.present())
        showAndLog(ctx, op.startText.text());

    VisitOptions visit;
    visit.batch = true;
    visit.routineDrivesProgress = op.routineDrivesProgress;
    visit.downloadLock = op.locksDownload;

    for (int row = 0; row < result.items.size(); ++row) {
        // The clock is set everywhere or the operator waits: it never stops halfway.
        if (op.stoppable && !ctx.running())
            break;
        ctx.yield();
        TerminalItem& item = result.items[row];
        if (!item.checked)
            continue;
        // emptiesMemUser clears the user memory table before every ticked terminal, while
        // closesMemUser closes it once, after the loop.
        if (op.emptiesMemUser)
            ctx.memUser().clear();
        if (plan.beforeTerminal)
            plan.beforeTerminal(ctx);
        if (op.perTerminalText.present()) {
            const QString t = op.perTerminalText.text();
            showAndLog(ctx, op.captionFirst ? item.caption + t : t + item.caption);
        }
        // Counted before the visit, so every ticked row that reaches visitTerminal is in visited,
        // whatever its outcome.
        ++result.visited;
        switch (visitTerminal(ctx, row, item, plan.routine, visit)) {
        case VisitOutcome::Succeeded:
            ++result.succeeded;
            break;
        case VisitOutcome::Failed:
            ++result.failed;
            break;
        case VisitOutcome::NotReached:
            ++result.unreached;
            break;
        case VisitOutcome::Skipped:
            ++result.skipped;
            break;
        }
    }

    if (op.closesMemUser)
        ctx.memUser().close();
    // Read after the loop, so a stop pressed during the last terminal still reports stopped and
    // shows Msg110 instead of the end text.
    result.stopped = op.stoppable && !ctx.running();
    if (result.stopped)
        showAndLog(ctx, store::text(texts::Msg110));
    else if (op.endText.present())
        ctx.statusText(op.endText.text());
    // Lowered on every normal return, whether or not the batch was stopped.
    ctx.setRunning(false);
    return result;
}

SinglePlan prepareSingle(SingleOperationId id, const TerminalItem& selected, int row) {
    SinglePlan plan;
    plan.op = &singleOperation(id);
    plan.row = row;
    plan.item = selected;
    plan.routine = plan.op->routine;
    plan.confirmation = plan.op->confirmation.text();
    plan.defaultButton = plan.op->confirmDefault;
    return plan;
}

VisitOutcome runSingle(OperationContext& ctx, SinglePlan& plan) {
    if (!plan.op || !plan.routine)
        throw std::logic_error(std::string("no command routine for ") +
                               (plan.op ? plan.op->button : "an unknown operation"));
    VisitOptions visit;
    visit.batch = false;
    // Unlike runBatch, there is no stop test, no progress and no running flag: one visit with
    // batch set to false.
    return visitTerminal(ctx, plan.row, plan.item, plan.routine, visit);
}

} // namespace mirelo::ops
