// The barline property dialog filled from real barlines and driven as a user would.

#include "dialogs/properties/BarlinePropertiesDlg.h"
#include "elements/BarlineChunk.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <memory>

using namespace vl::test;

namespace {

// The two parameters are written directly into the element, so a value that the dialog has no
// choice for, such as a layout of 9, can be set up as well.
std::unique_ptr<CBarlineChunk> barline(std::int32_t kind, std::int32_t repeat, std::int32_t layout)
{
    auto b = std::make_unique<CBarlineChunk>(1000, kind);
    b->SetParamDirect(CBarlineChunk::kParamRepeatCount, repeat);
    b->SetParamDirect(CBarlineChunk::kParamPageLayout, layout);
    return b;
}

} // namespace

TEST(BarlineProperties, FieldsComeFromTheBarlineAndTheDocument)
{
    struct Case
    {
        // The label is printed with a failed check, since the rows share one loop. Kind, repeat,
        // layout and locked are the input; the remaining members are the expected fields.
        const char* what;
        std::int32_t kind, repeat, layout;
        bool locked;
        bool repeatEnabled, playbackEnabled;
        int pageLayout;
    };
    // The repeat count is open for the left, double and final left repeats, but not for a right
    // repeat. Playback is closed only in the locked row, and the unknown layout 9 falls back to 0.
    const Case cases[] = {
        {"left repeat of three", CBarlineChunk::kLeftRepeat, 3, 1, false, true, true, 1},
        {"double repeat", CBarlineChunk::kDoubleRepeat, 2, 2, false, true, true, 2},
        {"repeat at a line's end", CBarlineChunk::kLeftRepeatFinal, 2, 0, false, true, true, 0},
        {"plain barline", CBarlineChunk::kSingle, 2, 0, false, false, true, 0},
        {"right repeat", CBarlineChunk::kRightRepeat, 2, 0, false, false, true, 0},
        {"unknown layout, all played as written", CBarlineChunk::kSingle, 2, 9, true, false, false, 0},
    };
    for (const Case& c : cases) {
        const auto b = barline(c.kind, c.repeat, c.layout);
        const CBarlinePropertiesDlg::Fields f = CBarlinePropertiesDlg::FieldsOf(*b, nullptr, c.locked);
        EXPECT_EQ(f.repeatEnabled, c.repeatEnabled) << c.what;
        EXPECT_EQ(f.playbackEnabled, c.playbackEnabled) << c.what;
        EXPECT_EQ(f.pageLayout, c.pageLayout) << c.what;
        // The count is carried over even where its list is disabled.
        EXPECT_EQ(f.repeatCount, c.repeat) << c.what;
    }
}

TEST(BarlineProperties, ACountTheListCannotShowComesBackUnlessChanged)
{
    CBarlinePropertiesDlg::Fields fields;
    fields.repeatEnabled = true;
    // The repeat list has no entry for 12, so the dialog opens with nothing selected, which Qt
    // reports as index -1. OK must then hand back 12 instead of deriving a count from that index.
    fields.repeatCount = 12;
    fields.playbackEnabled = false;
    {
        CBarlinePropertiesDlg dlg(fields);
        runSteps({{whenShown<CBarlinePropertiesDlg>(), [] {
                       CBarlinePropertiesDlg& d = *shown<CBarlinePropertiesDlg>();
                       EXPECT_EQ(comboOf(d, CBarlinePropertiesDlg::IDC_REPEAT)->currentIndex(), -1);
                       EXPECT_FALSE(d.GetDlgItem(CBarlinePropertiesDlg::IDC_PLAYBACK)->IsWindowEnabled());
                       EXPECT_FALSE(d.GetDlgItem(CBarlinePropertiesDlg::IDC_SPLIT)->IsWindowEnabled());
                       // Changing another field shows that OK does collect the controls, so the
                       // unchanged 12 is not just the result of nothing being read.
                       d.CheckDlgButton(CBarlinePropertiesDlg::IDC_INVISIBLE, BST_CHECKED);
                       postClick(d, IDOK);
                   }}});
        // The fields are worth checking only after an accepted dialog, so any other result ends
        // the test here.
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetFields().repeatCount, 12);
        EXPECT_TRUE(dlg.GetFields().invisible);
    }
    CBarlinePropertiesDlg dlg(fields);
    runSteps({{whenShown<CBarlinePropertiesDlg>(), [] {
                   CBarlinePropertiesDlg& d = *shown<CBarlinePropertiesDlg>();
                   EXPECT_TRUE(choose(d, CBarlinePropertiesDlg::IDC_REPEAT, "5"));
                   EXPECT_TRUE(choose(d, CBarlinePropertiesDlg::IDC_PAGE_LAYOUT,
                                      "Never break system at this barline"));
                   d.widget()->grab().save(QString::fromStdString(picturePath("barline-properties.png")));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Once an entry is chosen, it replaces the 12. The chosen layout text stands for the value 2.
    EXPECT_EQ(dlg.GetFields().repeatCount, 5);
    EXPECT_EQ(dlg.GetFields().pageLayout, 2);
}
