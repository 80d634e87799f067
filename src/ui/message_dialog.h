#pragma once
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace mirelo::ops {
class OperationWorker;
class Prompter;
} // namespace mirelo::ops

namespace mirelo::ui {

class HeldLink;

// The messages of one terminal over the link the dialog holds open (see HeldLink): read them
// into the list, add one, delete the selected ones or all. Messages are not stored.
class TFrmMessage : public QDialog {
    Q_OBJECT
public:
    // Takes `link` (opened) as its child; closing the dialog closes the link. The progress
    // gauge follows the worker's progress reports while the dialog is open.
    TFrmMessage(HeldLink* link, ops::OperationWorker& worker, ops::Prompter& prompter,
                QWidget* parent = nullptr);

    // The list (MemMessage): columns slot, kind, number, name, start, end, text; the slot
    // column carries the department as Qt::UserRole.
    QStandardItemModel* messages() const { return m_model; }

public slots:
    void S_ReadClick();
    void S_AddClick();
    void S_DelselClick();
    void S_DelallClick();
    void E_FlagChange(int index);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void busy(QPushButton* button, bool on);

    HeldLink* m_link;
    ops::Prompter& m_prompter;
    bool m_shown = false;
    QComboBox* m_flag = nullptr;
    QLineEdit* m_userid = nullptr;
    QDateEdit* m_start = nullptr;
    QDateEdit* m_end = nullptr;
    QLineEdit* m_text = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_read = nullptr;
    QPushButton* m_delSel = nullptr;
    QPushButton* m_delAll = nullptr;
    QProgressBar* m_progress = nullptr;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
};

} // namespace mirelo::ui
