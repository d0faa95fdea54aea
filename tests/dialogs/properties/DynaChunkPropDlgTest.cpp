// The playback property dialog configured as the score view configures it, driven as a user would.

#include "app/settings/ProgramCatalogue.h"
#include "dialogs/properties/DynaChunkPropDlg.h"
#include "platform/dlg/SliderCtrl.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

using namespace vl::test;

namespace {

// Moves a slider as a drag ending at the value does.
void drag(CDynaChunkPropDlg& d, int id, int value)
{
    // Setting the position does not tell the dialog, so the scroll message is sent by hand. It
    // carries the code in the low word, the position in the high word and the slider's handle, by
    // which the two sliders can be told apart. The send returns after handling, so labels can be
    // read straight away.
    auto* slider = static_cast<CSliderCtrl*>(d.GetDlgItem(id));
    slider->SetPos(value);
    d.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, value), reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
}

int sliderAt(CDynaChunkPropDlg& d, int id)
{
    return static_cast<CSliderCtrl*>(d.GetDlgItem(id))->GetPos();
}

std::string textOf(CDynaChunkPropDlg& d, int id)
{
    CString s;
    d.GetDlgItemText(id, s);
    return s.str();
}

// A crescendo hairpin as the view sets it up: start and end velocity, the start not above the end.
void hairpin(CDynaChunkPropDlg& d, bool crescendo)
{
    d.m_caption = "Hairpin Properties";
    d.m_applyAllCaption = "Apply this velocity range to all Hairpins?";
    d.m_firstLabel = "Start:";
    d.m_secondLabel = "Ending:";
    d.m_minimum = 10;
    d.m_maximum = 127;
    // The two order flags are opposites, so exactly one coupling is active: a crescendo keeps the
    // start at or below the end, a decrescendo the end at or below the start. The starting values
    // of 40 and 100 swap with it and already obey the rule.
    d.m_firstNotAboveSecond = crescendo;
    d.m_secondNotAboveFirst = !crescendo;
    d.m_first = crescendo ? 40 : 100;
    d.m_second = crescendo ? 100 : 40;
    d.m_firstDefault = crescendo ? 50 : 105;
    d.m_secondDefault = crescendo ? 105 : 50;
    // Factory values equal the defaults here, so a test that has to tell them apart must set its
    // own afterwards.
    d.m_firstFactory = d.m_firstDefault;
    d.m_secondFactory = d.m_secondDefault;
}

} // namespace

TEST(DynaChunkPropDlg, CoupledSlidersKeepTheirOrderAndTheOneMovedWins)
{
    struct Case
    {
        // The first three members are the input; the last two are the values expected in both
        // sliders after the drag.
        bool crescendo;
        int slider, value;
        int first, second;
    };
    // A crescendo starts at 40 and 100, so a start of 120 passes the end and takes it along, while
    // 70 stays below it and leaves it alone. A decrescendo starts at 100 and 40, so an end of 110
    // lifts the start to 110.
    const Case cases[] = {
        {true, CDynaChunkPropDlg::IDC_FIRST_SLIDER, 120, 120, 120}, // start dragged above the end pulls it up
        {true, CDynaChunkPropDlg::IDC_SECOND_SLIDER, 20, 20, 20}, // end dragged below the start pulls it down
        {true, CDynaChunkPropDlg::IDC_FIRST_SLIDER, 70, 70, 100}, // in order: only the one moved
        {false, CDynaChunkPropDlg::IDC_SECOND_SLIDER, 110, 110,
         110}, // decrescendo: the end stays below the start
    };
    for (const Case& c : cases) {
        // A new dialog per row brings back the starting values, so no row depends on the one
        // before.
        CDynaChunkPropDlg dlg;
        hairpin(dlg, c.crescendo);
        runSteps({{whenShown<CDynaChunkPropDlg>(), [c] {
                       CDynaChunkPropDlg& d = *shown<CDynaChunkPropDlg>();
                       drag(d, c.slider, c.value);
                       // The labels must show the coupled values right after the drag; the members
                       // are compared once OK has closed the dialog.
                       EXPECT_EQ(textOf(d, CDynaChunkPropDlg::IDC_FIRST_VALUE), std::to_string(c.first));
                       EXPECT_EQ(textOf(d, CDynaChunkPropDlg::IDC_SECOND_VALUE), std::to_string(c.second));
                       postClick(d, IDOK);
                   }}});
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_first, c.first);
        EXPECT_EQ(dlg.m_second, c.second);
    }
}

