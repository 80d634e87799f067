/*
 * Shows popup notices at the screen corner next to the taskbar. TPopUp carries the settings and
 * hands itself to each TfrmPopUp as the settings to copy. It places each new window with the popup
 * geometry functions and keeps the open ones, so later notices stack beside them; it can also
 * delete itself once the last one closes. A TfrmPopUp is a frameless, topmost window that does not
 * take focus. start either slides it in on the step timer or shows it at full size; the display
 * timer then slides it out or closes it, and finish reports closed exactly once. The punch-notice
 * helpers build the staff lines and show them with the photo, or NoPhoto.bmp when there is none.
 */
#include "ui/popup_notice.h"

#include "store/app_dir.h"
#include "store/texts.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <qdrawutil.h>

namespace mirelo::ui {

namespace {

// Body text position inside the notice.
constexpr int kTextLeft = 120;
constexpr int kTextLeftNoIcon = 8;
constexpr int kTextTop = 20;
constexpr int kTextRightMargin = 8;
constexpr int kTitleLeft = 48;
constexpr int kTitleLeftNoIcon = 8;
constexpr int kTitleTop = 8;
constexpr int kBevel = 2;
constexpr int kStrip = 3;

// The notice's background: gradient or picture, a lowered bevel, a strip along the bottom.
class PopupPanel : public QWidget {
public:
    PopupPanel(const TPopUpSettings& s, QWidget* parent) : QWidget(parent), m_s(s) {
        // Every pixel is painted, so Qt skips erasing the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        if (!m_s.BackgroundImage.isNull()) {
            // The picture takes precedence over the gradient. The second colour fills whatever
            // ActualSize leaves uncovered or a transparent picture lets through.
            p.fillRect(r, m_s.GradientColor2);
            switch (m_s.BackgroundDrawMethod) {
            case PopupDrawMethod::ActualSize:
                p.drawImage(QPoint(0, 0), m_s.BackgroundImage);
                break;
            case PopupDrawMethod::Tile:
                p.drawTiledPixmap(r, QPixmap::fromImage(m_s.BackgroundImage));
                break;
            case PopupDrawMethod::Stretch:
                p.drawImage(r, m_s.BackgroundImage);
                break;
            }
        } else if (m_s.GradientOrientation == PopupGradient::Vertical) {
            // One-pixel lines, each coloured by gradientLineColor.
            for (int i = 0; i < r.height(); ++i)
                p.fillRect(
                    0, i, r.width(), 1,
                    gradientLineColor(m_s.GradientColor1, m_s.GradientColor2, i, r.height()));
        } else {
            for (int i = 0; i < r.width(); ++i)
                p.fillRect(i, 0, 1, r.height(),
                           gradientLineColor(m_s.GradientColor1, m_s.GradientColor2, i, r.width()));
        }

        // The strip: a deeper shade of the first colour fading into it, left to right.
        const QRect strip(kBevel, r.height() - kBevel - kStrip, r.width() - 2 * kBevel, kStrip);
        QLinearGradient g(strip.topLeft(), strip.topRight());
        g.setColorAt(0, m_s.GradientColor1.darker(170));
        g.setColorAt(1, m_s.GradientColor1);
        p.fillRect(strip, g);

