#pragma once
#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace mirelo::ops {
class Prompter;
}

namespace mirelo::ui {

struct AppState;

// The base settings dialog: the two reply timeouts and the three communication and monitoring
// switches. OK stores them in memory and in DOZurov.dat; Cancel keeps everything as it was.
class TFrmBaseSet : public QDialog {
    Q_OBJECT
public:
    TFrmBaseSet(AppState& state, ops::Prompter& prompter, QWidget* parent = nullptr);

    // What to do when the spoken announcements are switched on or off.
    void setVoiceHooks(std::function<void()> start, std::function<void()> stop);

public slots:
    void S_OKClick();
    void S_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();

    AppState& m_state;
    ops::Prompter& m_prompter;
    std::function<void()> m_startVoice;
    std::function<void()> m_stopVoice;

    QLineEdit* m_comOut = nullptr;
    QLineEdit* m_netOut = nullptr;
    QCheckBox* m_cb1 = nullptr;
    QCheckBox* m_cb2 = nullptr;
    QCheckBox* m_cb3 = nullptr;
};

} // namespace mirelo::ui
