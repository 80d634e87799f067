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

namespace {

template <class T> T* named(QObject* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

MonitorController::MonitorController(TFrmMain& window)
    : QObject(&window), m_window(window),
      m_notice(
          [](const QImage& photo, const QStringList& lines) { showPunchNotice(photo, lines); }) {
    setObjectName(QStringLiteral("MonitorController"));
    m_start = named<QAbstractButton>(&window, "S_Start");
    m_end = named<QAbstractButton>(&window, "S_End");
    m_eStart = named<QLineEdit>(&window, "E_Start");
    m_eEnd = named<QLineEdit>(&window, "E_End");
    m_eUserCount = named<QLineEdit>(&window, "E_UserCount");
    m_eIn = named<QLineEdit>(&window, "E_IN");
    m_eOut = named<QLineEdit>(&window, "E_Out");
    m_eOther = named<QLineEdit>(&window, "E_Other");
    m_grid = named<QTableView>(&window, "cxGrid1");
    Q_ASSERT(m_start && m_end && m_eStart && m_eEnd && m_eUserCount && m_eIn && m_eOut &&
             m_eOther && m_grid);

    connect(m_start, &QAbstractButton::clicked, this, &MonitorController::S_StartClick);
    connect(m_end, &QAbstractButton::clicked, this, &MonitorController::S_EndClick);
    if (auto* autoDown = named<QAction>(&window, "S_AutoDown"))
        connect(autoDown, &QAction::triggered, this, &MonitorController::S_AutoDownClick);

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
    m_grid->setModel(m_model);
    m_grid->setProperty("langColumns", LiveGridModel::columnObjectNames());
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setColumnHidden(LiveGridModel::kAttFlagColumn, true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->resizeSection(2, 150);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The newest punch stays in sight.
    connect(m_model, &QAbstractItemModel::rowsInserted, m_grid,
            [this](const QModelIndex&, int, int last) {
                if (last == m_model->rowCount() - 1)
                    m_grid->scrollToBottom();
            });

    ops::OperationWorker& w = window.worker();
    connect(&w, &ops::OperationWorker::liveRecordStored, this, &MonitorController::onLiveRecord);
    connect(&w, &ops::OperationWorker::jobFinished, this, &MonitorController::onJobFinished);
    connect(&w, &ops::OperationWorker::jobFailed, this, &MonitorController::onJobFailed);
}

MonitorController::~MonitorController() {
    stopVoiceThread();
}

bool MonitorController::monitoringOn() const {
    return m_end->isEnabled();
}

// A batch, another poll or download, or a dialog holding a terminal's link.
bool MonitorController::otherOperationRunning() const {
    const ops::OperationWorker& w = m_window.worker();
    return w.running() || w.busy() || link::Link::busy();
}

// ---- monitoring on and off -----------------------------------------------------------------

void MonitorController::S_StartClick() {
    if (otherOperationRunning()) {
        m_window.appendInfoLine(ops::otherOperationText());
        // The toggle pair stays as it was: monitoring off.
        m_end->setChecked(true);
        return;
    }
    m_start->setEnabled(false);
    m_end->setEnabled(true);
    m_start->setChecked(true);
    m_window.worker().setMonitoring(true);

    m_eStart->setText(ops::liveTimeText(clock().now()));
    m_eEnd->clear();
    m_counters = {};
    showCounters();
    const int users = ops::employeeCount(m_window.dataModule().db());
    m_eUserCount->setText(users < 0 ? QString() : QString::number(users));

    m_timer1->start();
}

void MonitorController::S_EndClick() {
    m_start->setEnabled(true);
    m_end->setEnabled(false);
    m_end->setChecked(true);
    m_window.worker().setMonitoring(false);
    m_eEnd->setText(ops::liveTimeText(clock().now()));
    m_timer1->stop();
}

void MonitorController::tabChanged(int tab) {
    const ops::TabEffect e = ops::tabChangeEffect(tab, monitoringOn());
    if (e.stopMonitoring)
        S_EndClick();
    if (e.stopTimer)
        m_timer1->stop();
    if (e.armTimer)
        m_timer1->start();
}

void MonitorController::showCounters() {
    m_eIn->setText(QString::number(m_counters.in));
    m_eOut->setText(QString::number(m_counters.out));
    m_eOther->setText(QString::number(m_counters.other));
}

// ---- polls and scheduled downloads ---------------------------------------------------------

void MonitorController::setWindowBusy(bool busy) {
    if (busy)
        m_lock.lock(operationStarters(&m_window));
    else
        m_lock.unlock();
    if (auto* stop = named<QPushButton>(&m_window, "SP_Stop"))
        stop->setEnabled(busy);
}

void MonitorController::rearmPoll() {
    if (monitoringOn() && m_window.ribbon()->currentTab() == ops::kLiveTab)
        m_timer1->start();
}

void MonitorController::Timer1Timer() {
    // Polls never overlap: the next one is five seconds after this one ends.
    m_timer1->stop();
    if (otherOperationRunning()) {
        rearmPoll();
        return;
    }
    setWindowBusy(true);
    auto result = std::make_shared<ops::PollResult>();
    m_jobResult = result;
    const QVector<ops::TerminalItem> items = m_window.terminalList().items();
    m_pollJob = m_window.worker().post(
        [items, result](ops::OperationContext& ctx) { *result = ops::runPoll(ctx, items); },
        {.raiseRunning = true});
}

void MonitorController::ComputeNextDownload() {
    m_next.clear();
    m_timer3->stop();
    store::DataModule& dm = m_window.dataModule();
    if (!dm.isOpen())
        return;
    const ops::BaseParaSchedule s = ops::loadSchedule(dm.db());
    m_next =
        ops::nextDownloadTime(s.hasRow && s.isAutoDownRec, s.downRecTime, clock().now().time());
    if (m_next.isEmpty())
        return;
    // A time that has just passed waits for tomorrow, even within its minute.
    m_lastTick = clock().now();
    m_timer3->start();
}

void MonitorController::Timer3Timer() {
    const QDateTime now = clock().now();
    const bool due = ops::scheduleDue(m_next, m_lastTick, now);
    m_lastTick = now;
    if (!due)
        return;
    if (otherOperationRunning() || monitoringOn()) {
        m_window.appendInfoLine(ops::otherOperationText());
        ComputeNextDownload();
        return;
    }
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
    if (id == 0 || (id != m_pollJob && id != m_downloadJob))
        return;
    const ops::PollResult result = m_jobResult ? *m_jobResult : ops::PollResult{};
    m_jobResult.reset();
    setWindowBusy(false);
    if (id == m_pollJob) {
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
    if (id != 0 && (id == m_pollJob || id == m_downloadJob))
        m_window.prompter().information(what);
}

void MonitorController::S_AutoDownClick() {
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
    m_counters.count(r.status);
    showCounters();

    if (!ops::wantsNotice(r))
        return;
    // A photo that is missing or not a picture gets the placeholder.
    const QImage photo = r.picture.isEmpty() ? QImage() : QImage::fromData(r.picture);
    if (m_notice)
        m_notice(photo, punchNoticeLines(r.Ucode, r.Uname, r.Udept, r.Uduty));
    if (m_window.state().settings.enableTTS)
        ops::pendingAnnouncement().replace(ops::announcementText(r.Udept, r.Uname));
}

// ---- speech --------------------------------------------------------------------------------

void MonitorController::startVoiceThread() {
    if (m_voice)
        return;
    m_voice = std::make_unique<TVoiceThread>(ops::pendingAnnouncement(), m_announcer);
    m_voice->start();
}

void MonitorController::stopVoiceThread() {
    if (!m_voice)
        return;
    m_voice->stop();
    m_voice.reset();
}

bool MonitorController::voiceThreadRunning() const {
    return m_voice && m_voice->isRunning();
}

} // namespace mirelo::ui
