/*
 * Places popup notices and drives their slide, using only the screen and work-area rectangles.
 * taskbarEdge picks the side. popupRect and popupFits then place each stacked notice at an offset
 * that nextStackOffset advances. slideLength, slideRect, slideContentOffset and the two step
 * functions give the window's shape on each animation tick.
 */
#include "ui/popup_geometry.h"

#include <algorithm>

namespace mirelo::ui {

namespace {
// Exclusive right and bottom coordinates read more naturally for "flush with" arithmetic.
int rightOf(const QRect& r) {
    return r.x() + r.width();
}
int bottomOf(const QRect& r) {
    return r.y() + r.height();
}
} // namespace

TaskbarEdge taskbarEdge(const QRect& screen, const QRect& available) {
    const struct {
        TaskbarEdge edge;
        int inset;
    } sides[] = {
        {TaskbarEdge::Bottom, bottomOf(screen) - bottomOf(available)},
        {TaskbarEdge::Right, rightOf(screen) - rightOf(available)},
        {TaskbarEdge::Top, available.y() - screen.y()},
        {TaskbarEdge::Left, available.x() - screen.x()},
    };
    // Only a strictly larger inset replaces the best edge, which gives the tie order. Screen
    // 1920x1080 with a 1920x1040 work area gives Bottom with inset 40.
    TaskbarEdge best = TaskbarEdge::Bottom;
    int widest = 0;
    for (const auto& s : sides) {
        if (s.inset > widest) {
            widest = s.inset;
            best = s.edge;
        }
    }
    return best;
}

QRect popupRect(TaskbarEdge edge, const QRect& work, QSize size, int offset, QPoint start) {
    const int w = size.width();
    const int h = size.height();
    // Work area 0,0,1920x1040, size 250x150, start (10,10), offset 0: left 1920-250-10 = 1660 and
    // top 1040-10-150 = 880.
    int left = rightOf(work) - w - start.x();
    if (edge == TaskbarEdge::Left)
        left = work.x() + start.x();
    int top = bottomOf(work) - start.y() - h - offset;
    if (edge == TaskbarEdge::Top)
        top = work.y() + start.y() + offset;
    return QRect(left, top, w, h);
}

bool popupFits(TaskbarEdge edge, const QRect& work, QSize size, int offset, QPoint start) {
    const QRect r = popupRect(edge, work, size, offset, start);
    // Only the side the stack grows towards is checked.
    if (edge == TaskbarEdge::Top)
        return bottomOf(r) <= bottomOf(work);
    return r.y() >= work.y();
}

int nextStackOffset(int offset, int height, int marge, bool cascade) {
    // Without cascading, every later notice goes back to offset 0, in the same place as the first.
    return cascade ? offset + height + marge : 0;
}

int slideLength(TaskbarEdge edge, QSize size) {
    return (edge == TaskbarEdge::Left || edge == TaskbarEdge::Right) ? size.width() : size.height();
}

QRect slideRect(TaskbarEdge edge, const QRect& full, int extent) {
    switch (edge) {
    case TaskbarEdge::Bottom:
        return QRect(full.x(), bottomOf(full) - extent, full.width(), extent);
    case TaskbarEdge::Top:
        return QRect(full.x(), full.y(), full.width(), extent);
    case TaskbarEdge::Right:
        return QRect(rightOf(full) - extent, full.y(), extent, full.height());
    case TaskbarEdge::Left:
        return QRect(full.x(), full.y(), extent, full.height());
    }
    // Reached only for a value outside the four edges.
    return full;
}

QPoint slideContentOffset(TaskbarEdge edge, QSize size, int extent) {
    switch (edge) {
    case TaskbarEdge::Top:
        // Top taskbar, height 150, extent 30: the contents sit at y -120, so their bottom edge
        // shows first.
        return QPoint(0, extent - size.height());
    case TaskbarEdge::Left:
        return QPoint(extent - size.width(), 0);
    case TaskbarEdge::Bottom:
    case TaskbarEdge::Right:
        break;
    }
    return QPoint(0, 0);
}

int slideInStep(int extent, int full, int speed) {
    return std::min(extent + std::max(speed, 1), full);
}

int slideOutStep(int extent, int speed) {
    return extent - std::max(speed, 1);
}

} // namespace mirelo::ui
