#pragma once
#include "personnel/rights.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace mirelo::ops {
class Prompter;
}
namespace mirelo::store {
class DataModule;
}

namespace mirelo::ui {

class CheckClickDelegate;

// "设置权限": the terminals that the selected employees are enrolled on.
class TFrmSetPower : public QDialog {
    Q_OBJECT
public:
    // `targets`: the employees whose rights OK replaces, in selection order.
    TFrmSetPower(store::DataModule& dm, ops::Prompter& prompter, QStringList targets,
                 QWidget* parent = nullptr);

    // Builds the terminal nodes and ticks the terminals of `userid` (none when empty).
    void FillRightsTree(const QString& userid);
    // View only (the copy dialog's look at the source's rights): OK disabled.
    void setViewOnly(bool on);

    const personnel::RightsTree& rights() const { return m_rights; }
    QTreeView* tree() const { return m_tree; }
    // The tick logic on a node (as its check box or the space key does).
    void toggle(int node);

public slots:
    void S_OKClick();
    void S_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    store::DataModule& m_dm;
    ops::Prompter& m_prompter;
    QStringList m_targets;
    personnel::RightsTree m_rights;
    QStandardItemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    CheckClickDelegate* m_delegate = nullptr;
    QPushButton* m_ok = nullptr;
};

// "复制功能权限": gives the selected employees the group, verification mode and rights of one
// employee.
class TFrmCopyPower : public QDialog {
    Q_OBJECT
public:
    TFrmCopyPower(store::DataModule& dm, ops::Prompter& prompter, QStringList targets,
                  QWidget* parent = nullptr);
    QLineEdit* sourceEdit() const { return m_uid; }
    bool copied() const { return m_copied; }

public slots:
    void SpeedButton1Click();
    void S_OKClick();
    void S_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool sourceOnFile();

    store::DataModule& m_dm;
    ops::Prompter& m_prompter;
    QStringList m_targets;
    QLineEdit* m_uid = nullptr;
    QToolButton* m_view = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_copied = false;
};

} // namespace mirelo::ui
