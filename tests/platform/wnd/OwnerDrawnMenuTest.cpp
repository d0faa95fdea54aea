/*
 * Checks that a popup menu leaves the measuring and painting of owner-drawn items to its owner
 * window. The owner answers WM_MEASUREITEM with a fixed size and fills each item with a colour
 * computed from its data and state. The test opens the menu, grabs a picture from a timer and
 * chooses an item by key, then compares the recorded messages and counts the coloured rows.
 * Painting and checking share one colour function, so they cannot drift apart.
 */
#include "platform/dlg/OwnerDraw.h"
#include "platform/gdi/DC.h"
#include "platform/wnd/Menu.h"
#include "platform/wnd/Wnd.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Measures its items 64 x 20 and paints each in a colour that says its data and state.
class OwnerDrawingWindow : public CWnd
{
public:
    std::vector<ULONG_PTR> measured;
    std::map<UINT, UINT> lastState; // item id -> state of its last drawing
    std::vector<UINT> chosen;

    static COLORREF colourFor(ULONG_PTR data, UINT state)
    {
        // Data 1 to 4 give red 50 to 200, so items differ whatever their state; data above 5 would
        // exceed 255. The checked second item becomes (100, 0, 200).
        const int red = static_cast<int>(data) * 50;
        return RGB(red, (state & ODS_SELECTED) ? 200 : 0, (state & ODS_CHECKED) ? 200 : 0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
            EXPECT_EQ(mis->CtlType, UINT(ODT_MENU));
            measured.push_back(mis->itemData);
            mis->itemWidth = 64;
            mis->itemHeight = 20;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
            EXPECT_EQ(dis->CtlType, UINT(ODT_MENU));
            lastState[dis->itemID] = dis->itemState;
            // The hDC field carries a pointer to a CDC here, so it is cast and not wrapped.
            auto* dc = reinterpret_cast<CDC*>(dis->hDC);
            dc->FillSolidRect(&dis->rcItem, colourFor(dis->itemData, dis->itemState));
            return TRUE;
        }
        if (message == WM_COMMAND)
            chosen.push_back(LOWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(CMenu, OwnerDrawnItemsAreMeasuredAndPaintedByTheOwner)
{
    OwnerDrawingWindow owner;
    ASSERT_TRUE(owner.Create(nullptr, "owner", WS_CHILD, CRect(0, 0, 10, 10), nullptr, 1));
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // Four voices, the item data 1-4; the second is the current one.
    for (UINT v = 1; v <= 4; ++v)
        menu.AppendMenu(MF_OWNERDRAW | (v == 2 ? MF_CHECKED : 0), 299 + v, reinterpret_cast<LPCTSTR>(v));
    EXPECT_EQ(menu.GetMenuItemCount(), 4u);
    EXPECT_EQ(menu.GetMenuItemID(2), 302u);
    EXPECT_EQ(menu.GetMenuState(300, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(menu.GetMenuState(301, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));

    QImage picture;
    // Set before TrackPopupMenu, which blocks; the timer fires inside the menu's own event loop.
    QTimer::singleShot(50, [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(shown, nullptr);
        // The highlight on the third item, then Enter chooses it.
        shown->setActiveAction(shown->actions()[2]);
        // Grabbed before Enter is sent, because the choice closes the menu.
        picture = shown->grab().toImage();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(shown, &enter);
    });
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, 100, 100, &owner));
    MSG msg;
    // The chosen command is posted to the owner, so the queue has to be emptied before chosen is
    // checked.
    while (PeekMessage(&msg, owner.GetSafeHwnd(), 0, 0, PM_REMOVE))
        DispatchMessage(&msg);

    // Each item is measured exactly once, in menu order.
    EXPECT_EQ(owner.measured, (std::vector<ULONG_PTR>{1, 2, 3, 4}));
    EXPECT_EQ(owner.lastState[300], 0u);
    EXPECT_EQ(owner.lastState[301], UINT(ODS_CHECKED));
    EXPECT_EQ(owner.lastState[302], UINT(ODS_SELECTED));
    EXPECT_EQ(owner.chosen, std::vector<UINT>{302});
    // Each item stands in the menu at its measured size, painted by the owner.
    ASSERT_FALSE(picture.isNull());
    std::map<QRgb, int> rows;
    for (int y = 0; y < picture.height(); ++y)
        for (UINT v = 1; v <= 4; ++v) {
            const UINT state = v == 2 ? ODS_CHECKED : v == 3 ? ODS_SELECTED : 0;
            const COLORREF c = OwnerDrawingWindow::colourFor(v, state);
            const QRgb want = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
            int run = 0;
            // Counts the matching pixels of one row; 64 or more mean that the item fills at least
            // its measured width there.
            for (int x = 0; x < picture.width(); ++x)
                run += picture.pixel(x, y) == want;
            if (run >= 64)
                ++rows[want];
        }
    EXPECT_EQ(rows.size(), 4u);
    // Twenty rows for each colour are the measured height, so no item is cut off or stretched.
    for (const auto& [colour, count] : rows)
        EXPECT_EQ(count, 20) << std::hex << colour;

    // A grayed item is drawn grayed.
    menu.EnableMenuItem(303, MF_GRAYED);
    QTimer::singleShot(50, [&] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown->grab();
            // Nothing is chosen this time, so closing the menu is what lets TrackPopupMenu return.
            shown->close();
        }
    });
    menu.TrackPopupMenu(TPM_LEFTALIGN, 100, 100, &owner);
    EXPECT_EQ(owner.lastState[303] & (ODS_GRAYED | ODS_DISABLED), UINT(ODS_GRAYED | ODS_DISABLED));
    owner.DestroyWindow();
}

} // namespace
