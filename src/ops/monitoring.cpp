/*
 * Drives live monitoring and the scheduled download over a terminal list, tallies live punches,
 * decides what a tab change does to the poll, and supplies the live tab's texts and employee
 * count. runPoll opens each ticked terminal itself under the shorter byte wait that PollTimeout
 * holds, while runScheduledDownload hands every terminal to visitTerminal with batch options. Both
 * work on a copy of the items, check the running flag and the optional end callback before each
 * terminal, and lower the flag when they finish.
 */
#include "ops/monitoring.h"

#include "link/link.h"
#include "ops/download_lock.h"
#include "ops/record_store.h"
#include "store/database.h"
#include "store/texts.h"

#include <QSqlRecord>

namespace mirelo::ops {

namespace {

// Writes the mark into the item's sub-items only when they reach SubAnswered, but sets the image
// (0 answered, 1 not) and reports the row through the context in every case.
void markItem(OperationContext& ctx, int row, TerminalItem& item, bool answered) {
    if (item.subItems.size() > SubAnswered)
        item.subItems[SubAnswered] = answered ? QStringLiteral("1") : QStringLiteral("0");
    item.image = answered ? 0 : 1;
    ctx.markTerminal(row, answered);
}

// The poll's byte timeout, put back to NET_RespTimeout however the poll ends.
class PollTimeout {
public:
    // With no link there is nothing to shorten, and the destructor likewise changes nothing.
    explicit PollTimeout(OperationContext& ctx) : m_ctx(ctx) {
        if (link::Link* l = m_ctx.link())
            l->settings().netReadTimeoutMs = kPollReadTimeoutMs;
    }
    // Restores from the context's settings, not from a value saved at construction; e.g.
    // NET_RespTimeout 5 gives 5000 ms.
    ~PollTimeout() {
        if (link::Link* l = m_ctx.link())
            l->settings().netReadTimeoutMs = m_ctx.settings().netRespTimeout * 1000;
    }
    PollTimeout(const PollTimeout&) = delete;
    PollTimeout& operator=(const PollTimeout&) = delete;

private:
    OperationContext& m_ctx;
};

} // namespace

// Any status other than 0 or 1, negative ones included, counts as other.
void LiveCounters::count(int status) {
    if (status == 0)
        ++in;
    else if (status == 1)
        ++out;
    else
        ++other;
}

// Tab 1 stops nothing and re-arms the timer only when monitoring is on; e.g. tab 2 with monitoring
// off sets only stopTimer.
TabEffect tabChangeEffect(int tab, bool monitoringOn) {
    TabEffect e;
    if (tab == kLiveTab) {
        e.armTimer = monitoringOn;
    } else {
        e.stopMonitoring = monitoringOn;
        e.stopTimer = true;
    }
    return e;
}

TerminalRoutine newRecordsRoutine() {
    return [](OperationContext& ctx, TerminalItem&, const QString& caption, qint64 serial) {
        return downloadNewRecords(ctx, caption, serial);
    };
}

PollResult runPoll(OperationContext& ctx, const QVector<TerminalItem>& items,
                   const TerminalRoutine& routine, const std::function<bool()>& endBeforeNext) {
    PollResult result;
    // Held for the whole function, so the byte wait is restored on every way out.
    const PollTimeout timeout(ctx);
    const QString reading = readingRecordsText();
    ctx.progressPosition(0);
    ctx.progressMaximum(0);
    ctx.statusText(reading);

    // A copy, so markItem changes these items only, never the caller's list.
    QVector<TerminalItem> list = items;
    for (int row = 0; row < list.size() && ctx.running(); ++row) {
        TerminalItem& item = list[row];
        if (!item.checked)
            continue;
        // Asked only for ticked terminals; a true answer lowers the flag, and the next check
        // breaks before this terminal is touched.
        if (endBeforeNext && endBeforeNext())
            ctx.setRunning(false);
        if (!ctx.running())
            break;
        ctx.yield();
        ++result.visited;
        // Rebuilt from the item each time, so nothing from the previous terminal carries over.
        ctx.machine() = machineInfoOf(item);
        ctx.setCurrentTerminalNumber(item.subItems.value(SubNumber));
        ctx.setCurrentRow(row);
        ctx.statusText(item.caption + reading);
        DownloadLock lock;
        // A terminal locked elsewhere is neither marked nor opened.
        if (!lockForDownload(ctx, lock, item.caption)) {
            ++result.skipped;
            continue;
        }
        if (ctx.machine().LinkKind == link::LinkRs485)
            ctx.rs485Pause();

        link::Link* l = ctx.link();
        // A missing link counts as unreached, the same as a failed open.
        if (l && l->open(ctx.machine())) {
            ++result.reached;
            // The routine's bool is dropped: an opened terminal counts as answered whatever it
            // returns.
            routine(ctx, item, item.caption, ctx.machine().Serial);
            markItem(ctx, row, item, true);
            l->close();
        } else {
            // Polled every few seconds: an unreachable terminal is only marked.
            ++result.unreached;
            result.unreachedRows.append(row);
            markItem(ctx, row, item, false);
            // close is not called on this path, so the busy mark is cleared directly.
            link::Link::clearBusy();
        }
        ctx.machine().Connected = false;
    }

    // Stopped means the flag was down at loop end, whether the stop button or endBeforeNext
    // lowered it.
    result.stopped = !ctx.running();
    ctx.statusText(result.stopped ? stoppedText() : readDoneText());
    ctx.setRunning(false);
    return result;
}

PollResult runScheduledDownload(OperationContext& ctx, const QVector<TerminalItem>& items,
                                const TerminalRoutine& routine,
                                const std::function<bool()>& endBeforeNext) {
    PollResult result;
    const QString reading = readingRecordsText();
    ctx.progressPosition(0);
    ctx.progressMaximum(0);
    showAndLog(ctx, reading);

    // Options handed to visitTerminal for every terminal: a batch visit, progress left to the
    // routine, under the download lock.
    VisitOptions visit;
    visit.batch = true;
    visit.routineDrivesProgress = true;
    visit.downloadLock = true;
    QVector<TerminalItem> list = items;
    for (int row = 0; row < list.size() && ctx.running(); ++row) {
        // Unlike runPoll, the callback is asked before every item, ticked or not, and ends the
        // loop at once.
        if (endBeforeNext && endBeforeNext()) {
            ctx.setRunning(false);
            break;
        }
        ctx.yield();
        TerminalItem& item = list[row];
        ++result.visited;
        showAndLog(ctx, item.caption + reading);
        switch (visitTerminal(ctx, row, item, routine, visit)) {
        case VisitOutcome::NotReached:
            ++result.unreached;
            result.unreachedRows.append(row);
            break;
        case VisitOutcome::Skipped:
            ++result.skipped;
            break;
        case VisitOutcome::Succeeded:
        // A failed routine still counts as reached, since the terminal was visited.
        case VisitOutcome::Failed:
            ++result.reached;
            break;
        }
    }

    result.stopped = !ctx.running();
    showAndLog(ctx, result.stopped ? stoppedText() : readDoneText());
    ctx.setRunning(false);
    return result;
}

int employeeCount(const QSqlDatabase& db, QString* error) {
    QString err;
    const QVector<QSqlRecord> rows = store::selectRows(
        db, QStringLiteral("select count(*) as Usercount from Userinfo"), {}, &err);
    if (error)
        *error = err;
    // A query error or an empty result gives -1, so a real count of 0 stays distinct.
    if (!err.isEmpty() || rows.isEmpty())
        return -1;
    return rows.first().value(QStringLiteral("Usercount")).toInt();
}

QString readingRecordsText() {
    return store::text(texts::Msg61);
}
QString readDoneText() {
    return store::text(texts::Msg63);
}
QString stoppedText() {
    return store::text(texts::Msg110);
}
QString otherOperationText() {
    return store::text(texts::Msg111);
}

QString liveTimeText(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace mirelo::ops
