#pragma once
#include "store/terminal_params_file.h"
#include "ui/widget_lock.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mirelo::ui {

class TFrmMain;

// The terminal parameter dialog. It opens with the values of the first ticked terminal, read
// on the worker (or, when that terminal cannot be read, those last saved in MachineInfo.dat);
// OK writes its fields to every ticked terminal as a batch and closes once the batch is over.
class TFrmSet : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSet(TFrmMain& window, QWidget* parent = nullptr);

    // The fields as the batch takes them, and as loading fills them.
    store::TerminalParamFields fields() const;
    void setFields(const store::TerminalParamFields& f);
    // The first read has ended (from the terminal or from the file).
    bool loaded() const { return m_loaded; }

signals:
    void paramsLoaded();

public slots:
    void S_OKClick();
    void S_ExitClick();
    void S_defaultClick();
    void E_WiegandChange();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void LoadParamsDialog();
    void batchEnded();

    TFrmMain& m_window;
    bool m_shown = false;
    bool m_loaded = false;
    bool m_batchStarted = false;
    WidgetLock m_lock;

    QWidget* m_panel = nullptr;
    QLineEdit* m_pass = nullptr;
    QLineEdit* m_sleep = nullptr;
    QLineEdit* m_vol = nullptr;
    QComboBox* m_language = nullptr;
    QComboBox* m_dtFormat = nullptr;
    QComboBox* m_ttFormat = nullptr;
    QComboBox* m_ver = nullptr;
    QLineEdit* m_record = nullptr;
    QLineEdit* m_space = nullptr;
    QComboBox* m_workcode = nullptr;
    QComboBox* m_realTime = nullptr;
    QComboBox* m_update = nullptr;
    QComboBox* m_ring = nullptr;
    QComboBox* m_wiegand = nullptr;
    QLineEdit* m_wghead = nullptr;
    QLineEdit* m_locktime = nullptr;
    QLabel* m_wiegandLabel = nullptr; // Label12
    QLabel* m_wgheadLabel = nullptr;  // Label13
    QLabel* m_updateLabel = nullptr;  // Label16
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
    QPushButton* m_default = nullptr;
};

} // namespace mirelo::ui
