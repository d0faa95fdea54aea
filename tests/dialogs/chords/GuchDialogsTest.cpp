// The guitar chord editor driven as a user would: the "Guitar Chord" dialog over a library in a private
// user data folder, the edit sheet's pages drawn on with posted mouse messages, and the library file
// read back after OK.

#include "app/settings/DocumentCatalogue.h"
#include "dialogs/chords/GuchAdvancedDlg.h"
#include "dialogs/chords/GuchClipboard.h"
#include "dialogs/chords/GuchEditSheet.h"
#include "dialogs/chords/GuchLabel.h"
#include "dialogs/chords/GuchMainDlg.h"
#include "dialogs/chords/GuchPicker.h"
#include "dialogs/chords/GuchPopupDlg.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstring>

using namespace vl::test;

namespace {

// Root codes count the letters upwards from C = 1, which makes F 4 and G 5. The root list is
// zero-based, so its entry 3 is F.
constexpr std::uint8_t kC = 1, kD = 2, kG = 5;

// Builds a library record from its name parts and one code per string, leftmost string first.
// Strings that are not listed keep the value a new record starts with, and the list must not be
// longer than the record's string array.
CGuitarChunkData chord(std::uint8_t root, const char* tonality, const char* extension,
                       std::initializer_list<std::uint16_t> strings, std::uint8_t position = 1)
{
    CGuitarChunkData c;
    c.root = root;
    std::strncpy(c.tonality.data(), tonality, c.tonality.size() - 1);
    std::strncpy(c.extension.data(), extension, c.extension.size() - 1);
    // The high digit is the number of strings and the low digit is the number of frets plus one:
    // 0x65 is shown as 6 by 4 in the size list, and 0x46 as 4 by 5.
    c.diagramSize = 0x65;
    c.position = position;
    size_t i = 0;
    // 0x10 plus a row is a sounding mark, so 0x13 sits on row 3 and 0x10 is an open string; 0x20
    // is a muted string.
    for (std::uint16_t s : strings)
        c.strings[i++] = s;
    return c;
}

// Open C (primary), C as an A-shape barre at the third fret, C minor, D7, G.
std::vector<CGuitarChunkData> sampleChords()
{
    // The order matters, because the tests name these chords by index 0 to 4. Two records share
    // the name C and just the first carries the primary bit, which gives the tests a name with a
    // choice; the other three names occur once.
    return {chord(kC, "", "", {0x20, 0x13, 0x12, 0x10, 0x11, 0x10}, 1 | CGuchLibrary::kPrimary),
            chord(kC, "", "", {0x20, 0x11, 0x13, 0x13, 0x13, 0x11}, 3),
            chord(kC, "min", "", {0x20, 0x13, 0x11, 0x10, 0x11, 0x20}, 3),
            chord(kD, "", "7", {0x20, 0x20, 0x10, 0x12, 0x11, 0x12}),
            chord(kG, "", "", {0x13, 0x12, 0x10, 0x10, 0x10, 0x13})};
}

// A preference store filled with the document defaults. It is a member of the fixture, so a
// preference changed by one test does not reach the next.
struct Preferences : IPropertiesOwner
{
    Preferences() { BuildDocumentPreferences(*this, {}); }
};

void typeInto(CWnd& d, int id, const char* text)
{
    // Handles the two kinds of control the dialogs type into, an editable combo box and a plain
    // line edit; for another kind of widget nothing is entered.
    CWnd* control = d.GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(control->widget())) {
        combo->lineEdit()->setText(QString::fromUtf8(text));
        // Qt emits textEdited for user input but not for setText, so the signal is raised by hand
        // to make the change count as typing.
        Q_EMIT combo->lineEdit()->textEdited(QString::fromUtf8(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control->widget())) {
        edit->setText(QString::fromUtf8(text));
    }
}

// Posts a mouse message to the diagram at a string's mark on a row.
void mouse(CGuchCtrl& diagram, UINT message, int string, int row)
{
    // Redrawn first, so that MarkPoint is asked about the diagram after the latest chord data has
    // been painted.
    diagram.RedrawWindow();
    // The message is posted, not sent, so its effect is not there yet when this function returns.
    // Tests therefore check the result in a later step whose condition waits for it. A button-up
    // message carries no button flag, as the button is no longer held.
    const CPoint p = diagram.MarkPoint(string, row);
    ::PostMessage(diagram.GetSafeHwnd(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                  MAKELPARAM(p.x, p.y));
}

CGuchEditSheet* sheet()
{
    // Null while no edit sheet is up, so step conditions test it before reading anything from the
    // sheet.
    return shown<CGuchEditSheet>();
}

// Gives each test a freshly written five-chord library file, its own preferences and a message box
// hook. Tests set the chord of a dialog, queue steps that act while DoModal runs, and afterwards
// compare the file with written or read it back.
class ChordEditor : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        // Message boxes are answered through this hook, which records the text and returns the
        // member answer, so a question does not stop the test and can be checked later.
        vl::setMessageBoxHook([this](const vl::MessageBoxRequest& request) {
            messages.push_back(request.text.str());
            return answer;
        });
        CGuchLibrary library;
        for (const CGuitarChunkData& c : sampleChords())
            library.Add(c);
        ASSERT_TRUE(library.Write(CGuchLibrary::GetUserLibraryPath()));
        // The exact bytes of the untouched library, for tests that expect the file to stay as it
        // was or an export to equal it.
        written = readFile(CGuchLibrary::GetUserLibraryPath().str());
        // The last chord used is shared by all dialogs in the process, so it is reset here;
        // otherwise a test would start with what the previous one closed with.
        CGuchMainDlg::LastChordUsed().SetChord(chord(kG, "", "", {}));
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture and must be removed before the fixture is
        // destroyed.
        vl::setMessageBoxHook(nullptr);
        vl::setCommonDialogHook(nullptr);
        PageDialogs::TearDown();
    }
    std::string libraryFile() const { return readFile(CGuchLibrary::GetUserLibraryPath().str()); }
    // Loads the library anew from disk, so a test sees what OK really wrote and not what the
    // dialog still holds in memory.
    CGuchLibrary readBack() const
    {
        CGuchLibrary library;
        library.Read(CGuchLibrary::GetUserLibraryPath());
        return library;
    }

