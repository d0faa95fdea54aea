/*
 * Supplies the common behaviour of dialogs that step through a score with a cursor and edit list
 * rows in place. The six buttons all lead to navigate, which asks CanLeavePosition, moves the
 * cursor, repaints, reloads and then refreshes the buttons. The hooks it calls have neutral bodies
 * here: leaving is allowed, and reloading or applying does nothing. For editing, a cell is located
 * first, BeginCellEdit lays an edit control over it and locks the list, and EndCellEdit renews the
 * row and unlocks the list.
 */
#include "dialogs/layout/EMFPrevNextDialog.h"

#include "app/CheckedMessageBox.h"
#include "app/Velmora4App.h"
#include "dialogs/layout/ScrollListBox.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Edit.h"
#include "platform/wnd/WindowMessageMap.h"
#include "view/ScoreCursor.h"

namespace {

enum : UINT { IDS_PENDING_CHANGES = 24840, IDS_APPLY = 24841, IDS_DISCARD = 24842 };

} // namespace

CString CEMFPrevNextDialog::LoadText(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

CString CEMFPrevNextDialog::ProgramTitle()
{
    CString title;
    if (!title.LoadString(AFX_IDS_APP_TITLE))
        title = "Velmora";
    return title;
}

// The application object comes first, the program settings second. The const is cast away because
// ConfirmPendingChanges also writes a preference through the result.
IPropertiesOwner* CEMFPrevNextDialog::Preferences()
{
    if (CVelmora4App* app = GetVelmoraApp())
        return app;
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

BEGIN_MESSAGE_MAP(CEMFPrevNextDialog, CDialog)
ON_BN_CLICKED(IDC_PREV_PART, OnPrevPart)
ON_BN_CLICKED(IDC_PREV_PAGE, OnPrevPage)
ON_BN_CLICKED(IDC_PREV_SYSTEM, OnPrevSystem)
ON_BN_CLICKED(IDC_NEXT_SYSTEM, OnNextSystem)
ON_BN_CLICKED(IDC_NEXT_PAGE, OnNextPage)
ON_BN_CLICKED(IDC_NEXT_PART, OnNextPart)
END_MESSAGE_MAP()

CEMFPrevNextDialog::CEMFPrevNextDialog(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

BOOL CEMFPrevNextDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateNavigationButtons(true);
    return TRUE;
}

void CEMFPrevNextDialog::UpdateNavigationButtons(bool enable)
{
    CScoreCursor* c = m_cursor;
    // The table pairs each button with the cursor query that decides about it. Without a cursor,
    // or with enable false, the query is not called and the button is disabled.
    const struct
    {
        UINT id;
        bool (CScoreCursor::*query)();
    } buttons[] = {
        {IDC_PREV_PART, &CScoreCursor::HasPreviousPart},   {IDC_PREV_PAGE, &CScoreCursor::HasPreviousPage},
        {IDC_PREV_SYSTEM, &CScoreCursor::HasPreviousLine}, {IDC_NEXT_SYSTEM, &CScoreCursor::HasNextLine},
        {IDC_NEXT_PAGE, &CScoreCursor::HasNextPage},       {IDC_NEXT_PART, &CScoreCursor::HasNextPart},
    };
    for (const auto& b : buttons)
        if (CWnd* button = GetDlgItem(static_cast<int>(b.id)))
            button->EnableWindow(enable && c && (c->*b.query)() ? TRUE : FALSE);
}

void CEMFPrevNextDialog::navigate(void (CScoreCursor::*move)())
{
    // Asked before the cursor moves, so a refusal leaves position, view and buttons untouched.
    if (!CanLeavePosition())
        return;
    if (m_cursor) {
        (m_cursor->*move)();
        RepaintCursorView();
        ReloadFromCursor();
    }
    // The new position may be the first or last of its kind. This also runs without a cursor, and
    // then disables all six buttons.
    UpdateNavigationButtons(true);
}

void CEMFPrevNextDialog::OnPrevPart()
{
    navigate(&CScoreCursor::PreviousPart);
}
void CEMFPrevNextDialog::OnPrevPage()
{
    navigate(&CScoreCursor::GoToPreviousPage);
}
void CEMFPrevNextDialog::OnPrevSystem()
{
    navigate(&CScoreCursor::PreviousLine);
}
void CEMFPrevNextDialog::OnNextSystem()
{
    navigate(&CScoreCursor::NextLine);
}
void CEMFPrevNextDialog::OnNextPage()
{
    navigate(&CScoreCursor::GoToNextPage);
}
void CEMFPrevNextDialog::OnNextPart()
{
    navigate(&CScoreCursor::NextPart);
}

// Returns true when the caller may go on and false when the user wants to stay. A stored
// preference answers without asking; with no preferences at hand the question is put each time.
bool CEMFPrevNextDialog::ConfirmPendingChanges()
{
    if (!m_pending)
        return true;
    IPropertiesOwner* preferences = Preferences();
    const int choice = preferences ? preferences->GetPrefInt(kPrefPrevNext) : kAskForChanges;
    if (choice == kApplyChanges) {
        ApplyChanges();
        return true;
    }
    if (choice == kDiscardChanges)
        return true;
    int doNotShow = 0;
    const int answer = ShowCheckedChoiceBox(
        ProgramTitle(), LoadText(IDS_PENDING_CHANGES), LoadText(CCheckedMessageBox::IDS_DO_NOT_DISPLAY),
        LoadText(IDS_APPLY), LoadText(IDS_DISCARD), LoadText(CCheckedMessageBox::IDS_CANCEL), &doNotShow);
    if (answer == IDYES || answer == IDNO) {
        if (answer == IDYES)
            ApplyChanges();
        else
            m_pending = false;
        // The choice is remembered only together with a yes or no. Cancelling stores nothing, even
        // with the box ticked.
        if (doNotShow && preferences)
            preferences->SetPrefInt(kPrefPrevNext, answer == IDYES ? kApplyChanges : kDiscardChanges);
        return true;
    }
    return false;
}

bool CEMFPrevNextDialog::CanLeavePosition()
{
    return true;
}

CString CEMFPrevNextDialog::GetRowText(int)
{
    return CString();
}

void CEMFPrevNextDialog::ReloadFromCursor() {}

void CEMFPrevNextDialog::ApplyChanges() {}

void CEMFPrevNextDialog::RepaintCursorView()
{
    if (m_cursor)
        m_cursor->RepaintView();
}

void CEMFPrevNextDialog::BeginCellEdit(CListBox& list, int editorId, const CRect& cell)
{
    CWnd* editor = GetDlgItem(editorId);
    if (!editor)
        return;
    // The cell is in the dialog's client coordinates, as GetListCellRect delivers it.
    editor->MoveWindow(&cell, TRUE);
    // Above the list, which may have been made after it.
    editor->BringWindowToTop();
    editor->ShowWindow(SW_SHOW);
    if (auto* edit = dynamic_cast<CEdit*>(editor))
        edit->SetSel(0, -1);
    // The focus goes to the editor before the list is disabled, since a disabled window that keeps
    // the focus would swallow the keyboard. While locked, the list cannot change its selection
    // under the editor.
    editor->SetFocus();
    list.EnableWindow(FALSE);
    list.SetCurSel(-1);
}

void CEMFPrevNextDialog::EndCellEdit(CScrollListBox& list, int editorId, int, int row)
{
    // A list box cannot change a row's text in place, so the row is deleted and inserted again at
    // the same index. For a row outside the list this is skipped, but the editor is still hidden
    // and the list unlocked.
    if (row >= 0 && row < list.GetCount()) {
        list.DeleteString(static_cast<UINT>(row));
        list.InsertString(row, GetRowText(row));
    }
    if (CWnd* editor = GetDlgItem(editorId))
        editor->ShowWindow(SW_HIDE);
    // BeginCellEdit cleared the selection, so the caller's row is needed to restore it.
    list.SetCurSel(row);
    list.EnableWindow(TRUE);
}

int CEMFPrevNextDialog::PressedColumn(const CScrollListBox& list, CPoint point) const
{
    CRect frame;
    list.GetWindowRect(&frame);
    ScreenToClient(&frame);
    CRect item;
    const int row = list.GetCurSel();
    // Gives -1 for a point outside the list or when no row is selected. The point is in the
    // dialog's client coordinates.
    if (!frame.PtInRect(point) || row < 0 || list.GetItemRect(row, &item) == LB_ERR)
        return -1;
    CPoint inList = point;
    ClientToScreen(&inList);
    list.ScreenToClient(&inList);
    // Every tab stop at or left of the point adds one: with stops at 50 and 120 and the item
    // starting at 0, x = 70 is column 1.
    int column = 0;
    for (int stop : list.GetTabStopPixels())
        if (inList.x >= item.left + stop)
            ++column;
    return column;
}

// Finds the rectangle of a cell in the selected row, in the dialog's client coordinates, and
// returns its column. With fromMouse the column comes from the mouse position and both column and
// row are written; otherwise column is an input and row is left alone. On -1 none of the three is
// changed.
int GetListCellRect(const CDialog& dialog, const CListBox& list, const int* tabStops, int& column, int& row,
                    CRect& rect, bool fromMouse)
{
    const int selected = list.GetCurSel();
    CRect item;
    if (selected < 0 || !tabStops || list.GetItemRect(selected, &item) == LB_ERR)
        return -1;
    std::vector<int> stops;
    // The stops are in dialog units and end with a 0; MapDialogRect turns each into pixels.
    for (const int* stop = tabStops; *stop; ++stop) {
        CRect units(0, 0, *stop, 0);
        dialog.MapDialogRect(&units);
        stops.push_back(item.left + units.right);
    }
    // Two stops make three columns: the first begins at the item's left edge and the last ends at
    // its right edge.
    const int columns = static_cast<int>(stops.size()) + 1;
    auto left = [&](int k) { return k == 0 ? item.left : stops[static_cast<size_t>(k) - 1]; };
    auto right = [&](int k) { return k == columns - 1 ? item.right : stops[static_cast<size_t>(k)]; };
    int k = column;
    if (fromMouse) {
        CPoint mouse;
        GetCursorPos(&mouse);
        list.ScreenToClient(&mouse);
        // The last column is assumed unless the mouse lies left of an earlier column's right edge.
        k = columns - 1;
        for (int c = 0; c < columns - 1; ++c)
            if (mouse.x < right(c)) {
                k = c;
                break;
            }
    }
    if (k < 0 || k >= columns)
        return -1;
    if (fromMouse) {
        column = k;
        row = selected;
    }
    rect = CRect(left(k), item.top, right(k), item.bottom);
    list.ClientToScreen(&rect);
    dialog.ScreenToClient(&rect);
    // Makes the cell a little taller and shifts it left: 100 to 200 across and 20 to 33 down
    // becomes 98 to 197 and 18 to 35.
    rect.top -= 2;
    rect.bottom += 2;
    rect.right -= 1;
    rect.OffsetRect(-2, 0);
    return k;
}
