/*
 * Drives the dialog for a new score or part through its widgets and checks the settings and the
 * staff layout it hands over. Most tests prepare numbered program settings, queue steps that act
 * on the shown dialog, run it modally and then read its members. The settings object is shared
 * between test and dialog: entry 224 holds the last system type, and 225 to 230 hold the user's
 * own numbers for the Custom type. Settings and a replaced template table have to be in place
 * before the dialog is run, because it fills its fields from them when it opens.
 */
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include "app/settings/ProgramCatalogue.h"
#include "dialogs/NewEmfDlg.h"
#include "dialogs/TempoDlg.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "score/Score.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QWidget>

#include <sstream>

using namespace vl::test;

namespace {

// Each of the six number fields has its spin button on the next id, for example 1020 for the
// staves and 1021 for their spin. The checks below compute the spin ids that way, so a renumbering
// has to keep the pairs together.
constexpr int IDC_NEW_EMF_DLG_TITLE = 1001, IDC_NEW_EMF_DLG_COMPOSER = 1002, IDC_SYSTEM = 1003,
              IDC_NEW_EMF_DLG_SHOW_TITLE = 1010, IDC_NEW_EMF_DLG_PART_NAME = 1012, IDC_SYSTEM_LABEL = 1013,
              IDC_STAVES = 1020, IDC_SYSTEMS = 1022, IDC_NEW_EMF_DLG_MEASURES = 1024,
              IDC_STAFF_SPACING = 1026, IDC_SYSTEM_SPACING = 1028, IDC_LINE_SPACING = 1030,
              IDC_INSERT_CLEFS = 1032, IDC_PAGE_SETUP = 1040, IDC_TEMPO = 1041;
// This order, with measures third and the three spacings last, is the order of the literals the
// tests compare with numbers().
constexpr int kNumbers[] = {IDC_STAVES,        IDC_SYSTEMS,        IDC_NEW_EMF_DLG_MEASURES,
                            IDC_STAFF_SPACING, IDC_SYSTEM_SPACING, IDC_LINE_SPACING};
// The page setup dialog's Apply button.
constexpr int IDC_PAGE_SETUP_APPLY = 1030;
// The values 1002 and 1030 also name the composer and line spacing fields of the new score dialog.
// That does no harm as long as an id is looked up in the dialog it belongs to.
constexpr int IDC_PAGE_SETUP_PAPER = 1002;

// A name's position is the type number kept in setting 224 and in systemType: "Solo / Part" is 0,
// "Piano" 1, "Duet" 10, "Orchestra" 15 and "Custom" 17.
const std::vector<std::string> kTypeNames = {
    "Solo / Part", "Piano",         "Vocal, Piano",    "Solo, Piano",       "TAB only", "Guitar and TAB",
    "SA, TB",      "SA, TB, Piano", "S, A, T, B",      "S, A, T, B, Piano", "Duet",     "Organ",
    "Quartet",     "Quintet",       "Small Orchestra", "Orchestra",         "Drum",     "Custom"};

// The six numbers as shown.
std::vector<std::string> numbers(CWnd& d)
{
    std::vector<std::string> out;
    for (int id : kNumbers)
        out.push_back(textOf(d, id));
    return out;
}

// Whether the six numbers, their spins and the clef box are all enabled (1), all disabled (0) or mixed.
int customFieldsEnabled(CWnd& d)
{
    int on = 0, total = 0;
    for (int id : kNumbers)
        for (int part : {id, id + 1}) {
            on += enabled(d, part) ? 1 : 0;
            ++total;
        }
    on += enabled(d, IDC_INSERT_CLEFS) ? 1 : 0;
    ++total;
    // Thirteen controls are counted: six numbers, six spins and the clef box. A mixed state gives
    // -1, which matches neither expected value, so a dialog that switched only some of them fails
    // the check.
    return on == total ? 1 : on == 0 ? 0 : -1;
}

class NewScoreDialog : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        BuildProgramSettings(m_program, "");
        // Installed after the base set-up, so that the dialog reads and writes this object.
        // GoogleTest builds a new fixture for each test, so no stored type or number carries over
        // from one test to the next.
        IPropertiesOwner::SetProgramSettings(&m_program);
    }

    void setCustom(int staves, int systems, int measures, int staff, int system, int line)
    {
        // The setting ids do not follow the argument order: measures are in 230, after the three
        // spacings in 227 to 229.
        m_program.SetSettingInt(225, staves);
        m_program.SetSettingInt(226, systems);
        m_program.SetSettingInt(230, measures);
        m_program.SetSettingInt(227, staff);
        m_program.SetSettingInt(228, system);
        m_program.SetSettingInt(229, line);
    }
    std::vector<int> custom() const
    {
        std::vector<int> out;
        // Read in the order of kNumbers, so 230 comes third and the result lines up with the
        // numbers shown in the dialog.
        for (UINT id : {225u, 226u, 230u, 227u, 228u, 229u})
            out.push_back(m_program.GetSettingInt(id));
        return out;
    }

    IPropertiesOwner m_program;
};

} // namespace