    Preferences prefs;
    std::vector<std::string> messages;
    int answer = IDYES;
    std::string written;
};

} // namespace

TEST_F(ChordEditor, TheLabelFindsTheLibraryChordsOfItsNameAndCancelLeavesTheFileAlone)
{
    CGuchMainDlg dialog(nullptr, &prefs);
    // The chord given before DoModal decides which library entry the dialog opens on.
    dialog.GetChord().SetChord(sampleChords()[0]);
    runSteps({
        {whenShown<CGuchMainDlg>(),
         [] {
             CGuchMainDlg& d = *shown<CGuchMainDlg>();
             // Index texts on the dialog count from 1 while GetIndex counts from 0, so the first
             // chord reads "1" here and 0 further down.
             EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_INDEX_LABEL), "&Index (1..5)");
             EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_INDEX), "1");
             // The place among the chords of the same name, then their number: the library holds
             // two chords called C and this is the first.
             EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_COUNT), "1/2");
             EXPECT_TRUE(d.IsDlgButtonChecked(CGuchMainDlg::IDC_PRIMARY));
             EXPECT_TRUE(enabled(d, CGuchMainDlg::IDC_PRIMARY));
             EXPECT_EQ(textOf(d, GuchLabel::IDC_PREVIEW), "C");
             EXPECT_EQ(entries(d, GuchLabel::IDC_ROOT)[3], "      F");
             EXPECT_EQ(entries(d, GuchLabel::IDC_AUGMENTATION).size(), 19u);
             // C with "maj" and nothing else is the same name as C.
             ASSERT_TRUE(choose(d, GuchLabel::IDC_TONALITY, "maj"));
             EXPECT_EQ(textOf(d, GuchLabel::IDC_PREVIEW), "Cmaj");
             EXPECT_EQ(d.GetIndex(), 0);
             EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_COUNT), "1/2");
             ASSERT_TRUE(choose(d, GuchLabel::IDC_TONALITY, "min"));
             EXPECT_EQ(d.GetIndex(), 2);
             EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_COUNT), "1/1");
             // C minor occurs once in the library, so there is no other chord for it to be primary
             // over and the box is disabled.
             EXPECT_FALSE(enabled(d, CGuchMainDlg::IDC_PRIMARY));
             // The root and the extension typed: D7.
             ASSERT_TRUE(choose(d, GuchLabel::IDC_ROOT, "  D"));
             ASSERT_TRUE(choose(d, GuchLabel::IDC_TONALITY, ""));
             typeInto(d, GuchLabel::IDC_EXTENSION, "7");
             EXPECT_EQ(textOf(d, GuchLabel::IDC_PREVIEW), "D7");
             // The three edits together spell D7, so the dialog has moved to the fourth chord by
             // its name alone.
             EXPECT_EQ(d.GetIndex(), 3);
             // A sharp root then a flat one: the buttons release each other.
             d.CheckDlgButton(GuchLabel::IDC_ROOT_SHARP, BST_CHECKED);
             // CheckDlgButton changes the tick without notifying the dialog, so the click
             // notification is sent by hand. The same is done for the flat button below.
             d.SendMessage(WM_COMMAND, MAKEWPARAM(GuchLabel::IDC_ROOT_SHARP, BN_CLICKED),
                           reinterpret_cast<LPARAM>(d.GetDlgItem(GuchLabel::IDC_ROOT_SHARP)->GetSafeHwnd()));
             d.CheckDlgButton(GuchLabel::IDC_ROOT_FLAT, BST_CHECKED);
             d.SendMessage(WM_COMMAND, MAKEWPARAM(GuchLabel::IDC_ROOT_FLAT, BN_CLICKED),
                           reinterpret_cast<LPARAM>(d.GetDlgItem(GuchLabel::IDC_ROOT_FLAT)->GetSafeHwnd()));
             EXPECT_FALSE(d.IsDlgButtonChecked(GuchLabel::IDC_ROOT_SHARP));
             EXPECT_EQ(textOf(d, GuchLabel::IDC_PREVIEW), "Db7");
             // No chord of that name: the diagram shows its text, nothing to change or delete.
             EXPECT_EQ(d.GetIndex(), -1);
             EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_COUNT), "0/0");
             EXPECT_FALSE(enabled(d, CGuchMainDlg::IDC_CHANGE));
             EXPECT_FALSE(enabled(d, CGuchMainDlg::IDC_DELETE));
             // A diagram size of 0 stands for a chord that has a name but no diagram.
             EXPECT_EQ(d.GetChord().GetChord().diagramSize, 0);
             postClick(d, IDCANCEL);
         }},
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.IsLibraryChanged());
    // Comparing bytes, not chords, shows that Cancel did not rewrite the file at all or left it
    // identical.
    EXPECT_EQ(libraryFile(), written);
    // The chord closed with becomes the last chord used.
    CString name;
    CGuchMainDlg::LastChordUsed().FormatName(name);
    EXPECT_EQ(name, "Db7");
    // The last chord outlives the dialog and the preferences that belong to this test, so it must
    // not keep a pointer to them.
    EXPECT_EQ(CGuchMainDlg::LastChordUsed().GetPreferences(), nullptr);
}

