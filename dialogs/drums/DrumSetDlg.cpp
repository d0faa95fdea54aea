/*
 * Edits drum map rows one line count at a time. The control works on its own copy of the current
 * row, and m_map receives it only through StoreRow, which a tab change and OK both call. Tab index
 * and line count differ by one throughout.
 */
#include "dialogs/drums/DrumSetDlg.h"

#include "platform/core/String.h"
#include "platform/dlg/TabCtrl.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

namespace {

constexpr UINT IDS_ONE_LINE = 61608;
constexpr UINT IDS_N_LINES = 61609;

} // namespace

BEGIN_MESSAGE_MAP(CDrumSetDlg, CDialog)
ON_BN_CLICKED(CDrumSetDlg::kDefault, OnDefault)
ON_NOTIFY(TCN_SELCHANGE, CDrumSetDlg::kTabs, OnTabChange)
END_MESSAGE_MAP()

CDrumSetDlg::CDrumSetDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CDrumSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* tabs = dynamic_cast<CTabCtrl*>(GetDlgItem(kTabs));
    if (tabs) {
        CString text;
        text.LoadString(IDS_ONE_LINE);
        tabs->InsertItem(0, text);
        CString format;
        format.LoadString(IDS_N_LINES);
        for (int lines = 2; lines <= CDrumSetMap::kRows; ++lines) {
            text.Format(format.c_str(), lines);
            tabs->InsertItem(lines - 1, text);
        }
    }
    m_lineCount = std::clamp(m_lineCount, 1, CDrumSetMap::kRows);
    // The picture keeps its own fixed size at the place the template gives it.
    if (CWnd* place = GetDlgItem(kDrums)) {
        CRect rect;
        place->GetWindowRect(&rect);
        ScreenToClient(&rect);
        place->DestroyWindow();
        // The template's placeholder is destroyed first so that kDrums names a single child
        // window.
        m_drums.Create(
            CRect(rect.left, rect.top, rect.left + CDrumStatic::kWidth, rect.top + CDrumStatic::kHeight),
            this, kDrums);
    }
    m_drums.Setup(&m_map, m_lineCount);
    if (tabs)
        tabs->SetCurSel(m_lineCount - 1);
    return TRUE;
}

void CDrumSetDlg::OnTabChange(NMHDR*, LRESULT* result)
{
    // Must come before Setup, which reloads the working row from the map and would drop the edits
    // of the tab being left.
    m_drums.StoreRow();
    if (const auto* tabs = dynamic_cast<const CTabCtrl*>(GetDlgItem(kTabs)))
        m_lineCount = std::clamp(tabs->GetCurSel() + 1, 1, CDrumSetMap::kRows);
    m_drums.Setup(&m_map, m_lineCount);
    if (result)
        *result = 0;
}

void CDrumSetDlg::OnDefault()
{
    // Changes only the working row; the map keeps its old one until the next StoreRow.
    m_drums.ResetRow();
}

void CDrumSetDlg::OnOK()
{
    m_drums.StoreRow();
    CDialog::OnOK();
}
