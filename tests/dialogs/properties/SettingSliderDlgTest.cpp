// The arpeggio and trill property dialogs driven as a user would: the slider, the defaults and the
// examples.

#include "dialogs/properties/ArpeggioPropDlg.h"
#include "dialogs/properties/TrillPropDlg.h"
#include "platform/dlg/SliderCtrl.h"
#include "tests/dialogs/properties/PropertyDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

using namespace vl::test;

namespace {

// Both dialogs use the same slider id, so one helper serves them. The scroll message is needed
// because setting the position alone does not notify the dialog.
void drag(CDialog& d, int position)
{
    auto* slider = static_cast<CSliderCtrl*>(d.GetDlgItem(CSettingSliderDlg::IDC_SLIDER));
    slider->SetPos(position);
    d.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
}

int sliderAt(CDialog& d)
{
    return static_cast<CSliderCtrl*>(d.GetDlgItem(CSettingSliderDlg::IDC_SLIDER))->GetPos();
}

// The click is sent, so the dialog has handled it when this returns and the slider or a label can
// be read on the next line.
void press(CDialog& d, int id)
{
    ::SendMessage(d.GetDlgItem(id)->GetSafeHwnd(), BM_CLICK, 0, 0);
}

std::string textOf(CDialog& d, int id)
{
    CString text;
    d.GetDlgItemText(id, text);
    return text.c_str();
}

} // namespace

using SettingSliders = PropertyDialogs;

TEST(ArpeggioStyles, FiveStepsAndStylesBetweenThemShowInTheMiddle)
{
    // The multiples of 32 from 0 to 128 are the five steps. Anything else, whether between them
    // like 40 or outside like -32 and 255, shows at position 2.
    const int styles[] = {0, 32, 64, 96, 128, 40, -32, 160, 255};
    const int positions[] = {0, 1, 2, 3, 4, 2, 2, 2, 2};
    for (size_t i = 0; i < std::size(styles); ++i)
        EXPECT_EQ(CArpeggioPropDlg::PositionOfStyle(styles[i]), positions[i]) << styles[i];
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(CArpeggioPropDlg::StyleAt(p), 32 * p);
}

TEST_F(SettingSliders, ArpeggioResetWritesTheSettingAtOnceEvenWhenCancelled)
{
    using Dlg = CArpeggioPropDlg;
    m_program.SetSettingInt(Dlg::kSettingStyle, 96);
    // Both ways of closing run the same script, so the differences below come from the button
    // alone.
    for (const int button : {IDCANCEL, IDOK}) {
        Dlg dlg;
        dlg.m_value = 128;
        std::vector<int> seen;
        runSteps({{whenShown<Dlg>(), [&] {
                       Dlg& d = *shown<Dlg>();
                       seen.push_back(sliderAt(d));
                       press(d, Dlg::IDC_BACK_TO_DEFAULT);
                       seen.push_back(sliderAt(d));
                       press(d, Dlg::IDC_RESET_DEFAULTS);
                       seen.push_back(sliderAt(d)); // the slider stays
                       drag(d, 1);
                       press(d, Dlg::IDC_APPLY_ALL);
                       if (button == IDOK)
                           d.widget()->grab().save(QString::fromStdString(picturePath("arpeggio-properties.png")));
                       postClick(d, button);
                   }}});
        ASSERT_EQ(dlg.DoModal(), button);
        // Style 128 opens at position 4, the stored 96 puts the slider at 3, and the reset leaves
        // it there.
        EXPECT_EQ(seen, (std::vector<int>{4, 3, 3}));
        // The setting reads 32 after Cancel as well, so writing it does not depend on OK. The
        // value and the apply-to-all flag below do.
        EXPECT_EQ(m_program.GetSettingInt(Dlg::kSettingStyle), 32) << "written at once";
        EXPECT_EQ(dlg.m_value, button == IDOK ? 32 : 128);
        EXPECT_EQ(dlg.m_applyAll, button == IDOK);
        // The store belongs to the fixture and is shared by both rounds, so the second one needs
        // its 96 back.
        m_program.SetSettingInt(Dlg::kSettingStyle, 96);
    }
}

TEST_F(SettingSliders, TrillExamplesFollowTheLevelAndTheSettingKeepsSixBits)
{
    using Dlg = CTrillPropDlg;
    // 64 + 12 = 76, and its lower six bits are 12, which is the level that the default button has
    // to load.
    m_program.SetSettingInt(Dlg::kSettingLevel, 64 + 12); // the seventh bit is not the level's
    Dlg dlg;
    dlg.m_value = 5;
    std::vector<std::string> examples, levels;
    // The texts are gathered in order: five examples and the level at 5, then level and last
    // example after the drag to 32, then the level from the setting.
    runSteps({{whenShown<Dlg>(), [&] {
                   Dlg& d = *shown<Dlg>();
                   for (int e = 0; e < Dlg::kExamples; ++e)
                       examples.push_back(textOf(d, Dlg::IDC_EXAMPLE + e));
                   levels.push_back(textOf(d, Dlg::IDC_LEVEL));
                   drag(d, 32);
                   levels.push_back(textOf(d, Dlg::IDC_LEVEL));
                   examples.push_back(textOf(d, Dlg::IDC_EXAMPLE + 4));
                   press(d, Dlg::IDC_BACK_TO_DEFAULT);
                   levels.push_back(textOf(d, Dlg::IDC_LEVEL));
                   d.widget()->grab().save(QString::fromStdString(picturePath("trill-properties.png")));
                   press(d, Dlg::IDC_FUTURE_FILES);
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The numbers fit four times the level, halved from one example to the next and rounded up to
    // an even number: 20, 10, 5, 2.5 and 1.25 give 20, 10, 6, 4 and 2. At level 32 the last one is
    // 128 / 16 = 8.
    EXPECT_EQ(examples, (std::vector<std::string>{"20", "10", "6", "4", "2", "8"}));
    EXPECT_EQ(levels, (std::vector<std::string>{"5", "32", "12"}));
    EXPECT_EQ(dlg.m_value, 12);
    EXPECT_TRUE(dlg.m_futureFiles);
    // This button was not pressed, and the one for future files must not set its flag.
    EXPECT_FALSE(dlg.m_applyAll);
    // Levels 1 and 32 at the ends of the table.
    EXPECT_EQ(Dlg::SubNotes(1, 4), 2);
    EXPECT_EQ(Dlg::SubNotes(32, 0), 128);
    EXPECT_EQ(Dlg::SubNotes(32, 4), 8);
}
