#include "ui/ScreenFit.h"

#include <algorithm>

namespace qs::ui {

WindowFit fitToScreen(const QRect& frame, const QMargins& chrome, const QRect& room, const QSize& minimum)
{
    const int chromeWidth = chrome.left() + chrome.right();
    const int chromeHeight = chrome.top() + chrome.bottom();
    const QSize client(frame.width() - chromeWidth, frame.height() - chromeHeight);
    WindowFit fit;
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

} // namespace qs::ui
