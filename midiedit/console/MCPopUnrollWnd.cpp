/*
 * Places, shows and closes the list that unrolls over a combo box, and turns clicks and scrolling
 * in it into a choice or a cancel. Create comes before anything else; each Show then works out a
 * fresh Layout, whose row count the buttons and the scroll bar go by. The list holds the top row
 * and the selection, and the scroll bar is set to match it. A click ends in Choose, Escape and a
 * right click in Cancel, and a loss of activation in a plain Hide that restores the saved
 * selection.
 */
#include "midiedit/console/MCPopUnrollWnd.h"

#include "midiedit/console/MCComboBox.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowClass.h"
#include "platform/wnd/WindowMessageMap.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

IMPLEMENT_DYNAMIC(CMCPopUnrollWnd, CWnd)

BEGIN_MESSAGE_MAP(CMCPopUnrollWnd, CWnd)
ON_WM_VSCROLL()
ON_WM_KEYDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CMCPopUnrollWnd::Layout CMCPopUnrollWnd::ComputeLayout(const CRect& combo, int count, int selection,
                                                       int itemHeight, bool upDownButtons, bool scrollBar,
                                                       const CRect& workArea)
{
    Layout out;
    out.rows = std::min(count, kVisibleRows);
    out.more = count > kVisibleRows;
    out.buttonHeight = upDownButtons && out.more ? kButtonHeight : 0;
    const int b = out.buttonHeight;
    const int height = itemHeight * out.rows + 2 * b + 2;
    int top = (combo.top + combo.bottom - height) / 2;
    // The full row count centres the selection even in a short list.
    out.topIndex = std::max(0, selection - kVisibleRows / 2);
    // The pop-up is placed so that the middle of the selected row falls on the middle of the
    // combo. For a combo from 100 to 120, rows of 14, 20 items, selection 10 and no buttons,
    // topIndex is 6, itemTop 56 and top 110 - 63 = 47, so the row runs from 103 to 117. Without a
    // selection the whole pop-up is centred instead.
    if (selection >= 0 && count > 0) {
        const int itemTop = (selection - out.topIndex) * itemHeight;
        top = (combo.top + combo.bottom) / 2 - (2 * itemTop + itemHeight) / 2 - b;
    }
    // Near a screen edge, staying in the work area wins over centring, so the row may then lie off
    // the combo's middle.
    if (top < workArea.top)
        top = workArea.top;
    else if (top + height > workArea.bottom)
        top = workArea.bottom - height;
    const int bar = scrollBar && out.more ? kScrollBarWidth : 0;
    const int width = combo.Width() + bar;
    out.popup = CRect(combo.left, top, combo.left + width, top + height);
    out.list = CRect(0, b, width - bar, height - b);
    return out;
}

CRect CMCPopUnrollWnd::WorkArea()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is one less than left plus width, so the edges are worked out from the
        // size.
        if (!area.isEmpty())
            return CRect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
    }
    return CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

CMCPopUnrollWnd::~CMCPopUnrollWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

// Returns FALSE at the first part that fails; parts already made stay until the pop-up is
// destroyed. The combo's style must be set by then, as CBS_SORT decides whether the list sorts.
BOOL CMCPopUnrollWnd::Create(UINT comboId, bool upDownButtons)
{
    m_upDown = upDownButtons;
    m_listId = 2 * comboId + 4;
    m_barId = 2 * comboId + 5;
    m_upId = 2 * comboId + 6;
    m_downId = 2 * comboId + 7;
    LPCTSTR windowClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    SetOwner(m_combo);
    if (!CreateEx(0, windowClass, "MCComboBox-PopUnroll", WS_POPUP, CRect(0, 0, 10, 10), m_combo, 0))
        return FALSE;
    const DWORD sorted = (m_combo->GetComboStyle() & CBS_SORT) ? LBS_SORT : 0;
    if (!m_list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS | sorted, CRect(0, 0, 10, 10),
                       this, m_listId))
        return FALSE;
    m_itemHeight = std::max(1, m_list.GetItemHeight(0));
    if (m_hasBar) {
        if (!m_bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, kScrollBarWidth, 10), this, m_barId))
            return FALSE;
        m_bar.SetBitmaps(20817, 20819, 0, 0, kScrollBarWidth, 10);
    }
    if (m_upDown) {
        m_up = std::make_unique<CMCButton>();
        m_down = std::make_unique<CMCButton>();
        if (!m_up->Create("MCComboBox-BtnUp", WS_VISIBLE, CRect(0, 0, 10, kButtonHeight), this, m_upId) ||
            !m_down->Create("MCComboBox-BtnDown", WS_VISIBLE, CRect(0, 0, 10, kButtonHeight), this, m_downId))
            return FALSE;
        m_up->SetBitmaps(152, 151);
        m_up->SetDisabledBitmaps(155);
        m_down->SetBitmaps(154, 153);
        m_down->SetDisabledBitmaps(156);
    }
    return TRUE;
}

