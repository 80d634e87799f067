#pragma once
#include "personnel/rights.h"
#include "ui/widget_lock.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace mirelo::ops {
class OperationWorker;
class Prompter;
}
namespace mirelo::store {
class DataModule;
}

namespace mirelo::ui {

class CheckClickDelegate;

// "设置权限": the terminals that the selected employees are enrolled on. OK saves them as a job
// on the window's worker; the dialog stays open, its tree and buttons disabled, until the job
// has ended, and closes when the rights were saved.
class TFrmSetPower : public QDialog {
    Q_OBJECT
public:
    // `targets`: the employees whose rights OK replaces, in selection order.
    TFrmSetPower(store::DataModule& dm, ops::Prompter& prompter, ops::OperationWorker& worker,
                 QStringList targets, QWidget* parent = nullptr);

    // Builds the terminal nodes and ticks the terminals of `userid` (none when empty).
    void FillRightsTree(const QString& userid);
    // View only (the copy dialog's look at the source's rights): OK disabled.
    void setViewOnly(bool on);

    const personnel::RightsTree& rights() const { return m_rights; }
    QTreeView* tree() const { return m_tree; }
    // The tick logic on a node (as its check box or the space key does).
    void toggle(int node);
    // The save is queued or running.
    bool saving() const { return m_jobId != 0; }

public slots:
    void S_OKClick();
    void S_ExitClick();
    // Not while the save runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    store::DataModule& m_dm;
    ops::Prompter& m_prompter;
    ops::OperationWorker& m_worker;
    QStringList m_targets;
    personnel::RightsTree m_rights;
    QStandardItemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    CheckClickDelegate* m_delegate = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_jobId = 0; // the save's job, 0 when none
    WidgetLock m_lock;
};

// "复制功能权限": gives the selected employees the group, verification mode and rights of one
// employee. The copy runs as a job on the window's worker, its progress in the dialog's bar; the
// dialog stays open, its fields and buttons disabled, until the job has ended.
class TFrmCopyPower : public QDialog {
    Q_OBJECT
public:
    TFrmCopyPower(store::DataModule& dm, ops::Prompter& prompter, ops::OperationWorker& worker,
                  QStringList targets, QWidget* parent = nullptr);
    QLineEdit* sourceEdit() const { return m_uid; }
    bool copied() const { return m_copied; }
    // The copy is queued or running.
    bool copying() const { return m_jobId != 0; }

public slots:
    void viewSourceRights();
    void S_OKClick();
    void S_ExitClick();
    // Not while the copy runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool sourceOnFile();

    store::DataModule& m_dm;
    ops::Prompter& m_prompter;
    ops::OperationWorker& m_worker;
    QStringList m_targets;
    QLineEdit* m_uid = nullptr;
    QToolButton* m_view = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_copied = false;
    int m_jobId = 0;            // the copy's job, 0 when none
    bool m_jobStarted = false;  // the worker's progress reports are the copy's
    WidgetLock m_lock;
};

} // namespace mirelo::ui
