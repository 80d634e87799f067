/*
 * Carries one terminal through an operation's visit: fill the context, take the optional download
 * lock, open the link, run the routine, mark the row and close. The batch option, the stop flag
 * and the routine's leave mark decide how the row is marked and when the progress bar moves.
 */
#include "ops/terminal_visit.h"

#include "commands/command_exchange.h"
#include "link/link.h"
#include "ops/download_lock.h"
#include "store/texts.h"

namespace mirelo::ops {

namespace {

void markItem(TerminalItem& item, bool answered) {
    // A row with too few sub-items keeps its texts; only the image changes (0 answered, 1 not).
    if (item.subItems.size() > SubAnswered)
        item.subItems[SubAnswered] = answered ? QStringLiteral("1") : QStringLiteral("0");
    item.image = answered ? 0 : 1;
}

} // namespace

VisitOutcome visitTerminal(OperationContext& ctx, int row, TerminalItem& item,
                           const TerminalRoutine& routine, const VisitOptions& options) {
    ctx.machine() = machineInfoOf(item);
    ctx.setCurrentTerminalNumber(item.subItems.value(SubNumber));
    ctx.setCurrentRow(row);
    const QString caption = item.caption;
    const qint64 serial = ctx.machine().Serial;

    // The lock lives until return, so it covers the whole time the link is open, close included.
    DownloadLock lock;
    if (options.downloadLock && !lockForDownload(ctx, lock, caption)) {
        if (options.batch)
            ctx.progressAdvance(1);
        return VisitOutcome::Skipped;
    }

    if (options.batch && ctx.machine().LinkKind == link::LinkRs485)
        ctx.rs485Pause();

    link::Link* l = ctx.link();
    if (!l || !l->open(ctx.machine())) {
        commands::reportLine(ctx, caption, store::text(texts::Msg42));
        if (options.batch)
            ctx.progressAdvance(1);
        markItem(item, false);
        ctx.markTerminal(row, false);
        link::Link::clearBusy();
        ctx.machine().Connected = false;
        return VisitOutcome::NotReached;
    }

    // Cleared first so that a mark left by an earlier routine cannot suppress this row's marking.
    ctx.takeLeaveMark();
    const bool ok = routine(ctx, item, caption, serial);
    if (!ctx.takeLeaveMark()) {
        // A routine cut short by the stop button still reached its terminal.
        const bool answered = ok || (options.batch && !ctx.running());
        markItem(item, answered);
        ctx.markTerminal(row, answered);
    }
    l->close();
    ctx.machine().Connected = false;
    if (options.batch && !options.routineDrivesProgress)
        ctx.progressAdvance(1);
    return ok ? VisitOutcome::Succeeded : VisitOutcome::Failed;
}

} // namespace mirelo::ops
