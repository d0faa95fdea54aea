/*
 * Handles two mouse events for the palette bars: both handlers give the keyboard focus back to the
 * active view when they finish, and the right-click one first tracks a submenu taken from the
 * score menu template, guarded by a depth count that the bars share.
 */
#include "app/toolbars/PaletteBar.h"

#include "app/AppIds.h"
#include "app/MenuSearch.h"
#include "app/Velmora4App.h"
#include "app/toolbars/Palette.h"
#include "app/toolbars/ToolbarIds.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/View.h"
#include "platform/docview/WinApp.h"
#include "platform/wnd/Menu.h"

#include <QDockWidget>

IMPLEMENT_DYNAMIC(CPaletteBar, CVLToolBox)

BEGIN_MESSAGE_MAP(CPaletteBar, CVLToolBox)
ON_WM_CAPTURECHANGED()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

namespace {

// Tracking a popup menu keeps messages flowing, so another right click can arrive before the first
// handler returns; a count above zero turns it away.
int g_menuDepth = 0;

void focusActiveView()
{
    CVelmora4App* app = GetVelmoraApp();
    if (CView* view = app ? app->GetActiveAppView() : nullptr)
        view->SetFocus();
}

} // namespace

int CPaletteBar::MenuDepth()
{
    return g_menuDepth;
}

void CPaletteBar::OnCaptureChanged(CWnd*)
{
    if (QDockWidget* dock = dockWidget())
        dock->raise();
    focusActiveView();
}

void CPaletteBar::OnContextMenu(CWnd* pWnd, CPoint point)
{
    CPalette& palette = CPalette::Instance();
    if (!palette.IsPaletteWindow(pWnd ? pWnd : this) || g_menuDepth > 0)
        return;
    ++g_menuDepth;
    CMenu menu;
    CMenu* palettes =
        menu.LoadMenu(IDR_SCORE_TEMPLATE) ? FindMenuContaining(&menu, kPaletteMenuCommand) : nullptr;
    bool shown = false;
    if (palettes) {
        // The menu is tracked with this bar as its owner, so the main window is sent
        // WM_INITMENUPOPUP by hand to let it update the items before they appear.
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(palettes->GetSafeHmenu()), 0);
        CVelmora4App* app = GetVelmoraApp();
        if (app && app->GetPrefBool(PREF_RECYCLE_PALETTES))
            palette.SetBarToRecycle(static_cast<UINT>(GetDlgCtrlID()));
        shown = palettes->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this) != FALSE;
    }
    if (!shown)
        AfxMessageBox(IDS_CANT_FIND_MENU, MB_ICONEXCLAMATION);
    --g_menuDepth;
    focusActiveView();
}
