/*
 * Tests the pop-up notice component. A TPopUp holds the settings: size, colours, fonts, options
 * and step/display timing. Each ShowPopUp or ShowPopUpOn call makes a TfrmPopUp top-level window
 * that slides in, stays for its display time and then closes and deletes itself. The tests find
 * live notices by scanning the top-level widgets. They drive the notices with synthetic mouse and
 * enter events and pump the event loop until a condition holds. The fixture closes every notice
 * left after each test, so one test's stack never shifts the positions checked in the next.
 */
#include "store/app_dir.h"
#include "store/language.h"
#include "support/test_support.h"
#include "ui/popup_notice.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace ui = mirelo::ui;
namespace store = mirelo::store;
using ui::TaskbarEdge;
using ui::TfrmPopUp;
using ui::TPopUp;

namespace {

// Generous: the UI tests may share a busy machine.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    // The deadline counts from now, so `ms` bounds the whole wait however long each condition
    // check takes.
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Runs queued events for at most 20 ms per pass, so animation timers and posted slots make
        // progress between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents here does not run the DeferredDelete events posted by deleteLater, so they
        // are flushed explicitly. Without this, QPointers to closed notices never become null and
        // waits on isNull() time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The short pause keeps the loop from spinning at full speed while a timer is pending.
        QThread::msleep(2);
    }
    return true;
}

// A notice whose phase is already Closed but which is not yet deleted is still a top-level widget;
// skipping it makes the list, and every count taken from it, hold only notices still on screen.
QList<TfrmPopUp*> notices() {
    QList<TfrmPopUp*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<TfrmPopUp*>(w); n && n->phase() != TfrmPopUp::Phase::Closed)
            out.append(n);
    return out;
}

// Both events go through sendEvent, so the widget's handlers have run by the time this returns.
// The press reports the button as held; the release reports no buttons held. The local point (2,
// 2) lies inside any widget of at least 3 by 3 pixels.
void release(QWidget* w, Qt::MouseButton button) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
}

// close() only starts the notice's end, so the wait lets each one reach Closed before the next
// test looks for notices.
void closeAll() {
    for (TfrmPopUp* n : notices())
        n->close();
    waitFor([] { return notices().isEmpty(); });
}

// The whole screen. Each work area below is this screen less a 40 px taskbar at the bottom
// (kBottomWork) or a 30 px one at the top (kTopWork, from y 30 down to 800).
const QRect kScreen(0, 0, 1280, 800);
const QRect kBottomWork(0, 0, 1280, 760);
const QRect kTopWork(0, 30, 1280, 770);

class PopupNoticeTest : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so a held-open notice from a failed test cannot push the
    // next test's notices up the stack.
    void TearDown() override { closeAll(); }
    // Notices that stay until the test closes them.
    static void holdOpen(TPopUp& p) { p.timing = {5, 600000}; }
};

// Pins every default of a freshly built TPopUp, so a changed default breaks here rather than in a
// layout test.
TEST_F(PopupNoticeTest, Defaults) {
    const TPopUp p;
    EXPECT_EQ(p.Text, "text");
    EXPECT_EQ(p.Title, "title");
    EXPECT_TRUE(p.URL.isEmpty());
    EXPECT_TRUE(p.IconBitmap.isNull());
    EXPECT_EQ(QSize(p.Width, p.Height), QSize(148, 121));
    EXPECT_EQ(p.ScrollSpeed, 20);
    EXPECT_EQ(p.TimeOut, 10);
    EXPECT_EQ(QPoint(p.IconLeft, p.IconTop), QPoint(8, 8));
    EXPECT_EQ(p.GradientColor1, QColor(0x99, 0xCC, 0xFF));
    EXPECT_EQ(p.GradientColor2, QColor(Qt::white));
    EXPECT_EQ(p.GradientOrientation, ui::PopupGradient::Vertical);
    EXPECT_TRUE(p.HoverFont.font.underline());
    EXPECT_EQ(p.HoverFont.color, QColor(Qt::blue));
    EXPECT_TRUE(p.TitleFont.font.bold());
    EXPECT_FALSE(p.Font.font.underline());
    EXPECT_TRUE(p.BackgroundImage.isNull());
    EXPECT_EQ(p.BackgroundDrawMethod, ui::PopupDrawMethod::ActualSize);
    EXPECT_EQ(p.TextAlignment, Qt::AlignHCenter);
    EXPECT_EQ(p.TextCursor, Qt::ArrowCursor);
    EXPECT_EQ(QPoint(p.PopupStartX, p.PopupStartY), QPoint(16, 2));
    EXPECT_EQ(p.PopupMarge, 2);
    EXPECT_EQ(p.Options, ui::PopupOption::AutoOpenURL | ui::PopupOption::CascadePopups |
                             ui::PopupOption::AllowScroll | ui::PopupOption::AllowHyperlink);
    // The default timing is 25 ms per slide step and 1500 ms on display; holdOpen and the later
    // tests override both.
    EXPECT_EQ(p.timing.stepMs, 25);
    EXPECT_EQ(p.timing.displayMs, 1500);
}

