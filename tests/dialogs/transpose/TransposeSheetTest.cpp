// The transpose sheet driven as a user would: its two pages over a measure in D major, the remembered
// choices in a private settings store.

#include "app/settings/ProgramCatalogue.h"
#include "dialogs/transpose/TransposeSheet.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/ScrollBar.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/elements/ChordFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QLineEdit>

using namespace vl::test;

namespace {

// Sends the page the message a scroll bar sends its parent, with the bar's own handle in lParam.
// The position word is 0, so this suits the line and page codes but not the thumb codes, which
// carry a position.
void scroll(CTransposeTypePage& page, UINT code)
{
    ::SendMessage(page.GetSafeHwnd(), WM_VSCROLL, MAKEWPARAM(code, 0),
                  reinterpret_cast<LPARAM>(page.GetDlgItem(CTransposeTypePage::IDC_SCROLL)->GetSafeHwnd()));
}

// SendMessage returns only once the button has handled the click, so callers can check the page's
// new state on the next line.
void click(CWnd& page, int id)
{
    ::SendMessage(page.GetDlgItem(id)->GetSafeHwnd(), BM_CLICK, 0, 0);
}

// Looked up afresh on each call, so steps need no captured pointer, and the result can serve as a
// condition for whether the sheet is still up.
CTransposeSheet* sheet()
{
    return shown<CTransposeSheet>();
}

// Puts m_program in place as the program settings for the length of one test, so the values a
// sheet loads and saves can be read back here without touching real ones.
class TransposeSheet : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        BuildProgramSettings(m_program, "");
        IPropertiesOwner::SetProgramSettings(&m_program);
        // Two sharps, so the sheet opens on D major and a start key of 2.
        m_score.setKey(2, CKeySignatureChunk::kSharps);
    }
    void TearDown() override
    {
        // The settings are registered by address, so they are taken out before m_program is
        // destroyed along with the fixture.
        IPropertiesOwner::SetProgramSettings(nullptr);
        PageDialogs::TearDown();
    }
    // The 24 is the last bar: it fills the "through" field when nothing is selected and is the
    // upper limit in the range message. A null selection leaves the "selected" choice disabled.
    std::unique_ptr<CTransposeSheet> make(const CTransposeRangePage::Selection* selection = nullptr)
    {
        return std::make_unique<CTransposeSheet>(nullptr, m_score.measure, 2, 1, 24,
                                                 std::vector<CString>{"Flute", "Oboe"}, selection);
    }
    // Reads the six settings in id order, so index i holds id 784 + i; index 1 is the mode and
    // index 3 the semitones.
    std::vector<int> stored() const
    {
        std::vector<int> values;
        for (UINT id = 784; id <= 789; ++id)
            values.push_back(m_program.GetSettingInt(id));
        return values;
    }

    IPropertiesOwner m_program;
    ChordFixture m_score;
};

} // namespace

TEST_F(TransposeSheet, StoredValuesOutsideTheirRangesReadAsDefaults)
{
    // Each id gets a value its setting cannot take. Load replaces such a value with the default
    // instead of moving it to the nearest limit: 99 semitones read as 0, not 12.
    const std::vector<std::pair<UINT, int>> damaged = {{784, -5}, {785, 7}, {786, -3}, {787, 99}, {788, -9}, {789, 4}};
    for (auto [id, value] : damaged)
        m_program.SetSettingInt(id, value);
    CTransposeSettings s;
    s.Load();
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.direction, 2);
    EXPECT_EQ(s.semitones, 0);
    EXPECT_EQ(s.octaves, 0);
    EXPECT_EQ(s.strategy, 1);
    EXPECT_TRUE(s.adjustStems);
    EXPECT_TRUE(s.transposeSymbols);
    EXPECT_FALSE(s.askForChord);

    s.mode = 2;
    s.semitones = -5;
    s.moveRests = true;
    s.adjustStems = false;
    s.Save();
    // The yes/no choices share id 784 as bits, here 4 | 16 = 20 with adjustStems off. Mode,
    // direction, semitones, octaves and strategy follow; direction 2 and strategy 1 are still the
    // defaults that Load supplied.
    EXPECT_EQ(stored(), (std::vector<int>{4 | 16, 2, 2, -5, 0, 1}));
}

