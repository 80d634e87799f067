#pragma once
#include "ops/batch_runner.h"
#include "ops/operations.h"
#include "ops/user_transfer.h"
#include "ui/widget_lock.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVector>
#include <functional>

class QAbstractButton;
class QAction;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTreeView;
class QWidget;

namespace mirelo::ui {

class TFrmMain;

// The batch operations of the main window. Every ribbon button that has a row in the
// operations table runs that row through the batch pattern: the count and the refusals, the
// confirmation naming the ticked terminals, the disabling, the stop button, and the loop as a
// worker job over a snapshot of the list. The single-terminal entries of the terminal list's
// menu that have a routine (S_OpenDoor, S_ClearMG) run through the single-terminal pattern.
// A row without a routine leaves its button inert.
//
// It also carries every worker job's reports to the window: information lines to cx_info,
// status texts to the status bar, the progress bar PB_, and the marks and model cache to the
// terminal list.
class BatchController : public QObject {
    Q_OBJECT
public:
    // The window's widgets the controller drives or reads.
    struct Widgets {
        QPlainTextEdit* info = nullptr;     // cx_info: the jobs' information lines
        QProgressBar* progress = nullptr;   // PB_
        QPushButton* stop = nullptr;        // SP_Stop
        QListView* terminalList = nullptr;  // cxListView1: its selection is the single terminal
        QTableView* employeeGrid = nullptr; // cxGrid2: the selected employees
        QTreeView* deptTree = nullptr;      // cxTreeView1
        OperationStarters starters;         // disabled while a ribbon batch runs
        // The buttons of the operations table's rows and the terminal list menu's entries;
        // a row without one here is started by its dialog only.
        QMap<ops::OperationId, QAbstractButton*> batchButtons;
        QMap<ops::SingleOperationId, QAction*> singleActions;
    };

    BatchController(TFrmMain& window, const Widgets& widgets);

    // Runs operation `id` over the ticked terminals as its button does. `routine` replaces the
    // table's (a dialog's batch passes its fields this way); the employee operations get a
    // snapshot of the selected employees. False when nothing was started:
    // refused (Msg40 / NoSelected), cancelled, or no routine.
    bool startBatch(ops::OperationId id, ops::TerminalRoutine routine = {});
    // A batch of this controller is queued or running.
    bool batchRunning() const { return m_jobId != 0; }

    // The single-terminal pattern on the selected terminal; false when nothing was started.
    bool startSingle(ops::SingleOperationId id);

signals:
    // After the window has been enabled again.
    void batchFinished(ops::OperationId id);
    void singleFinished(ops::SingleOperationId id);

private:
    void connectWorkerReports();
    void connectButtons();
    int selectedTerminalRow() const;
    bool employeesSelected() const;
    // The selected rows of the employee grid, in selection order, with the values it shows.
    ops::EmployeeSnapshot selectedEmployees() const;
    void setWindowEnabled(const ops::Operation& op, bool on);
    void onJobFinished(int id);
    void onJobFailed(int id, const QString& what);

    TFrmMain& m_window;
    Widgets m_ui;
    int m_jobId = 0; // the running batch's job, 0 when none
    ops::OperationId m_op{};
    QHash<int, ops::SingleOperationId> m_singleJobs;
    WidgetLock m_lock;      // what the running batch disabled
    int m_progressMax = -1; // the jobs' last progress maximum; -1 none yet
};

} // namespace mirelo::ui
