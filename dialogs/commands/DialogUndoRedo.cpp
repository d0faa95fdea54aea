/*
 * Counts and runs several undo or redo steps from one click in a list. Create makes the window and
 * its list once; each ShowList lends it a history, a command and a callback, then fills and sizes
 * it. From then on WindowProc reacts to the list's messages: hovering updates the status line,
 * choosing calls TakeSteps. The history pointer is borrowed and is held only until a choice or a
 * loss of activation.
 */
#include "dialogs/commands/DialogUndoRedo.h"

#include "elements/UndoList.h"
#include "platform/dlg/ControlMessages.h"
#include "platform/dlg/ControlStyles.h"

#include <algorithm>

namespace {
constexpr UINT IDS_UNDO_ONE = 24903;
constexpr UINT IDS_REDO_ONE = 24904;
constexpr UINT IDS_UNDO_MANY = 24905;
constexpr UINT IDS_REDO_MANY = 24906;
// The list reports the entry under the mouse in the high word, with this in the low one.
constexpr WORD kListHover = 0xFFFF;
} // namespace

BOOL CDialogUndoRedo::Create(CWnd* parent)
{
    return CDialog::Create(IDD, parent);
}

BOOL CDialogUndoRedo::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT,
                  CRect(0, 0, kWidth, kStatusHeight), this, IDC_LIST);
    m_list.SetNotifyOwner(this);
    return TRUE;
}

// Any command other than kUndoCommand reads as redo, and a count of 0 takes the plural text. For
// kUndoCommand and 3, IDS_UNDO_MANY is loaded and its "%i" becomes "3".
CString CDialogUndoRedo::StatusText(UINT command, int count)
{
    const bool undo = command == CUndoList::kUndoCommand;
    CString text;
    text.LoadString(count == 1 ? (undo ? IDS_UNDO_ONE : IDS_REDO_ONE) : (undo ? IDS_UNDO_MANY : IDS_REDO_MANY));
    text.Replace("%i", std::to_string(count).c_str());
    return text;
}

void CDialogUndoRedo::ShowList(CUndoList& history, UINT command, CPoint topLeft, std::function<void()> afterSteps)
{
    m_history = &history;
    m_command = command;
    m_afterSteps = std::move(afterSteps);
    history.FillListBox(&m_list, command);
    const int item = std::max(m_list.GetItemHeight(0), 1);
    // With 16-pixel items, 40 entries give 15 rows or 240 pixels; an empty list still gets one
    // row.
    const int listHeight = item * std::clamp(m_list.GetCount(), 1, kMaxRows);
    m_list.MoveWindow(0, 0, kWidth, listHeight);
    if (CWnd* status = GetDlgItem(IDC_STATUS)) {
        status->MoveWindow(0, listHeight + kStatusGap, kWidth, kStatusHeight);
        status->SetWindowText("");
    }
    MoveWindow(topLeft.x, topLeft.y, kWidth, listHeight + item + 19);
    ShowWindow(SW_SHOW);
    SetActiveWindow();
}

int CDialogUndoRedo::TakeSteps(int count)
{
    int taken = 0;
    const bool undo = m_command == CUndoList::kUndoCommand;
    // The count is tested before the call, so no step beyond the wanted number is taken; without a
    // history the result is 0.
    while (m_history && taken < count && (undo ? m_history->Undo() : m_history->Redo()))
        ++taken;
    return taken;
}

LRESULT CDialogUndoRedo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        // Rows count from 0, so hovering row 2 reports 3 steps; other mouse messages blank the
        // line.
        if (LOWORD(lParam) == kListHover)
            SetDlgItemText(IDC_STATUS, StatusText(m_command, HIWORD(lParam) + 1));
        else
            SetDlgItemText(IDC_STATUS, "");
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == CMenuListBox::kChosenCommand) {
            const int steps = m_list.GetLastIndex() + 1;
            const std::function<void()> after = std::move(m_afterSteps);
            ShowWindow(SW_HIDE);
            if (steps > 0 && TakeSteps(steps) > 0 && after)
                after();
            // The history belongs to a document that may close while the drop-down is hidden.
            m_history = nullptr;
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            ShowWindow(SW_HIDE);
            m_history = nullptr;
            m_afterSteps = nullptr;
        }
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