// Keys count sharps as positive and flats as negative. A line up adds one: 2 (D) becomes 3 (A). A
// page down goes to 0 (C), a line up to 1 (G), and two more pages down reach -7 (C flat).
TEST_F(TransposeSheet, KeyNamesFollowTheScrollBarWithinSevenFlatsAndSevenSharps)
{
    auto s = make();
    int key = 99;
    // The steps are handed over before DoModal, because DoModal does not return until the sheet
    // closes; each action runs inside it once its condition holds.
    runSteps({{whenShown<CTransposeSheet>(), [&] {
                   CTransposeTypePage& page = sheet()->GetTypePage();
                   click(page, CTransposeTypePage::IDC_MODE_KEY);
                   EXPECT_EQ(textOf(page, CTransposeTypePage::IDC_MAJOR), "D Major");
                   EXPECT_EQ(textOf(page, CTransposeTypePage::IDC_MINOR), "B Minor");
                   scroll(page, SB_LINEUP);
                   EXPECT_EQ(textOf(page, CTransposeTypePage::IDC_MAJOR), "A Major");
                   EXPECT_EQ(textOf(page, CTransposeTypePage::IDC_MINOR), "F# Minor");
                   scroll(page, SB_PAGEDOWN); // to the middle: C major
                   EXPECT_EQ(textOf(page, CTransposeTypePage::IDC_MAJOR), "C Major");
                   scroll(page, SB_LINEUP);
                   EXPECT_EQ(textOf(page, CTransposeTypePage::IDC_MAJOR), "G Major");
                   EXPECT_EQ(textOf(page, CTransposeTypePage::IDC_MINOR), "E Minor");
                   scroll(page, SB_PAGEDOWN);
                   scroll(page, SB_PAGEDOWN); // seven flats
                   // Already at the lowest key, so this line down must leave the key at -7.
                   scroll(page, SB_LINEDOWN);
                   EXPECT_EQ(textOf(page, CTransposeTypePage::IDC_MAJOR), "Cb Major");
                   EXPECT_EQ(textOf(page, CTransposeTypePage::IDC_MINOR), "Ab Minor");
                   EXPECT_EQ(page.GetKey(), -7);
                   page.widget()->grab().save(QString::fromStdString(picturePath("transpose-type-page.png")));
                   postClick(*sheet(), IDOK);
               }}});
    EXPECT_EQ(s->DoModal(), IDOK);
    // The sheet object outlives its window, so its pages still answer after DoModal has returned.
    // The chosen key is now -7 while the start key stays 2.
    key = s->GetTypePage().GetKey();
    EXPECT_EQ(key, -7);
    EXPECT_EQ(s->GetTypePage().GetStartKey(), 2);
    EXPECT_EQ(s->GetSettings().mode, 1);
}

TEST_F(TransposeSheet, LeavingKeyModeDropsTheKeyAndOnlyTheClefChanges)
{
    auto s = make();
    runSteps({{whenShown<CTransposeSheet>(), [&] {
                   CTransposeTypePage& page = sheet()->GetTypePage();
                   click(page, CTransposeTypePage::IDC_MODE_KEY);
                   scroll(page, SB_LINEUP);
                   EXPECT_EQ(page.GetKey(), 3);
                   click(page, CTransposeTypePage::IDC_MODE_CLEF);
                   EXPECT_TRUE(enabled(page, CTransposeTypePage::IDC_OCTAVES));
                   EXPECT_FALSE(enabled(page, CTransposeTypePage::IDC_MOVE_NOTES));
                   EXPECT_FALSE(enabled(page, CTransposeTypePage::IDC_SEMITONES));
                   // In clef mode the same scroll bar steps through clefs, so this changes the
                   // clef and not the key.
                   scroll(page, SB_LINEDOWN); // treble to bass
                   page.widget()->grab().save(QString::fromStdString(picturePath("transpose-clef-page.png")));
                   postClick(*sheet(), IDOK);
               }}});
    ASSERT_EQ(s->DoModal(), IDOK);
    EXPECT_EQ(s->GetTypePage().GetKey(), 2) << "the start key is back";
    EXPECT_EQ(s->GetTypePage().GetClef(), 2);
    // The modes are numbered 0 for clef, 1 for key and 2 for pitch; the same number is stored
    // under id 785.
    EXPECT_EQ(s->GetSettings().mode, 0);
    EXPECT_EQ(m_program.GetSettingInt(785), 0);
}

