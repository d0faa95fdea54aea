/*
 * Checks that opening a popup tells the menu's owner the popup's position in the bar. Qt's
 * aboutToShow signal stands for the opening, and the owner window records the index from each
 * WM_INITMENUPOPUP.
 */
#include "platform/wnd/Menu.h"
#include "platform/wnd/Wnd.h"

#include <QMenu>
#include <gtest/gtest.h>

#include <vector>

namespace {

class PopupWatcher : public CWnd
{
public:
    std::vector<UINT> indices;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_INITMENUPOPUP)
            indices.push_back(LOWORD(lParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(CMenu, InitMenuPopupCarriesThePopupsPosition)
{
    PopupWatcher owner;
    ASSERT_TRUE(owner.Create(nullptr, "owner", WS_CHILD, CRect(0, 0, 10, 10), nullptr, 1));
    CMenu bar, first, second;
    ASSERT_TRUE(bar.CreateMenu() && first.CreatePopupMenu() && second.CreatePopupMenu());
    first.AppendMenu(MF_STRING, 100, "One");
    second.AppendMenu(MF_STRING, 200, "Two");
    bar.AppendMenu(MF_STRING, 50, "Item");
    // Detach gives the handle up, so the local CMenu does not destroy a popup that now belongs to
    // the bar.
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(first.Detach()), "First");
    bar.AppendMenu(MF_SEPARATOR);
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(second.Detach()), "Second");
    vl::setMenuOwner(bar.GetSafeHmenu(), &owner);
    // Positions count plain items and separators too: Item is 0, First 1, the separator 2 and
    // Second 3.
    for (int position : {1, 3}) {
        auto* popup = reinterpret_cast<QMenu*>(bar.GetSubMenu(position)->GetSafeHmenu());
        Q_EMIT popup->aboutToShow();
    }
    EXPECT_EQ(owner.indices, (std::vector<UINT>{1, 3}));
    owner.DestroyWindow();
}

} // namespace