TEST_F(ChordEditor, TheShortFormSpellsTheTonalityListButTheRecordKeepsTheLongForm)
{
    // Set before the dialog opens, because the spelling of the tonality list is checked as soon as
    // it is shown.
    prefs.SetPrefBool(CGuitarChordChunk::kLongNamesPref, false);
    CGuchMainDlg dialog(nullptr, &prefs);
    dialog.GetChord().SetChord(sampleChords()[0]);
    runSteps({{whenShown<CGuchMainDlg>(), [] {
                   CGuchMainDlg& d = *shown<CGuchMainDlg>();
                   EXPECT_EQ(entries(d, GuchLabel::IDC_TONALITY),
                             (std::vector<std::string>{"", "M", "m", "dim", "aug"}));
                   ASSERT_TRUE(choose(d, GuchLabel::IDC_TONALITY, "m"));
                   EXPECT_EQ(textOf(d, GuchLabel::IDC_PREVIEW), "Cm");
                   // The list entry is "m" but the record stores "min". Library lookup compares
                   // names in the long form, which is why index 2 is found whichever spelling is
                   // on display.
                   EXPECT_STREQ(d.GetChord().GetChord().tonality.data(), "min");
                   EXPECT_EQ(d.GetIndex(), 2);
                   // The long form switched on: the preference follows, the entry stays selected.
                   d.CheckDlgButton(GuchLabel::IDC_LONG_FORM, BST_CHECKED);
                   d.SendMessage(
                       WM_COMMAND, MAKEWPARAM(GuchLabel::IDC_LONG_FORM, BN_CLICKED),
                       reinterpret_cast<LPARAM>(d.GetDlgItem(GuchLabel::IDC_LONG_FORM)->GetSafeHwnd()));
                   // The list is filled again with the long names, and the selection must move
                   // from "m" to "min" without changing the chord.
                   EXPECT_EQ(selected(d, GuchLabel::IDC_TONALITY), "min");
                   EXPECT_EQ(textOf(d, GuchLabel::IDC_PREVIEW), "Cmin");
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(prefs.GetPrefBool(CGuitarChordChunk::kLongNamesPref));
}

TEST_F(ChordEditor, ArrowsSliderAndTypedIndexMoveThroughTheLibrary)
{
    CGuchMainDlg dialog(nullptr, &prefs);
    dialog.GetChord().SetChord(sampleChords()[3]);
    runSteps({{whenShown<CGuchMainDlg>(), [] {
                   CGuchMainDlg& d = *shown<CGuchMainDlg>();
                   EXPECT_EQ(d.GetIndex(), 3);
                   auto* spin = static_cast<CSpinButtonCtrl*>(d.GetDlgItem(CGuchMainDlg::IDC_INDEX_SPIN));
                   // The upper arrow goes to the previous chord.
                   spin->step(+1);
                   // Stepping up lowers the index, from 3 to 2, as the list of chords runs from
                   // top to bottom.
                   EXPECT_EQ(d.GetIndex(), 2);
                   EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_INDEX), "3");
                   EXPECT_EQ(textOf(d, GuchLabel::IDC_PREVIEW), "Cmin");
                   spin->step(-1);
                   EXPECT_EQ(d.GetIndex(), 3);
                   auto* slider = static_cast<CSliderCtrl*>(d.GetDlgItem(CGuchMainDlg::IDC_SLIDER));
                   // The range starts at -1, one below the first valid index, and ends at 4, the
                   // last of five chords.
                   EXPECT_EQ(slider->GetRangeMin(), -1);
                   EXPECT_EQ(slider->GetRangeMax(), 4);
                   slider->SetPos(4);
                   // The message passes 0 as its position, yet the dialog goes to chord 4, so the
                   // value is taken from the slider itself. SetPos therefore has to come first.
                   d.SendMessage(WM_VSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                                 reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
                   EXPECT_EQ(d.GetIndex(), 4);
                   EXPECT_EQ(textOf(d, GuchLabel::IDC_PREVIEW), "G");
                   // Below the first chord: the first one.
                   slider->SetPos(-1);
                   d.SendMessage(WM_VSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                                 reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
                   EXPECT_EQ(d.GetIndex(), 0);
                   // A typed index past the end is clamped and written back.
                   typeInto(d, CGuchMainDlg::IDC_INDEX, "99");
                   // 99 is beyond the five chords, so the index becomes 4, which the field shows
                   // as 5.
                   EXPECT_EQ(d.GetIndex(), 4);
                   EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_INDEX), "5");
                   // The scale is clamped and becomes the preference.
                   typeInto(d, CGuchMainDlg::IDC_SCALE, "900");
                   // This entry is display mode 2, which is checked on the dialog's chord after
                   // OK.
                   ASSERT_TRUE(choose(d, CGuchMainDlg::IDC_DISPLAY, "Fretboard only"));
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The typed 900 is cut to 500 and goes to the preferences, while the chord's own size stays at
    // 100 as checked below.
    EXPECT_EQ(prefs.GetPrefInt(CGuitarChordChunk::kScalePref), 500);
    EXPECT_EQ(dialog.GetChord().GetDisplayMode(), 2);
    EXPECT_EQ(dialog.GetChord().GetSize(), 100);
}

TEST_F(ChordEditor, WithoutAChosenChordTheSecondLibraryChordIsShownAtIndexOne)
{
    CGuitarChunkData undefined;
    // The word "undefined" in the augmentation field marks a last chord that was not chosen yet;
    // IsLastChordUndefined confirms it before the dialog is built.
    std::strcpy(undefined.augmentation.data(), "undefined");
    CGuchMainDlg::LastChordUsed().SetChord(undefined);
    ASSERT_TRUE(CGuchMainDlg::IsLastChordUndefined());
    CGuchMainDlg dialog(nullptr, &prefs);
    dialog.GetChord().Assign(CGuchMainDlg::LastChordUsed());
    runSteps({{whenShown<CGuchMainDlg>(), [] {
                   CGuchMainDlg& d = *shown<CGuchMainDlg>();
                   EXPECT_EQ(d.GetIndex(), 0);
                   EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_INDEX), "1");
                   // The index stays at 0 although the diagram is that of the second record, so
                   // index and chord do not belong together in this one start case.
                   EXPECT_EQ(d.GetChord().GetChord(), sampleChords()[1]);
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Even Cancel stores the shown chord as the last one used, which ends the undefined state for
    // later dialogs.
    EXPECT_FALSE(CGuchMainDlg::IsLastChordUndefined());
    EXPECT_EQ(CGuchMainDlg::LastChordUsed().GetChord(), sampleChords()[1]);
}

TEST_F(ChordEditor, DeletePrimaryAndReorderChangeTheLibraryWhichOkWritesBack)
{
    CGuchMainDlg dialog(nullptr, &prefs);
    // Starts on the second C, the one without the primary bit, so that making it primary has to
    // change both the flag and the order.
    dialog.GetChord().SetChord(sampleChords()[1]);
    runSteps({
        {whenShown<CGuchMainDlg>(),
         [] {
             CGuchMainDlg& d = *shown<CGuchMainDlg>();
             EXPECT_EQ(d.GetIndex(), 1);
             EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_COUNT), "2/2");
             EXPECT_FALSE(d.IsDlgButtonChecked(CGuchMainDlg::IDC_PRIMARY));
             // The barre C becomes primary: reordering puts it first (and shows "Ready").
             postClick(d, CGuchMainDlg::IDC_PRIMARY);
         }},
        {[] {
             // Waits until the barre chord has reached index 0 with its primary bit set: position
             // 3 combined with the flag. The dialog pointer is tested first because it can be null
             // between steps.
             return shown<CGuchMainDlg>() &&
                    shown<CGuchMainDlg>()->GetLibrary().GetAt(0).position == (3 | CGuchLibrary::kPrimary);
         },
         [] {
             CGuchMainDlg& d = *shown<CGuchMainDlg>();
             EXPECT_EQ(d.GetIndex(), 0);
             // A name has one primary chord, so the open C loses its bit when the barre chord
             // gains it.
             EXPECT_EQ(d.GetLibrary().GetAt(1).position & CGuchLibrary::kPrimary, 0);
             EXPECT_TRUE(d.IsLibraryChanged());
             // Deleting it shows the other chord of the name.
             postClick(d, CGuchMainDlg::IDC_DELETE);
         }},
        {[] { return shown<CGuchMainDlg>() && shown<CGuchMainDlg>()->GetLibrary().GetCount() == 4; },
         [] {
             CGuchMainDlg& d = *shown<CGuchMainDlg>();
             EXPECT_EQ(d.GetIndex(), 0);
             // The mask keeps the fret number alone, which is 1 for the open C, so the check does
             // not depend on the primary bit.
             EXPECT_EQ(d.GetChord().GetChord().position & 0x0F, 1);
             EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_COUNT), "1/1");
             postClick(d, IDOK);
         }},
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const CGuchLibrary back = readBack();
    ASSERT_EQ(back.GetCount(), 4);
    // The deleted barre chord must be gone from the file too, while the open C has moved up to
    // index 0.
    EXPECT_EQ(back.FindChord(sampleChords()[1]), -1);
    EXPECT_EQ(back.FindChord(sampleChords()[0]), 0);
}

TEST_F(ChordEditor, ReorderNeedsTwoChords)
{
    // Replaces the fixture's five chords on disk before the dialog is built, leaving a single G
    // that cannot be reordered with anything.
    CGuchLibrary one;
    one.Add(sampleChords()[4]);
    ASSERT_TRUE(one.Write(CGuchLibrary::GetUserLibraryPath()));
    CGuchMainDlg dialog(nullptr, &prefs);
    runSteps({{whenShown<CGuchMainDlg>(), [] {
                   CGuchMainDlg& d = *shown<CGuchMainDlg>();
                   EXPECT_FALSE(enabled(d, CGuchMainDlg::IDC_REORDER));
                   EXPECT_EQ(textOf(d, CGuchMainDlg::IDC_INDEX_LABEL), "&Index (1..1)");
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ChordEditor, AddDrawsANewDiagramOnTheFretsPageAndTheLibraryFileKeepsIt)
{
    CGuchMainDlg dialog(nullptr, &prefs);
    dialog.GetChord().SetChord(sampleChords()[4]);
    // Filled by the last step and compared with the file after DoModal; it is declared out here so
    // that it outlives the dialog.
    CGuitarChunkData added;
    runSteps({
        {whenShown<CGuchMainDlg>(), [] { postClick(*shown<CGuchMainDlg>(), CGuchMainDlg::IDC_ADD); }},
        {[] { return sheet() != nullptr; },
         [] {
             CGuchEditSheet& s = *sheet();
             EXPECT_EQ(textOf(s, IDOK), "Add");
             EXPECT_EQ(textOf(s, IDCANCEL), "Done");
             // Adding uses two pages, and the diagram is drawn on the second one. Changing an
             // existing chord, tested below, offers one page.
             EXPECT_EQ(s.GetPageCount(), 2);
             EXPECT_EQ(s.GetActiveIndex(), 0);
             // The chord is the library's G: nothing to add.
             EXPECT_FALSE(enabled(s, IDOK));
             // The diagram page has to be active before a mouse message is posted to it.
             ASSERT_TRUE(s.SetActivePage(1));
             // The tool is static and shared by all sheets, so a test picks its own instead of
             // relying on what was used last.
             CGuchTabDlg::SetTool(CGuchTabDlg::kStringTool);
             // String index 2 is 0x10 in the library's G. A mark on row 2 makes it 0x12, the
             // record then differs from the library, and the Add button becomes available, which
             // is what the next step waits for.
             mouse(s.GetFretsPage().GetDiagram(), WM_LBUTTONDOWN, 2, 2);
         }},
        {[] { return sheet() && sheet()->GetDlgItem(IDOK)->IsWindowEnabled(); },
         [] {
             CGuchEditSheet& s = *sheet();
             EXPECT_EQ(s.GetChord().GetChord().strings[2], 0x12);
             s.widget()->grab().save(QString::fromStdString(picturePath("chord-frets-page.png")));
             // A chord of that name exists: the question is asked (answered Yes), then "Ready".
             postClick(s, IDOK);
         }},
        {[] { return sheet() && !sheet()->GetDlgItem(IDOK)->IsWindowEnabled(); },
         [] { postClick(*sheet(), IDCANCEL); }},
        {whenShown<CGuchMainDlg>(),
         [&added] {
             CGuchMainDlg& d = *shown<CGuchMainDlg>();
             EXPECT_EQ(d.GetLibrary().GetCount(), 6);
             // The new chord was appended behind the five existing ones, and the dialog moved to
             // it.
             EXPECT_EQ(d.GetIndex(), 5);
             EXPECT_TRUE(d.IsLibraryChanged());
             added = d.GetChord().GetChord();
             postClick(d, IDOK);
         }},
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Exactly one question was asked, and the default answer of the fixture let the chord be added
    // in spite of the equal name.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("label 'G' already exists"), std::string::npos);
    // The round trip: the drawn chord is in the user's file.
    const CGuchLibrary back = readBack();
    // An ASSERT, because the lines below read index 5 and need six chords to be there.
    ASSERT_EQ(back.GetCount(), 6);
    EXPECT_EQ(back.GetAt(5), added);
    EXPECT_EQ(back.GetAt(5).strings[2], 0x12);
}

TEST_F(ChordEditor, ChangeReplacesTheCurrentChordOnlyAfterOk)
{
    CGuchMainDlg dialog(nullptr, &prefs);
    dialog.GetChord().SetChord(sampleChords()[3]);
    runSteps({
        {whenShown<CGuchMainDlg>(), [] { postClick(*shown<CGuchMainDlg>(), CGuchMainDlg::IDC_CHANGE); }},
        {[] { return sheet() != nullptr; },
         [] {
             CGuchEditSheet& s = *sheet();
             EXPECT_EQ(s.GetPageCount(), 1);
             EXPECT_EQ(textOf(s, IDOK), "OK");
             EXPECT_EQ(s.GetChord().GetSize(), 100);
             CGuchTabDlg::SetTool(CGuchTabDlg::kStringTool);
             // The right button removes a mark: the last string of D7 goes from 0x12 to 0,
             // whatever tool is selected for the left button.
             mouse(s.GetFretsPage().GetDiagram(), WM_RBUTTONDOWN, 5, 1);
         }},
        {[] { return sheet() && sheet()->GetChord().GetChord().strings[5] == 0; },
         [] { postClick(*sheet(), IDOK); }},
        {whenShown<CGuchMainDlg>(), [] { postClick(*shown<CGuchMainDlg>(), IDOK); }},
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const CGuchLibrary back = readBack();
    // The count is still five, so the edited record replaced the old one at index 3 and was not
    // added. The neighbouring string keeps its 0x11.
    ASSERT_EQ(back.GetCount(), 5);
    EXPECT_EQ(back.GetAt(3).strings[5], 0);
    EXPECT_EQ(back.GetAt(3).strings[4], 0x11);
}

TEST_F(ChordEditor, FretsPageToolsBarresClipboardAndLists)
{
    // Paste before any Copy: an empty diagram of 6 strings and 4 frets.
    CGuchEditSheet plain("Change Guitar Chord", nullptr, 0, nullptr);
    // The sheet runs by itself here, without the main dialog, so the test reads the result
    // straight from the sheet's chord.
    plain.GetChord().SetChord(sampleChords()[0]);
    using F = CGuchFretsDlg;
    runSteps({
        {[] { return sheet() != nullptr; },
         [] {
             // Each step below posts input, and the condition of the next one waits until the
             // chord data shows its effect.
             CGuchEditSheet& s = *sheet();
             CGuchFretsDlg& page = s.GetFretsPage();
             EXPECT_EQ(selected(page, F::IDC_SIZE), "6 \xC3\x97 4");
             // Position 1 is listed as "Open", and the primary bit that this chord also carries
             // does not alter the entry.
             EXPECT_EQ(selected(page, F::IDC_POSITION), "Open");
             postClick(page, F::IDC_PASTE);
         }},
        {[] { return sheet() && sheet()->GetChord().GetChord().strings[1] == 0; },
         [] {
             CGuchEditSheet& s = *sheet();
             CGuchFretsDlg& page = s.GetFretsPage();
             EXPECT_EQ(s.GetChord().GetChord().diagramSize, 0x65);
             // Paste replaced the whole diagram, position included: it was 1 with the primary bit
             // and is now 0.
             EXPECT_EQ(s.GetChord().GetChord().position, 0);
             // The mute marker on a fret row places a sounding mark and becomes the string marker.
             CGuchTabDlg::SetTool(CGuchTabDlg::kMuteTool);
             mouse(page.GetDiagram(), WM_LBUTTONDOWN, 3, 2);
         }},
        {[] { return sheet() && sheet()->GetChord().GetChord().strings[3] == 0x12; },
         [] {
             CGuchEditSheet& s = *sheet();
             // The tool changed by itself after the click on a fret row, so the mute tool has to
             // be chosen again for the click on row 0.
             EXPECT_EQ(CGuchTabDlg::GetTool(), CGuchTabDlg::kStringTool);
             // On row 0 it mutes.
             CGuchTabDlg::SetTool(CGuchTabDlg::kMuteTool);
             mouse(s.GetFretsPage().GetDiagram(), WM_LBUTTONDOWN, 0, 0);
         }},
        {[] { return sheet() && sheet()->GetChord().GetChord().strings[0] == 0x20; },
         [] {
             // A barre dragged leftwards from the fifth string to the first gets no end...
             CGuchTabDlg::SetTool(CGuchTabDlg::kBarreTool);
             CGuchCtrl& diagram = sheet()->GetFretsPage().GetDiagram();
             // Press and move are both posted at once; they are handled in that order, so the drag
             // starts on string index 4 and reaches index 0.
             mouse(diagram, WM_LBUTTONDOWN, 4, 1);
             mouse(diagram, WM_MOUSEMOVE, 0, 1);
         }},
        {[] { return sheet() && (sheet()->GetChord().GetChord().strings[4] & 0x80); },
         [] {
             // The flag 0x80 marks the string where a barre starts, and the top four bits hold the
             // string where it ends. A leftward drag leaves them at 0.
             EXPECT_EQ(sheet()->GetChord().GetChord().strings[4] >> 12, 0);
             // ...and releasing clears it.
             mouse(sheet()->GetFretsPage().GetDiagram(), WM_LBUTTONUP, 0, 1);
         }},
        {[] { return sheet() && sheet()->GetFretsPage().GetBarreStart() < 0; },
         [] {
             // Releasing takes the unfinished barre away together with the mark on its starting
             // string.
             EXPECT_EQ(sheet()->GetChord().GetChord().strings[4], 0);
             // Rightwards from the first string to the fourth: a barre on row 1.
             CGuchCtrl& diagram = sheet()->GetFretsPage().GetDiagram();
             mouse(diagram, WM_LBUTTONDOWN, 0, 1);
             mouse(diagram, WM_MOUSEMOVE, 3, 1);
             mouse(diagram, WM_LBUTTONUP, 3, 1);
         }},
        {[] {
             // A negative barre start means that no drag is in progress, so this waits for the
             // release as well as for the barre flag.
             return sheet() && sheet()->GetFretsPage().GetBarreStart() < 0 &&
                    (sheet()->GetChord().GetChord().strings[0] & 0x80);
         },
         [] {
             CGuchEditSheet& s = *sheet();
             CGuchFretsDlg& page = s.GetFretsPage();
             // Read by digits: 3 is the index of the fourth string, where the barre ends, 1 is its
             // row, 0x80 is the barre flag, and 0x20 is the mute set on this string earlier, which
             // the barre leaves in place.
             EXPECT_EQ(s.GetChord().GetChord().strings[0], 0x3000 | 0x0100 | 0x80 | 0x20);
             // Size and position lists; the position keeps the primary bit.
             CGuitarChunkData data = s.GetChord().GetChord();
             // The pasted diagram has no primary bit, so one is set directly to check that
             // choosing "5 Fr" changes the fret number alone.
             data.position = CGuchLibrary::kPrimary | 1;
             s.GetChord().SetChord(data);
             ASSERT_TRUE(choose(page, F::IDC_POSITION, "5 Fr"));
             EXPECT_EQ(s.GetChord().GetChord().position, CGuchLibrary::kPrimary | 5);
             ASSERT_TRUE(choose(page, F::IDC_SIZE, "4 \xC3\x97 5"));
             // Four strings and five frets give 0x46, as the low digit counts one more than the
             // frets.
             EXPECT_EQ(s.GetChord().GetChord().diagramSize, 0x46);
             // Copy then Clear all then Paste brings the marks back.
             postClick(page, F::IDC_COPY);
             postClick(page, F::IDC_CLEAR);
         }},
        {[] { return sheet() && sheet()->GetChord().GetChord().strings[0] == 0; },
         [] { postClick(sheet()->GetFretsPage(), F::IDC_PASTE); }},
        {[] { return sheet() && sheet()->GetChord().GetChord().strings[0] != 0; },
         [] {
             CGuchEditSheet& s = *sheet();
             // The size comes back with the marks, and the list shows it again.
             EXPECT_EQ(s.GetChord().GetChord().diagramSize, 0x46);
             EXPECT_EQ(selected(s.GetFretsPage(), F::IDC_SIZE), "4 \xC3\x97 5");
             // The sheet grows; its buttons keep their distance to the lower right corner.
             CRect client, ok;
             s.GetClientRect(&client);
             s.GetDlgItem(IDOK)->GetWindowRect(&ok);
             s.ScreenToClient(&ok);
             // The distance from the button's upper left corner to the lower right corner of the
             // client area. It must be the same after the sheet has grown by 120 by 80. Screen
             // coordinates are converted first, so that moving the sheet does not count.
             const CPoint before(client.right - ok.left, client.bottom - ok.top);
             s.widget()->resize(client.Width() + 120, client.Height() + 80);
             s.GetClientRect(&client);
             s.GetDlgItem(IDOK)->GetWindowRect(&ok);
             s.ScreenToClient(&ok);
             EXPECT_EQ(CPoint(client.right - ok.left, client.bottom - ok.top), before);
             // Far below the smallest size on purpose; the sheet must stop at 256 in both
             // directions.
             s.widget()->resize(10, 10);
             EXPECT_GE(s.widget()->width(), 256);
             EXPECT_GE(s.widget()->height(), 256);
             postClick(s, IDCANCEL);
         }},
    });
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
}

TEST_F(ChordEditor, AdvancedLibraryManagement)
{
    CGuchMainDlg dialog(nullptr, &prefs);
    dialog.GetChord().SetChord(sampleChords()[3]);
    const std::string exported = m_data.file("exported.GCL");
    // Takes the place of a person in the file dialog: it selects the export path and returns true
    // to accept. The cast relies on file dialogs being the only common dialogs this test opens.
    vl::setCommonDialogHook([&exported](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(exported));
        return true;
    });
    runSteps({
        // Escape leaves everything as it was.
        {whenShown<CGuchMainDlg>(), [] { postClick(*shown<CGuchMainDlg>(), CGuchMainDlg::IDC_FILE); }},
        {whenShown<CGuchAdvancedDlg>(),
         [] {
             // sendEvent delivers at once and does not take ownership, so the event can live on
             // the stack.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(shown<CGuchAdvancedDlg>()->widget(), &escape);
         }},
        {whenShown<CGuchMainDlg>(),
         [] {
             CGuchMainDlg& d = *shown<CGuchMainDlg>();
             EXPECT_EQ(d.GetIndex(), 3);
             EXPECT_FALSE(d.IsLibraryChanged());
             postClick(d, CGuchMainDlg::IDC_FILE);
         }},
        {whenShown<CGuchAdvancedDlg>(),
         [] {
             // The picture is taken before the export button is pressed, while the dialog is still
             // up.
             shown<CGuchAdvancedDlg>()->widget()->grab().save(
                 QString::fromStdString(picturePath("chord-library-management.png")));
             postClick(*shown<CGuchAdvancedDlg>(), CGuchAdvancedDlg::IDC_EXPORT);
         }},
        {whenShown<CGuchMainDlg>(),
         [] {
             CGuchMainDlg& d = *shown<CGuchMainDlg>();
             // Exporting writes a copy elsewhere, so the library does not count as changed, in
             // contrast to clearing it below.
             EXPECT_FALSE(d.IsLibraryChanged());
             postClick(d, CGuchMainDlg::IDC_FILE);
         }},
        {whenShown<CGuchAdvancedDlg>(),
         [] { postClick(*shown<CGuchAdvancedDlg>(), CGuchAdvancedDlg::IDC_CLEAR); }},
        {whenShown<CGuchMainDlg>(),
         [] {
             CGuchMainDlg& d = *shown<CGuchMainDlg>();
             EXPECT_EQ(d.GetLibrary().GetCount(), 0);
             // With no chord left the index is -1 and the chord falls back to root 1, which is C.
             // Adding stays possible, while the slider has nothing to move through.
             EXPECT_EQ(d.GetIndex(), -1);
             EXPECT_EQ(d.GetChord().GetChord().root, 1);
             EXPECT_FALSE(enabled(d, CGuchMainDlg::IDC_SLIDER));
             EXPECT_TRUE(enabled(d, CGuchMainDlg::IDC_ADD));
             EXPECT_TRUE(d.IsLibraryChanged());
             postClick(d, IDOK);
         }},
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The export came before the clearing, so it holds the five chords byte for byte, while the
    // user's file is empty after OK.
    EXPECT_EQ(readFile(exported), written);
    EXPECT_EQ(readBack().GetCount(), 0);
}

TEST_F(ChordEditor, PicturesOfTheGuitarChordDialog)
{
    CGuchMainDlg dialog(nullptr, &prefs);
    dialog.GetChord().SetChord(sampleChords()[0]);
    runSteps({{whenShown<CGuchMainDlg>(), [] {
                   CGuchMainDlg& d = *shown<CGuchMainDlg>();
                   // Painted once before the grab, so that the picture shows the finished diagram.
                   d.RedrawWindow();
                   const QImage picture = d.widget()->grab().toImage();
                   picture.save(QString::fromStdString(picturePath("guitar-chord-dialog.png")));
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(ChordEditorParts, ReadyPopupClosesItselfAndAssignCopiesTheChord)
{
    // Created before the popup, since the popup has closed again by the time ShowReadyPopup
    // returns.
    vl::test::ScreenWatch watch;
    ShowReadyPopup(0);
    EXPECT_TRUE(watch.seen());
    // The popup ended without input and left no modal window behind that would block what follows.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Given values that are easy to tell from defaults, so a field that Assign forgets shows up
    // below.
    CGuitarChordChunk source(77);
    source.SetChord(sampleChords()[2]);
    source.SetDisplayMode(3);
    source.SetSize(40);
    source.SetPositionWord(0x01020304);
    // The first argument selects the bits to change. With all of them selected, the flags become
    // exactly the second argument, as the last check confirms.
    source.SetEditFlags(~0u, GuchLabel::kLongFormFlag);
    CGuitarChordChunk copy;
    copy.Assign(source);
    // Assign carries over the identifier as well, so the copy answers to the same number as its
    // source.
    EXPECT_EQ(copy.GetId(), 77u);
    EXPECT_EQ(copy.GetChord(), source.GetChord());
    EXPECT_EQ(copy.GetDisplayMode(), 3);
    EXPECT_EQ(copy.GetSize(), 40);
    EXPECT_EQ(copy.GetPositionWord(), 0x01020304u);
    EXPECT_EQ(copy.GetEditFlags(), GuchLabel::kLongFormFlag);
}

TEST_F(ChordEditor, PickFromLibraryTakesTheDiagramOfTheNameAndAsksWhenNeeded)
{
    SpannerFixture f;
    f.transaction().Begin(44066);
    CGuitarChordChunk* symbol = CGuitarChordChunk::CreateInMeasure(&f.transaction(), f.at(0, 0), 8000);
    f.transaction().End();
    ASSERT_TRUE(symbol);
    int asked = 0;
    // Stands in for the dialog: it counts its calls, picks chord 4 with display mode 2 and returns
    // the chosen index. It refers to the local counter, so it is taken out again at the end of the
    // test.
    CGuitarChordChunk::SetLibraryDialogRunner(
        [&asked](CGuitarChordChunk& chord, const CGuchLibrary& library) {
            ++asked;
            EXPECT_EQ(library.GetCount(), 5);
            chord.SetChord(library.GetAt(4));
            chord.SetDisplayMode(2);
            return 4;
        });
    const auto pick = [&](const CGuitarChunkData& start, int ask) {
        // The start chord is set outside the transaction, so that undo takes back the pick alone
        // and returns to this chord.
        symbol->SetChord(start);
        f.transaction().Begin(44066);
        // With 1 the user is asked when the library has no chord of that name; with 2 the question
        // comes even when it has one.
        const int index = symbol->PickFromLibrary(&f.transaction(), ask);
        f.transaction().End();
        return index;
    };
    // In the library by name and diagram: nothing to do.
    EXPECT_EQ(pick(sampleChords()[3], 1), 3);
    EXPECT_EQ(asked, 0);
    // By name alone: the library's diagram, undoable, without asking.
    CGuitarChunkData cmin = sampleChords()[2];
    // Keeps the name C minor but empties the strings, so the record can be matched by name and not
    // by diagram.
    cmin.strings.fill(0);
    EXPECT_EQ(pick(cmin, 1), 2);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(symbol->GetChord(), sampleChords()[2]);
    ASSERT_TRUE(f.undo().Undo());
    // Undo may put another object in place of the chunk, so the pointer is fetched again from the
    // measure. The pick lambda refers to this variable and uses the new one from here on.
    symbol = dynamic_cast<CGuitarChordChunk*>(f.at(0, 0)->FindFirstChunkByTag(vl::makeTag("guch")));
    EXPECT_EQ(symbol->GetChord(), cmin);
    // An unknown name asks; the choice is applied with its display mode.
    EXPECT_EQ(pick(chord(kD, "dim", "", {}), 1), 4);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(symbol->GetChord(), sampleChords()[4]);
    EXPECT_EQ(symbol->GetDisplayMode(), 2);
    // Asking always, and the editor cancelled.
    CGuitarChordChunk::SetLibraryDialogRunner([&asked](CGuitarChordChunk&, const CGuchLibrary&) {
        ++asked;
        return -1;
    });
    // C minor is in the library, yet the runner is called because of the 2. Its -1 is passed on
    // and the chord stays untouched.
    EXPECT_EQ(pick(cmin, 2), -1);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(symbol->GetChord(), cmin);
    // An empty library answers -1 at once.
    ASSERT_TRUE(CGuchLibrary().Write(CGuchLibrary::GetUserLibraryPath()));
    EXPECT_EQ(pick(cmin, 2), -1);
    // The count is still 2, so the runner is not called for an empty library even when asking is
    // requested.
    EXPECT_EQ(asked, 2);
    // The runner is static and would otherwise outlive the counter it refers to.
    CGuitarChordChunk::SetLibraryDialogRunner(nullptr);
}

TEST_F(ChordEditor, PickFromLibraryShowsTheGuitarChordDialog)
{
    // Connects PickFromLibrary to the real dialog, where the test before used a function in its
    // place.
    InstallChordLibraryPicker(nullptr);
    SpannerFixture f;
    // The transaction stays open while the dialog runs, because the pick is written to the symbol
    // before PickFromLibrary returns.
    f.transaction().Begin(44066);
    CGuitarChordChunk* symbol = CGuitarChordChunk::CreateInMeasure(&f.transaction(), f.at(0, 0), 8000);
    symbol->SetChord(sampleChords()[0]);
    runSteps({{whenShown<CGuchMainDlg>(), [] {
                   CGuchMainDlg& d = *shown<CGuchMainDlg>();
                   EXPECT_EQ(d.GetIndex(), 0);
                   // Root entries are indented by two spaces per letter from C, so G, four letters
                   // on, has eight in front.
                   ASSERT_TRUE(choose(d, GuchLabel::IDC_ROOT, "        G"));
                   EXPECT_EQ(d.GetIndex(), 4);
                   postClick(d, IDOK);
               }}});
    // PickFromLibrary runs the dialog itself, so the queued step acts inside this call, and the
    // index it returns is the chord chosen there.
    EXPECT_EQ(symbol->PickFromLibrary(&f.transaction(), 2), 4);
    f.transaction().End();
    EXPECT_EQ(symbol->GetChord(), sampleChords()[4]);
    // The picker is installed for the whole process, so it is removed to leave later tests without
    // it.
    UninstallChordLibraryPicker();
}
