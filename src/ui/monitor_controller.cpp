/*
 * Drives live monitoring and scheduled downloads for the main window. Monitoring counts as on
 * while the end button is enabled. In that state Timer1 posts one poll job at a time to the
 * operation worker, while Timer3 checks a download schedule and posts a download job when a time
 * is due. Both jobs share m_jobResult and are told apart by their job ids in onJobFinished, which
 * unlocks the window, emits the result and rearms the matching timer. Punches stored by the worker
 * arrive in onLiveRecord, which appends them to MemRecord, updates the counters and may show a
 * notice or queue speech.
 */
#include "ui/monitor_controller.h"

#include "core/clock.h"
#include "link/link.h"
#include "ops/announcement.h"
#include "ops/operation_worker.h"
#include "ops/prompter.h"
#include "ops/schedule.h"
#include "ops/terminal_list.h"
#include "store/data_module.h"
#include "store/mem_table.h"
#include "ui/auto_down_dialog.h"
#include "ui/live_grid_model.h"
#include "ui/main_window.h"
#include "ui/popup_notice.h"
#include "ui/ribbon.h"
#include "ui/speech_announcer.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace mirelo::ui {

// m_notice defaults to showPunchNotice. The assert lists the widgets that must be present;
// autoDownload and stop may be null.
MonitorController::MonitorController(TFrmMain& window, const Widgets& widgets)
    : m_window(window), m_ui(widgets), m_notice([](const QImage& photo, const QStringList& lines) {
          showPunchNotice(photo, lines);
      }) {
    Q_ASSERT(m_ui.start && m_ui.end && m_ui.startedAt && m_ui.endedAt && m_ui.employeeCount &&
             m_ui.inCount && m_ui.outCount && m_ui.otherCount && m_ui.liveGrid);

    connect(m_ui.start, &QAbstractButton::clicked, this, &MonitorController::S_StartClick);
    connect(m_ui.end, &QAbstractButton::clicked, this, &MonitorController::S_EndClick);
    if (m_ui.autoDownload)
        connect(m_ui.autoDownload, &QAction::triggered, this, &MonitorController::S_AutoDownClick);

    // Timer1 repeats by default but is stopped at each tick, so it acts as a delay between one
    // poll and the next.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(ops::kPollIntervalMs);
    connect(m_timer1, &QTimer::timeout, this, &MonitorController::Timer1Timer);
    m_timer3 = new QTimer(this);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_timer3->setInterval(ops::kScheduleTimerMs);
    connect(m_timer3, &QTimer::timeout, this, &MonitorController::Timer3Timer);

    // The live grid: MemRecord in its columns, sorted by time, read-only, several rows
    // selectable; the verification number stays hidden behind its name.
    m_model = new LiveGridModel(window.dataModule().MemRecord(), this);
    m_ui.liveGrid->setModel(m_model);
    m_ui.liveGrid->setProperty("langColumns", LiveGridModel::columnObjectNames());
    m_ui.liveGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The column stays in the model and is only hidden in the view.
    m_ui.liveGrid->setColumnHidden(LiveGridModel::kAttFlagColumn, true);
    m_ui.liveGrid->verticalHeader()->setVisible(false);
    m_ui.liveGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Section 2 starts 150 pixels wide; in Interactive mode the user can still resize it.
    m_ui.liveGrid->horizontalHeader()->resizeSection(2, 150);
    m_ui.liveGrid->horizontalHeader()->setStretchLastSection(true);
    // The newest punch stays in sight.
    connect(m_model, &QAbstractItemModel::rowsInserted, m_ui.liveGrid,
            [this](const QModelIndex&, int, int last) {
                // Only an insert at the end scrolls; rows placed in the middle by the time sort
                // leave the view where the user had it.
                if (last == m_model->rowCount() - 1)
                    m_ui.liveGrid->scrollToBottom();
            });

    ops::OperationWorker& w = window.worker();
    connect(&w, &ops::OperationWorker::liveRecordStored, this, &MonitorController::onLiveRecord);
    connect(&w, &ops::OperationWorker::jobFinished, this, &MonitorController::onJobFinished);
    connect(&w, &ops::OperationWorker::jobFailed, this, &MonitorController::onJobFailed);
}

MonitorController::~MonitorController() {
    // The voice thread is stopped before the members it was given are destroyed.
    stopVoiceThread();
}

bool MonitorController::monitoringOn() const {
    // S_StartClick enables the end button and S_EndClick disables it, so its state doubles as the
    // monitoring flag.
    return m_ui.end->isEnabled();
}