        // A fixed grey bevel, so the frame looks the same under every colour scheme.
        qDrawShadePanel(&p, r, QPalette(QColor(0xC8, 0xC8, 0xC8)), true, kBevel);
    }

private:
    const TPopUpSettings& m_s;
};

void applyFont(QLabel* label, const PopupFont& f) {
    label->setFont(f.font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, f.color);
    label->setPalette(pal);
}

// Body text arrives with CR LF line breaks; a plain-text label wants LF.
QString displayText(QString text) {
    // CR LF is replaced before lone CR, so "a\r\nb" becomes one line break, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

TMouseLabel* makeLabel(QWidget* parent, const char* name) {
    auto* l = new TMouseLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // Names and departments come from the database: never interpret them as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

QColor gradientLineColor(const QColor& c1, const QColor& c2, int i, int n) {
    if (n <= 0)
        return c1;
    auto channel = [i, n](int a, int b) { return a + i * (b - a) / n; };
    return QColor(channel(c1.red(), c2.red()), channel(c1.green(), c2.green()),
                  channel(c1.blue(), c2.blue()));
}

TPopUpSettings::TPopUpSettings() {
    // All three fonts start from the application font; only colour, underline and bold differ.
    const QFont base = QGuiApplication::font();
    Font = {base, QColor(Qt::black)};
    HoverFont = {base, QColor(Qt::blue)};
    HoverFont.font.setUnderline(true);
    TitleFont = {base, QColor(Qt::black)};
    TitleFont.font.setBold(true);
}

// ---- TMouseLabel ----

TMouseLabel::TMouseLabel(QWidget* parent) : QLabel(parent) {}

void TMouseLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    emit OnMouseEnter();
}

void TMouseLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    emit OnMouseLeave();
}

// Accepting the press makes the release come here rather than to the window.
void TMouseLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void TMouseLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    emit mouseReleased(event->button());
}

// ---- TfrmPopUp ----

