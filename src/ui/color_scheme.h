#pragma once
#include <QColor>
#include <QString>

namespace mirelo::ui {

// The three colour schemes of the main window. They share one design and differ only in colours.
enum class Scheme { Blue, Black, Silver };

// "Blue", "Black" or "Silver", as stored in System/Style.
QString schemeName(Scheme s);
// Exact, case-sensitive comparison: anything but "Black" or "Silver" is Blue.
Scheme schemeFromName(const QString& name);

// A Windows colour value 0x00BBGGRR as an RGB colour.
QColor fromWindowsColor(quint32 bgr);

// The colour of the stop button's panel in the status bar.
QColor stopPanelColor(Scheme s);
// The text colour the ribbon uses in the scheme; the stop button's caption takes it too.
QColor ribbonTextColor(Scheme s);

// The colours one scheme paints with; the style sheets are built from these.
struct SchemeColors {
    QColor frame;     // the row of the application button, quick access bar and tabs
    QColor frameText; // tab captions on the frame
    QColor bodyTop;   // ribbon body gradient
    QColor bodyBottom;
    QColor groupBorder; // the outline of a group
    QColor groupCaptionBack;
    QColor groupCaptionText;
    QColor itemText; // large button captions and field labels
    QColor hover;    // a large button under the mouse
    QColor pressed;
    QColor selectedTab; // the tab in front, joined to the body
    QColor statusBar;
    QColor statusText;
};
SchemeColors schemeColors(Scheme s);

// Style sheets of the ribbon and of the status bar in the scheme.
QString ribbonStyleSheet(Scheme s);
QString statusBarStyleSheet(Scheme s);

} // namespace mirelo::ui