TEST(PopupGradientTest, LinesStepInIntegersFromTheFirstColourTowardsTheSecond) {
    const QColor c1(0xFF, 0x00, 0x99), c2(0x00, 0xFF, 0x99);
    EXPECT_EQ(ui::gradientLineColor(c1, c2, 0, 3), c1);
    EXPECT_EQ(ui::gradientLineColor(c1, c2, 1, 3), QColor(170, 85, 0x99));
    EXPECT_EQ(ui::gradientLineColor(c1, c2, 2, 3), QColor(85, 170, 0x99));
    // The default light blue to white over 121 lines: the last line is not quite white.
    EXPECT_EQ(ui::gradientLineColor(QColor(0x99, 0xCC, 0xFF), Qt::white, 120, 121),
              QColor(0x99 + 120 * 0x66 / 121, 0xCC + 120 * 0x33 / 121, 0xFF));
    // With zero lines the first colour comes back without any division by zero.
    EXPECT_EQ(ui::gradientLineColor(c1, c2, 0, 0), c1); // an empty notice draws nothing
}

// With height 150 and the default gap of 2, the first notice's top is 400 - 2 - 150 = 248. The
// second goes 152 higher, at 96. A third would start at -56, above the work area, so ShowPopUpOn
// refuses it and returns false.
TEST_F(PopupNoticeTest, NoticesOfOneComponentStackUntilTheWorkAreaIsFull) {
    TPopUp p;
    holdOpen(p);
    p.Width = 250;
    p.Height = 150;
    const QRect smallWork(0, 0, 1280, 400); // room for two notices, not three
    ASSERT_TRUE(p.ShowPopUpOn(QRect(0, 0, 1280, 440), smallWork));
    ASSERT_TRUE(p.ShowPopUpOn(QRect(0, 0, 1280, 440), smallWork));
    EXPECT_FALSE(p.ShowPopUpOn(QRect(0, 0, 1280, 440), smallWork));
    // shownCount counts only the notices this TPopUp still has open, so the refused third one does
    // not add to it.
    EXPECT_EQ(p.shownCount(), 2);
    QList<int> tops;
    for (TfrmPopUp* n : notices())
        tops.append(n->finalRect().top());
    // Sorted because topLevelWidgets gives no guaranteed order.
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(tops, (QList<int>{400 - 2 - 150 - 152, 400 - 2 - 150}));

    // Once all are gone, the next one starts at the corner again.
    closeAll();
    EXPECT_EQ(p.shownCount(), 0);
    ASSERT_TRUE(p.ShowPopUpOn(kScreen, kBottomWork));
    // The corner is the work area's right edge less the width and 16: 1280 - 250 - 16 = 1014. The
    // top is its bottom less the height and 2: 760 - 150 - 2 = 608.
    EXPECT_EQ(notices().value(0)->finalRect(), QRect(1014, 608, 250, 150));
}

TEST_F(PopupNoticeTest, MovingTheTaskbarRestartsTheStack) {
    TPopUp p;
    holdOpen(p);
    p.Width = 250;
    p.Height = 150;
    ASSERT_TRUE(p.ShowPopUpOn(kScreen, kBottomWork));
    ASSERT_TRUE(p.ShowPopUpOn(kScreen, kBottomWork));
    // Two notices of 150 plus the 2 px gap: 2 * 152 = 304 is where the next one would be pushed up
    // to.
    EXPECT_EQ(p.stackOffset(), 304);
    // A work area different from the one the stack was built on starts a new stack. The count
    // falls to 1 although the two bottom notices are still open.
    ASSERT_TRUE(p.ShowPopUpOn(kScreen, kTopWork));
    EXPECT_EQ(p.shownCount(), 1);
    bool atTopCorner = false;
    for (TfrmPopUp* n : notices())
        atTopCorner |= n->finalRect() == QRect(1014, 32, 250, 150);
    EXPECT_TRUE(atTopCorner);
    // The notices of the old stack closing later must not disturb the new one.
    for (TfrmPopUp* n : notices())
        if (n->finalRect().top() > 400)
            n->close();
    waitFor([] { return notices().size() == 1; });
    EXPECT_EQ(p.shownCount(), 1);
    ASSERT_TRUE(p.ShowPopUpOn(kScreen, kTopWork));
    // The count was not lowered by the old notices closing, so the second top notice is counted on
    // top of the first.
    EXPECT_EQ(p.shownCount(), 2);

    // Without cascading every notice takes the corner itself.
    TPopUp flat;
    holdOpen(flat);
    // Clears only CascadePopups and keeps the other default options.
    flat.Options &= ~ui::PopupOptions(ui::PopupOption::CascadePopups);
    ASSERT_TRUE(flat.ShowPopUpOn(kScreen, kBottomWork));
    ASSERT_TRUE(flat.ShowPopUpOn(kScreen, kBottomWork));
    // Without cascading the offset never grows, so both notices share the corner.
    EXPECT_EQ(flat.stackOffset(), 0);
}

