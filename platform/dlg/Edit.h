#pragma once
// CEdit: single-line (QLineEdit) or ES_MULTILINE (QPlainTextEdit) text. Every change of the text reports
// EN_CHANGE, losing and gaining the focus EN_KILLFOCUS / EN_SETFOCUS.

#include "platform/dlg/ControlWnd.h"

class CEdit : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    void LimitText(int nChars = 0);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    void SetWindowText(LPCTSTR lpszString) override;
    void GetWindowText(CString& rString) const override;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