TEST_F(NewScoreDialog, WithoutTheSettingOpensOnSoloPartWithItsTemplate)
{
    // Takes the fixture's settings away again. With no stored type to read, the dialog has to fall
    // back to type 0.
    IPropertiesOwner::SetProgramSettings(nullptr);
    CNewEmfDlg dlg;
    std::vector<std::string> names, shownNumbers;
    // The step fills local variables by reference. That works because it runs inside DoModal,
    // while they are still alive.
    runSteps({{whenShown<CNewEmfDlg>(), [&] {
                   CNewEmfDlg& d = *shown<CNewEmfDlg>();
                   names = entries(d, IDC_SYSTEM);
                   EXPECT_EQ(selected(d, IDC_SYSTEM), "Solo / Part");
                   EXPECT_EQ(textOf(d, IDC_NEW_EMF_DLG_TITLE), "Untitled");
                   EXPECT_EQ(d.IsDlgButtonChecked(IDC_NEW_EMF_DLG_SHOW_TITLE), BST_CHECKED);
                   EXPECT_EQ(d.IsDlgButtonChecked(IDC_INSERT_CLEFS), BST_CHECKED);
                   EXPECT_EQ(textOf(d, IDC_SYSTEM_LABEL), "&System Type in Score");
                   EXPECT_TRUE(enabled(d, IDC_TEMPO) && enabled(d, IDC_NEW_EMF_DLG_TITLE));
                   shownNumbers = numbers(d);
                   EXPECT_EQ(customFieldsEnabled(d), 0);
                   int lo = 0, hi = 0;
                   static_cast<CSpinButtonCtrl*>(d.GetDlgItem(IDC_STAVES + 1))->GetRange32(lo, hi);
                   EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(1, 64));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(names, kTypeNames);
    // The Letter variant of the solo template.
    EXPECT_EQ(shownNumbers, (std::vector<std::string>{"1", "10", "4", "400", "400", "50"}));
    EXPECT_EQ(dlg.m_settings.systemType, 0);
    EXPECT_EQ(dlg.m_layout.staffCount, 1);
    EXPECT_EQ(dlg.m_layout.systems, 10);
    EXPECT_EQ(dlg.m_settings.tempo, 120);
    EXPECT_EQ(dlg.m_settings.tempoBeat, 4);
    // One flag for each of the 18 types. The marked ones are Solo / Part, Piano, Duet, Organ and
    // Drum, the same five that the new part mode offers in its list.
    std::vector<bool> available(18, false);
    for (int i : {0, 1, 10, 11, 16})
        available[static_cast<size_t>(i)] = true;
    EXPECT_EQ(dlg.m_available, available);
}

TEST_F(NewScoreDialog, TypesFillTheNumbersFromTheTableAndCustomFromTheSettings)
{
    setCustom(3, 5, 6, 300, 500, 60);
    m_program.SetSettingInt(224, 1);
    CNewEmfDlg dlg;
    runSteps({{whenShown<CNewEmfDlg>(), [&] {
                   CNewEmfDlg& d = *shown<CNewEmfDlg>();
                   EXPECT_EQ(selected(d, IDC_SYSTEM), "Piano");
                   EXPECT_EQ(numbers(d), (std::vector<std::string>{"2", "6", "4", "317", "450", "50"}));
                   EXPECT_EQ(customFieldsEnabled(d), 0);

                   ASSERT_TRUE(choose(d, IDC_SYSTEM, "Custom"));
                   EXPECT_EQ(numbers(d), (std::vector<std::string>{"3", "5", "6", "300", "500", "60"}));
                   EXPECT_EQ(customFieldsEnabled(d), 1);
                   // The chosen type is written to the settings at once, before OK is clicked.
                   EXPECT_EQ(m_program.GetSettingInt(224), 17);

                   ASSERT_TRUE(choose(d, IDC_SYSTEM, "Orchestra"));
                   EXPECT_EQ(numbers(d), (std::vector<std::string>{"16", "1", "4", "110", "200", "18"}));
                   EXPECT_EQ(customFieldsEnabled(d), 0);
                   EXPECT_EQ(m_program.GetSettingInt(224), 15);

                   // Back on Custom the user's numbers return; OK builds three staves from them.
                   ASSERT_TRUE(choose(d, IDC_SYSTEM, "Custom"));
                   EXPECT_EQ(numbers(d), (std::vector<std::string>{"3", "5", "6", "300", "500", "60"}));
                   // An edit made on Custom, which reaches the settings with OK. The last check
                   // therefore finds 310 where 300 was stored, and the other five numbers
                   // unchanged.
                   d.SetDlgItemText(IDC_STAFF_SPACING, "310");
                   d.SetDlgItemText(IDC_NEW_EMF_DLG_PART_NAME, "Flöte");
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_settings.systemType, 17);
    EXPECT_EQ(dlg.m_settings.partName, CString("Flöte"));
    EXPECT_EQ(dlg.m_layout.staffCount, 3);
    EXPECT_EQ(dlg.m_layout.systems, 5);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dlg.m_layout.records[static_cast<size_t>(i)].staffIndex, i);
        // A record's distance is the space below its staff. Staves 0 and 1 carry the staff spacing
        // of 310, and the last staff carries the system spacing of 500.
        EXPECT_EQ(dlg.m_layout.records[static_cast<size_t>(i)].distance, i < 2 ? 310 : 500);
    }
    EXPECT_EQ(custom(), (std::vector<int>{3, 5, 6, 310, 500, 60}));
}

TEST_F(NewScoreDialog, OkHandsOverThePianoLayoutAndLeavesTheCustomSettings)
{
    // Values that differ from all of Piano's numbers, so that any of these settings overwritten by
    // the template would show.
    setCustom(7, 7, 7, 77, 777, 77);
    CNewEmfDlg dlg;
    runSteps({{whenShown<CNewEmfDlg>(), [&] {
                   CNewEmfDlg& d = *shown<CNewEmfDlg>();
                   ASSERT_TRUE(choose(d, IDC_SYSTEM, "Piano"));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(custom(), (std::vector<int>{7, 7, 7, 77, 777, 77}));
    EXPECT_EQ(dlg.m_settings.systemType, 1);
    const CSystemStaffLayout& layout = dlg.m_layout;
    EXPECT_EQ(std::make_tuple(layout.systems, layout.staffCount, layout.measuresPerSystem),
              std::make_tuple(6, 2, 4));
    EXPECT_EQ(std::make_tuple(layout.records[0].sizeByte, layout.records[0].staffIndex,
                              layout.records[0].distance, layout.records[0].hexWord),
              std::make_tuple(50, 0, 317, 0x0307u)); // the grand staff joined by its brace
    // The second staff is the last one of the system, so its distance is the system spacing, 450,
    // and not the staff spacing, 317.
    EXPECT_EQ(std::make_tuple(layout.records[1].staffIndex, layout.records[1].distance),
              std::make_tuple(1, 450));
    EXPECT_EQ(layout.records[2].distance, 200);
    EXPECT_EQ(dlg.m_settings.staffSpacing, 317);
    EXPECT_EQ(dlg.m_settings.systemSpacing, 450);
    EXPECT_EQ(dlg.m_settings.lineSpacing, 50);
}

TEST_F(NewScoreDialog, BadNumbersKeepTheDialogOpenWithThePrompt)
{
    std::vector<std::string> prompts;
    // Stands in for the message box: it records the text and answers at once, so no box waits for
    // a user while the step is running.
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& r) {
        prompts.push_back(r.text.c_str());
        return IDOK;
    });
    // Opens on Custom, the type whose number fields the user can edit.
    m_program.SetSettingInt(224, 17);
    CNewEmfDlg dlg;
    runSteps({{whenShown<CNewEmfDlg>(), [&] {
                   CNewEmfDlg& d = *shown<CNewEmfDlg>();
                   for (const char* systems : {"0", "33", "x"}) {
                       d.SetDlgItemText(IDC_SYSTEMS, systems);
                       // The click is handled before the call returns. The number is refused and
                       // the dialog stays open, so the loop can go on to the next bad value.
                       d.SendDlgItemMessage(IDOK, BM_CLICK);
                   }
                   // The number of systems is made valid first, so that the next prompt can come
                   // only from the 65 staves.
                   d.SetDlgItemText(IDC_SYSTEMS, "32");
                   d.SetDlgItemText(IDC_STAVES, "65");
                   d.SendDlgItemMessage(IDOK, BM_CLICK);
                   // Choosing another type reads the numbers first and stays on Custom when they are bad.
                   ASSERT_TRUE(choose(d, IDC_SYSTEM, "Piano"));
                   EXPECT_EQ(selected(d, IDC_SYSTEM), "Custom");
                   d.SetDlgItemText(IDC_STAVES, "64");
                   // A system spacing below the staff spacing is raised to it.
                   d.SetDlgItemText(IDC_STAFF_SPACING, "700");
                   d.SetDlgItemText(IDC_SYSTEM_SPACING, "120");
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The hook refers to the local list of prompts, so it must be removed before the test ends.
    vl::setMessageBoxHook(nullptr);
    // Five prompts for five tries: 0 and 33 systems, the text "x", 65 staves on OK, and the same
    // 65 again when another type was chosen.
    EXPECT_EQ(prompts, (std::vector<std::string>{"Please enter an integer between 1 and 32.",
                                                 "Please enter an integer between 1 and 32.",
                                                 "Please enter an integer.",
                                                 "Please enter an integer between 1 and 64.",
                                                 "Please enter an integer between 1 and 64."}));
    EXPECT_EQ(dlg.m_settings.systems, 32);
    EXPECT_EQ(dlg.m_settings.systemSpacing, 700);
    EXPECT_EQ(dlg.m_layout.staffCount, 64);
    // Staff 62 carries the staff spacing and staff 63 the system spacing. Both are 700 because the
    // 120 that was entered was raised.
    EXPECT_EQ(dlg.m_layout.records[62].distance, 700);
    EXPECT_EQ(dlg.m_layout.records[63].distance, 700);
    EXPECT_EQ(dlg.m_layout.records[63].staffIndex, 63);
}

TEST_F(NewScoreDialog, NewPartModeOffersTheAvailableTypesAndMapsTheChoice)
{
    CScore score;
    score.SetTitle("Sonata");
    score.SetComposer("Anon.");
    // Orchestra is stored, but it is not among the types offered for a part, so the dialog has to
    // open on the first entry.
    m_program.SetSettingInt(224, 15);
    CNewEmfDlg dlg;
    runSteps({{whenShown<CNewEmfDlg>(), [&] {
                   CNewEmfDlg& d = *shown<CNewEmfDlg>();
                   EXPECT_EQ(entries(d, IDC_SYSTEM),
                             (std::vector<std::string>{"Solo / Part", "Piano", "Duet", "Organ", "Drum"}));
                   EXPECT_EQ(selected(d, IDC_SYSTEM), "Solo / Part");
                   CString caption;
                   d.GetWindowText(caption);
                   EXPECT_EQ(caption, CString("New Part Settings"));
                   EXPECT_EQ(textOf(d, IDC_SYSTEM_LABEL), "System Type in Part");
                   EXPECT_EQ(textOf(d, IDC_NEW_EMF_DLG_TITLE), "Sonata");
                   EXPECT_EQ(textOf(d, IDC_NEW_EMF_DLG_COMPOSER), "Anon.");
                   EXPECT_FALSE(enabled(d, IDC_NEW_EMF_DLG_TITLE) || enabled(d, IDC_NEW_EMF_DLG_COMPOSER) ||
                                enabled(d, IDC_TEMPO));
                   EXPECT_TRUE(enabled(d, IDC_PAGE_SETUP));
                   // Duet is the third entry of the short list but type 10 of the full one. The
                   // choice has to be translated from list position to type number before it is
                   // stored.
                   ASSERT_TRUE(choose(d, IDC_SYSTEM, "Duet"));
                   EXPECT_EQ(numbers(d), (std::vector<std::string>{"2", "6", "4", "300", "420", "45"}));
                   EXPECT_EQ(customFieldsEnabled(d), 0);
                   d.widget()->grab().save(QString::fromStdString(picturePath("new-score-new-part.png")));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.RunForNewPart(score), IDOK);
    EXPECT_TRUE(dlg.IsNewPartMode());
    EXPECT_EQ(dlg.m_settings.systemType, 10);
    // The next new score opens on Duet, not on the third entry of the full list.
    EXPECT_EQ(m_program.GetSettingInt(224), 10);
    EXPECT_EQ(dlg.m_layout.staffCount, 2);
    EXPECT_EQ(dlg.m_settings.staffValuesA[0], 74);
    EXPECT_EQ(dlg.m_settings.staffValuesA[1], 74);
    EXPECT_EQ(dlg.m_settings.staffValuesA[2], 1);
    EXPECT_EQ(dlg.m_settings.title, CString("Sonata"));
}

TEST_F(NewScoreDialog, TempoAndPageSetupTakeOverOnlyWhatIsConfirmed)
{
    m_program.SetSettingInt(224, 17);
    CNewEmfDlg dlg;
    // A copy from before any page setup, to compare with the set as it stands after Apply.
    const CPageTemplateSet before = dlg.m_pageSet;
    CPageTemplateSet afterApply, afterCancelledTempo;
    int tempoAfterCancel = 0, beatAfterCancel = 0;
    // Each step waits for the dialog named in it. The new score dialog comes up again between the
    // others because its window is the one shown once a nested dialog has closed.
    runSteps({
        {whenShown<CNewEmfDlg>(),
         [&] {
             shown<CNewEmfDlg>()->widget()->grab().save(
                 QString::fromStdString(picturePath("new-score-custom.png")));
             postClick(*shown<CNewEmfDlg>(), IDC_TEMPO);
         }},
        {whenShown<CTempoDlg>(), [&] { postClick(*shown<CTempoDlg>(), IDCANCEL); }},
        {whenShown<CNewEmfDlg>(),
         [&] {
             // Read while the dialog is still open, since the later confirmed tempo would
             // overwrite what the cancelled one left.
             tempoAfterCancel = shown<CNewEmfDlg>()->m_settings.tempo;
             beatAfterCancel = shown<CNewEmfDlg>()->m_settings.tempoBeat;
             postClick(*shown<CNewEmfDlg>(), IDC_TEMPO);
         }},
        {whenShown<CTempoDlg>(),
         [&] {
             CTempoDlg& t = *shown<CTempoDlg>();
             EXPECT_EQ(t.m_tempo, 120);
             // Only the beat unit is changed. The result below is 60 with beat 3: 120 quarter
             // notes and 60 half notes a minute are the same speed.
             ASSERT_TRUE(choose(t, 1004, "half"));
             postClick(t, IDOK);
         }},
        {whenShown<CNewEmfDlg>(), [&] { postClick(*shown<CNewEmfDlg>(), IDC_PAGE_SETUP); }},
        {whenShown<CDialogDocumentPageSetup>(),
         [&] {
             CDialogDocumentPageSetup& p = *shown<CDialogDocumentPageSetup>();
             EXPECT_EQ(p.m_partCount, 1);
             ASSERT_TRUE(choose(p, IDC_PAGE_SETUP_PAPER, "A4 (210 x 297 mm)"));
             // Apply ends the page setup as well, but the new score dialog does not take the page
             // over. The same choice is confirmed with OK further down, and A4 arrives then.
             postClick(p, IDC_PAGE_SETUP_APPLY);
         }},
        {whenShown<CNewEmfDlg>(),
         [&] {
             afterApply = shown<CNewEmfDlg>()->m_pageSet;
             postClick(*shown<CNewEmfDlg>(), IDC_PAGE_SETUP);
         }},
        {whenShown<CDialogDocumentPageSetup>(),
         [&] {
             CDialogDocumentPageSetup& p = *shown<CDialogDocumentPageSetup>();
             ASSERT_TRUE(choose(p, IDC_PAGE_SETUP_PAPER, "A4 (210 x 297 mm)"));
             postClick(p, IDOK);
         }},
        {whenShown<CNewEmfDlg>(), [&] { postClick(*shown<CNewEmfDlg>(), IDOK); }},
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(tempoAfterCancel, 120);
    EXPECT_EQ(beatAfterCancel, 4);
    EXPECT_EQ(dlg.m_settings.tempoBeat, 3);
    EXPECT_EQ(dlg.m_settings.tempoDots, 0);
    EXPECT_EQ(dlg.m_settings.tempo, 60);
    EXPECT_TRUE(afterApply == before);
    EXPECT_EQ(dlg.m_pageSet.GetPaperKind(), CPageTemplate::kA4);
}

TEST_F(NewScoreDialog, AShortTableKeepsTheLayoutAndStillHandsOverAStaff)
{
    CNewEmfDlg dlg;
    // Two templates only: the later types have no entry.
    std::istringstream two(
        "2\nA a.zar 5 5 2 3 - -\n 40 40 0 250 250 0x0000 1 0\n 40 40 1 260 260 0x0000 1 0\n"
        "B b.zar 4 4 0 2 - -\n");
    // Replaces the table after the dialog is built and before it runs. The first template has two
    // staves, five systems and three measures; its staff lines give the spacings 250 and 260 and
    // the line spacing 40. The second template has a staff count of 0.
    dlg.m_table.Read(two);
    ASSERT_EQ(dlg.m_table.GetCount(), 2);
    // Type 5 lies beyond the two entries of the table, so the dialog opens on a type without a
    // template.
    m_program.SetSettingInt(224, 5);
    runSteps({{whenShown<CNewEmfDlg>(), [&] {
                   CNewEmfDlg& d = *shown<CNewEmfDlg>();
                   // Guitar and TAB has no template: the starting numbers stand.
                   EXPECT_EQ(numbers(d), (std::vector<std::string>{"1", "3", "4", "317", "400", "50"}));
                   // Piano's template lists no staves: it is passed over like a missing one.
                   ASSERT_TRUE(choose(d, IDC_SYSTEM, "Piano"));
                   EXPECT_EQ(numbers(d), (std::vector<std::string>{"1", "3", "4", "317", "400", "50"}));
                   ASSERT_TRUE(choose(d, IDC_SYSTEM, "Solo / Part"));
                   EXPECT_EQ(numbers(d), (std::vector<std::string>{"2", "5", "3", "250", "260", "40"}));
                   // Quintet is type 13 and has no entry either. The numbers taken from the solo
                   // template stay, and OK hands over its two staves under type 13.
                   ASSERT_TRUE(choose(d, IDC_SYSTEM, "Quintet"));
                   EXPECT_EQ(numbers(d), (std::vector<std::string>{"2", "5", "3", "250", "260", "40"}));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_settings.systemType, 13);
    EXPECT_EQ(dlg.m_layout.staffCount, 2);

    // No file at all: the dialog opens and OK gives one staff.
    CNewEmfDlg empty;
    std::istringstream nothing("");
    // Reading an empty stream leaves no templates at all, so the one staff below cannot come from
    // the table.
    empty.m_table.Read(nothing);
    m_program.SetSettingInt(224, 1);
    runSteps({{whenShown<CNewEmfDlg>(), [&] { postClick(*shown<CNewEmfDlg>(), IDOK); }}});
    ASSERT_EQ(empty.DoModal(), IDOK);
    EXPECT_EQ(empty.m_layout.staffCount, 1);
}
