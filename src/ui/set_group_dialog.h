#pragma once
#include "store/bell_door_presets.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTimeEdit;

namespace mirelo::ops {
enum class OperationId;
}

namespace mirelo::ui {

class BatchController;
class TFrmMain;

// The door time period and access group dialog: one period (a window per weekday) or one group
// (four periods) at a time, loaded from MachineInfo.dat when its number is chosen. Each apply
// button sends what is shown to every ticked terminal (RunSetPeriodsBatch, RunSetGroupsBatch)
// and then stores it, whatever the terminals said; the dialog stays open.
class TFrmSetGroup : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetGroup(BatchController& batches, QWidget* parent = nullptr);

public slots:
    void cbbSectChange();
    void cbbGroupChange();
    void S_ApplySectClick();
    void S_ApplyGrpClick();
    void S_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void FormShow();
    void LoadPeriod(int period);
    void LoadGroup(int group);
    // The apply buttons are off while one of them runs its batch.
    void setRunning(bool on);
    void batchDone(ops::OperationId id);

    BatchController& m_batches;
    bool m_shown = false;
    bool m_running = false;
    // What the running batch sends, stored when it ends.
    store::DoorPeriod m_sentPeriod;
    store::DoorGroup m_sentGroup;

    QComboBox* m_sect = nullptr;         // cbbSect: "1" to "32"
    QPushButton* m_applySect = nullptr;  // S_ApplySect
    QTimeEdit* m_pickers[14] = {};       // DateTimePicker1 to 14: day d's start 2d-1, end 2d
    QComboBox* m_group = nullptr;        // cbbGroup: "2" to "16"
    QPushButton* m_applyGroup = nullptr; // S_ApplyGrp
    QComboBox* m_groupPeriods[4] = {};   // cbbGroup1 to 4: "1" to "32"
};

// S_SetGroup: Msg40 when no terminal is ticked, else the dialog, modal.
void S_SetGroupClick(TFrmMain& window);

} // namespace mirelo::ui
