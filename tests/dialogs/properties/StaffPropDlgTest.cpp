// The staff property dialog driven as a user would: staff types, the range they imply, the drum set.

#include "dialogs/drums/DrumSetDlg.h"
#include "dialogs/properties/StaffPropDlg.h"
#include "platform/dlg/MessageBox.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

using namespace vl::test;

namespace {

void click(CWnd& d, int id)
{
    ::SendMessage(d.GetDlgItem(id)->GetSafeHwnd(), BM_CLICK, 0, 0);
}

} // namespace

TEST(StaffPropDlg, StaffTypesAreFoundByTheirLinesAndFamily)
{
    struct Case
    {
        int lines;
        std::int32_t lowest;
        bool dropped;
        int family;
        bool found;
        int row;
    };
    const Case cases[] = {
        {5, 32768, false, CStaffPropDlg::kStandard, true, 0},
        {6, 32767, false, CStaffPropDlg::kTablature, true, 1},
        {4, 32769, false, CStaffPropDlg::kTablature, true, 3},
        {3, 32770, true, CStaffPropDlg::kPercussion, true, 5},
        {3, 32770, false, CStaffPropDlg::kPercussion, true, 6},
        {7, 32766, false, CStaffPropDlg::kTablature, false, 6},
    };
    CStaffPropDlg dlg;
    for (const Case& c : cases) {
        EXPECT_EQ(dlg.FindStaffType(c.lines, c.lowest, c.dropped, c.family), c.found) << c.lines;
        EXPECT_EQ(dlg.m_type, c.row) << c.lines;
    }
    int lines = 0;
    std::int32_t lowest = 0;
    bool dropped = false;
    int family = -1;
    dlg.m_type = 5;
    dlg.GetStaffType(lines, lowest, dropped, family);
    EXPECT_EQ(std::make_tuple(lines, lowest, dropped, family), std::make_tuple(3, 32770, true, 1));
}

TEST(StaffPropDlg, AStaffTypeIsForTheWholePartUnlessARangeWasChosenFirst)
{
    for (const bool rangeFirst : {false, true}) {
        CStaffPropDlg dlg;
        dlg.m_name = "Bass";
        runSteps({{whenShown<CStaffPropDlg>(), [rangeFirst] {
                       CStaffPropDlg& d = *shown<CStaffPropDlg>();
                       EXPECT_FALSE(enabled(d, CStaffPropDlg::IDC_TYPE));
                       EXPECT_FALSE(enabled(d, CStaffPropDlg::IDC_VISIBILITY));
                       EXPECT_FALSE(enabled(d, CStaffPropDlg::IDC_LINE_SPACING)) << "no current line";
                       if (rangeFirst) {
                           EXPECT_TRUE(choose(d, CStaffPropDlg::IDC_RANGE, "System+"));
                       }
                       click(d, CStaffPropDlg::IDC_APPLY_TYPE);
                       EXPECT_TRUE(enabled(d, CStaffPropDlg::IDC_TYPE));
                       EXPECT_TRUE(choose(d, CStaffPropDlg::IDC_TYPE, "4-string Bass Guitar TAB"));
                       EXPECT_FALSE(enabled(d, CStaffPropDlg::IDC_DRUM_SET));
                       if (!rangeFirst)
                           d.widget()->grab().save(QString::fromStdString(picturePath("staff-properties.png")));
                       postClick(d, IDOK);
                   }}});
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_range, rangeFirst ? CStaffPropDlg::kSystemOn : CStaffPropDlg::kEntirePart);
        EXPECT_TRUE(dlg.m_applyType);
        EXPECT_EQ(dlg.m_type, 3);
    }
}

TEST(StaffPropDlg, MeasuresStayWithinTwentyAndTheDrumSetComesBackChanged)
{
    std::vector<std::string> messages;
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& request) {
        messages.push_back(request.text.str());
        return IDOK;
    });
    CStaffPropDlg dlg;
    dlg.m_applyType = TRUE;
    dlg.m_type = 7; // 4-line percussion
    int drumLines = 0;
    runSteps({{whenShown<CStaffPropDlg>(),
               [] {
                   CStaffPropDlg& d = *shown<CStaffPropDlg>();
                   EXPECT_TRUE(enabled(d, CStaffPropDlg::IDC_DRUM_SET));
                   click(d, CStaffPropDlg::IDC_SET_MEASURES);
                   d.SetDlgItemText(CStaffPropDlg::IDC_MEASURES, "25");
                   postClick(d, IDOK);
               }},
              {[&] { return !messages.empty() && shown<CStaffPropDlg>(); },
               [] {
                   CStaffPropDlg& d = *shown<CStaffPropDlg>();
                   d.SetDlgItemText(CStaffPropDlg::IDC_MEASURES, "6");
                   postClick(d, CStaffPropDlg::IDC_DRUM_SET);
               }},
              {whenShown<CDrumSetDlg>(),
               [&] {
                   CDrumSetDlg& drums = *shown<CDrumSetDlg>();
                   drumLines = drums.m_lineCount;
                   postClick(drums, IDOK);
               }},
              {whenShown<CStaffPropDlg>(), [] { postClick(*shown<CStaffPropDlg>(), IDOK); }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    vl::setMessageBoxHook(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Please enter an integer between 1 and 20.");
    EXPECT_EQ(dlg.m_measures, 6);
    EXPECT_EQ(drumLines, 4);
    EXPECT_TRUE(dlg.m_drumMapChanged);
}
