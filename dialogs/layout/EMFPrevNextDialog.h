#pragma once
// CEMFPrevNextDialog: the base of the layout dialogs that work on the place where the score view's cursor
// stands (one line of music, its page and part). Six buttons move the cursor to the previous or next
// part, page or line without closing the dialog; before a move the derived dialog decides what happens to
// changes not yet applied (by default the user is asked, unless a preference answers for good), and after
// it the dialog reloads its contents from the new place. It also places in-place editors over the cells of
// a tabbed list box (GetListCellRect, BeginCellEdit, EndCellEdit).
//
// CEMFDialog is an empty marker that every layout dialog carries.

#include "platform/dlg/Dialog.h"

class CListBox;
class IPropertiesOwner;
class CScoreCursor;
class CScrollListBox;

class CEMFDialog
{
};

class CEMFPrevNextDialog : public CDialog, public CEMFDialog
{
public:
    // Navigation buttons of the templates, in this order.
    enum : UINT {
        IDC_PREV_PART = 1029,
        IDC_PREV_PAGE,
        IDC_PREV_SYSTEM,
        IDC_NEXT_SYSTEM,
        IDC_NEXT_PAGE,
        IDC_NEXT_PART,
    };
    // Preference: what a move does with pending changes (0 ask, 1 apply, 2 discard).
    static constexpr UINT kPrefPrevNext = 769;
    enum : int { kAskForChanges = 0, kApplyChanges = 1, kDiscardChanges = 2 };

    CEMFPrevNextDialog(UINT nIDTemplate, CWnd* pParent);

    // The view's cursor, set by the opener before the dialog runs; may stay null.
    void SetCursor(CScoreCursor* cursor) { m_cursor = cursor; }
    CScoreCursor* GetCursor() const { return m_cursor; }
    bool IsPending() const { return m_pending; }
    void SetPending(bool pending) { m_pending = pending; }

    // With false all six buttons are disabled; with true each follows the cursor's position.
    void UpdateNavigationButtons(bool enable);

    // Moves `editorId` (an edit or combo box of the dialog) over `cell`, shows it with its text selected
    // and the focus, and disables the list.
    virtual void BeginCellEdit(CListBox& list, int editorId, const CRect& cell);
    // Rebuilds row `row` from GetRowText, hides the editor, selects the row and enables the list.
    virtual void EndCellEdit(CScrollListBox& list, int editorId, int column, int row);
    virtual CString GetRowText(int row);
    // The column of the list's selected row under a press at `point` (dialog client coordinates), counted
    // by the list's tab stops; -1 for a press beside the list or with no row selected.
    int PressedColumn(const CScrollListBox& list, CPoint point) const;
    virtual bool CanLeavePosition();
    // False keeps the dialog where it is (the user cancelled).
    virtual bool ConfirmPendingChanges();
    virtual void ReloadFromCursor();
    virtual void ApplyChanges();

    void RepaintCursorView();

protected:
    // A text of the program's string table; the program's title for the questions' caption; the
    // program's preferences (the application's, else the registered ones).
    static CString LoadText(UINT id);
    static CString ProgramTitle();
    static IPropertiesOwner* Preferences();

    BOOL OnInitDialog() override;
    void OnPrevPart();
    void OnPrevPage();
    void OnPrevSystem();
    void OnNextSystem();
    void OnNextPage();
    void OnNextPart();
    DECLARE_MESSAGE_MAP()

private:
    void navigate(void (CScoreCursor::*move)());

    CScoreCursor* m_cursor = nullptr;
    bool m_pending = false;
};

// Where an in-place editor for a cell of `list` goes: the selected row's rectangle cut at the tab stops
// (dialog units, ending in 0) at `column` (or, with `fromMouse`, at the column under the mouse pointer,
// which is stored in `column` and the selected row in `row`), in the dialog's client coordinates, a little
// taller than the row. Returns the column; -1 and no rectangle without a selected row or for a column the
// row does not have.
int GetListCellRect(const CDialog& dialog, const CListBox& list, const int* tabStops, int& column, int& row,
                    CRect& rect, bool fromMouse);
