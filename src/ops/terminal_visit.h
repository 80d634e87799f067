#pragma once
#include "ops/operation_context.h"
#include "ops/terminal_list.h"

#include <QString>
#include <functional>

namespace mirelo::ops {

// A command routine as a runner calls it for one terminal. The item is the runner's snapshot
// of the list row; routines that read the model cache update it there.
using TerminalRoutine = std::function<bool(OperationContext& ctx, TerminalItem& item,
                                           const QString& caption, qint64 serial)>;

// Skipped: another program holds the terminal's download lock (VisitOptions::downloadLock).
enum class VisitOutcome { Succeeded, Failed, NotReached, Skipped };

struct VisitOptions {
    // Batch pattern: RS-485 pause before opening, progress bar, and a failure after the stop
    // button counts as answered. Off: the single-terminal pattern (none of these).
    bool batch = true;
    // The routine moves the progress bar itself; the visit advances it only when the terminal
    // could not be reached.
    bool routineDrivesProgress = false;
    // The routine reads the terminal's records: the visit holds the terminal's download lock
    // (ops/download_lock.h) from before the link opens until it is closed, and skips the
    // terminal with a line when another program holds it.
    bool downloadLock = false;
};

// One terminal of an operation, after the runner has decided to visit it: fills
// ctx.machine(), the current terminal number and row from the item, pauses DelayTime for
// RS-485 (batch), opens ctx.link(), runs the routine, marks the row (unless the routine called
// ctx.leaveMark()), closes the link. A terminal that does not open gets caption + "连接不到机器",
// is marked not answered, and the busy mark is cleared for the next terminal. A terminal skipped
// for its download lock is left unmarked.
VisitOutcome visitTerminal(OperationContext& ctx, int row, TerminalItem& item,
                           const TerminalRoutine& routine, const VisitOptions& options = {});

} // namespace mirelo::ops
