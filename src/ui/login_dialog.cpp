/*
 * Builds and runs the frameless password dialog. The constructor creates the widgets at fixed
 * positions. Each show re-applies the language texts, centres the title in the drag band, colours
 * the texts and buttons from the scheme, repaints the background picture and centres the dialog on
 * its screen. SP_OKClick compares the typed text with the stored password, counting failures and
 * rejecting after the third. keyPressEvent routes Enter and Escape to the two button handlers, and
 * eventFilter on the title and background labels lets the window be dragged, since it has no
 * frame.
 */
#include "ui/login_dialog.h"

#include "ops/prompter.h"
#include "store/texts.h"
#include "ui/lang_apply.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace mirelo::ui {

// The password is kept as given; SP_OKClick compares it as exact text.
TFrmLogin::TFrmLogin(const QString& adminPassword, Scheme scheme, ops::Prompter& prompter,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_password(adminPassword),
      m_scheme(scheme), m_prompter(prompter) {
    setObjectName(QStringLiteral("TFrmLogin"));
    setWindowTitle(QStringLiteral("系统登录..."));
    setFixedSize(kWidth, kHeight);

    // Image1 covers the whole dialog and is lowered in FormShow, so every other widget sits on top
    // of the painted background.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    // The filter sends presses on the background to eventFilter, which turns them into window
    // moves.
    Image1->installEventFilter(this);

    Label2 = new QLabel(QStringLiteral("系统登录"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont title = Label2->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.3);
    Label2->setFont(title);
    // Presses anywhere on the title label drag the window too.
    Label2->installEventFilter(this);

    Label1 = new QLabel(QStringLiteral("管理密码："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(40, 82, 90, 24);
    U_Pass = new QLineEdit(this);
    U_Pass->setObjectName(QStringLiteral("U_Pass"));
    U_Pass->setEchoMode(QLineEdit::Password);
    U_Pass->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    U_Pass->setGeometry(130, 82, 190, 24);

    SP_OK = new QPushButton(QStringLiteral("确定(&O)"), this);
    SP_OK->setObjectName(QStringLiteral("SP_OK"));
    SP_OK->setGeometry(130, 140, 88, 28);
    SP_Exit = new QPushButton(QStringLiteral("取消(&C)"), this);
    SP_Exit->setObjectName(QStringLiteral("SP_Exit"));
    SP_Exit->setGeometry(232, 140, 88, 28);
    // Enter means OK wherever the focus is, so neither button takes it for itself.
    for (QPushButton* b : {SP_OK, SP_Exit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(SP_OK, &QPushButton::clicked, this, &TFrmLogin::SP_OKClick);
    connect(SP_Exit, &QPushButton::clicked, this, &TFrmLogin::SP_ExitClick);
    U_Pass->setFocus();
}

QPixmap TFrmLogin::background(Scheme scheme, QSize size) {
    const SchemeColors c = schemeColors(scheme);
    // The pixmap starts with undefined contents; the gradient fill below covers all of it before
    // anything else is drawn.
    QPixmap pm(size);
    QPainter p(&pm);
    // The colours of the status bar, which carries the ribbon's text colour in every scheme.
    QLinearGradient body(0, 0, 0, size.height());
    body.setColorAt(0, c.statusBar.lighter(125));
    body.setColorAt(1, c.statusBar);
    p.fillRect(pm.rect(), body);
    // The title band, the part a press moves the window by.
    QLinearGradient band(0, 0, 0, kDragBand);
    band.setColorAt(0, c.frame.lighter(115));
    band.setColorAt(1, c.frame);
    p.fillRect(QRect(0, 0, size.width(), kDragBand), band);
    p.setPen(c.groupBorder);
    // The one-pixel inset keeps the border inside the picture: a 360×200 pixmap gets a rectangle
    // from (0,0) to (359,199).
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    p.drawLine(0, kDragBand, size.width(), kDragBand);
    return pm;
}

// FormShow runs on every show, not only the first, so texts, colours and position are refreshed
// each time.
void TFrmLogin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TFrmLogin::FormShow() {
    // The texts come first because the title's width depends on its final text, which adjustSize
    // measures next.
    ApplyLangToForm(this);
    // The title centred across the dialog, in the band at the top.
    Label2->adjustSize();
    // A title 100 wide and 20 high on the 360-wide dialog lands at (130, 5), centred within the
    // 30-pixel band.
    Label2->move((width() - Label2->width()) / 2, (kDragBand - Label2->height()) / 2);
    const QColor text = ribbonTextColor(m_scheme);
    for (QLabel* l : {Label2, Label1}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, text);
        l->setPalette(pal);
    }
    // The buttons are drawn over the background, so the scheme's text colour reads on them.
    const QString button =
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                       " border-radius: 3px; padding: 4px; }"
                       "QPushButton:hover { background: rgba(255, 255, 255, 48); }"
                       "QPushButton:pressed { background: rgba(0, 0, 0, 48); }")
            .arg(text.name(), schemeColors(m_scheme).groupBorder.name());
    SP_OK->setStyleSheet(button);
    SP_Exit->setStyleSheet(button);
    // The background is repainted at the dialog's current size and in the scheme it was built
    // with.
    Image1->setPixmap(background(m_scheme, size()));
    Image1->lower();
    if (const QScreen* scr = screen())
        move(scr->availableGeometry().center() - rect().center());
    U_Pass->setFocus();
}

void TFrmLogin::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter and Escape are handled here rather than by default buttons, so they work with the
        // focus on any widget.
        SP_OKClick();
        return;
    case Qt::Key_Escape:
        SP_ExitClick();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TFrmLogin::SP_OKClick() {
    // On a match the dialog closes accepted, and the attempt counter is not raised.
    if (U_Pass->text() == m_password) {
        m_accepted = true;
        accept();
        return;
    }
    ++m_attempts;
    // After the first miss m_attempts is 1 and the message shows 2; after the second it shows 1;
    // on the third, 3 % 3 is 0 and the exit message is shown, then the dialog is rejected.
    if (m_attempts % 3 != 0) {
        QString msg = store::text(texts::Resource::ErrorPwd);
        // Only the first "%d" in the resource text is replaced; a text without one is shown
        // unchanged.
        const qsizetype at = msg.indexOf(QLatin1String("%d"));
        if (at >= 0)
            msg.replace(at, 2, QString::number(3 - m_attempts));
        m_prompter.information(msg);
        U_Pass->setFocus();
        return;
    }
    m_prompter.information(store::text(texts::Resource::AutoExitSystem));
    reject();
}

void TFrmLogin::SP_ExitClick() {
    reject();
}

// Without a frame the window is moved by its title, or by the top band of the background.
bool TFrmLogin::eventFilter(QObject* o, QEvent* e) {
    if (o != Label2 && o != Image1)
        return QDialog::eventFilter(o, e);
    // The cast is read only in the mouse cases below, where the event really is a QMouseEvent.
    auto* me = static_cast<QMouseEvent*>(e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() != Qt::LeftButton)
            break;
        // On the background only the top kDragBand pixels start a drag; on the title label any
        // point does.
        if (o == Image1 && me->position().y() >= kDragBand)
            break;
        // The window system moves it where it can; elsewhere the drag is followed here.
        if (windowHandle() && windowHandle()->startSystemMove())
            return true;
        m_dragging = true;
        // Keeps the offset from the window's top-left corner to the press point, so the point
        // under the cursor stays put as the window follows.
        m_dragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
    case QEvent::MouseMove:
        if (m_dragging && (me->buttons() & Qt::LeftButton)) {
            move(me->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Ends a manual drag; the release is not consumed, so default handling still sees it.
        m_dragging = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace mirelo::ui