TEST_F(PopupNoticeTest, ShowsItsTextsSlidesOutAndClosesItselfAfterTheDisplayTime) {
    TPopUp p;
    // Steps of 5 ms make the slide short, and 150 ms of display lets the notice close well inside
    // waitFor's limit.
    p.timing = {5, 150};
    p.Width = 250;
    p.Height = 150;
    p.Title.clear();
    p.TextAlignment = Qt::AlignLeft;
    // The CRLF becomes a plain LF in the label. The tags stay literal text because the label is
    // PlainText.
    p.Text = QStringLiteral("编号：0001\r\n姓名：<b>张三</b>");
    // The icon is laid out at its own size, 100 by 120, at the default IconLeft and IconTop of (8,
    // 8).
    p.IconBitmap = QImage(100, 120, QImage::Format_RGB32);
    p.IconBitmap.fill(Qt::gray);
    ASSERT_TRUE(p.ShowPopUp());

    ASSERT_EQ(notices().size(), 1);
    // QPointer turns null when the notice deletes itself, which the later waits rely on.
    QPointer<TfrmPopUp> n = notices().first();
    EXPECT_TRUE(n->isVisible());
    EXPECT_TRUE(n->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(n->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(n->textLabel()->text(), QStringLiteral("编号：0001\n姓名：<b>张三</b>"));
    EXPECT_EQ(n->textLabel()->textFormat(), Qt::PlainText); // names are never markup
    EXPECT_FALSE(n->titleLabel()->isVisible());
    EXPECT_EQ(n->iconLabel()->geometry(), QRect(8, 8, 100, 120));

    // Only once the slide ends does the window's geometry match the final rectangle. The `if (n)`
    // guard avoids dereferencing a notice that has already gone.
    EXPECT_TRUE(waitFor([&] { return n && n->phase() == TfrmPopUp::Phase::Showing; }));
    if (n) {
        EXPECT_EQ(n->geometry(), n->finalRect());
    }
    // After the display time the notice deletes itself, and the component's count drops back to 0.
    EXPECT_TRUE(waitFor([&] { return n.isNull(); }));
    EXPECT_EQ(p.shownCount(), 0);
}

TEST_F(PopupNoticeTest, ClicksRaiseTheRightEventAndCloseTheNotice) {
    TPopUp p;
    p.timing = {200, 600000}; // slow slide: the first click lands while it slides in
    // The URL is only recorded by the slot and never needs to resolve.
    p.URL = QStringLiteral("http://example.invalid/");
    int clicks = 0;
    QStringList urls;
    QObject::connect(&p, &TPopUp::OnClick, [&] { ++clicks; });
    QObject::connect(&p, &TPopUp::OnURLClick, [&](const QString& u) { urls.append(u); });

    ASSERT_TRUE(p.ShowPopUp());
    QPointer<TfrmPopUp> n = notices().first();
    // With 200 ms steps the notice is still sliding, so the click tests handling during the
    // slide-in phase.
    EXPECT_EQ(n->phase(), TfrmPopUp::Phase::SlidingIn);
    // A click on the background raises OnClick and closes the notice.
    release(n, Qt::LeftButton); // the background
    EXPECT_TRUE(waitFor([&] { return n.isNull(); }));
    EXPECT_EQ(clicks, 1);

    ASSERT_TRUE(p.ShowPopUp());
    n = notices().first();
    // A left click on the text with a URL and AllowHyperlink set raises OnURLClick with the URL
    // instead of OnClick, so clicks stays 1.
    release(n->textLabel(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return n.isNull(); }));
    EXPECT_EQ(urls, QStringList{p.URL});

    ASSERT_TRUE(p.ShowPopUp());
    n = notices().first();
    // A right click on the text is an ordinary click even with a URL set, so it raises OnClick.
    release(n->textLabel(), Qt::RightButton);
    EXPECT_TRUE(waitFor([&] { return n.isNull(); }));
    EXPECT_EQ(clicks, 2);

    // Without AllowHyperlink a left click on the text also falls back to OnClick, and no second
    // URL is recorded.
    p.Options &= ~ui::PopupOptions(ui::PopupOption::AllowHyperlink);
    ASSERT_TRUE(p.ShowPopUp());
    n = notices().first();
    release(n->textLabel(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return n.isNull(); }));
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(urls.size(), 1);
    // Each of the four notices closed after its click, so none are still counted.
    EXPECT_EQ(p.shownCount(), 0);
}

