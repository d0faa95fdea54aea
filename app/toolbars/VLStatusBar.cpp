/*
 * Runs a status bar whose text panes open dialogs or the zoom menu and whose five icon panes act
 * as buttons. Mouse moves write a state for each icon pane, UpdateButtonStates then corrects it
 * for disabled panes and the current layout and sets the matching icon, and clicks become commands
 * for the owner window. CreateBar has to add the panes before Setup can size them and give them
 * tips. An icon pane's number k counts from kFirstIconPane and indexes the states, the disabled
 * flags, the icons and the tips alike.
 */
#include "app/toolbars/VLStatusBar.h"

#include "app/AppIds.h"
#include "app/MenuSearch.h"
#include "app/Velmora4App.h"
#include "app/toolbars/ToolbarIds.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/WinApp.h"
#include "platform/res/Resources.h"
#include "platform/wnd/Menu.h"

#include <QWidget>

#include <iterator>

IMPLEMENT_DYNAMIC(CVLStatusBar, CStatusBar)

BEGIN_MESSAGE_MAP(CVLStatusBar, CStatusBar)
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

// The order matters: the five icon ids must stay together at positions 4 to 8 and in the order of
// kIconIds, because the icon panes are reached by position and not by id.
const UINT kIndicators[] = {ID_SEPARATOR,          ID_INDICATOR_PAGE,     ID_INDICATOR_POSITION,
                            ID_INDICATOR_IMAGE,    ID_INDICATOR_ADD_PAGE, ID_INDICATOR_HORIZONTAL,
                            ID_INDICATOR_VERTICAL, ID_INDICATOR_FACING,   ID_INDICATOR_LONG_VIEW,
                            ID_INDICATOR_ZOOM};

// Icon pane k (0-4) is the status pane 4 + k, in this order of ids.
constexpr UINT kIconIds[CVLStatusBar::kIconPanes] = {ID_INDICATOR_ADD_PAGE, ID_INDICATOR_HORIZONTAL,
                                                     ID_INDICATOR_VERTICAL, ID_INDICATOR_FACING,
                                                     ID_INDICATOR_LONG_VIEW};
constexpr UINT kIconTips[CVLStatusBar::kIconPanes] = {IDS_TIP_ADD_PAGE, IDS_TIP_HORIZONTAL, IDS_TIP_VERTICAL,
                                                      IDS_TIP_FACING, IDS_TIP_LONG_VIEW};
// The order in which the mouse tests the panes.
constexpr int kHoverOrder[CVLStatusBar::kIconPanes] = {4, 1, 2, 3, 0};
constexpr int kIconWidth = 30, kIconHeight = 20;

} // namespace

CVLStatusBar::CVLStatusBar()
{
    for (int k = 0; k < kIconPanes; ++k)
        for (int s = 0; s < 4; ++s) {
            // Pane 2 in state 3 loads 40900 + 4 * 2 + 3 = 40911, and the last of the 20 icons is
            // 40919. A missing icon stays null and is not scaled.
            QImage icon = vl::Resources::instance().icon(IDI_STATUS_FIRST + static_cast<UINT>(4 * k + s));
            if (!icon.isNull() && (icon.width() != kIconWidth || icon.height() != kIconHeight))
                icon = icon.scaled(kIconWidth, kIconHeight);
            m_icons[static_cast<size_t>(k)][static_cast<size_t>(s)] = icon;
        }
}

