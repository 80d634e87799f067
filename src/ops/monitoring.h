#pragma once
#include "session/live_record.h"
#include "ops/operation_context.h"
#include "ops/terminal_list.h"
#include "ops/terminal_visit.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>

namespace mirelo::ops {

// Live monitoring polls the ticked terminals for new records; the scheduled download fetches
// the new records of every registered terminal. Both run as worker jobs with the running flag.

constexpr int kPollIntervalMs = 5000;    // Timer1, counted from the end of a poll
constexpr int kPollReadTimeoutMs = 3000; // TCP byte timeout while a poll runs
// Punches that came in a reply asked for this many records or more get no notice: a poll that
// brings a backlog lists it without a popup for each.
constexpr int kNoticeBatchLimit = 5;

// Whether a live punch gets a popup notice (and an announcement).
inline bool wantsNotice(const session::LiveRecord& r) {
    return r.batchRequested < kNoticeBatchLimit;
}

// The counters of the live tab: E_IN (status 0), E_Out (status 1), E_Other.
struct LiveCounters {
    int in = 0;
    int out = 0;
    int other = 0;
    void count(int status);
};

// What a change of ribbon tab does to monitoring: only the live tab (index 1) keeps it; there
// the poll timer is armed again when monitoring is on.
struct TabEffect {
    bool stopMonitoring = false; // as S_End does
    bool stopTimer = false;      // Timer1 disabled
    bool armTimer = false;       // Timer1 enabled
};
constexpr int kLiveTab = 1;
TabEffect tabChangeEffect(int tab, bool monitoringOn);

struct PollResult {
    int visited = 0;
    int reached = 0;
    int unreached = 0;
    int skipped = 0;      // another program held the terminal's download lock
    bool stopped = false; // the stop button ended it
    // The rows of the terminals that could not be reached, in list order.
    QVector<int> unreachedRows;
};

// The record download a poll or scheduled download runs on each reached terminal.
TerminalRoutine newRecordsRoutine();

// One poll (Timer1) over the ticked items, in list order, while the running flag stays up:
// status text Msg61, then per terminal caption + Msg61; RS-485 pause; open; the download
// (its result is not used); the item marked answered when it opened, else not answered,
// without a line. TCP bytes wait kPollReadTimeoutMs meanwhile, NET_RespTimeout again after.
// Each terminal is visited under its download lock (a terminal locked by another program gets
// its line and is passed over). Ends with Msg63, or Msg110 when stopped, as status text, and
// lowers the running flag.
// `endBeforeNext`, when given, is asked before each terminal: true ends the poll there as the stop
// button would, without cutting the terminal in hand short (mirelo-cli serve on SIGTERM).
PollResult runPoll(OperationContext& ctx, const QVector<TerminalItem>& items,
                   const TerminalRoutine& routine = newRecordsRoutine(),
                   const std::function<bool()>& endBeforeNext = {});

// The scheduled download (Timer3) over every item, ticked or not: status and line Msg61, per
// terminal status and line caption + Msg61, then the visit as a batch makes it (an unreachable
// terminal gets its Msg42 line) under the terminal's download lock; ends with status and line Msg63
// or Msg110 and lowers the running flag. `endBeforeNext` as for runPoll.
PollResult runScheduledDownload(OperationContext& ctx, const QVector<TerminalItem>& items,
                                const TerminalRoutine& routine = newRecordsRoutine(),
                                const std::function<bool()>& endBeforeNext = {});

// E_UserCount: "select count(*) as Usercount from Userinfo"; -1 when it cannot be read.
int employeeCount(const QSqlDatabase& db, QString* error = nullptr);

// Texts of section Message.
QString readingRecordsText(); // Msg61
QString readDoneText();       // Msg63
QString stoppedText();        // Msg110
QString otherOperationText(); // Msg111

// Times on the live tab and in stored settings: "yyyy-mm-dd hh:mm:ss".
QString liveTimeText(const QDateTime& t);

} // namespace mirelo::ops