TfrmPopUp::TfrmPopUp(const TPopUpSettings& settings, TaskbarEdge edge, const QRect& finalRect,
                     const PopupTiming& timing)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_s(settings), m_edge(edge), m_final(finalRect), m_timing(timing) {
    setObjectName(QStringLiteral("TfrmPopUp"));
    // Together with the window flags, the notice appears without taking the keyboard from the
    // active window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);

    if (m_s.Options.testFlag(PopupOption::SystemFont)) {
        const QString face = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        // Only the family changes; sizes, weight, underline and colours stay as set.
        m_s.Font.font.setFamily(face);
        m_s.HoverFont.font.setFamily(face);
        m_s.TitleFont.font.setFamily(face);
    }

    const int w = m_final.width();
    const int h = m_final.height();
    m_panel = new PopupPanel(m_s, this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setGeometry(0, 0, w, h);

    const bool hasIcon = !m_s.IconBitmap.isNull();
    // The label exists even without a picture, only hidden, so its connection below is always
    // made.
    m_icon = makeLabel(m_panel, "Image1");
    if (hasIcon) {
        m_icon->setPixmap(QPixmap::fromImage(m_s.IconBitmap));
        m_icon->setGeometry(m_s.IconLeft, m_s.IconTop, m_s.IconBitmap.width(),
                            m_s.IconBitmap.height());
    } else {
        m_icon->hide();
    }

    m_title = makeLabel(m_panel, "lblTitle");
    applyFont(m_title, m_s.TitleFont);
    m_title->setText(m_s.Title);
    const int titleLeft = hasIcon ? kTitleLeft : kTitleLeftNoIcon;
    // The height comes from sizeHint, so applyFont and setText must run before this line.
    m_title->setGeometry(titleLeft, kTitleTop, std::max(0, w - titleLeft - kTextRightMargin),
                         m_title->sizeHint().height());
    m_title->setVisible(!m_s.Title.isEmpty());

    // Wrapped inside the notice, clear of the bevel and the strip at the bottom.
    m_text = makeLabel(m_panel, "lblText");
    applyFont(m_text, m_s.Font);
    m_text->setWordWrap(true);
    m_text->setAlignment(m_s.TextAlignment | Qt::AlignTop);
    m_text->setCursor(m_s.TextCursor);
    m_text->setText(displayText(m_s.Text));
    const int textLeft = hasIcon ? kTextLeft : kTextLeftNoIcon;
    // The extra 2 pixels keep the text clear of the strip.
    m_text->setGeometry(textLeft, kTextTop, std::max(0, w - textLeft - kTextRightMargin),
                        std::max(0, h - kTextTop - kBevel - kStrip - 2));

    if (m_s.Options.testFlag(PopupOption::AllowHyperlink)) {
        // Hover fonts are swapped only when hyperlinks are allowed.
        connect(m_text, &TMouseLabel::OnMouseEnter, this,
                [this] { applyFont(m_text, m_s.HoverFont); });
        connect(m_text, &TMouseLabel::OnMouseLeave, this, [this] { applyFont(m_text, m_s.Font); });
    }
    connect(m_text, &TMouseLabel::mouseReleased, this, &TfrmPopUp::textReleased);
    // Any button on the picture or title counts as a click and closes the notice.
    auto clickAndClose = [this](Qt::MouseButton) {
        emit clicked();
        close();
    };
    connect(m_icon, &TMouseLabel::mouseReleased, this, clickAndClose);
    connect(m_title, &TMouseLabel::mouseReleased, this, clickAndClose);

    // At least 1 ms per tick; a negative display time is treated as 0.
    m_stepTimer.setInterval(std::max(1, m_timing.stepMs));
    connect(&m_stepTimer, &QTimer::timeout, this, &TfrmPopUp::step);
    m_displayTimer.setSingleShot(true);
    m_displayTimer.setInterval(std::max(0, m_timing.displayMs));
    connect(&m_displayTimer, &QTimer::timeout, this, &TfrmPopUp::displayOver);
}

TfrmPopUp::~TfrmPopUp() {
    // finish returns at once if already closed, so closed is emitted only once whether the window
    // is closed or destroyed.
    finish();
}

void TfrmPopUp::start() {
    m_fullExtent = slideLength(m_edge, m_final.size());
    // Sliding needs a full extent of at least 2; otherwise the notice appears at full size.
    if (m_s.Options.testFlag(PopupOption::AllowScroll) && m_fullExtent > 1) {
        m_phase = Phase::SlidingIn;
        m_extent = 1;
        // The geometry is set before show, so the window first appears at its starting size.
        applyExtent();
        show();
        m_stepTimer.start();
    } else {
        m_extent = m_fullExtent;
        applyExtent();
        show();
        startDisplay();
    }
}

void TfrmPopUp::applyExtent() {
    setGeometry(slideRect(m_edge, m_final, m_extent));
    // The panel always stays full size; only its offset changes, and the window clips it.
    m_panel->move(slideContentOffset(m_edge, m_final.size(), m_extent));
}

void TfrmPopUp::step() {
    if (m_phase == Phase::SlidingIn) {
        m_extent = slideInStep(m_extent, m_fullExtent, m_s.ScrollSpeed);
        applyExtent();
        if (m_extent >= m_fullExtent)
            startDisplay();
    } else if (m_phase == Phase::SlidingOut) {
        const int next = slideOutStep(m_extent, m_s.ScrollSpeed);
        // The window closes instead of taking an extent of 0 or less.
        if (next <= 0) {
            close();
            return;
        }
        m_extent = next;
        applyExtent();
    } else {
        // A tick in any other phase just stops the timer.
        m_stepTimer.stop();
    }
}

void TfrmPopUp::startDisplay() {
    m_stepTimer.stop();
    m_phase = Phase::Showing;
    // A fixed time, pointer or not: a notice under a resting mouse would otherwise never go.
    m_displayTimer.start();
}

void TfrmPopUp::displayOver() {
    // A late timeout after the notice has closed does nothing.
    if (m_phase != Phase::Showing)
        return;
    // Without sliding, the notice closes as soon as its time is over.
    if (!m_s.Options.testFlag(PopupOption::AllowScroll)) {
        close();
        return;
    }
    m_phase = Phase::SlidingOut;
    m_stepTimer.start();
}

void TfrmPopUp::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

// A release anywhere but on the body text: the background, the picture or the title.
void TfrmPopUp::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    emit clicked();
    close();
}

void TfrmPopUp::textReleased(Qt::MouseButton button) {
    // With hyperlinks allowed, a left release reports the URL; any other button gives a plain
    // click.
    if (button == Qt::LeftButton && m_s.Options.testFlag(PopupOption::AllowHyperlink))
        emit urlClicked(m_s.URL);
    else
        emit clicked();
    close();
}

void TfrmPopUp::closeEvent(QCloseEvent* event) {
    finish();
    QWidget::closeEvent(event);
}

