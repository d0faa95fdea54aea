/*
 * Checks the report shown after recognition, first as plain text and then inside the open dialog.
 * The first test passes eight counts straight to ReportText and compares the three lines, with no
 * window involved. The second runs the dialog once for each of four buttons, reads its fields from
 * inside the modal loop, and then checks the button DoModal returned and the value left in
 * m_doNotShow.
 */
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include "dialogs/recognition/SummaryAfterRecogDlg.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QWidget>

using namespace vl::test;

namespace {

using Summary = std::array<std::int32_t, CSummaryAfterRecogDlg::kValues>;

} // namespace

TEST(SummaryAfterRecogDlg, ReportLines)
{
    const struct
    {
        // The values stand in this order: systems, pages, parts in the largest system, how many
        // systems have that size, its page, then the same three for the smallest. A size held by
        // exactly one system is reported with its page; for a count of 0, 2 or 10 the page is
        // dropped and the plural is used.
        Summary summary;
        const char* text;
    } cases[] = {
        {{12, 4, 5, 1, 3, 2, 1, 4},
         "Number of Systems Found = 12  system(s) found on 4 pages\r\n"
         "Largest System Found = 5 part(s) found in 1 system on Page 3\r\n"
         "Smallest System Found = 2 part(s) found in 1 system on Page 4\r\n"},
        {{12, 4, 5, 2, 3, 2, 10, 1},
         "Number of Systems Found = 12  system(s) found on 4 pages\r\n"
         "Largest System Found = 5 part(s) found in 2 systems\r\n"
         "Smallest System Found = 2 part(s) found in 10 systems\r\n"},
        // No system found: the unset smallest count reads 0, not 2147483647.
        {{0, 3, 0, 0, 0, 0x7FFFFFFF, 0, 0},
         "Number of Systems Found = 0  system(s) found on 3 pages\r\n"
         "Largest System Found = 0 part(s) found in 0 systems\r\n"
         "Smallest System Found = 0 part(s) found in 0 systems\r\n"},
        {{0, 0, 0, 0, 0, 0x7FFFFFFF, 0, 0},
         "Number of Systems Found = 0  system(s) found on 0 pages\r\n"
         "Largest System Found = 0 part(s) found in 0 systems\r\n"
         "Smallest System Found = 0 part(s) found in 0 systems\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSummaryAfterRecogDlg::ReportText(c.summary).str(), c.text);
}

// The report and the advice fill their fields; only button 1 takes the ticked box.
TEST(SummaryAfterRecogDlg, OnlyButtonOneTakesTheCheckBox)
{
    for (int button : {IDOK, IDCANCEL, int(CSummaryAfterRecogDlg::IDC_OPEN_IMAGE_EDITOR),
                       int(CSummaryAfterRecogDlg::IDC_OPEN_SUPER_SYSTEM)}) {
        CSummaryAfterRecogDlg dlg;
        dlg.m_summary = {7, 2, 5, 1, 3, 1, 6, 2};
        std::string report, advice, caption;
        // The step copies its texts out to locals, because the dialog's controls can no longer be
        // read once DoModal has returned.
        runSteps({{whenShown<CSummaryAfterRecogDlg>(), [&, button] {
                       CSummaryAfterRecogDlg& d = *shown<CSummaryAfterRecogDlg>();
                       report = textOf(d, CSummaryAfterRecogDlg::IDC_REPORT);
                       advice = textOf(d, CSummaryAfterRecogDlg::IDC_ADVICE);
                       CString title;
                       d.GetWindowText(title);
                       caption = title.c_str();
                       if (button == IDOK)
                           d.widget()->grab().save(QString::fromStdString(picturePath("system-report.png")));
                       // Ticked in all four runs, so a difference in m_doNotShow afterwards comes
                       // from the closing button alone.
                       d.CheckDlgButton(CSummaryAfterRecogDlg::IDC_DO_NOT_SHOW, BST_CHECKED);
                       postClick(d, button);
                   }}});
        EXPECT_EQ(dlg.DoModal(), button);
        EXPECT_EQ(dlg.m_doNotShow, button == IDOK ? 1 : 0) << button;
        EXPECT_EQ(caption, "System Report ");
        // The field shows one line each (it reads its line ends back as "\n").
        EXPECT_EQ(report, "Number of Systems Found = 7  system(s) found on 2 pages\n"
                          "Largest System Found = 5 part(s) found in 1 system on Page 3\n"
                          "Smallest System Found = 1 part(s) found in 6 systems\n");
        // rfind with start position 0 can match at the very beginning only, so this is a
        // starts-with test.
        EXPECT_EQ(advice.rfind("Light leaking into the margins", 0), 0u);
    }
}
