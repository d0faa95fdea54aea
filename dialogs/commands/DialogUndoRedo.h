#pragma once
// CDialogUndoRedo: the drop-down of the Undo and Redo buttons: the history as a menu-like list (the
// steps from the next one on), a status line that counts the steps under the mouse, and a click that
// undoes or redoes them one after the other. Made once, hidden between uses; losing activation hides it
// without acting.

#include "app/toolbars/MenuListBox.h"
#include "platform/dlg/Dialog.h"

#include <functional>

class CUndoList;

class CDialogUndoRedo : public CDialog
{
public:
    static constexpr UINT IDD = 25003;
    static constexpr int IDC_LIST = 1001;
    static constexpr int IDC_STATUS = 1002;
    static constexpr int kWidth = 150;
    static constexpr int kMaxRows = 15;
    static constexpr int kStatusHeight = 14;
    static constexpr int kStatusGap = 8;

    CDialogUndoRedo() : CDialog(IDD) {}
    BOOL Create(CWnd* parent);

    // Fills the list with the undo (CUndoList::kUndoCommand) or redo history and shows the drop-down with
    // its top left at the point (parent client coordinates); `afterSteps` runs once steps were taken.
    void ShowList(CUndoList& history, UINT command, CPoint topLeft, std::function<void()> afterSteps);
    // Undoes or redoes `count` steps, stopping at the first that fails; the steps taken.
    int TakeSteps(int count);
    // "Undo 1 action", "Redo 3 actions".
    static CString StatusText(UINT command, int count);

    CMenuListBox& GetList() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CMenuListBox m_list;
    CUndoList* m_history = nullptr;
    UINT m_command = 0;
    std::function<void()> m_afterSteps;
};