void TfrmPopUp::finish() {
    if (m_phase == Phase::Closed)
        return;
    m_phase = Phase::Closed;
    m_stepTimer.stop();
    m_displayTimer.stop();
    // The closed signal reaches TPopUp::noticeClosed, which removes the notice from the stack.
    emit closed();
}

// ---- TPopUp ----

TPopUp::TPopUp(QObject* parent) : QObject(parent) {}

bool TPopUp::ShowPopUp() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen nothing is shown; a self-deleting popup with no notices still goes
    // away.
    if (!screen) {
        deleteIfDone();
        return false;
    }
    return ShowPopUpOn(screen->geometry(), screen->availableGeometry());
}

bool TPopUp::ShowPopUpOn(const QRect& screen, const QRect& available) {
    const TaskbarEdge edge = taskbarEdge(screen, available);
    // A taskbar moved since the last notice: the old stack no longer lines up; start anew.
    if (m_haveEdge && edge != m_lastEdge)
        m_notices.clear();
    m_haveEdge = true;
    m_lastEdge = edge;

    const QSize size(std::max(1, Width), std::max(1, Height));
    const QPoint start(PopupStartX, PopupStartY);
    // The first notice of a stack resets the offset. Later ones are refused once they no longer
    // fit.
    if (m_notices.isEmpty()) {
        m_offset = 0;
    } else if (!popupFits(edge, available, size, m_offset, start)) {
        deleteIfDone();
        return false;
    }

    auto* notice =
        new TfrmPopUp(*this, edge, popupRect(edge, available, size, m_offset, start), timing);
    m_notices.append(notice);
    connect(notice, &TfrmPopUp::clicked, this, &TPopUp::OnClick);
    connect(notice, &TfrmPopUp::urlClicked, this, &TPopUp::OnURLClick);
    connect(notice, &TfrmPopUp::closed, this, [this, notice] { noticeClosed(notice); });
    // With cascading and a margin of 5, a 150-pixel notice moves the next one 155 pixels further
    // from the taskbar.
    m_offset = nextStackOffset(m_offset, size.height(), PopupMarge,
                               Options.testFlag(PopupOption::CascadePopups));
    notice->start();
    return true;
}

void TPopUp::noticeClosed(TfrmPopUp* notice) {
    m_notices.removeAll(notice);
    deleteIfDone();
}

void TPopUp::deleteIfDone() {
    // deleteLater lets the closed signal finish being handled before the object goes.
    if (m_deleteWhenDone && m_notices.isEmpty())
        deleteLater();
}

// ---- punch notices ----

QStringList punchNoticeLines(const QString& number, const QString& name, const QString& dept,
                             const QString& duty) {
    return {
        store::text(texts::Resource::StaffID) + number,
        store::text(texts::Resource::StaffName) + name,
        store::text(texts::Resource::StaffDept) + dept,
        store::text(texts::Resource::StaffDuty) + duty,
    };
}

QImage noPhotoImage() {
    const QString name = QStringLiteral("NoPhoto.bmp");
    // The first directory whose file reads as a picture wins; empty directory names are skipped.
    for (const QString& dir : {store::appDir(), QCoreApplication::applicationDirPath() + '/',
                               store::installedDataDir()}) {
        if (dir.isEmpty() || !QFile::exists(dir + name))
            continue;
        QImage img(dir + name);
        if (!img.isNull())
            return img;
    }
    return {};
}

TPopUp* showPunchNotice(const QImage& photo, const QStringList& lines) {
    auto* popup = new TPopUp;
    popup->TextAlignment = Qt::AlignLeft;
    popup->Title.clear();
    // CR LF joins are turned back into LF by displayText.
    popup->Text = lines.join(QStringLiteral("\r\n"));
    popup->Width = 250;
    popup->Height = 150;
    popup->IconBitmap = photo.isNull() ? noPhotoImage() : photo;
    popup->setDeleteWhenDone(true);
    // A fresh popup has no stack, so it fails only without a screen. It then deletes itself later,
    // and the caller gets nullptr.
    return popup->ShowPopUp() ? popup : nullptr;
}

} // namespace mirelo::ui
