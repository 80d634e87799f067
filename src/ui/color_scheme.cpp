/*
 * Maps each colour scheme to a name, a palette and two Qt style sheets. schemeColors builds the
 * whole palette, and both style-sheet builders read from it. The stop panel colour comes from
 * stopPanelColor, which stores its values in Windows byte order. Unknown names and the
 * fall-through cases give Blue, so schemeFromName always returns one of the three schemes.
 */
#include "ui/color_scheme.h"

namespace mirelo::ui {

QString schemeName(Scheme s) {
    switch (s) {
    case Scheme::Black:
        return QStringLiteral("Black");
    case Scheme::Silver:
        return QStringLiteral("Silver");
    case Scheme::Blue:
        // Blue breaks out to the shared return, so a value outside the enum also gets Blue's name.
        break;
    }
    return QStringLiteral("Blue");
}

Scheme schemeFromName(const QString& name) {
    // The comparison is exact and case-sensitive, so "black" gives Blue.
    if (name == QLatin1String("Black"))
        return Scheme::Black;
    if (name == QLatin1String("Silver"))
        return Scheme::Silver;
    return Scheme::Blue;
}

QColor fromWindowsColor(quint32 bgr) {
    // Windows packs a colour as 0x00BBGGRR, with red in the low byte; for example, 0x343233 gives
    // red 0x33, green 0x32 and blue 0x34.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QColor stopPanelColor(Scheme s) {
    switch (s) {
    case Scheme::Black:
        return fromWindowsColor(0x343233);
    case Scheme::Silver:
        return fromWindowsColor(0xBEBAB5);
    case Scheme::Blue:
        break;
    }
    // Blue and any unlisted value share this colour.
    return fromWindowsColor(0xFBD9C2);
}

QColor ribbonTextColor(Scheme s) {
    // The ribbon text colour is the status-bar caption colour, so both follow the same rule in
    // schemeColors.
    return schemeColors(s).statusText;
}

SchemeColors schemeColors(Scheme s) {
    SchemeColors c;
    // The hover and pressed colours are the same in all three schemes, and each selected tab takes
    // the body's top colour.
    switch (s) {
    case Scheme::Blue:
        c.frame = QColor(0xBF, 0xDB, 0xFF);
        c.frameText = QColor(0x15, 0x42, 0x8B);
        c.bodyTop = QColor(0xE7, 0xF0, 0xFB);
        c.bodyBottom = QColor(0xC8, 0xDB, 0xF2);
        c.groupBorder = QColor(0x8D, 0xB2, 0xE3);
        c.groupCaptionBack = QColor(0xC2, 0xD9, 0xF1);
        c.groupCaptionText = QColor(0x3E, 0x6A, 0xAA);
        c.itemText = QColor(0x15, 0x42, 0x8B);
        c.hover = QColor(0xFF, 0xE7, 0xA2);
        c.pressed = QColor(0xFB, 0xC1, 0x6A);
        c.selectedTab = c.bodyTop;
        break;
    case Scheme::Black:
        c.frame = QColor(0x2E, 0x2E, 0x2E);
        c.frameText = QColor(0xFF, 0xFF, 0xFF);
        c.bodyTop = QColor(0xEB, 0xEB, 0xEB);
        c.bodyBottom = QColor(0xC6, 0xC6, 0xC6);
        c.groupBorder = QColor(0x8C, 0x8C, 0x8C);
        c.groupCaptionBack = QColor(0x59, 0x59, 0x59);
        c.groupCaptionText = QColor(0xFF, 0xFF, 0xFF);
        c.itemText = QColor(0x1E, 0x1E, 0x1E);
        c.hover = QColor(0xFF, 0xE7, 0xA2);
        c.pressed = QColor(0xFB, 0xC1, 0x6A);
        c.selectedTab = c.bodyTop;
        break;
    case Scheme::Silver:
        c.frame = QColor(0xD3, 0xD8, 0xE0);
        c.frameText = QColor(0x4C, 0x53, 0x5C);
        c.bodyTop = QColor(0xF6, 0xF7, 0xF9);
        c.bodyBottom = QColor(0xDC, 0xDF, 0xE5);
        c.groupBorder = QColor(0xA8, 0xAE, 0xB8);
        c.groupCaptionBack = QColor(0xCF, 0xD4, 0xDC);
        c.groupCaptionText = QColor(0x4C, 0x53, 0x5C);
        c.itemText = QColor(0x3B, 0x3B, 0x3B);
        c.hover = QColor(0xFF, 0xE7, 0xA2);
        c.pressed = QColor(0xFB, 0xC1, 0x6A);
        c.selectedTab = c.bodyTop;
        break;
    }
    // These are filled after the switch because the status colours depend on the panel colour and
    // the frame text colour chosen above.
    c.statusBar = stopPanelColor(s);
    // The caption on the stop panel must read well on its colour.
    c.statusText = s == Scheme::Black ? QColor(0xFF, 0xFF, 0xFF) : c.frameText;
    return c;
}

namespace {
QString css(const QColor& c) {
    // HexRgb drops alpha and gives #rrggbb, the form style sheets accept.
    return c.name(QColor::HexRgb);
}
} // namespace

QString ribbonStyleSheet(Scheme s) {
    const SchemeColors c = schemeColors(s);
    // The placeholders are: %1 frame, %2 frame text, %3 body top, %4 body bottom, %5 group border,
    // %6 item text, %7 caption text, %8 caption background, %9 hover, %10 pressed, and %11 item
    // text again for the selected tab.
    return QStringLiteral(
               "#dxRibbon1 { background: %1; }"
               "#dxRibbon1 QTabBar { background: %1; }"
               "#dxRibbon1 QTabBar::tab { color: %2; background: transparent; padding: 4px 14px;"
               "  margin-top: 2px; border: 1px solid transparent; border-bottom: none;"
               "  border-top-left-radius: 3px; border-top-right-radius: 3px; }"
               "#dxRibbon1 QTabBar::tab:selected { background: %3; color: %11;"
               "  border-color: %5; }"
               "#dxRibbon1 QTabBar::tab:hover:!selected { border-color: %5; }"
               "#dxRibbonBody { border: 1px solid %5; border-top: none;"
               "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %3, stop:1 %4); }"
               "#dxRibbonBody QLabel { color: %6; background: transparent; }"
               "#dxRibbonBody QScrollArea, #dxRibbonBody QScrollArea > QWidget,"
               "  QWidget[ribbonKind=\"Tab\"] { background: transparent; }"
               "QFrame[ribbonKind=\"Bar\"] { border: 1px solid %5; border-radius: 3px;"
               "  background: transparent; }"
               "#dxRibbonBody QLabel[ribbonRole=\"groupCaption\"] { color: %7; background: %8;"
               "  border-top: 1px solid %5; padding: 1px 4px; }"
               "#dxRibbonBody QToolButton { color: %6; border: 1px solid transparent;"
               "  border-radius: 3px; background: transparent; padding: 1px; }"
               "#dxRibbonBody QToolButton:hover { background: %9; border-color: %10; }"
               "#dxRibbonBody QToolButton:pressed, #dxRibbonBody QToolButton:checked {"
               "  background: %10; border-color: %10; }"
               "#dxRibbonBody QToolButton:disabled { color: #8c8c8c; background: transparent;"
               "  border-color: transparent; }"
               "#dxRibbonTop QToolButton { border: 1px solid transparent; border-radius: 3px;"
               "  background: transparent; color: %2; }"
               "#dxRibbonTop QToolButton:hover { background: %9; border-color: %10; }"
               "#dxRibbonTop QToolButton:checked { background: %10; border-color: %10; }"
               "#dxRibbonTop QLabel { color: %2; background: transparent; }")
        .arg(css(c.frame), css(c.frameText), css(c.bodyTop), css(c.bodyBottom), css(c.groupBorder),
             css(c.itemText), css(c.groupCaptionText), css(c.groupCaptionBack), css(c.hover))
        .arg(css(c.pressed), css(c.itemText));
}

QString statusBarStyleSheet(Scheme s) {
    const SchemeColors c = schemeColors(s);
    // Disabled: the caption colour half way to the panel colour.
    const QColor disabled((c.statusText.red() + c.statusBar.red()) / 2,
                          (c.statusText.green() + c.statusBar.green()) / 2,
                          (c.statusText.blue() + c.statusBar.blue()) / 2);
    // SB_, Panel3 and SP_Stop are object names, so this sheet leaves widgets without those names
    // untouched.
    return QStringLiteral("#SB_ { background: %1; color: %2; }"
                          "#SB_ QLabel { color: %2; padding: 0 6px; }"
                          "#SB_::item { border: none; }"
                          "#Panel3 { background: %1; }"
                          "#SP_Stop { color: %2; border: none; padding: 1px 6px; }"
                          "#SP_Stop:disabled { color: %3; }")
        .arg(css(c.statusBar), css(c.statusText), css(disabled));
}

} // namespace mirelo::ui
