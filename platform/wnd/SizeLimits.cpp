#include "platform/wnd/SizeLimits.h"

#include "platform/wnd/Wnd.h"

#include <QWidget>

#include <algorithm>

void SetWindowSizeLimits(CWnd* wnd, CSize minimum, CSize maximum)
{
    QWidget* widget = wnd && wnd->GetSafeHwnd() ? wnd->widget() : nullptr;
    if (!widget || !widget->isWindow())
        return;
    // Qt limits the inside of the window; the frame around it is what the caller's sizes add.
    const QRect frame = widget->frameGeometry(), inside = widget->geometry();
    const int frameX = frame.width() - inside.width(), frameY = frame.height() - inside.height();
    const auto inner = [](LONG limit, int frameSide, int none) {
        return limit > 0 ? std::clamp(static_cast<int>(limit) - frameSide, 0, QWIDGETSIZE_MAX) : none;
    };
    widget->setMinimumSize(inner(minimum.cx, frameX, 0), inner(minimum.cy, frameY, 0));
    widget->setMaximumSize(inner(maximum.cx, frameX, QWIDGETSIZE_MAX), inner(maximum.cy, frameY, QWIDGETSIZE_MAX));
}
