#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace mirelo::ops {
class Prompter;
}

namespace mirelo::ui {

class BatchController;
class TFrmMain;

// The bell schedule dialog: one list of up to 30 bells (time and days), read from
// MachineInfo.dat when shown; OK writes it to every ticked terminal (RunSetBellsBatch) and then
// stores it, whatever the terminals said.
class TFrmSetRing : public QDialog {
    Q_OBJECT
public:
    TFrmSetRing(ops::Prompter& prompter, BatchController& batches, QWidget* parent = nullptr);

public slots:
    void ListView1Click();
    void S_AddClick();
    void S_DelClick();
    void S_OKClick();
    void S_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void FormShow();
    void LoadBellList();
    void SaveBellList();
    void addItem(const QString& time, int days);
    void batchDone();

    ops::Prompter& m_prompter;
    BatchController& m_batches;
    bool m_shown = false;
    bool m_running = false; // the batch runs: the dialog stays open until it ends
    int m_firstFree = 1;    // of the file when the dialog opened

    QTreeWidget* m_list = nullptr; // ListView1
    QLineEdit* m_time = nullptr;   // T_Ringtime
    QCheckBox* m_days[7] = {};     // CB1 (Monday) to CB7 (Sunday)
    QPushButton* m_ok = nullptr;   // S_OK
};

// S_SetRing: Msg40 when no terminal is ticked, else the dialog, modal.
void S_SetRingClick(TFrmMain& window);

} // namespace mirelo::ui
