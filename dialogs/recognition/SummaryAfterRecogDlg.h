#pragma once
// CSummaryAfterRecogDlg: "System Report". After a recognition it tells how many systems were found and
// how large the largest and the smallest were, since wrongly joined or split systems are the commonest
// recognition fault. Its buttons end it with 1 (go on with the score), 3 (open the page images), 4 (open
// the System Manager) or 2; only button 1 takes the "do not show again" box.

#include "platform/dlg/Dialog.h"

#include <array>
#include <cstdint>

class CSummaryAfterRecogDlg : public CDialog
{
public:
    static constexpr UINT IDD = 281;
    enum : UINT {
        IDC_DO_NOT_SHOW = 1187,
        IDC_REPORT = 1190,
        IDC_ADVICE = 1191,
        IDC_OPEN_IMAGE_EDITOR = 3,
        IDC_OPEN_SUPER_SYSTEM = 4,
    };
    // Indices into the summary: systems, pages; largest part count, systems of it, its page; the same
    // for the smallest.
    enum : int {
        kSystems,
        kPages,
        kLargestParts,
        kLargestSystems,
        kLargestPage,
        kSmallestParts,
        kSmallestSystems,
        kSmallestPage,
        kValues
    };
    static constexpr std::int32_t kNoSmallest = 0x7FFFFFFF;

    explicit CSummaryAfterRecogDlg(CWnd* pParent = nullptr);

    // The report's three lines for a summary.
    static CString ReportText(const std::array<std::int32_t, kValues>& summary);

    std::array<std::int32_t, kValues> m_summary{0, 0, 0, 0, 0, kNoSmallest, 0, 0};
    int m_doNotShow = 0;
    CString m_report;
    CString m_advice;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOpenImageEditor();
    void OnOpenSuperSystem();
    DECLARE_MESSAGE_MAP()
};