void CMCPopUnrollWnd::LayOut(const CRect& comboScreenRect)
{
    // The list knows its real row height once it holds items.
    if (m_list.GetCount() > 0)
        m_itemHeight = std::max(1, m_list.GetItemHeight(0));
    m_layout = ComputeLayout(comboScreenRect, m_list.GetCount(), m_list.GetCurSel(), m_itemHeight, m_upDown,
                             m_hasBar, WorkArea());
    MoveWindow(&m_layout.popup, TRUE);
    m_list.MoveWindow(&m_layout.list, TRUE);
    if (m_list.GetTopIndex() != m_layout.topIndex)
        m_list.SetTopIndex(m_layout.topIndex);
    const int height = m_layout.popup.Height();
    if (m_bar.GetSafeHwnd()) {
        const int width = m_layout.popup.Width();
        m_bar.MoveWindow(width - kScrollBarWidth, 0, kScrollBarWidth, height, TRUE);
        // SetBitmaps fits the track to the new height but also puts the thumb back to its start,
        // so a SetPos has to follow, as in Show.
        m_bar.SetBitmaps(20817, 20819, 0, 0, kScrollBarWidth, height);
        m_bar.ShowWindow(m_layout.more ? SW_SHOW : SW_HIDE);
    }
    const int b = m_layout.buttonHeight;
    for (CMCButton* button : {m_up.get(), m_down.get()})
        if (button)
            button->ShowWindow(b >= 1 ? SW_SHOW : SW_HIDE);
    if (m_up && b >= 1) {
        m_up->MoveWindow(0, 0, m_layout.list.Width(), b, TRUE);
        m_down->MoveWindow(0, height - b, m_layout.list.Width(), b, TRUE);
    }
}

void CMCPopUnrollWnd::updateButtons()
{
    if (!m_up)
        return;
    const int top = m_list.GetTopIndex();
    m_up->EnableWindow(top > 0);
    // With 20 items and 9 rows the down button is disabled from top row 11 on.
    m_down->EnableWindow(top + m_layout.rows < m_list.GetCount());
}

void CMCPopUnrollWnd::Show()
{
    CRect combo;
    m_combo->GetWindowRect(&combo);
    LayOut(combo);
    updateButtons();
    if (m_bar.GetSafeHwnd()) {
        // LayOut has fixed the row count by now. The range ends at the last top row that still
        // fills the pop-up: 20 items in 9 rows give 0 to 11. It is set before the position, which
        // has to lie in it.
        m_bar.SetRange(0, std::max(0, m_list.GetCount() - m_layout.rows));
        m_bar.SetPos(m_list.GetTopIndex());
    }
    // Hovering moves the list's selection while the pop-up is open, so the one to go back to is
    // kept now.
    m_savedSelection = m_list.GetCurSel();
    ShowWindow(SW_SHOW);
}

void CMCPopUnrollWnd::Hide(bool restore)
{
    ShowWindow(SW_HIDE);
    if (restore)
        m_combo->SetCurSel(m_savedSelection);
}

void CMCPopUnrollWnd::Choose()
{
    const int chosen = m_list.GetCurSel();
    // Saved before the parent hears of it: if the pop-up loses the activation in the parent's
    // handler, Hide(true) brings back the new choice and not the old one.
    m_savedSelection = chosen;
    m_combo->SetCurSel(chosen);
    m_combo->NotifyParent(CMCComboBox::kSelChange);
    // The console must not follow the activation change that closing the pop-up causes.
    CWnd* console = m_combo->GetTopLevelParent();
    if (console)
        console->SendMessage(CMCComboBox::kFollowActiveMessage, FALSE);
    Hide(false);
    if (console)
        console->SendMessage(CMCComboBox::kFollowActiveMessage, TRUE);
    m_combo->NotifyParent(CMCComboBox::kSelEndOk);
}

void CMCPopUnrollWnd::Cancel()
{
    Hide(true);
    m_combo->NotifyParent(CMCComboBox::kSelEndCancel);
}

BOOL CMCPopUnrollWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == m_listId && code == LBN_SELCHANGE) {
        // A click that arrives after the pop-up closed has nothing left to choose.
        if (IsWindowVisible())
            Choose();
        return TRUE;
    }
    if ((id == m_upId || id == m_downId) && code == BN_CLICKED) {
        const int top = m_list.GetTopIndex();
        if (id == m_upId && top > 0)
            setTopIndex(top - 1);
        else if (id == m_downId && top + m_layout.rows <= m_list.GetCount())
            setTopIndex(top + 1);
        updateButtons();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CMCPopUnrollWnd::setTopIndex(int top)
{
    m_list.SetTopIndex(top);
    if (m_bar.GetSafeHwnd())
        m_bar.SetPos(top);
}

void CMCPopUnrollWnd::OnVScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar)
{
    // The cast serves only to compare addresses; CMCScrollBar is a CWnd and not a CScrollBar.
    if (reinterpret_cast<CWnd*>(pScrollBar) != &m_bar)
        return;
    const int current = m_bar.GetPos();
    // A page is one row less than is shown, so with 9 rows it moves by 8 and one row stays in
    // view.
    const std::optional<int> target = m_bar.ScrollTarget(nSBCode, current, 1, m_layout.rows - 1);
    if (!target)
        return;
    const int value = *target;
    if (value == current && nSBCode != SB_THUMBTRACK && nSBCode != SB_THUMBPOSITION)
        return;
    // During a drag the bar has placed its thumb under the pointer itself; SetPos would make it
    // jump to the exact place of the position.
    if (nSBCode != SB_THUMBTRACK && nSBCode != SB_THUMBPOSITION)
        m_bar.SetPos(value, TRUE);
    m_list.SetTopIndex(value);
    updateButtons();
}

BOOL CMCPopUnrollWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && IsWindowVisible()) {
        Cancel();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CMCPopUnrollWnd::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (nChar == VK_ESCAPE)
        Cancel();
}

void CMCPopUnrollWnd::OnRButtonDown(UINT, CPoint)
{
    Cancel();
}

void CMCPopUnrollWnd::OnActivate(UINT nState, CWnd*, BOOL)
{
    if (nState != WA_INACTIVE)
        return;
    CMCRepetition::StopRepeatWithin(this);
    // This closes without a notification, unlike Cancel. A pop-up that is hidden already has
    // nothing to restore.
    if (IsWindowVisible())
        Hide(true);
}
