#pragma once
// CRecognitionWarningDlg: a warning of a recognition run with two answers whose captions the run
// chooses ("Rescan" / "Continue", "OK. Rescale image" / "Do not rescale image"). The first button ends
// it with 1, the second (and closing it) with 2.

#include "platform/dlg/Dialog.h"

class CRecognitionWarningDlg : public CDialog
{
public:
    static constexpr UINT IDD = 359;
    static constexpr UINT IDC_TEXT = 2052;

    CRecognitionWarningDlg(const CString& text, const CString& first, const CString& second,
                           CWnd* pParent = nullptr);

    const CString& GetText() const { return m_text; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CString m_text;
    CString m_first;
    CString m_second;
};
