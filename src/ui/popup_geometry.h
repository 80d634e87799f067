#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

// Where popup notices go and how they slide: plain arithmetic on rectangles, so it can be checked
// without a screen. Rectangles are Qt's (right() and bottom() are the last pixel inside).

namespace mirelo::ui {

// The screen side the taskbar (panel) sits on.
enum class TaskbarEdge { Left, Top, Right, Bottom };

// The taskbar edge is the side where the work area falls short of the screen. With panels on
// several sides the widest one counts (ties: bottom, right, top, left); with none, notices still
// go to the bottom corner, as with the usual taskbar.
TaskbarEdge taskbarEdge(const QRect& screen, const QRect& available);

// The notice's final rectangle: in the corner of the work area next to the taskbar (bottom or
// top right; bottom left for a taskbar on the left), `start` pixels (PopupStartX, PopupStartY)
// away from the work area's edges, moved `offset` pixels away from the taskbar by the notices
// of the same stack that are already shown.
QRect popupRect(TaskbarEdge edge, const QRect& work, QSize size, int offset, QPoint start);

// Whether a stacked notice still lies inside the work area along the direction the stack grows
// (upwards for bottom, left and right taskbars, downwards for a top one).
bool popupFits(TaskbarEdge edge, const QRect& work, QSize size, int offset, QPoint start);

// The stacking offset for the notice after one of height `height`.
int nextStackOffset(int offset, int height, int marge, bool cascade);

// Sliding. The notice grows out of the taskbar side and shrinks back into it: its extent along
// the slide axis (width for left and right taskbars, height for top and bottom ones) runs from
// 1 to the full size.
int slideLength(TaskbarEdge edge, QSize size);

// The window's rectangle at `extent` pixels: the part of `full` flush with the taskbar side.
QRect slideRect(TaskbarEdge edge, const QRect& full, int extent);

// Where the full-size contents sit inside the partly grown window, so that they move out of the
// taskbar instead of unrolling: the side away from the taskbar shows first.
QPoint slideContentOffset(TaskbarEdge edge, QSize size, int extent);

// One animation tick. Growing stops at `full`; a speed below 1 still moves one pixel, so the
// animation always ends.
int slideInStep(int extent, int full, int speed);
// Shrinking: a result of 0 or less means the notice is gone and closes.
int slideOutStep(int extent, int speed);

} // namespace mirelo::ui
