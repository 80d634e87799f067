#include "ui/popup_geometry.h"

#include <QVector>
#include <gtest/gtest.h>

using mirelo::ui::TaskbarEdge;
namespace ui = mirelo::ui;

namespace {

const QRect kScreen(0, 0, 1280, 800);
const QSize kNotice(250, 150);
const QPoint kStart(16, 2); // PopupStartX, PopupStartY

TEST(PopupGeometry, TaskbarEdgeIsTheSideWhereTheWorkAreaFallsShort) {
    const struct {
        QRect screen, available;
        TaskbarEdge edge;
    } cases[] = {
        {kScreen, kScreen, TaskbarEdge::Bottom}, // no panel at all
        {kScreen, QRect(0, 0, 1280, 760), TaskbarEdge::Bottom},
        {kScreen, QRect(0, 30, 1280, 770), TaskbarEdge::Top},
        {kScreen, QRect(60, 0, 1220, 800), TaskbarEdge::Left},
        {kScreen, QRect(0, 0, 1220, 800), TaskbarEdge::Right},
        {kScreen, QRect(70, 27, 1210, 773), TaskbarEdge::Left},  // top bar and a wider dock
        {kScreen, QRect(0, 30, 1280, 740), TaskbarEdge::Bottom}, // equal panels: bottom wins
        // A second screen right of the first: insets are relative to that screen.
        {QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1040), TaskbarEdge::Bottom},
        {QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1872, 1080), TaskbarEdge::Right},
        {QRect(1280, 0, 1920, 1080), QRect(1328, 0, 1872, 1080), TaskbarEdge::Left},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::taskbarEdge(c.screen, c.available), c.edge)
            << "available " << c.available.x() << "," << c.available.y() << " "
            << c.available.width() << "x" << c.available.height();
}

TEST(PopupGeometry, NoticeSitsInTheTaskbarCornerAndStacksAwayFromIt) {
    const struct {
        TaskbarEdge edge;
        QRect work;
        int offset;
        QRect expected;
    } cases[] = {
        // Bottom: right edge 16 px left of the work area's, bottom edge 2 px above the taskbar.
        {TaskbarEdge::Bottom, QRect(0, 0, 1280, 760), 0, QRect(1014, 608, 250, 150)},
        {TaskbarEdge::Bottom, QRect(0, 0, 1280, 760), 152, QRect(1014, 456, 250, 150)},
        {TaskbarEdge::Right, QRect(0, 0, 1220, 800), 0, QRect(954, 648, 250, 150)},
        {TaskbarEdge::Right, QRect(0, 0, 1220, 800), 152, QRect(954, 496, 250, 150)},
        {TaskbarEdge::Left, QRect(60, 0, 1220, 800), 0, QRect(76, 648, 250, 150)},
        {TaskbarEdge::Left, QRect(60, 0, 1220, 800), 152, QRect(76, 496, 250, 150)},
        {TaskbarEdge::Top, QRect(0, 30, 1280, 770), 0, QRect(1014, 32, 250, 150)},
        {TaskbarEdge::Top, QRect(0, 30, 1280, 770), 152, QRect(1014, 184, 250, 150)},
        // A work area that does not start at the origin (second screen).
        {TaskbarEdge::Bottom, QRect(1280, 0, 1920, 1040), 0, QRect(2934, 888, 250, 150)},
    };
    for (const auto& c : cases) {
        const QRect r = ui::popupRect(c.edge, c.work, kNotice, c.offset, kStart);
        EXPECT_EQ(r, c.expected) << "edge " << int(c.edge) << " offset " << c.offset << ": got "
                                 << r.x() << "," << r.y();
    }
    const QRect bottom =
        ui::popupRect(TaskbarEdge::Bottom, QRect(0, 0, 1280, 760), kNotice, 0, kStart);
    EXPECT_EQ(bottom.right(), 1280 - 16 - 1);
    EXPECT_EQ(bottom.bottom(), 760 - 2 - 1);
}