BOOL CVLStatusBar::CreateBar(CWnd* frame)
{
    if (!Create(frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR))
        return FALSE;
    if (!SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return FALSE;
    // Moves over the panes without a button held drive the icons' mouse-over pictures.
    if (QWidget* bar = widget())
        bar->setMouseTracking(true);
    Setup();
    return TRUE;
}

void CVLStatusBar::Setup()
{
    // The page, position, page-size and zoom panes' strings only size them: the panes stay empty until
    // a view writes its values there.
    for (UINT id : {ID_INDICATOR_PAGE, ID_INDICATOR_POSITION, ID_INDICATOR_IMAGE, ID_INDICATOR_ZOOM})
        if (const int index = CommandToIndex(id); index >= 0)
            SetPaneText(index, "");
    UpdateButtonStates();
    for (int k = 0; k < kIconPanes; ++k) {
        const int index = kFirstIconPane + k;
        SetPaneInfo(index, kIconIds[k], SBPS_NOBORDERS, kIconWidth + 4);
        CString tip;
        tip.LoadString(kIconTips[k]);
        SetTipText(index, tip);
    }
    SetMinHeight(22);
}

void CVLStatusBar::SetPaneEnables(bool addPage, bool horizontal, bool vertical, bool facing, bool longView)
{
    // The flags are stored inverted, and their order must be that of the icon panes 0 to 4.
    m_disabled = {!addPage, !horizontal, !vertical, !facing, !longView};
    UpdateButtonStates();
}

// Settles each pane's state by rank: disabled beats current layout, which beats mouse over and
// normal. A pane that is enabled again or stops being the current layout returns to normal. With
// m_currentLayout 2, pane 3 (facing pages) shows as current even under the mouse. The disabled
// test comes last so that a current but disabled layout still looks disabled.
void CVLStatusBar::UpdateButtonStates()
{
    for (int k = 0; k < kIconPanes; ++k) {
        int& state = m_state[static_cast<size_t>(k)];
        if (!m_disabled[static_cast<size_t>(k)] && state == kDisabled)
            state = kNormal;
        // Panes 1-4 are the layouts 0-3; Add New Page is never current.
        if (k > 0) {
            if (k - 1 == m_currentLayout)
                state = kCurrentLayout;
            else if (state == kCurrentLayout)
                state = kNormal;
        }
        if (m_disabled[static_cast<size_t>(k)])
            state = kDisabled;
        // Before the panes exist only the state is kept; Setup calls this again once they are
        // there.
        if (GetCount() > kFirstIconPane + k)
            SetPaneIcon(kFirstIconPane + k, m_icons[static_cast<size_t>(k)][static_cast<size_t>(state)]);
    }
}

bool CVLStatusBar::hit(int index, CPoint point) const
{
    if (index < 0 || (GetPaneStyle(index) & SBPS_DISABLED))
        return false;
    CRect rect;
    return GetItemRect(index, &rect) && rect.PtInRect(point);
}

void CVLStatusBar::trackHover(CPoint point)
{
    for (int k : kHoverOrder) {
        const int index = kFirstIconPane + k;
        if (GetPaneStyle(index) & SBPS_DISABLED)
            continue;
        CRect rect;
        // This overwrites current and disabled states too, so the UpdateButtonStates call after
        // the loop is needed to put them back.
        m_state[static_cast<size_t>(k)] =
            GetItemRect(index, &rect) && rect.PtInRect(point) ? kMouseOver : kNormal;
    }
    UpdateButtonStates();
}

void CVLStatusBar::OnMouseMove(UINT, CPoint point)
{
    trackHover(point);
    Default();
}

void CVLStatusBar::OnMouseLeave()
{
    // A point outside the client area lies in no pane, so each mouse-over state is cleared.
    trackHover(CPoint(-1, -1));
    Default();
}

// A leave request is used up once the leave message has come, so it is renewed here whenever the
// mouse is over the bar. Without it an icon could stay in its mouse-over picture.
BOOL CVLStatusBar::OnSetCursor(CWnd*, UINT, UINT)
{
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = GetSafeHwnd();
    TrackMouseEvent(&track);
    return static_cast<BOOL>(Default());
}

void CVLStatusBar::OnLButtonDown(UINT, CPoint point)
{
    CWnd* owner = GetOwner();
    CVelmora4App* app = GetVelmoraApp();
    const auto post = [owner](UINT id) {
        if (owner)
            owner->PostMessage(WM_COMMAND, id, 0);
    };
    if (hit(CommandToIndex(ID_INDICATOR_PAGE), point) || hit(CommandToIndex(ID_INDICATOR_POSITION), point)) {
        // The Go To dialog starts with the field that was clicked.
        const bool page = hit(CommandToIndex(ID_INDICATOR_PAGE), point);
        if (app) {
            app->ClearActionFlag(ACTION_GOTO_FIELD);
            app->SetActionFlag(page ? ACTION_GOTO_PAGE : ACTION_GOTO_FIELD);
        }
        // Posted after the flags are set, so that they are in place when the command is handled.
        post(ID_EDIT_GOTO);
        return;
    }
    if (hit(CommandToIndex(ID_INDICATOR_IMAGE), point)) {
        // Without a score view to take Page, the image information answers.
        if (!owner || owner->SendMessage(WM_COMMAND, ID_PAGE_STRUCTURE, 0) == 0)
            post(ID_IMAGE_INFORMATION);
        return;
    }
    static constexpr struct
    {
        int iconPane;
        UINT command;
    } kButtons[] = {{0, ID_PAGES_ADD_EMPTY},
                    {4, ID_PAGES_LONG_VIEW},
                    {2, ID_PAGES_VERTICAL},
                    {1, ID_PAGES_HORIZONTAL},
                    {3, ID_PAGES_FACING}};
    for (const auto& button : kButtons)
        if (hit(kFirstIconPane + button.iconPane, point)) {
            // A disabled icon pane still takes the click but raises no command.
            if (!m_disabled[static_cast<size_t>(button.iconPane)])
                post(button.command);
            return;
        }
    if (hit(CommandToIndex(ID_INDICATOR_ZOOM), point)) {
        showZoomMenu(point);
        return;
    }
    Default();
}

void CVLStatusBar::showZoomMenu(CPoint point)
{
    CMenu menu;
    CMenu* zoom = nullptr;
    CWnd* frame = AfxGetMainWnd();
    if (menu.LoadMenu(IDR_IMAGE_TEMPLATE))
        zoom = FindMenuContaining(&menu, ID_ZOOM_FIRST);
    bool shown = false;
    if (zoom) {
        // The menu is tracked with this bar as its owner, so the frame would not hear of it by
        // itself; the message lets the frame update the items before they are shown.
        if (frame)
            frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(zoom->GetSafeHmenu()), 0);
        ClientToScreen(&point);
        shown = zoom->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this) != FALSE;
    }
    // Reached when the menu did not load, when it has no popup with the first zoom command, or
    // when tracking failed.
    if (!shown)
        AfxMessageBox(IDS_CANT_FIND_MENU, MB_ICONEXCLAMATION);
}