TEST(DynaChunkPropDlg, DefaultsLoadOnRequestAndResetChangesOnlyTheDialogsDefaults)
{
    IPropertiesOwner program;
    BuildProgramSettings(program, "");
    IPropertiesOwner::SetProgramSettings(&program);
    // Remembered so that the end of the test can prove the registered store was left as it was.
    const int before[] = {program.GetSettingInt(1025), program.GetSettingInt(1026)};
    CDynaChunkPropDlg dlg;
    hairpin(dlg, true);
    // Factory values of 30 and 90 differ from the defaults of 50 and 105 and from the current 40
    // and 100, so a slider's position tells which pair was loaded.
    dlg.m_firstFactory = 30;
    dlg.m_secondFactory = 90;
    dlg.m_showName = true;
    // The first slider goes from 40 to 50 to 30. The clicks are not checked in the step that makes
    // them: the next step waits until the slider has reached the expected position.
    runSteps({{whenShown<CDynaChunkPropDlg>(),
               [] {
                   CDynaChunkPropDlg& d = *shown<CDynaChunkPropDlg>();
                   EXPECT_EQ(sliderAt(d, CDynaChunkPropDlg::IDC_FIRST_SLIDER), 40);
                   EXPECT_FALSE(d.GetDlgItem(CDynaChunkPropDlg::IDC_NONE)->IsWindowVisible());
                   EXPECT_TRUE(d.GetDlgItem(CDynaChunkPropDlg::IDC_NAME)->IsWindowVisible());
                   postClick(d, CDynaChunkPropDlg::IDC_BACK_TO_DEFAULT);
               }},
              {[] {
                   return shown<CDynaChunkPropDlg>() &&
                          sliderAt(*shown<CDynaChunkPropDlg>(), CDynaChunkPropDlg::IDC_FIRST_SLIDER) == 50;
               },
               [] {
                   CDynaChunkPropDlg& d = *shown<CDynaChunkPropDlg>();
                   EXPECT_EQ(sliderAt(d, CDynaChunkPropDlg::IDC_SECOND_SLIDER), 105);
                   d.widget()->grab().save(QString::fromStdString(picturePath("hairpin-properties.png")));
                   // The order matters: the reset replaces the dialog's defaults with the factory
                   // values, and only then does the second click load 30 instead of 50.
                   postClick(d, CDynaChunkPropDlg::IDC_RESET_DEFAULTS);
                   postClick(d, CDynaChunkPropDlg::IDC_BACK_TO_DEFAULT);
               }},
              {[] {
                   return shown<CDynaChunkPropDlg>() &&
                          sliderAt(*shown<CDynaChunkPropDlg>(), CDynaChunkPropDlg::IDC_FIRST_SLIDER) == 30;
               },
               [] {
                   CDynaChunkPropDlg& d = *shown<CDynaChunkPropDlg>();
                   d.SetDlgItemText(CDynaChunkPropDlg::IDC_NAME, "  cresc. molto ");
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The reset outlives Cancel: the flag and the new default stay in the object, where the caller
    // can find them, while the settings store is untouched.
    EXPECT_TRUE(dlg.m_resetPressed);
    EXPECT_EQ(dlg.m_firstDefault, 30);
    EXPECT_EQ(program.GetSettingInt(1025), before[0]) << "the dialog writes no setting";
    EXPECT_EQ(program.GetSettingInt(1026), before[1]);
    // The store is a local object, so it must be unregistered before it goes out of scope.
    IPropertiesOwner::SetProgramSettings(nullptr);
}

TEST(DynaChunkPropDlg, NoneSwitchesTheSecondValueOffAndTheNameIsTrimmed)
{
    CDynaChunkPropDlg dlg;
    dlg.m_caption = "Slur Properties";
    // A slur has just one value, so the first slider is hidden and the second one is used,
    // together with the box that switches it off.
    dlg.m_hideFirst = true;
    dlg.m_hideNone = false;
    dlg.m_secondLabel = "Extend duration:\n (in %)";
    dlg.m_minimum = 10;
    dlg.m_maximum = 50;
    dlg.m_second = 25;
    dlg.m_showName = true;
    runSteps({{whenShown<CDynaChunkPropDlg>(), [] {
                   CDynaChunkPropDlg& d = *shown<CDynaChunkPropDlg>();
                   EXPECT_TRUE(d.GetDlgItem(CDynaChunkPropDlg::IDC_SECOND_SLIDER)->IsWindowEnabled());
                   EXPECT_FALSE(d.GetDlgItem(CDynaChunkPropDlg::IDC_FIRST_SLIDER)->IsWindowVisible());
                   ::SendMessage(d.GetDlgItem(CDynaChunkPropDlg::IDC_NONE)->GetSafeHwnd(), BM_CLICK, 0, 0);
                   // The click was sent, not posted, so the slider is already disabled here.
                   EXPECT_FALSE(d.GetDlgItem(CDynaChunkPropDlg::IDC_SECOND_SLIDER)->IsWindowEnabled());
                   d.SetDlgItemText(CDynaChunkPropDlg::IDC_NAME, "  legato ");
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.m_none);
    // Choosing none sets a flag and keeps the number: the 25 survives.
    EXPECT_EQ(dlg.m_second, 25);
    EXPECT_EQ(dlg.m_name, CString("legato"));
}
