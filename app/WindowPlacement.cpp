/*
 * Saves a window's rectangle in screen coordinates. Restoring therefore converts both it and the
 * work area for a child window.
 */
#include "app/WindowPlacement.h"

#include "app/ProfileEntries.h"
#include "platform/wnd/Wnd.h"

#include <QGuiApplication>
#include <QScreen>

void GetWorkArea(CRect& rect)
{
    rect.SetRectEmpty();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // QRect::right() is one less than left + width, so the edges are summed: a 1920 by 1040
        // area at 0, 0 gives 0, 0, 1920, 1040.
        const QRect area = screen->availableGeometry();
        rect.SetRect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
    }
}

BOOL RestoreWindowRect(UINT profileEntry, CWnd* window)
{
    if (!window)
        return FALSE;
    CRect work;
    GetWorkArea(work);
    CRect stored;
    if (!GetProfileRectEntry(profileEntry, stored))
        return FALSE;
    if (CWnd* parent = window->GetParent()) {
        parent->ScreenToClient(&stored);
        parent->ScreenToClient(&work);
    }
    // A width from -50 to 350 becomes 0 to 350: the window shrinks and is not shifted.
    CRect visible;
    if (!visible.IntersectRect(&stored, &work))
        return FALSE;
    window->MoveWindow(&visible, FALSE);
    return TRUE;
}

BOOL SaveWindowRect(UINT profileEntry, CWnd* window)
{
    if (!window || window->IsZoomed() || window->IsIconic())
        return FALSE;
    CRect rect;
    window->GetWindowRect(&rect);
    return WriteProfileRectEntry(profileEntry, rect);
}
