#pragma once
#include <QDialog>

class QLineEdit;

namespace mirelo::ops {
class Prompter;
}

namespace mirelo::ui {

struct AppState;

// "修改管理密码": changes the administrator password. OK checks the old password and the
// repetition, then keeps the new one in memory and writes its scrambled form to DOZurov.dat at
// once; an empty new password removes the login from the next start.
class TFrmSetPwd : public QDialog {
    Q_OBJECT
public:
    TFrmSetPwd(AppState& state, ops::Prompter& prompter, const QString& appDir,
               QWidget* parent = nullptr);

    static constexpr int kMaxLength = 50;

public slots:
    void S_OKClick();
    void S_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    AppState& m_state;
    ops::Prompter& m_prompter;
    QString m_appDir;
    QLineEdit* OldPass = nullptr;
    QLineEdit* NewPass = nullptr;
    QLineEdit* RePass = nullptr;
};

} // namespace mirelo::ui