// A batch, another poll or download, or a dialog holding a terminal's link.
bool MonitorController::otherOperationRunning() const {
    const ops::OperationWorker& w = m_window.worker();
    // Any one of the three blocks a poll, a scheduled download and the start of monitoring.
    return w.running() || w.busy() || link::Link::busy();
}

// ---- monitoring on and off -----------------------------------------------------------------

void MonitorController::S_StartClick() {
    if (otherOperationRunning()) {
        m_window.appendInfoLine(ops::otherOperationText());
        // The toggle pair stays as it was: monitoring off.
        m_ui.end->setChecked(true);
        return;
    }
    m_ui.start->setEnabled(false);
    m_ui.end->setEnabled(true);
    m_ui.start->setChecked(true);
    m_window.worker().setMonitoring(true);

    m_ui.startedAt->setText(ops::liveTimeText(clock().now()));
    m_ui.endedAt->clear();
    // Counters restart from zero for each monitoring run, and the earlier end time is cleared.
    m_counters = {};
    showCounters();
    const int users = ops::employeeCount(m_window.dataModule().db());
    // A negative count leaves the field empty.
    m_ui.employeeCount->setText(users < 0 ? QString() : QString::number(users));

    // The first poll comes one interval after the start, not at once.
    m_timer1->start();
}

void MonitorController::S_EndClick() {
    m_ui.start->setEnabled(true);
    m_ui.end->setEnabled(false);
    m_ui.end->setChecked(true);
    // A poll already posted is not cancelled. When it finishes, rearmPoll sees that monitoring is
    // off and leaves Timer1 stopped.
    m_window.worker().setMonitoring(false);
    m_ui.endedAt->setText(ops::liveTimeText(clock().now()));
    m_timer1->stop();
}

void MonitorController::tabChanged(int tab) {
    // tabChangeEffect decides from the tab and the monitoring state; the steps then run in a fixed
    // order: stop monitoring, stop the timer, arm the timer.
    const ops::TabEffect e = ops::tabChangeEffect(tab, monitoringOn());
    if (e.stopMonitoring)
        S_EndClick();
    if (e.stopTimer)
        m_timer1->stop();
    if (e.armTimer)
        m_timer1->start();
}

void MonitorController::showCounters() {
    m_ui.inCount->setText(QString::number(m_counters.in));
    m_ui.outCount->setText(QString::number(m_counters.out));
    m_ui.otherCount->setText(QString::number(m_counters.other));
}

// ---- polls and scheduled downloads ---------------------------------------------------------

void MonitorController::setWindowBusy(bool busy) {
    if (busy)
        m_lock.lock(m_ui.starters.widgets());
    else
        m_lock.unlock();
    // A job queued behind this one (a batch confirmed meanwhile) keeps the stop button.
    if (m_ui.stop)
        m_ui.stop->setEnabled(busy || m_window.worker().running());
}

void MonitorController::rearmPoll() {
    // Polling resumes only while monitoring is on and the live tab shows; otherwise Timer1 stays
    // stopped until a start or a tab change arms it.
    if (monitoringOn() && m_window.ribbon()->currentTab() == ops::kLiveTab)
        m_timer1->start();
}

void MonitorController::Timer1Timer() {
    // Polls never overlap: the next one is five seconds after this one ends.
    m_timer1->stop();
    // When something else runs, this poll is skipped and the delay starts over.
    if (otherOperationRunning()) {
        rearmPoll();
        return;
    }
    setWindowBusy(true);
    auto result = std::make_shared<ops::PollResult>();
    // m_jobResult points at this poll's result until onJobFinished takes it.
    m_jobResult = result;
    // The terminal list is copied now, so the job sees the list as it stood when posted.
    const QVector<ops::TerminalItem> items = m_window.terminalList().items();
    // The returned id is kept so that jobFinished and jobFailed signals can be matched to this
    // poll.
    m_pollJob = m_window.worker().post(
        [items, result](ops::OperationContext& ctx) { *result = ops::runPoll(ctx, items); },
        {.raiseRunning = true});
}

void MonitorController::ComputeNextDownload() {
    // The schedule and Timer3 are reset first, so a closed database or an empty schedule leaves no
    // download pending.
    m_schedule = ops::DownloadSchedule();
    m_timer3->stop();
    store::DataModule& dm = m_window.dataModule();
    if (!dm.isOpen())
        return;
    // A time that has just passed waits for tomorrow, even within its minute.
    m_schedule.update(ops::loadSchedule(dm.db()), clock().now());
    if (m_schedule.next().isEmpty())
        return;
    m_timer3->start();
}

