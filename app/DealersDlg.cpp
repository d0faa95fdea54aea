/*
 * Shows a text that can be taller than its dialog by sliding a child window up and down under the
 * control of a scroll bar. OnInitDialog creates the text window and derives the scroll range from
 * its height; OnVScroll then turns scroll commands into a new offset.
 */
#include "app/DealersDlg.h"

#include "app/StartupIds.h"
#include "platform/dlg/ScrollBar.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CDealersDlg, CDialog)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CDealersDlg::CDealersDlg(CWnd* parent) : CDialog(IDD_DEALERS, parent)
{
}

CScrollBar* CDealersDlg::ScrollBar() const
{
    return dynamic_cast<CScrollBar*>(GetDlgItem(kScrollBar));
}

BOOL CDealersDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CWnd* placeholder = GetDlgItem(kPlaceholder);
    if (placeholder && m_text.Create(placeholder)) {
        CRect text;
        m_text.GetWindowRect(&text);
        m_text.MoveWindow(0, 0, text.Width(), text.Height());
        m_text.ShowWindow(SW_SHOW);
    }
    if (CScrollBar* bar = ScrollBar()) {
        CRect text;
        if (m_text.GetSafeHwnd())
            m_text.GetWindowRect(&text);
        // The range ends where the last kPage pixels of the text are in view; a shorter text gives
        // 0 and cannot scroll.
        bar->SetScrollRange(0, std::max(0, text.Height() - kPage));
    }
    if (CWnd* box = GetDlgItem(kHiddenBox))
        box->ShowWindow(SW_HIDE);
    return TRUE;
}

void CDealersDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    CScrollBar* bar = ScrollBar();
    if (!bar)
        return;
    int pos = bar->GetScrollPos();
    switch (nSBCode) {
    case SB_LINEUP: pos -= kLine; break;
    case SB_LINEDOWN: pos += kLine; break;
    case SB_PAGEUP: pos -= kPage; break;
    case SB_PAGEDOWN: pos += kPage; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<int>(nPos); break;
    // Other codes, such as SB_ENDSCROLL, leave the position alone.
    default: return;
    }
    int low = 0, high = 0;
    bar->GetScrollRange(&low, &high);
    pos = std::clamp(pos, low, high);
    bar->SetScrollPos(pos);
    if (m_text.GetSafeHwnd()) {
        CRect text;
        m_text.GetWindowRect(&text);
        // The offset is negated: position 40 puts the text's top at -40. The window rectangle
        // serves only for the size.
        m_text.MoveWindow(0, -pos, text.Width(), text.Height());
    }
}