TEST_F(TransposeSheet, TwentySemitonesAreStoredAsTwelveAndCancelStoresNothing)
{
    // Taken before any sheet exists, so the comparison after Cancel covers all six settings,
    // including the mode the click changed.
    const std::vector<int> before = stored();
    {
        auto s = make();
        runSteps({{whenShown<CTransposeSheet>(), [&] {
                       CTransposeTypePage& page = sheet()->GetTypePage();
                       click(page, CTransposeTypePage::IDC_MODE_PITCH);
                       page.SetDlgItemText(CTransposeTypePage::IDC_SEMITONES, "20");
                       postClick(*sheet(), IDCANCEL);
                   }}});
        EXPECT_EQ(s->DoModal(), IDCANCEL);
        EXPECT_EQ(stored(), before);
    }
    auto s = make();
    runSteps({{whenShown<CTransposeSheet>(), [&] {
                   CTransposeTypePage& page = sheet()->GetTypePage();
                   click(page, CTransposeTypePage::IDC_MODE_PITCH);
                   EXPECT_FALSE(enabled(page, CTransposeTypePage::IDC_SCROLL));
                   EXPECT_TRUE(enabled(page, CTransposeTypePage::IDC_ENHARMONIC));
                   page.SetDlgItemText(CTransposeTypePage::IDC_SEMITONES, "20");
                   postClick(*sheet(), IDOK);
               }}});
    ASSERT_EQ(s->DoModal(), IDOK);
    // A typed number that is too large is cut to the limit of 12, both in the sheet's settings and
    // in the store, unlike a stored one, which Load would reset to 0.
    EXPECT_EQ(s->GetSettings().semitones, 12);
    EXPECT_EQ(m_program.GetSettingInt(787), 12);
    EXPECT_EQ(m_program.GetSettingInt(785), 2);
}

TEST_F(TransposeSheet, ANumberFieldWithoutAnIntegerKeepsTheSheetOpen)
{
    std::vector<std::string> messages;
    // The hook answers the message box itself, so no box waits for a user, and it keeps the text
    // for the checks below.
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& request) {
        messages.push_back(request.text.str());
        return IDOK;
    });
    auto s = make();
    // The second step waits until the message has come and the sheet is still shown, which proves
    // that the first OK was refused. It then corrects the text to -3 and tries again.
    runSteps({{whenShown<CTransposeSheet>(),
               [&] {
                   CTransposeTypePage& page = sheet()->GetTypePage();
                   click(page, CTransposeTypePage::IDC_MODE_PITCH);
                   page.SetDlgItemText(CTransposeTypePage::IDC_SEMITONES, "three");
                   postClick(*sheet(), IDOK);
               }},
              {[&] { return !messages.empty() && sheet(); },
               [] {
                   sheet()->GetTypePage().SetDlgItemText(CTransposeTypePage::IDC_SEMITONES, "-3");
                   postClick(*sheet(), IDOK);
               }}});
    ASSERT_EQ(s->DoModal(), IDOK);
    vl::setMessageBoxHook(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Please enter an integer.");
    EXPECT_EQ(s->GetSettings().semitones, -3);
}

