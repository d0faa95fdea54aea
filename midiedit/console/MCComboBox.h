#pragma once
// CMCComboBox: the playback console's combo box. A display field (an edit for editable kinds, a CMCStatic
// for drop-down lists), an unroll picture button beside an edit, and a pop-up (CMCPopUnrollWnd) that holds
// the items and unrolls them over the combo. It reports to its parent with the combo box notifications
// (1 selection changed, 4 edit lost focus, 5 edit text changed, 9 chosen, 10 cancelled). The console
// usually makes it by taking over a standard combo box of its dialog. A font given to it (SetWindowFont)
// goes on to its edit, field and list.

#include "midiedit/console/MCComboButton.h"
#include "midiedit/console/MCPopUnrollWnd.h"
#include "midiedit/console/MCStatic.h"
#include "platform/dlg/Edit.h"
#include "platform/gdi/Font.h"
#include "platform/msg/Atom.h"
#include "platform/wnd/Wnd.h"

#include <memory>

class CMCComboBox : public CWnd
{
    DECLARE_DYNAMIC(CMCComboBox)
public:
    static constexpr LPCTSTR kClassName = "MCComboBox";
    static constexpr UINT kSelChange = 1, kKillFocus = 4, kEditChange = 5, kSelEndOk = 9, kSelEndCancel = 10;
    // Sent to the combo's top-level window with FALSE while the pop-up closes after a choice and TRUE
    // afterwards: a console that follows the active document must ignore that activation change.
    static constexpr UINT kFollowActiveMessage = WM_USER + 0x4D43;
    static constexpr UINT kHandCursor = 219;

    static ATOM RegisterWindowClass();

    CMCComboBox();
    ~CMCComboBox() override;

    // Rectangle in the parent's client coordinates; the low four style bits give the kind (1 simple,
    // 2 drop-down, 3 drop-down list), CBS_SORT sorts.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Replaces the dialog's combo box nID (which keeps the id nID / 2, hidden) with its items, item data,
    // selection, place and font.
    BOOL SubclassComboBox(UINT nID, CWnd* pParent);

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    int AddString(LPCTSTR lpszString);
    void ResetContent();
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    // Selects in the list only.
    int SelectString(int nStartAfter, LPCTSTR lpszString);
    int GetLBText(int nIndex, CString& rString) const;
    // -1: the combo's own height (its top kept); otherwise the list's item height.
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    void SetFieldAlignment(UINT flags);
    void SetFieldBrush(CBrush* brush);

    void ShowPopUp();
    void NotifyParent(UINT code);

    DWORD GetComboStyle() const { return m_style; }
    CMCPopUnrollWnd* PopUp() const { return m_popup.get(); }
    CEdit* Edit() const { return m_edit.get(); }
    CMCStatic* Field() const { return m_field.get(); }
    CMCComboButton* UnrollButton() const { return m_button.get(); }
    HCURSOR GetHandCursor() const { return m_hand; }

    void SetWindowText(LPCTSTR lpszString) override;
    void GetWindowText(CString& rString) const override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy();
    LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool hasEdit() const { return (m_style & 0xF) == 1 || (m_style & 0xF) == 2; }
    CListBox* list() const;
    void layOut(const CRect& screenRect);
    void destroyParts();

    UINT m_id = 0;
    DWORD m_style = 0;
    std::unique_ptr<CEdit> m_edit;
    std::unique_ptr<CMCStatic> m_field;
    std::unique_ptr<CMCComboButton> m_button;
    std::unique_ptr<CMCPopUnrollWnd> m_popup;
    HCURSOR m_hand = nullptr;
    // The font taken over from the dialog's combo box.
    CFont m_font;
    CString m_text;
    int m_buttonWidth = 14;
    int m_buttonHeight = 14;
};
