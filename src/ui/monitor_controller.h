#pragma once
#include "session/live_record.h"
#include "ops/monitoring.h"
#include "ops/schedule.h"
#include "ui/widget_lock.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QWidget;

namespace mirelo::ops {
class Announcer;
}

namespace mirelo::ui {

class LiveGridModel;
class TFrmMain;
class TVoiceThread;

// The live tab and the scheduled download of the main window:
// - S_Start / S_End switch monitoring; Timer1 (5 s, counted from the end of a poll) posts a
//   poll of the ticked terminals as a worker job whenever no other operation runs;
// - every punch stored meanwhile lands in MemRecord (the live grid cxGrid1), the counters and,
//   for small batches, a popup notice and the pending announcement;
// - leaving the live tab stops monitoring;
// - Timer3 (1 s) starts the download of every registered terminal at the next download time,
//   or writes Msg111 when something else runs; S_AutoDown opens the schedule dialog;
// - the speech thread that speaks the pending announcements.
class MonitorController : public QObject {
    Q_OBJECT
public:
    // The window's widgets the controller drives.
    struct Widgets {
        QAbstractButton* start = nullptr;   // S_Start
        QAbstractButton* end = nullptr;     // S_End: enabled exactly while monitoring runs
        QLineEdit* startedAt = nullptr;     // E_Start
        QLineEdit* endedAt = nullptr;       // E_End
        QLineEdit* employeeCount = nullptr; // E_UserCount
        QLineEdit* inCount = nullptr;       // E_IN
        QLineEdit* outCount = nullptr;      // E_Out
        QLineEdit* otherCount = nullptr;    // E_Other
        QTableView* liveGrid = nullptr;     // cxGrid1
        QAction* autoDownload = nullptr;    // S_AutoDown, the application menu's entry
        QPushButton* stop = nullptr;        // SP_Stop
        OperationStarters starters;         // disabled while a poll or download runs
    };

    MonitorController(TFrmMain& window, const Widgets& widgets);
    ~MonitorController() override;

    bool monitoringOn() const;
    // The next download time "HH:MM", empty when nothing is scheduled.
    QString nextDownloadTime() const { return m_schedule.next(); }
    const ops::LiveCounters& counters() const { return m_counters; }
    LiveGridModel* liveModel() const { return m_model; }
    QTimer* timer1() const { return m_timer1; }
    QTimer* timer3() const { return m_timer3; }

    // Shows the notice of one live punch; tests count them instead.
    using NoticeFunction = std::function<void(const QImage& photo, const QStringList& lines)>;
    void setNoticeFunction(NoticeFunction f) { m_notice = std::move(f); }
    // The speech engine the next speech thread uses (not owned); null for the system's.
    void setAnnouncer(ops::Announcer* a) { m_announcer = a; }

    // The main window's steps.
    void ComputeNextDownload();
    void tabChanged(int tab);
    void startVoiceThread();
    void stopVoiceThread();

public slots:
    void S_StartClick();
    void S_EndClick();
    void Timer1Timer();
    void Timer3Timer();
    void S_AutoDownClick();

signals:
    // A poll or scheduled download ended and the window is enabled again.
    void pollFinished(const ops::PollResult& result);
    void scheduledDownloadFinished(const ops::PollResult& result);

private:
    bool otherOperationRunning() const;
    void rearmPoll();
    void setWindowBusy(bool busy);
    void showCounters();
    void onLiveRecord(const session::LiveRecord& r);
    void onJobFinished(int id);
    void onJobFailed(int id, const QString& what);

    TFrmMain& m_window;
    Widgets m_ui;
    LiveGridModel* m_model = nullptr;
    QTimer* m_timer1 = nullptr;
    QTimer* m_timer3 = nullptr;

    ops::LiveCounters m_counters;
    ops::DownloadSchedule m_schedule; // Timer3's next time and previous tick
    NoticeFunction m_notice;
    ops::Announcer* m_announcer = nullptr;
    std::unique_ptr<TVoiceThread> m_voice;

    int m_pollJob = 0;
    int m_downloadJob = 0;
    std::shared_ptr<ops::PollResult> m_jobResult;
    WidgetLock m_lock; // what polls and scheduled downloads disable
};

} // namespace mirelo::ui