TEST(PopupGeometry, StackedNoticeFitsOnlyInsideTheWorkArea) {
    // The last offsets that still fit, per edge: one pixel more leaves the work area.
    const struct {
        TaskbarEdge edge;
        QRect work;
        int lastOffset;
    } cases[] = {
        {TaskbarEdge::Bottom, QRect(0, 0, 1280, 760), 608},
        {TaskbarEdge::Top, QRect(0, 30, 1280, 770), 618},
        // Right and left taskbars stack upwards too: the height decides, not the width.
        {TaskbarEdge::Right, QRect(0, 0, 1220, 800), 648},
        {TaskbarEdge::Left, QRect(60, 0, 1220, 800), 648},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ui::popupFits(c.edge, c.work, kNotice, c.lastOffset, kStart)) << int(c.edge);
        EXPECT_FALSE(ui::popupFits(c.edge, c.work, kNotice, c.lastOffset + 1, kStart))
            << int(c.edge);
    }
    EXPECT_EQ(ui::nextStackOffset(0, 150, 2, true), 152);
    EXPECT_EQ(ui::nextStackOffset(152, 150, 2, true), 304);
    EXPECT_EQ(ui::nextStackOffset(152, 150, 2, false), 0);
}

TEST(PopupGeometry, SlidingGrowsOutOfTheTaskbarSide) {
    const struct {
        TaskbarEdge edge;
        QRect full;
        QRect atOne;        // the first frame: one pixel, flush with the taskbar side
        QPoint contentAt50; // contents inside the window when 50 px are out
    } cases[] = {
        {TaskbarEdge::Bottom, QRect(1014, 608, 250, 150), QRect(1014, 757, 250, 1), QPoint(0, 0)},
        {TaskbarEdge::Top, QRect(1014, 32, 250, 150), QRect(1014, 32, 250, 1), QPoint(0, -100)},
        {TaskbarEdge::Right, QRect(954, 648, 250, 150), QRect(1203, 648, 1, 150), QPoint(0, 0)},
        {TaskbarEdge::Left, QRect(76, 648, 250, 150), QRect(76, 648, 1, 150), QPoint(-200, 0)},
    };
    for (const auto& c : cases) {
        const int full = ui::slideLength(c.edge, c.full.size());
        EXPECT_EQ(ui::slideRect(c.edge, c.full, 1), c.atOne) << int(c.edge);
        EXPECT_EQ(ui::slideRect(c.edge, c.full, full), c.full) << int(c.edge);
        EXPECT_EQ(ui::slideContentOffset(c.edge, c.full.size(), 50), c.contentAt50) << int(c.edge);
        EXPECT_EQ(ui::slideContentOffset(c.edge, c.full.size(), full), QPoint(0, 0)) << int(c.edge);
    }
    EXPECT_EQ(ui::slideLength(TaskbarEdge::Left, kNotice), 250);
    EXPECT_EQ(ui::slideLength(TaskbarEdge::Bottom, kNotice), 150);
}

TEST(PopupGeometry, SlideStepsReachFullSizeExactlyAndThenZero) {
    QVector<int> in{1};
    while (in.back() < 150)
        in.push_back(ui::slideInStep(in.back(), 150, 20));
    EXPECT_EQ(in, (QVector<int>{1, 21, 41, 61, 81, 101, 121, 141, 150}));

    QVector<int> out{150};
    while (out.back() > 0)
        out.push_back(ui::slideOutStep(out.back(), 20));
    EXPECT_EQ(out, (QVector<int>{150, 130, 110, 90, 70, 50, 30, 10, -10}));

    // A speed of zero or less would never finish; it moves one pixel instead.
    EXPECT_EQ(ui::slideInStep(5, 150, 0), 6);
    EXPECT_EQ(ui::slideOutStep(1, -3), 0);
    // A speed larger than the notice: one tick in, one tick out.
    EXPECT_EQ(ui::slideInStep(1, 150, 500), 150);
    EXPECT_LE(ui::slideOutStep(150, 500), 0);
}

} // namespace
