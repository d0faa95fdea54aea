/*
 * Builds a combo box out of separate windows: an edit field with a picture button, or a single
 * clickable text field, plus a pop-up that holds the list. The items live in the pop-up's list
 * box, and the item methods pass through list(), which is null until that window exists. Clicks
 * and edits in the parts arrive in OnCommand, which opens the pop-up or tells the parent. Create
 * must succeed before items are added, and the parts are destroyed along with the control.
 */
#include "midiedit/console/MCComboBox.h"

#include "midiedit/console/MCBitmapCache.h"
#include "platform/dlg/ComboBox.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/WindowClass.h"
#include "platform/wnd/WindowFont.h"
#include "platform/wnd/WindowMessageMap.h"

IMPLEMENT_DYNAMIC(CMCComboBox, CWnd)

BEGIN_MESSAGE_MAP(CMCComboBox, CWnd)
ON_WM_DESTROY()
ON_MESSAGE(WM_SETFONT, OnSetFont)
END_MESSAGE_MAP()

ATOM CMCComboBox::RegisterWindowClass()
{
    // Create makes its window from this class, so the registration has to come first.
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClass(&wc);
}

// The pop-up object exists from the start, but its window is made only in Create.
CMCComboBox::CMCComboBox() : m_popup(std::make_unique<CMCPopUnrollWnd>(this)) {}

CMCComboBox::~CMCComboBox()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CMCComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (GetSafeHwnd() || !pParentWnd)
        return FALSE;
    // Kept for later: OnCommand recognises the parts by ids worked out from it, and NotifyParent
    // reports under it.
    m_id = nID;
    m_style = dwStyle;
    if (hasEdit()) {
        m_edit = std::make_unique<CEdit>();
        m_button = std::make_unique<CMCComboButton>();
    } else {
        m_field = std::make_unique<CMCStatic>();
    }
    // The parts start at full size; layOut divides the space between them afterwards.
    const CRect local(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    bool ok = CWnd::Create(kClassName, nullptr, WS_CHILD, rect, pParentWnd, nID) != FALSE;
    // Each part gets an id derived from the control's own: for 100, the edit field is 201, the
    // text field 202 and the button 203. OnCommand relies on the same sums.
    if (ok && m_edit)
        ok = m_edit->Create(WS_CHILD | WS_VISIBLE, local, this, 2 * nID + 1) != FALSE;
    if (ok && m_field)
        ok = m_field->Create("", WS_VISIBLE | SS_NOTIFY | SS_CENTER, local, this, 2 * nID + 2) != FALSE;
    m_hand = CMCBitmapCache::Instance().GetCursor(kHandCursor);
    if (ok && m_button) {
        ok = m_button->Create("MCComboBox-BtnUnroll", WS_VISIBLE, local, this, 2 * nID + 3) != FALSE;
        m_button->SetBitmaps(148, 150);
        m_button->SetMaskBitmap(149);
    }
    ok = ok && m_popup->Create(nID);
    // A failure in any part undoes the rest, so that the caller is left with no window and may
    // call Create again.
    if (!ok) {
        destroyParts();
        if (GetSafeHwnd())
            CWnd::DestroyWindow();
        return FALSE;
    }
    CMCBitmapCache::Instance().ShowCursorOver(m_field.get(), kHandCursor);
    CMCBitmapCache::Instance().ShowCursorOver(m_button.get(), kHandCursor);
    // layOut takes screen coordinates, because the pop-up is placed by them and not within the
    // parent.
    CRect screen(rect);
    pParentWnd->ClientToScreen(&screen);
    layOut(screen);
    // The window was created hidden and appears only now, with its parts in place.
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CMCComboBox::SubclassComboBox(UINT nID, CWnd* pParent)
{
    auto* old = pParent ? dynamic_cast<CComboBox*>(pParent->GetDlgItem(static_cast<int>(nID))) : nullptr;
    if (!old)
        return FALSE;
    CRect rect;
    old->GetWindowRect(&rect);
    pParent->ScreenToClient(&rect);
    // The old box is kept, not destroyed, and gives up its id so that the parent's lookup of nID
    // finds the new control: 1000 becomes 500. If Create fails, the id is put back.
    old->SetDlgCtrlID(static_cast<int>(nID / 2));
    if (!Create(old->GetStyle() & ~WS_VISIBLE, rect, pParent, nID)) {
        old->SetDlgCtrlID(static_cast<int>(nID));
        return FALSE;
    }
    ResetContent();
    for (int i = 0; i < old->GetCount(); ++i) {
        CString text;
        old->GetLBText(i, text);
        // The data goes to the index that AddString returns, which need not be i if the list
        // orders its items itself.
        const int at = AddString(text);
        if (at >= 0)
            SetItemData(at, old->GetItemData(i));
    }
    SetCurSel(old->GetCurSel());
    LOGFONT font{};
    // The control makes its own copy of the old box's font, so it does not depend on how long that
    // one lives.
    m_font.DeleteObject();
    if (GetWindowLogFont(old, &font) && m_font.CreateFontIndirect(&font))
        SetWindowFont(this, m_font, FALSE);
    if (old->IsWindowVisible())
        old->ShowWindow(SW_HIDE);
    return TRUE;
}

CListBox* CMCComboBox::list() const
{
    // Callers must test for null; before Create the item methods answer 0 or, for FindStringExact,
    // -1.
    return m_popup && m_popup->List().GetSafeHwnd() ? &m_popup->List() : nullptr;
}

int CMCComboBox::GetCount() const
{
    return list() ? list()->GetCount() : 0;
}

int CMCComboBox::GetCurSel() const
{
    return list() ? list()->GetCurSel() : 0;
}

int CMCComboBox::SetCurSel(int nSelect)
{
    CListBox* items = list();
    if (!items)
        return 0;
    const int result = items->SetCurSel(nSelect);
    // The chosen text is copied to the control and to whichever field it has. An index out of
    // range, such as -1, still goes to the list but leaves the shown text alone.
    if (nSelect >= 0 && nSelect < items->GetCount()) {
        CString text;
        items->GetText(nSelect, text);
        SetWindowText(text);
        if (m_edit)
            m_edit->SetWindowText(text);
        if (m_field)
            m_field->SetWindowText(text);
    }
    return result;
}

DWORD_PTR CMCComboBox::GetItemData(int nIndex) const
{
    return list() ? list()->GetItemData(nIndex) : 0;
}

int CMCComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return list() ? list()->SetItemData(nIndex, dwItemData) : 0;
}

