#pragma once
#include "ui/color_scheme.h"

#include <QDialog>
#include <QPixmap>
#include <QPoint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mirelo::ops {
class Prompter;
}

namespace mirelo::ui {

// "系统登录...": asks for the administrator password at start-up. Frameless, with a background
// of the main window's colour scheme; it is moved by its title. Three wrong entries, or
// cancelling, leave it not accepted, and start-up then ends the program.
class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    TFrmLogin(const QString& adminPassword, Scheme scheme, ops::Prompter& prompter,
              QWidget* parent = nullptr);

    // Set when the password typed matched; the dialog has closed then.
    bool passwordAccepted() const { return m_accepted; }
    int attempts() const { return m_attempts; }

    // The background picture of a scheme, drawn from its colours.
    static QPixmap background(Scheme scheme, QSize size);

    static constexpr int kWidth = 360;
    static constexpr int kHeight = 200;
    // A press this close to the top of the background moves the window.
    static constexpr int kDragBand = 30;

public slots:
    void SP_OKClick();
    void SP_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();

    QString m_password;
    Scheme m_scheme;
    ops::Prompter& m_prompter;
    int m_attempts = 0;
    bool m_accepted = false;
    bool m_dragging = false;
    QPoint m_dragOffset;

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* U_Pass = nullptr;
    QPushButton* SP_OK = nullptr;
    QPushButton* SP_Exit = nullptr;
};

} // namespace mirelo::ui
