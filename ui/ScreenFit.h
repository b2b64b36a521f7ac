#pragma once
// Where a resizable window goes so that the user can reach all of it: no
// larger than the screen's free area (a size remembered from a larger screen
// is cut down to it), never smaller than the window can be, and moved, title
// bar first, until as much of it as fits lies on that area. And where a
// window that works beside the main one goes so that it hides as little of
// it as it can.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace qs::ui {

struct WindowFit {
    QPoint framePosition; // the top left corner of the window's frame
    QSize clientSize;     // the window's own size, inside the frame
};

// frame: the window's frame as it is (position and outer size); chrome: the
// frame's edges around the client area (the title bar on top); room: the
// screen's available geometry; minimum: the smallest client size.
WindowFit fitToScreen(const QRect& frame, const QMargins& chrome, const QRect& room, const QSize& minimum);

// The top left corner for a frame of size beside the main window's frame
// main, within room: to its right where it fits, else to its left, else
// against the side of the room with more space, so that it covers as little
// of the main window as it can; its top level with main's, held within room.
QPoint besideWindow(const QSize& size, const QRect& main, const QRect& room);

} // namespace qs::ui