int CMCComboBox::AddString(LPCTSTR lpszString)
{
    return list() ? list()->AddString(lpszString) : 0;
}

void CMCComboBox::ResetContent()
{
    if (list())
        list()->ResetContent();
}

int CMCComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
{
    return list() ? list()->FindStringExact(nIndexStart, lpszFind) : -1;
}

int CMCComboBox::SelectString(int nStartAfter, LPCTSTR lpszString)
{
    CListBox* items = list();
    if (!items)
        return 0;
    // FindString matches the beginning of an item, unlike FindStringExact.
    const int at = items->FindString(nStartAfter, lpszString);
    return at >= 0 ? items->SetCurSel(at) : -1;
}

int CMCComboBox::GetLBText(int nIndex, CString& rString) const
{
    return list() ? list()->GetText(nIndex, rString) : 0;
}

int CMCComboBox::SetItemHeight(int nIndex, UINT cyItemHeight)
{
    // As with a Windows combo box, index -1 means the field itself and other values the list's
    // items. For the field, top edge and width stay, and the parts are laid out again.
    if (nIndex != -1)
        return list() ? list()->SetItemHeight(nIndex, cyItemHeight) : 0;
    CRect rect;
    GetWindowRect(&rect);
    rect.bottom = rect.top + static_cast<int>(cyItemHeight);
    layOut(rect);
    return 0;
}

void CMCComboBox::SetFieldAlignment(UINT flags)
{
    if (m_field)
        m_field->SetAlignment(((flags & 6) ? SS_CENTER : 0) | ((flags & 2) ? SS_RIGHT : 0));
}

void CMCComboBox::SetFieldBrush(CBrush* brush)
{
    if (m_field)
        m_field->SetFieldBrush(brush);
}

void CMCComboBox::layOut(const CRect& screenRect)
{
    // The button is as wide as the control is high, plus one pixel. A control of 120 x 20 gives a
    // button 21 wide at x = 99 and a field 99 wide; without a button the field takes all 120.
    m_buttonWidth = m_buttonHeight = screenRect.Height();
    CRect local = screenRect;
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&local);
    MoveWindow(&local, TRUE);
    const int width = local.Width(), height = local.Height();
    const int button = m_button ? m_buttonWidth + 1 : 0;
    if (m_edit)
        m_edit->MoveWindow(0, 0, width - button, height, TRUE);
    if (m_field)
        m_field->MoveWindow(0, 0, width - button, height, TRUE);
    if (m_button)
        m_button->MoveWindow(width - button, 0, button, height, TRUE);
    m_popup->LayOut(screenRect);
}

void CMCComboBox::ShowPopUp()
{
    if (m_popup->GetSafeHwnd())
        m_popup->Show();
}

void CMCComboBox::NotifyParent(UINT code)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(m_id, code), reinterpret_cast<LPARAM>(m_hWnd));
}

void CMCComboBox::SetWindowText(LPCTSTR lpszString)
{
    // The text is held in m_text, and null becomes an empty string.
    m_text = lpszString ? lpszString : "";
}

void CMCComboBox::GetWindowText(CString& rString) const
{
    rString = m_text;
}

BOOL CMCComboBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // A click on the text field and one on the button do the same.
    if ((id == 2 * m_id + 2 && code == CMCStatic::kClicked) || (id == 2 * m_id + 3 && code == BN_CLICKED)) {
        ShowPopUp();
        return TRUE;
    }
    if (id == 2 * m_id + 1) {
        if (code == EN_KILLFOCUS) {
            NotifyParent(kKillFocus);
        } else if (code == EN_CHANGE) {
            // Copied before the parent is told, so that GetWindowText already returns what was
            // typed.
            CString text;
            m_edit->GetWindowText(text);
            SetWindowText(text);
            NotifyParent(kEditChange);
        }
        // Other messages of the edit field end here and do not reach the base class.
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CMCComboBox::destroyParts()
{
    // Parts that were not made or have no window are skipped, so a repeated call does no harm:
    // after a failed Create, destroying the control brings OnDestroy here a second time.
    for (CWnd* part : {static_cast<CWnd*>(m_edit.get()), static_cast<CWnd*>(m_field.get()),
                       static_cast<CWnd*>(m_button.get()), static_cast<CWnd*>(m_popup.get())})
        if (part && part->GetSafeHwnd())
            part->DestroyWindow();
}

LRESULT CMCComboBox::OnSetFont(WPARAM wParam, LPARAM lParam)
{
    // The font goes to the parts that show text; the button has only pictures. The handle is
    // passed on, not owned.
    const auto font = reinterpret_cast<HFONT>(wParam);
    for (CWnd* part :
         {static_cast<CWnd*>(m_edit.get()), static_cast<CWnd*>(m_field.get()), static_cast<CWnd*>(list())})
        if (part)
            SetWindowFont(part, font, static_cast<BOOL>(LOWORD(lParam)));
    return 0;
}

void CMCComboBox::OnDestroy()
{
    destroyParts();
    CWnd::OnDestroy();
}
