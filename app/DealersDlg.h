#pragma once
// CDealersDlg: the dealer list, a text taller than its window scrolled by the scroll bar beside it.

#include "app/DealersTextDlg.h"
#include "platform/dlg/Dialog.h"

class CScrollBar;

class CDealersDlg : public CDialog
{
public:
    static constexpr int kPlaceholder = 1214, kScrollBar = 1215, kHiddenBox = 1152;
    static constexpr int kLine = 4, kPage = 100;

    explicit CDealersDlg(CWnd* parent = nullptr);

    CDealersTextDlg& Text() { return m_text; }
    CScrollBar* ScrollBar() const;

protected:
    BOOL OnInitDialog() override;
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    CDealersTextDlg m_text;
};