TEST_F(PopupNoticeTest, HoverFontFollowsTheMouseAndTheDisplayTimeStaysFixed) {
    TPopUp p;
    p.timing = {5, 300};
    // Without AllowScroll there is no slide, so the notice is in Showing at its final geometry
    // straight after ShowPopUp.
    p.Options &= ~ui::PopupOptions(ui::PopupOption::AllowScroll);
    ASSERT_TRUE(p.ShowPopUp());
    QPointer<TfrmPopUp> n = notices().first();
    EXPECT_EQ(n->phase(), TfrmPopUp::Phase::Showing); // full size at once without scrolling
    EXPECT_EQ(n->geometry(), n->finalRect());

    // The enter is sent to the window first and then to the text label, in the same order as a
    // real pointer moving onto the text.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), n->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(n, &enter);
    QEnterEvent enterText(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(n->textLabel(), &enterText);
    // While the pointer is over the text, the label takes HoverFont, whose default is underlined.
    EXPECT_TRUE(n->textLabel()->font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(n->textLabel(), &leave);
    // Leaving swaps back to Font, whose default has no underline.
    EXPECT_FALSE(n->textLabel()->font().underline());

    // The mouse resting on the notice does not keep it: it goes after its display time.
    QCoreApplication::sendEvent(n, &enter);
    QCoreApplication::sendEvent(n->textLabel(), &enterText);
    // The pointer stays on the notice this time and it still closes after its 300 ms; 5000 ms is
    // only the wait's upper bound.
    EXPECT_TRUE(waitFor([&] { return n.isNull(); }, 5000));
}

TEST_F(PopupNoticeTest, PunchNoticeUsesThePlaceholderPictureAndFreesItself) {
    const QString dir = mirelo::testing::makeTempDir();
    // The placeholder picture is looked up in the application directory, so the directory points
    // at a temporary folder the test controls.
    store::setAppDir(dir);
    store::resetLanguageState();
    QImage placeholder(100, 120, QImage::Format_RGB32);
    placeholder.fill(Qt::lightGray);
    // The placeholder is written as NoPhoto.bmp in that folder before the notice asks for it.
    ASSERT_TRUE(placeholder.save(dir + "/NoPhoto.bmp"));

    // An empty duty still gives its own line, with nothing after the label.
    const QStringList lines =
        ui::punchNoticeLines("0001", QStringLiteral("张三"), QStringLiteral("总公司"), "");
    EXPECT_EQ(lines, (QStringList{QStringLiteral("编号：0001"), QStringLiteral("姓名：张三"),
                                  QStringLiteral("部门：总公司"), QStringLiteral("职务：")}));

    // A null photo makes the notice use the placeholder. The QPointer watches the TPopUp itself,
    // which is deleted once its notice closes.
    QPointer<TPopUp> p = ui::showPunchNotice(QImage(), lines);
    ASSERT_FALSE(p.isNull());
    ASSERT_EQ(notices().size(), 1);
    TfrmPopUp* n = notices().first();
    EXPECT_EQ(n->finalRect().size(), QSize(250, 150));
    EXPECT_EQ(n->textLabel()->text(), lines.join('\n'));
    EXPECT_EQ(n->textLabel()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_FALSE(n->titleLabel()->isVisible());
    // The icon has the placeholder's 100 by 120 size, so the placeholder, not an empty image, was
    // used.
    EXPECT_EQ(n->iconLabel()->geometry().size(), QSize(100, 120));

    release(n, Qt::LeftButton);
    // The wait is on the component, not the notice: clicking the notice must also free the TPopUp
    // that showShowPunchNotice made.
    EXPECT_TRUE(waitFor([&] { return p.isNull(); }));

    // No placeholder file: the notice shows without a picture.
    QFile::remove(dir + "/NoPhoto.bmp");
    if (ui::noPhotoImage().isNull()) { // unless one ships beside the test executable
        p = ui::showPunchNotice(QImage(), lines);
        ASSERT_FALSE(p.isNull());
        EXPECT_FALSE(notices().first()->iconLabel()->isVisible());
    }
    // Clears the directory so later tests do not look for files in this test's temporary folder.
    store::setAppDir({});
}

} // namespace
