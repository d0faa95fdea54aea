/*
 * Turns the counts gathered by a recognition run into a short text and shows it with a fixed
 * advice. The caller fills m_summary before the dialog runs; ReportText formats it at start-up
 * from string resources, and the data exchange carries the text, the advice and the check box
 * between members and controls. The two extra buttons end the dialog with their own control IDs as
 * the result.
 */
#include "dialogs/recognition/SummaryAfterRecogDlg.h"

#include "platform/core/StringTable.h"
#include "platform/dlg/DataExchange.h"
#include "platform/wnd/WindowMessageMap.h"

namespace {

constexpr UINT IDS_SYSTEMS_FOUND = 63032;
constexpr UINT IDS_LARGEST_ON_PAGE = 63033;
constexpr UINT IDS_LARGEST_SYSTEMS = 63034;
constexpr UINT IDS_SMALLEST_ON_PAGE = 63035;
constexpr UINT IDS_SMALLEST_SYSTEMS = 63036;
constexpr UINT IDS_SUMMARY_ADVICE = 61489;

// One line: on a page when a single system has that size, else the number of such systems.
CString extremeLine(UINT onPage, UINT systems, std::int32_t parts, std::int32_t count, std::int32_t page)
{
    CString pattern;
    CString line;
    // With 5 parts, count 1 and page 3 the line gets 5 and 3; with count 2 it gets 5 and 2 and the
    // page is dropped. A count of 0 also takes the second branch.
    if (count == 1) {
        pattern.LoadString(onPage);
        line.Format(pattern.c_str(), parts, page);
    } else {
        pattern.LoadString(systems);
        line.Format(pattern.c_str(), parts, count);
    }
    return line;
}

} // namespace

BEGIN_MESSAGE_MAP(CSummaryAfterRecogDlg, CDialog)
ON_BN_CLICKED(IDC_OPEN_IMAGE_EDITOR, OnOpenImageEditor)
ON_BN_CLICKED(IDC_OPEN_SUPER_SYSTEM, OnOpenSuperSystem)
END_MESSAGE_MAP()

CSummaryAfterRecogDlg::CSummaryAfterRecogDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_advice.LoadString(IDS_SUMMARY_ADVICE);
}

CString CSummaryAfterRecogDlg::ReportText(const std::array<std::int32_t, kValues>& summary)
{
    std::array<std::int32_t, kValues> s = summary;
    // Without a system both extremes are still unset: they read 0.
    if (s[kSystems] <= 0 || s[kSmallestParts] == kNoSmallest) {
        // Left alone, the kNoSmallest marker would be printed as 2147483647 parts.
        s[kLargestParts] = s[kLargestSystems] = s[kLargestPage] = 0;
        s[kSmallestParts] = s[kSmallestSystems] = s[kSmallestPage] = 0;
    }
    CString pattern;
    pattern.LoadString(IDS_SYSTEMS_FOUND);
    CString text;
    text.Format(pattern.c_str(), s[kSystems], s[kPages]);
    text += extremeLine(IDS_LARGEST_ON_PAGE, IDS_LARGEST_SYSTEMS, s[kLargestParts], s[kLargestSystems],
                        s[kLargestPage]);
    text += extremeLine(IDS_SMALLEST_ON_PAGE, IDS_SMALLEST_SYSTEMS, s[kSmallestParts], s[kSmallestSystems],
                        s[kSmallestPage]);
    return text;
}

BOOL CSummaryAfterRecogDlg::OnInitDialog()
{
    // Has to come before the base call, whose data exchange copies m_report into its control.
    m_report = ReportText(m_summary);
    CDialog::OnInitDialog();
    return TRUE;
}

void CSummaryAfterRecogDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_DO_NOT_SHOW, m_doNotShow);
    DDX_Text(pDX, IDC_REPORT, m_report);
    DDX_Text(pDX, IDC_ADVICE, m_advice);
}

// These buttons end the dialog without taking its fields: the check box counts only with button 1.
void CSummaryAfterRecogDlg::OnOpenImageEditor()
{
    EndDialog(IDC_OPEN_IMAGE_EDITOR);
}

void CSummaryAfterRecogDlg::OnOpenSuperSystem()
{
    EndDialog(IDC_OPEN_SUPER_SYSTEM);
}
