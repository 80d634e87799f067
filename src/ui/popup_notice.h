#pragma once
#include "ui/popup_geometry.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

// Popup notices: a small window that slides out of the taskbar corner, stays for a moment and
// slides back. Live monitoring shows one per punch, with the employee's photo and data.

namespace mirelo::ui {

enum class PopupGradient { Horizontal, Vertical };
enum class PopupDrawMethod { ActualSize, Tile, Stretch };

enum class PopupOption {
    AutoOpenURL = 0x01,    // kept with the settings; has no further effect
    SystemFont = 0x02,     // the three fonts take the system's general font face
    CascadePopups = 0x04,  // further notices of one TPopUp stack away from the taskbar
    AllowScroll = 0x08,    // slide in and out; without it the notice shows at full size at once
    AllowHyperlink = 0x10, // the body text reacts to the mouse and acts as a link
};
Q_DECLARE_FLAGS(PopupOptions, PopupOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(PopupOptions)

// A font with its colour, as the notice's texts are drawn.
struct PopupFont {
    QFont font;
    QColor color;
};

// The settings of a notice, with their defaults. The fonts default to the application's font
// at the time the settings are made.
struct TPopUpSettings {
    TPopUpSettings();

    QString Text = QStringLiteral("text"); // body; lines may be separated by CR LF or LF
    QString Title = QStringLiteral("title");
    QString URL;       // passed to OnURLClick
    QImage IconBitmap; // drawn at the top left at actual size
    int Width = 148;
    int Height = 121;
    int ScrollSpeed = 20; // pixels per animation step
    int TimeOut = 10;     // kept with the settings; the display time is PopupTiming::displayMs
    int IconLeft = 8;
    int IconTop = 8;
    QColor GradientColor1{0x99, 0xCC, 0xFF};
    QColor GradientColor2{0xFF, 0xFF, 0xFF};
    PopupGradient GradientOrientation = PopupGradient::Vertical;
    PopupFont Font;         // body
    PopupFont HoverFont;    // body while the mouse is over it: underlined, blue
    PopupFont TitleFont;    // bold
    QImage BackgroundImage; // drawn instead of the gradient when set
    PopupDrawMethod BackgroundDrawMethod = PopupDrawMethod::ActualSize;
    Qt::Alignment TextAlignment = Qt::AlignHCenter;
    Qt::CursorShape TextCursor = Qt::ArrowCursor;
    int PopupStartX = 16; // distance from the work area's side edge
    int PopupStartY = 2;  // distance from the work area's edge next to the taskbar
    int PopupMarge = 2;   // gap between stacked notices
    PopupOptions Options = PopupOption::AutoOpenURL | PopupOption::CascadePopups |
                           PopupOption::AllowScroll | PopupOption::AllowHyperlink;
};

// Animation timing. Fixed in the product; tests shorten it.
struct PopupTiming {
    int stepMs = 25;      // one slide step every stepMs
    int displayMs = 1500; // time at full size before sliding back
};

// Colour of gradient line i of n: each channel c1 + i * (c2 - c1) / n, in integers.
QColor gradientLineColor(const QColor& c1, const QColor& c2, int i, int n);

// A label that reports the mouse entering, leaving and releasing a button over it.
class TMouseLabel : public QLabel {
    Q_OBJECT
public:
    explicit TMouseLabel(QWidget* parent = nullptr);

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    void mouseReleased(Qt::MouseButton button);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// One notice window. It never takes the focus, stays on top, and frees itself once it has slid
// back or was clicked. Made by TPopUp::ShowPopUp.
class TfrmPopUp : public QWidget {
    Q_OBJECT
public:
    enum class Phase { SlidingIn, Showing, SlidingOut, Closed };

    TfrmPopUp(const TPopUpSettings& settings, TaskbarEdge edge, const QRect& finalRect,
              const PopupTiming& timing);
    ~TfrmPopUp() override;

    // Shows the window and starts sliding in (or shows it at full size without AllowScroll).
    void start();

    Phase phase() const { return m_phase; }
    QRect finalRect() const { return m_final; }
    TMouseLabel* titleLabel() const { return m_title; }
    TMouseLabel* textLabel() const { return m_text; }
    TMouseLabel* iconLabel() const { return m_icon; }

signals:
    void clicked();
    void urlClicked(const QString& url);
    void closed(); // once, just before the window goes away

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void step();
    void applyExtent();
    void startDisplay();
    void displayOver();
    void textReleased(Qt::MouseButton button);
    void finish();

    TPopUpSettings m_s;
    TaskbarEdge m_edge;
    QRect m_final;
    PopupTiming m_timing;
    Phase m_phase = Phase::SlidingIn;
    int m_extent = 0;
    int m_fullExtent = 0;
    QTimer m_stepTimer;
    QTimer m_displayTimer;
    QWidget* m_panel = nullptr;
    TMouseLabel* m_icon = nullptr;
    TMouseLabel* m_title = nullptr;
    TMouseLabel* m_text = nullptr;
};

// The notice component: holds the settings and shows one window per ShowPopUp. Its notices
// outlive it safely, but their clicks are only reported while it exists.
class TPopUp : public QObject, public TPopUpSettings {
    Q_OBJECT
public:
    explicit TPopUp(QObject* parent = nullptr);

    // Shows a notice at the taskbar corner of the primary screen; false when none was shown
    // (no screen, or a stacked notice would leave the work area).
    bool ShowPopUp();
    // The same for a given screen geometry and work area.
    bool ShowPopUpOn(const QRect& screen, const QRect& available);

    int shownCount() const { return int(m_notices.size()); }
    int stackOffset() const { return m_offset; }

    // When set, the object deletes itself once none of its notices is shown any more (after a
    // ShowPopUp that showed nothing, too): fire-and-forget notices.
    void setDeleteWhenDone(bool on) { m_deleteWhenDone = on; }

    PopupTiming timing;

signals:
    void OnClick();
    void OnURLClick(const QString& url);

private:
    void noticeClosed(TfrmPopUp* notice);
    void deleteIfDone();

    QList<TfrmPopUp*> m_notices; // shown notices of the current stack
    int m_offset = 0;
    bool m_haveEdge = false;
    TaskbarEdge m_lastEdge = TaskbarEdge::Bottom;
    bool m_deleteWhenDone = false;
};

// The four lines of a punch notice: the Resource texts StaffID, StaffName, StaffDept and
// StaffDuty of the current language, each followed by its value.
QStringList punchNoticeLines(const QString& number, const QString& name, const QString& dept,
                             const QString& duty);

// The placeholder picture for employees without a photo: NoPhoto.bmp in the program folder,
// beside the executable, or in the installed data folder; a null image when none has it.
QImage noPhotoImage();

// The notice of one live punch: a TPopUp of its own with left-aligned text, no title, 250 x 150
// pixels, the photo (the placeholder when `photo` is null) and the lines joined by CR LF. The
// TPopUp frees itself when its notice is gone; it is returned so that a caller may connect to
// its clicks, or nullptr when no notice was shown.
TPopUp* showPunchNotice(const QImage& photo, const QStringList& lines);

} // namespace mirelo::ui
