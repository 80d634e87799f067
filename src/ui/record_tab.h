#pragma once
#include "records/export_job.h"
#include "records/export_options.h"
#include "records/record_range.h"
#include "ui/widget_lock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QAbstractButton;
class QComboBox;
class QLabel;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QTableView;
class QTimer;
class QWidget;

namespace mirelo::ops {
class OperationWorker;
class Prompter;
} // namespace mirelo::ops

namespace mirelo::store {
class DataModule;
}

namespace mirelo::ui {

class RecordGridModel;
class RibbonCheckList;

// The ribbon tab "记录管理": the record query into the grid cxGrid3 and the export of the
// queried range to a text, CSV or xlsx file. The widgets belong to the main window; this
// controller wires them. The export runs on the window's worker as a stoppable job with the
// running flag, the stop button and the progress bar; the window stays responsive meanwhile.
class RecordTab : public QObject {
    Q_OBJECT
public:
    // The window's widgets the tab drives; the comments give their object names.
    struct Widgets {
        QDateEdit* fromDate = nullptr;           // E_From
        QDateEdit* toDate = nullptr;             // E_To
        QAbstractButton* searchButton = nullptr; // S_Search
        QComboBox* format = nullptr;             // E_Format
        RibbonCheckList* fields = nullptr;       // E_Field
        QComboBox* dateTimePattern = nullptr;    // E_DTFormat
        QLineEdit* userIdWidth = nullptr;        // E_ULength
        QComboBox* separator = nullptr;          // E_Space
        QLineEdit* separatorCount = nullptr;     // E_SLength
        QAbstractButton* exportButton = nullptr; // S_Export
        QTableView* grid = nullptr;              // cxGrid3
        QProgressBar* progress = nullptr;        // PB_
        QAbstractButton* stop = nullptr;         // SP_Stop
        // Optional: the status bar panel that says how many punches of the queried range the
        // grid does not show, and why.
        QLabel* statusText = nullptr; // SB_Panel0
        // Disabled while an export runs: the ribbon (required) and, when present, the terminal
        // list and the group tree, whose menus start terminal jobs that would wait behind the
        // export.
        OperationStarters starters;

        bool complete() const;
    };

    // Asks for the file to save to (empty: cancelled). Tests replace the dialog.
    using SaveFileChooser = std::function<QString(QWidget* parent, const QString& filter)>;

    RecordTab(const Widgets& w, store::DataModule& dm, ops::OperationWorker& worker,
              ops::Prompter& prompter, QObject* parent = nullptr);
    ~RecordTab() override;

    void setSaveFileChooser(SaveFileChooser chooser) { m_chooser = std::move(chooser); }
    RecordGridModel* model() const { return m_model; }
    // The export settings as the ribbon shows them now.
    records::ExportOptions exportOptions() const;
    bool exporting() const { return m_jobId != 0; }

public slots:
    void S_SearchClick();
    void S_ExportClick();
    void E_FormatChange();

signals:
    // An export ended (also after a stop or an error) and its message was shown.
    void exportEnded(const records::ExportResult& result, const QString& path);

private:
    // Shared between the window's thread and the export job.
    struct ExportState {
        std::atomic<qint64> maximum{-1}; // records to write; -1 until counted
        std::atomic<qint64> written{0};
        records::ExportResult result; // read after jobFinished only
    };

    void updateExportEnabled();
    // The ribbon and the terminal lists, disabled for an export and enabled after it.
    void setWindowEnabled(bool on);
    void updateProgress();
    void onJobFinished(int id);
    // Counts, on the worker, the punches of the range the grid leaves out, for the status bar.
    void countHidden(const records::RecordRange& range);
    void onJobFailed(int id, const QString& what);

    Widgets m_w;
    store::DataModule& m_dm;
    ops::OperationWorker& m_worker;
    ops::Prompter& m_prompter;
    RecordGridModel* m_model = nullptr;
    SaveFileChooser m_chooser;
    WidgetLock m_lock; // the ribbon and terminal lists during an export
    QTimer* m_progressTimer = nullptr;

    int m_jobId = 0;
    QString m_exportPath;
    records::ExportFormat m_exportFormat = records::ExportFormat::Text;
    std::shared_ptr<ExportState> m_state;
    QString m_jobError;
    // The count of the punches the grid does not show, shared with its job.
    struct HiddenCount {
        QString text;                  // for the status bar; read after jobFinished only
        std::atomic<bool> done{false}; // the job has nothing left to do
    };
    int m_hiddenJobId = 0;
    std::shared_ptr<HiddenCount> m_hidden;
};

} // namespace mirelo::ui