TEST_F(TransposeSheet, TheVoiceListNeedsOneStaffAndPitchMode)
{
    auto s = make();
    runSteps({{whenShown<CTransposeSheet>(), [&] {
                   CTransposeTypePage& type = sheet()->GetTypePage();
                   click(type, CTransposeTypePage::IDC_MODE_KEY);
                   // The range page is activated before its controls are used, since a property
                   // sheet creates a page's window when that page is first shown.
                   ASSERT_TRUE(sheet()->SetActivePage(1));
                   CTransposeRangePage& range = sheet()->GetRangePage();
                   EXPECT_FALSE(enabled(range, CTransposeRangePage::IDC_SELECTED)) << "no selection";
                   EXPECT_EQ(range.GetKind(), CTransposeRangePage::kEntireScore);
                   EXPECT_EQ(textOf(range, CTransposeRangePage::IDC_FROM), "1");
                   EXPECT_EQ(textOf(range, CTransposeRangePage::IDC_THROUGH), "24");
                   EXPECT_FALSE(enabled(range, CTransposeRangePage::IDC_FROM));
                   // "All Parts" is entry 0, so staff entries count from 1: Flute is 1 and Oboe is
                   // 2.
                   EXPECT_EQ(entries(range, CTransposeRangePage::IDC_STAFF),
                             (std::vector<std::string>{"All Parts", "Flute", "Oboe"}));
                   EXPECT_TRUE(choose(range, CTransposeRangePage::IDC_STAFF, "Oboe"));
                   EXPECT_FALSE(enabled(range, CTransposeRangePage::IDC_VOICE)) << "key mode";
                   ASSERT_TRUE(sheet()->SetActivePage(0));
                   click(type, CTransposeTypePage::IDC_MODE_PITCH);
                   ASSERT_TRUE(sheet()->SetActivePage(1));
                   // Oboe was chosen in key mode, but switching to pitch mode puts the list back
                   // to entry 0, so the staff has to be chosen again before the voice list opens.
                   EXPECT_EQ(range.GetStaffEntry(), 0) << "pitch mode starts on all staves";
                   EXPECT_FALSE(enabled(range, CTransposeRangePage::IDC_VOICE));
                   EXPECT_TRUE(choose(range, CTransposeRangePage::IDC_STAFF, "Oboe"));
                   EXPECT_TRUE(enabled(range, CTransposeRangePage::IDC_VOICE));
                   EXPECT_TRUE(choose(range, CTransposeRangePage::IDC_VOICE, "Voice 2"));
                   click(range, CTransposeRangePage::IDC_MEASURES);
                   EXPECT_TRUE(enabled(range, CTransposeRangePage::IDC_FROM));
                   range.SetDlgItemText(CTransposeRangePage::IDC_FROM, "3");
                   range.SetDlgItemText(CTransposeRangePage::IDC_THROUGH, "5");
                   range.widget()->grab().save(QString::fromStdString(picturePath("transpose-limits-page.png")));
                   postClick(*sheet(), IDOK);
               }}});
    ASSERT_EQ(s->DoModal(), IDOK);
    const CTransposeRangePage& range = s->GetRangePage();
    EXPECT_EQ(range.GetKind(), CTransposeRangePage::kMeasures);
    EXPECT_EQ(range.GetStaffEntry(), 2);
    EXPECT_EQ(range.GetVoiceEntry(), 2);
    EXPECT_EQ(range.GetFirstBar(), 3);
    EXPECT_EQ(range.GetLastBar(), 5);
}

TEST_F(TransposeSheet, ASelectionStartsOnTheSelectedAreaWithTheStaffListOff)
{
    // Bars 4 to 9 take the place of the whole score's 1 to 24 as the starting contents of the two
    // bar fields.
    const CTransposeRangePage::Selection selection{4, 9};
    auto s = make(&selection);
    std::vector<std::string> messages;
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& request) {
        messages.push_back(request.text.str());
        return IDOK;
    });
    // The OK with bar 30 is refused and leaves the sheet open, so the second step must cancel it,
    // or DoModal would not return.
    runSteps({{whenShown<CTransposeSheet>(),
               [&] {
                   ASSERT_TRUE(sheet()->SetActivePage(1));
                   CTransposeRangePage& range = sheet()->GetRangePage();
                   EXPECT_TRUE(enabled(range, CTransposeRangePage::IDC_SELECTED));
                   EXPECT_EQ(textOf(range, CTransposeRangePage::IDC_FROM), "4");
                   EXPECT_EQ(textOf(range, CTransposeRangePage::IDC_THROUGH), "9");
                   EXPECT_FALSE(enabled(range, CTransposeRangePage::IDC_STAFF));
                   click(range, CTransposeRangePage::IDC_MEASURES);
                   EXPECT_TRUE(enabled(range, CTransposeRangePage::IDC_STAFF));
                   range.SetDlgItemText(CTransposeRangePage::IDC_THROUGH, "30");
                   postClick(*sheet(), IDOK);
               }},
              {[&] { return !messages.empty(); }, [] { postClick(*sheet(), IDCANCEL); }}});
    EXPECT_EQ(s->DoModal(), IDCANCEL);
    // The hook holds a reference to the local messages, so it is removed before they go out of
    // scope.
    vl::setMessageBoxHook(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // The lower limit is the 4 that the "from" field still holds, and the upper one is the last
    // bar given in make.
    EXPECT_EQ(messages[0], "Please enter an integer between 4 and 24.");
}
