#pragma once
// CGuchPopupDlg: the small borderless window "Ready" that the chord editor shows for a moment after an
// operation on the library. ShowReadyPopup runs it for a time clamped to 100 to 5000 ms and returns when
// it has closed itself (at once when its timer cannot be set).

#include "platform/dlg/Dialog.h"

class CGuchPopupDlg : public CDialog
{
public:
    static constexpr UINT IDD = 214;

    CGuchPopupDlg(UINT milliseconds, CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    UINT m_milliseconds;
};

void ShowReadyPopup(UINT milliseconds, CWnd* pParent = nullptr);
// How long the chord dialogs show "Ready" after a change to the library.
constexpr UINT kReadyMilliseconds = 500;
