/*
 * Computes window geometry on a screen's free area from the rectangles passed in and sets nothing
 * itself: fitToScreen bounds the client size by the room minus the frame and by the minimum, then
 * pulls the frame inside; besideWindow chooses a side of the main window.
 */
#include "ui/ScreenFit.h"

#include <algorithm>

namespace qs::ui {

WindowFit fitToScreen(const QRect& frame, const QMargins& chrome, const QRect& room, const QSize& minimum)
{
    const int chromeWidth = chrome.left() + chrome.right();
    const int chromeHeight = chrome.top() + chrome.bottom();
    const QSize client(frame.width() - chromeWidth, frame.height() - chromeHeight);
    WindowFit fit;
    // For example, a client of 1000x800 with chrome 8 wide and 34 high in a 1280x720 room keeps
    // width 1000 and gets height min(800, 686) = 686, then each is raised to the minimum.
    fit.clientSize = QSize(std::max(std::min(client.width(), room.width() - chromeWidth), minimum.width()),
                           std::max(std::min(client.height(), room.height() - chromeHeight), minimum.height()));
    const int outerWidth = fit.clientSize.width() + chromeWidth;
    const int outerHeight = fit.clientSize.height() + chromeHeight;
    // Right and bottom edges in first, then the left and top ones, so that a
    // window larger than the room still shows its title bar and menus.
    int x = std::min(frame.x(), room.x() + room.width() - outerWidth);
    int y = std::min(frame.y(), room.y() + room.height() - outerHeight);
    x = std::max(x, room.x());
    y = std::max(y, room.y());
    fit.framePosition = QPoint(x, y);
    return fit;
}

QPoint besideWindow(const QSize& size, const QRect& main, const QRect& room)
{
    // QRect::right() is left + width - 1, so these count whole free pixels, and main.right() + 1
    // is the first column past main.
    const int rightSpace = room.right() - main.right();
    const int leftSpace = main.left() - room.left();
    int x = 0;
    if (rightSpace >= size.width())
        x = main.right() + 1;
    else if (leftSpace >= size.width())
        x = main.left() - size.width();
    else if (rightSpace >= leftSpace)
        x = room.right() + 1 - size.width();
    else
        x = room.left();
    const int y = std::min(main.top(), room.bottom() + 1 - size.height());
    // Held at room's left and top even when size is larger than the room.
    return {std::max(x, room.left()), std::max(y, room.top())};
}

} // namespace qs::ui