void MonitorController::Timer3Timer() {
    // tick returns true only when a scheduled time is due; every other tick does nothing.
    if (!m_schedule.tick(clock().now()))
        return;
    // A due download is dropped when anything else runs or monitoring is on; recomputing moves on
    // to the next time.
    if (otherOperationRunning() || monitoringOn()) {
        m_window.appendInfoLine(ops::otherOperationText());
        ComputeNextDownload();
        return;
    }
    // Timer3 stays stopped while the download runs; ComputeNextDownload restarts it after the job
    // ends.
    m_timer3->stop();
    setWindowBusy(true);
    auto result = std::make_shared<ops::PollResult>();
    m_jobResult = result;
    const QVector<ops::TerminalItem> items = m_window.terminalList().items();
    m_downloadJob = m_window.worker().post(
        [items, result](ops::OperationContext& ctx) {
            *result = ops::runScheduledDownload(ctx, items);
        },
        {.raiseRunning = true});
}

void MonitorController::onJobFinished(int id) {
    // Id 0 means no job, so it never matches; jobs not posted by this controller are ignored.
    if (id == 0 || (id != m_pollJob && id != m_downloadJob))
        return;
    // The result is copied out before the pointer is released; a missing pointer gives a default
    // PollResult.
    const ops::PollResult result = m_jobResult ? *m_jobResult : ops::PollResult{};
    m_jobResult.reset();
    setWindowBusy(false);
    if (id == m_pollJob) {
        // The id is cleared before rearming, so a stale id cannot match a later signal.
        m_pollJob = 0;
        rearmPoll();
        emit pollFinished(result);
    } else {
        m_downloadJob = 0;
        ComputeNextDownload();
        emit scheduledDownloadFinished(result);
    }
}

void MonitorController::onJobFailed(int id, const QString& what) {
    // Only failures of this controller's own poll or download are shown to the user.
    if (id != 0 && (id == m_pollJob || id == m_downloadJob))
        m_window.prompter().information(what);
}

void MonitorController::S_AutoDownClick() {
    // The dialog runs modally. Its callback recomputes the schedule, so an edited download time
    // takes effect at once.
    TFrmAutoDown dlg(
        m_window.dataModule().db(), m_window.prompter(), [this] { ComputeNextDownload(); },
        &m_window);
    dlg.exec();
}

// ---- live punches --------------------------------------------------------------------------

void MonitorController::onLiveRecord(const session::LiveRecord& r) {
    QString error;
    const bool posted =
        m_window.dataModule().MemRecord()->append({{QStringLiteral("Ucode"), r.Ucode},
                                                   {QStringLiteral("Uname"), r.Uname},
                                                   {QStringLiteral("Udept"), r.Udept},
                                                   {QStringLiteral("Uduty"), r.Uduty},
                                                   {QStringLiteral("Udate"), r.Udate},
                                                   {QStringLiteral("UStatusChar"), r.UStatusChar},
                                                   {QStringLiteral("UStatusText"), r.UStatusText},
                                                   {QStringLiteral("Sensorid"), r.Sensorid},
                                                   {QStringLiteral("SensorNumber"), r.SensorNumber},
                                                   {QStringLiteral("SensorName"), r.SensorName},
                                                   {QStringLiteral("UAttFlag"), r.UAttFlag},
                                                   {QStringLiteral("UAttFlagName"), r.UAttFlagName},
                                                   {QStringLiteral("UWorktype"), r.UWorktype}},
                                                  &error);
    // A row the table does not take is not counted or announced either.
    if (!posted)
        return;
    // The punch status picks the counter to raise; then all three labels are redrawn.
    m_counters.count(r.status);
    showCounters();

    if (!ops::wantsNotice(r))
        return;
    // A photo that is missing or not a picture gets the placeholder.
    const QImage photo = r.picture.isEmpty() ? QImage() : QImage::fromData(r.picture);
    // m_notice may be empty; in that case no popup is shown, but speech can still be queued.
    if (m_notice)
        m_notice(photo, punchNoticeLines(r.Ucode, r.Uname, r.Udept, r.Uduty));
    // With speech enabled, the text goes into the shared pending announcement, the same object the
    // voice thread was built with.
    if (m_window.state().settings.enableTTS)
        ops::pendingAnnouncement().replace(ops::announcementText(r.Udept, r.Uname));
}

// ---- speech --------------------------------------------------------------------------------

void MonitorController::startVoiceThread() {
    // A second start does nothing, so at most one voice thread exists.
    if (m_voice)
        return;
    m_voice = std::make_unique<TVoiceThread>(ops::pendingAnnouncement(), m_announcer);
    m_voice->start();
}

void MonitorController::stopVoiceThread() {
    if (!m_voice)
        return;
    // stop is called before the object is released.
    m_voice->stop();
    m_voice.reset();
}

} // namespace mirelo::ui
