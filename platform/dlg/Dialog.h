#pragma once
// CDialog: a modal or modeless dialog built from a template (resources/dialogs/<id>.json, or one held in
// memory). Its controls are children addressed by id; Enter presses the default button (IDOK unless
// SetDefID chose another), Escape and closing the window send IDCANCEL. OnInitDialog fills the controls
// from the members; OnOK reads them back and ends the dialog.

#include "platform/core/StdIds.h"
#include "platform/dlg/ControlMessages.h"
#include "platform/dlg/DataExchange.h"
#include "platform/res/Resources.h"
#include "platform/wnd/Wnd.h"

#include <map>
#include <optional>

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Modal: returns the code given to EndDialog, or -1 when the dialog cannot be made.
    virtual INT_PTR DoModal();
    // Modeless.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(const vl::DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    // DoModal then uses this template instead of a resource.
    BOOL InitModalIndirect(const vl::DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, CString& rString) const;
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    // *lpTrans says whether the text was a number in range.
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void SetDefID(UINT nID) { m_nDefID = nID; }
    DWORD GetDefID() const { return MAKELONG(m_nDefID, DC_HASDEFID); }
    // Dialog units to pixels with this dialog's font.
    void MapDialogRect(LPRECT lpRect) const;

    // Replaces the control nID made from the template by `control`, made the same way (SubclassDlgItem).
    BOOL adoptControl(UINT nID, CWnd* control);

    UINT m_nIDHelp = 0;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    BOOL build(const vl::DialogTemplate& t, CWnd* pParentWnd, bool modal);
    std::optional<vl::DialogTemplate> m_indirect;
    std::map<UINT, std::pair<vl::DialogControlTemplate, CRect>> m_layout; // per id: template, pixels
    CSize m_baseUnits{6, 13};
    UINT m_nDefID = IDOK;
    bool m_modal = false;
    bool m_bEnded = false;
    int m_nResult = IDCANCEL;
};
