/*
 * Runs the document page setup dialog as a user would and checks what it leaves behind. Tests that
 * open it prepare a template set, and where needed a layout library file, then queue steps before
 * DoModal; the steps run inside the modal loop, where they choose, click and inspect controls.
 * Afterwards the tests compare the return code, the set in m_set and the bytes of the library
 * file. Other tests call LoadLibrary and SaveLibrary directly, without a window, to pin down old,
 * damaged, oversized and unwritable files. The fixture's private data folder means a test starts
 * with no library on disk.
 */
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include "app/settings/ProgramCatalogue.h"
#include "platform/dlg/MessageBox.h"
#include "score/ScoreWriteStream.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/support/FileSizeLimit.h"

#include <QImage>
#include <QWidget>

#include <filesystem>

using namespace vl::test;

namespace {

// Controls of the dialog template.
constexpr int IDC_LAYOUT = 1001, IDC_PAPER = 1002, IDC_ORIENTATION = 1003, IDC_FRONT = 1004,
              IDC_CENTERED = 1005, IDC_LEFT = 1006, IDC_RIGHT = 1007, IDC_AVAILABLE = 1008, IDC_ADD = 1009,
              IDC_EDIT = 1010, IDC_REMOVE = 1011, IDC_ALL_PARTS = 1013, IDC_FRONT_LABEL = 1014,
              IDC_CENTERED_LABEL = 1015, IDC_LEFT_LABEL = 1016, IDC_RIGHT_LABEL = 1017,
              IDC_GROUP_AVAILABLE = 1024, IDC_APPLY = 1030;
// Controls of the layout editor, CPageTemplateSettings, which is a separate modal window on top of
// the setup dialog.
constexpr int IDC_EDITOR_NAME = 1101, IDC_EDITOR_PAPER = 1102;

// Labels as the lists show them, in library order: 0 header, 1 centered, 2 left, 3 right. The
// dialog appends paper and orientation for display; the stored name is just "Default Header Page"
// and so on.
const std::vector<std::string> kA4Portrait = {"Default Header Page (A4, Portrait)",
                                              "Default Centered (A4, Portrait)",
                                              "Default Left (A4, Portrait)", "Default Right (A4, Portrait)"};

// Modes as the tests below show them: 0 is From Recognition, 2 uses the front and centered lists,
// 4 is Facing with Header Page and 5 is Center on Page.
CPageTemplateSet a4Set(int mode)
{
    CPageTemplateSet set;
    set.InitFromPaper(CPageTemplate::kA4, CPageTemplate::kPortrait);
    set.SetLayoutMode(mode);
    return set;
}

// Asks isHidden and not isVisible, so the answer reflects whether the control itself was hidden,
// even if its parent window is not on screen.
bool visible(CWnd& d, int id)
{
    return !d.GetDlgItem(id)->widget()->isHidden();
}

std::string windowText(CWnd& d, int id)
{
    CString text;
    d.GetDlgItem(id)->GetWindowText(text);
    return text.c_str();
}

// The library file's bytes for these layouts, as the dialog writes them.
std::string libraryFile(const std::vector<CPageTemplate>& pages, const char* header = "VER 008")
{
    CScoreWriteStream out;
    // Written as a two-byte length and then the characters, so "VER 008" takes 9 bytes and the
    // count lands at index 9. The damaged-file test relies on that position.
    out.WriteString(header);
    // The count is a single byte. 255 layouts is the most it can state; 256 would wrap to 0, so
    // callers must stay within that limit.
    out.Write(static_cast<std::uint8_t>(pages.size()));
    for (const CPageTemplate& page : pages)
        page.Write(out);
    // The length is passed explicitly because the data holds zero bytes, the very first one
    // included, and a plain C string conversion would stop there.
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<size_t>(out.GetLength()));
}

// Takes the built-in layouts from the dialog class itself, without opening a window. Comparisons
// with it show that the defaults were loaded or written; their actual bytes are pinned by the
// literals in the first test.
std::vector<CPageTemplate> defaultLibrary()
{
    CDialogDocumentPageSetup d;
    d.LoadDefaultLibrary();
    return d.m_library;
}

// A custom layout named `name`.
CPageTemplate customLayout(const char* name, int orientation = CPageTemplate::kPortrait)
{
    CPageTemplate page;
    page.SetPaper(CPageTemplate::kCustomPaper, orientation);
    page.m_name = name;
    return page;
}

// The folder has to exist before the file can be written, and a fresh data folder has none.
// create_directories accepts a folder that is already there, so a test may call this repeatedly.
void writeLibrary(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, bytes);
}

} // namespace

using DocumentPageSetup = PageDialogs;

// With no library on disk the dialog falls back on the built-in layouts, and OK writes them out
// even though nothing was added. Mode 4 uses the front, left and right lists, so the centered one
// is hidden.
TEST_F(DocumentPageSetup, WithoutALibraryOkShowsTheDefaultsAndWritesThem)
{
    CDialogDocumentPageSetup dlg;
    dlg.m_set = a4Set(4);
    std::vector<std::string> available, front;
    // Starts at the value the test rejects, so a step that did not run cannot pass for a hidden
    // check box.
    bool allPartsShown = true;
    // Queued before DoModal because that call blocks until the dialog closes. The step runs from
    // the modal loop while this frame is still waiting, which keeps the captured references valid.
    runSteps({{whenShown<CDialogDocumentPageSetup>(), [&] {
                   CDialogDocumentPageSetup& d = *shown<CDialogDocumentPageSetup>();
                   available = entries(d, IDC_AVAILABLE);
                   front = entries(d, IDC_FRONT);
                   allPartsShown = visible(d, IDC_ALL_PARTS);
                   EXPECT_EQ(selected(d, IDC_LAYOUT), "Facing with Header Page");
                   EXPECT_EQ(entries(d, IDC_LAYOUT),
                             (std::vector<std::string>{"Loose Leaf", "Loose Leaf with Header Page", "Facing",
                                                       "Facing with Header Page"}));
                   EXPECT_EQ(selected(d, IDC_PAPER), "A4 (210 x 297 mm)");
                   EXPECT_EQ(selected(d, IDC_ORIENTATION), "Portrait");
                   EXPECT_EQ(windowText(d, IDC_GROUP_AVAILABLE), "Available A4 (210 x 297 mm) Layouts");
                   // The set's own templates are selected.
                   EXPECT_EQ(selected(d, IDC_FRONT), kA4Portrait[0]);
                   EXPECT_EQ(selected(d, IDC_LEFT), kA4Portrait[2]);
                   EXPECT_EQ(selected(d, IDC_RIGHT), kA4Portrait[3]);
                   EXPECT_TRUE(visible(d, IDC_FRONT) && visible(d, IDC_LEFT) && visible(d, IDC_RIGHT));
                   EXPECT_FALSE(visible(d, IDC_CENTERED) || visible(d, IDC_CENTERED_LABEL));
                   d.widget()->grab().save(
                       QString::fromStdString(picturePath("document-page-setup-facing.png")));
                   // Posted, not sent: the step returns first and the dialog closes when the
                   // message is handled.
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(available, kA4Portrait);
    EXPECT_EQ(front, kA4Portrait);
    EXPECT_FALSE(allPartsShown);

    const std::string bytes = libraryBytes();
    // 10 bytes of header and count plus 24 records. A record has 45 fixed bytes plus its name; the
    // four default names add up to 19 + 16 + 12 + 13 = 60 characters, so four records take 240
    // bytes and 6 x 240 + 10 = 1450.
    ASSERT_EQ(bytes.size(), 1450u);
    // Length 7, the version text, then the count 0x18 = 24. The explicit size 10 is needed because
    // the literal begins with a zero byte.
    EXPECT_EQ(bytes.substr(0, 10), std::string("\x00\x07VER 008\x18", 10));
    // Row 0: 75600 x 106920, margins 22860, 6858 x 3, A4, portrait, its name, slot 5, no offsets.
    const std::string row0 = std::string("\x00\x01\x27\x50\x00\x01\xA1\xA8\x00\x00\x59\x4C\x00\x00\x1A\xCA"
                                         "\x00\x00\x1A\xCA\x00\x00\x1A\xCA\x01\x00\x00\x13",
                                         28) +
                             "Default Header Page" + std::string("\x05", 1) + std::string(16, '\0');
    // The record starts right after the 10 leading bytes and takes 28 + 19 + 1 + 16 = 64. Lengths
    // are 360 units per millimetre: 210 mm gives 75600 and 297 mm gives 106920. The name is a
    // separate literal because the D of "Default" would otherwise be read as a further hex digit
    // of \x13.
    EXPECT_EQ(bytes.substr(10, row0.size()), row0);
    EXPECT_EQ(bytes, libraryFile(defaultLibrary()));

    // The set: mode 4 and the templates of the lists, each stored under its slot.
    EXPECT_EQ(dlg.m_set.GetLayoutMode(), 4);
    EXPECT_EQ(dlg.m_set.GetPaperKind(), CPageTemplate::kA4);
    EXPECT_EQ(dlg.m_set.GetTemplate(CPageTemplateSet::kHeader).m_name, CString("Default Header Page"));
    // The copy in the set takes the slot of the list it was chosen in, while the library row keeps
    // its own; the byte comparison above would fail if the slot were written back to the library.
    EXPECT_EQ(dlg.m_set.GetTemplate(CPageTemplateSet::kHeader).m_slot, CPageTemplateSet::kHeader);
    EXPECT_EQ(dlg.m_set.GetTemplate(CPageTemplateSet::kRight).m_slot, CPageTemplateSet::kRight);
    // The hidden centered list left its template alone.
    EXPECT_EQ(dlg.m_set.GetTemplate(CPageTemplateSet::kCentered).m_slot, CPageTemplate::kNoSlot);
    EXPECT_TRUE(dlg.m_minimizeReformatting);
}

// A recognized page adds the two recognition modes and a separator above the four ordinary ones.
// From Recognition disables the paper and layout controls, and applying it must change the mode
// alone.
TEST_F(DocumentPageSetup, RecognizedPagesOfferTheirModesAndFromRecognitionKeepsTheSet)
{
    CDialogDocumentPageSetup dlg;
    // Kept as a separate copy because the dialog rewrites m_set; the templates are compared with
    // this one afterwards.
    CPageTemplateSet set = a4Set(1);
    set.AddRecognizedPage(CPageTemplate());
    dlg.m_set = set;
    // More than one part makes the all-parts check box appear; it stayed hidden in the first test,
    // which left the count at its default.
    dlg.m_partCount = 2;
    runSteps({{whenShown<CDialogDocumentPageSetup>(), [&] {
                   CDialogDocumentPageSetup& d = *shown<CDialogDocumentPageSetup>();
                   EXPECT_TRUE(visible(d, IDC_ALL_PARTS));
                   EXPECT_EQ(entries(d, IDC_LAYOUT),
                             (std::vector<std::string>{"From Recognition", "Center on Page",
                                                       "----- Custom Layouts -----", "Loose Leaf",
                                                       "Loose Leaf with Header Page", "Facing",
                                                       "Facing with Header Page"}));
                   // The separator jumps to the first entry.
                   ASSERT_TRUE(choose(d, IDC_LAYOUT, "----- Custom Layouts -----"));
                   // The set came in with mode 1, so landing here proves that the separator moved
                   // the selection and was not just ignored.
                   EXPECT_EQ(selected(d, IDC_LAYOUT), "From Recognition");
                   for (int id : {IDC_FRONT, IDC_CENTERED, IDC_LEFT, IDC_RIGHT, IDC_FRONT_LABEL,
                                  IDC_CENTERED_LABEL, IDC_LEFT_LABEL, IDC_RIGHT_LABEL})
                       EXPECT_FALSE(visible(d, id)) << id;
                   for (int id : {IDC_PAPER, IDC_ORIENTATION, IDC_AVAILABLE, IDC_ADD, IDC_EDIT, IDC_REMOVE})
                       EXPECT_FALSE(enabled(d, id)) << id;
                   EXPECT_TRUE(entries(d, IDC_PAPER).empty());
                   EXPECT_TRUE(entries(d, IDC_AVAILABLE).empty());
                   d.widget()->grab().save(
                       QString::fromStdString(picturePath("document-page-setup-recognition.png")));
                   // Changes the box without a click; the dialog has to read its state when it
                   // applies.
                   d.CheckDlgButton(IDC_ALL_PARTS, BST_CHECKED);
                   postClick(d, IDC_APPLY);
               }}});
    EXPECT_EQ(dlg.DoModal(), CDialogDocumentPageSetup::kApplied);
    EXPECT_EQ(dlg.m_set.GetLayoutMode(), 0);
    EXPECT_EQ(dlg.m_set.GetPaperKind(), CPageTemplate::kA4);
    EXPECT_EQ(dlg.m_set.GetOrientation(), CPageTemplate::kPortrait);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dlg.m_set.GetTemplate(i), set.GetTemplate(i)) << i;
    EXPECT_TRUE(dlg.m_allParts);
    EXPECT_EQ(libraryBytes(), libraryFile(defaultLibrary())); // Apply saves too

    // "Center on Page" offers the three standard papers only.
    CDialogDocumentPageSetup center;
    // Reuses the set with its recognized page, since this mode is offered among the recognition
    // entries.
    set.SetLayoutMode(5);
    center.m_set = set;
    runSteps({{whenShown<CDialogDocumentPageSetup>(), [&] {
                   CDialogDocumentPageSetup& d = *shown<CDialogDocumentPageSetup>();
                   EXPECT_EQ(selected(d, IDC_LAYOUT), "Center on Page");
                   EXPECT_EQ(entries(d, IDC_PAPER),
                             (std::vector<std::string>{"A4 (210 x 297 mm)", "Letter (8.5 x 11 in.)",
                                                       "Legal (8.5 x 14 in.)"}));
                   EXPECT_TRUE(enabled(d, IDC_PAPER));
                   EXPECT_FALSE(enabled(d, IDC_AVAILABLE));
                   ASSERT_TRUE(choose(d, IDC_PAPER, "Legal (8.5 x 14 in.)"));
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(center.DoModal(), IDOK);
    EXPECT_EQ(center.m_set.GetLayoutMode(), 5);
    EXPECT_EQ(center.m_set.GetPaperKind(), CPageTemplate::kLegal);
}

// Changing paper and orientation refills the layout lists and selects the matching defaults.
// Built-in rows can be neither edited nor removed, but Add stays available.
TEST_F(DocumentPageSetup, LetterLandscapeListsItsDefaultsWhichStayFixed)
{
    CDialogDocumentPageSetup dlg;
    dlg.m_set = a4Set(2);
    runSteps({{whenShown<CDialogDocumentPageSetup>(), [&] {
                   CDialogDocumentPageSetup& d = *shown<CDialogDocumentPageSetup>();
                   ASSERT_TRUE(choose(d, IDC_PAPER, "Letter (8.5 x 11 in.)"));
                   ASSERT_TRUE(choose(d, IDC_ORIENTATION, "Landscape"));
                   EXPECT_EQ(entries(d, IDC_AVAILABLE),
                             (std::vector<std::string>{"Default Header Page (Letter, Landscape)",
                                                       "Default Centered (Letter, Landscape)",
                                                       "Default Left (Letter, Landscape)",
                                                       "Default Right (Letter, Landscape)"}));
                   EXPECT_EQ(windowText(d, IDC_GROUP_AVAILABLE), "Available Letter (8.5 x 11 in.) Layouts");
                   for (int row = 0; row < 4; ++row) {
                       selectRow(d, IDC_AVAILABLE, row);
                       EXPECT_FALSE(enabled(d, IDC_EDIT)) << row;
                       EXPECT_FALSE(enabled(d, IDC_REMOVE)) << row;
                   }
                   EXPECT_TRUE(enabled(d, IDC_ADD));
                   // Front at position 0, centered at 1.
                   EXPECT_EQ(selected(d, IDC_FRONT), "Default Header Page (Letter, Landscape)");
                   EXPECT_EQ(selected(d, IDC_CENTERED), "Default Centered (Letter, Landscape)");
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const CPageTemplateSet& set = dlg.m_set;
    EXPECT_EQ(set.GetLayoutMode(), 2);
    EXPECT_EQ(set.GetPaperKind(), CPageTemplate::kLetter);
    EXPECT_EQ(set.GetOrientation(), CPageTemplate::kLandscape);
    CPageTemplate header, centered;
    // The built-ins come in groups of four, in the order header, centered, left, right. Number 16
    // = 4 x 4 opens the Letter landscape group, and 17 is its centered layout.
    header.LoadBuiltIn(16);
    centered.LoadBuiltIn(17);
    EXPECT_TRUE(set.GetTemplate(CPageTemplateSet::kHeader).Equals(header));
    EXPECT_TRUE(set.GetTemplate(CPageTemplateSet::kCentered).Equals(centered));
    EXPECT_EQ(set.GetTemplate(CPageTemplateSet::kCentered).m_slot, CPageTemplateSet::kCentered);
    // Left and right were hidden: the A4 ones stay.
    EXPECT_EQ(set.GetTemplate(CPageTemplateSet::kLeft).m_width, 75600);
}

// One session through both dialogs: add a layout, rename it, refuse its removal, then confirm it.
// The library ends as it began, so the file must equal the plain defaults.
TEST_F(DocumentPageSetup, CustomLayoutsAreAddedEditedAndRemoved)
{
    CDialogDocumentPageSetup dlg;
    dlg.m_set = a4Set(1);
    std::vector<std::string> questions;
    // Stands in for the message box, so no third window opens. The text is recorded before the
    // answer is chosen, so the first question sees a size of 1 and gets Cancel, and the later one
    // gets OK.
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& r) {
        questions.push_back(std::string(r.caption.c_str()) + ": " + r.text.c_str());
        return questions.size() == 1 ? IDCANCEL : IDOK;
    });
    // Both conditions test the type of the modal dialog currently shown, so a step waiting for the
    // editor does not fire while the setup dialog is still in front.
    auto onSetup = whenShown<CDialogDocumentPageSetup>();
    auto onEditor = whenShown<CPageTemplateSettings>();
    runSteps({
        {onSetup,
         [] {
             CDialogDocumentPageSetup& d = *shown<CDialogDocumentPageSetup>();
             ASSERT_TRUE(choose(d, IDC_PAPER, "Custom"));
             EXPECT_TRUE(entries(d, IDC_AVAILABLE).empty());
             // Must be posted. Add opens the editor modally, and a sent click would not return
             // until the editor closed, while the step that closes it is armed only after this one
             // returns.
             postClick(d, IDC_ADD);
         }},
        {onEditor,
         [] {
             CPageTemplateSettings& e = *shown<CPageTemplateSettings>();
             CString name;
             e.GetDlgItemText(IDC_EDITOR_NAME, name);
             EXPECT_EQ(name, CString("New Layout"));
             // Custom paper starts at Letter size: 8.5 in. x 9144 units = 77724, and the top
             // margin 4572 is half an inch.
             EXPECT_EQ(e.m_page.m_width, 77724);
             EXPECT_EQ(e.m_page.m_top, 4572);
             e.SetDlgItemText(IDC_EDITOR_NAME, "Mine");
             postClick(e, IDOK);
         }},
        {[] {
             // Waits for the list to be filled, not just for the setup dialog to be back in front.
             // The pointer test comes first because shown gives null while the editor is up.
             return shown<CDialogDocumentPageSetup>() &&
                    !entries(*shown<CDialogDocumentPageSetup>(), IDC_AVAILABLE).empty();
         },
         [] {
             CDialogDocumentPageSetup& d = *shown<CDialogDocumentPageSetup>();
             EXPECT_EQ(entries(d, IDC_AVAILABLE),
                       std::vector<std::string>{"Mine (8.5 x 11.0 in., Portrait)"});
             // Custom layouts are editable at any position.
             selectRow(d, IDC_AVAILABLE, 0);
             EXPECT_TRUE(enabled(d, IDC_EDIT));
             EXPECT_TRUE(enabled(d, IDC_REMOVE));
             postClick(d, IDC_EDIT);
         }},
        {onEditor,
         [] {
             CPageTemplateSettings& e = *shown<CPageTemplateSettings>();
             e.SetDlgItemText(IDC_EDITOR_NAME, "Yours");
             postClick(e, IDOK);
         }},
        {[] {
             // The list already holds "Mine", so being non-empty would prove nothing here; the
             // step waits for the new name. The size test guards the access to entry 0, and rfind
             // with position 0 checks the beginning of the text.
             return shown<CDialogDocumentPageSetup>() &&
                    entries(*shown<CDialogDocumentPageSetup>(), IDC_AVAILABLE).size() == 1 &&
                    entries(*shown<CDialogDocumentPageSetup>(), IDC_AVAILABLE)[0].rfind("Yours", 0) == 0;
         },
         [] {
             CDialogDocumentPageSetup& d = *shown<CDialogDocumentPageSetup>();
             selectRow(d, IDC_AVAILABLE, 0);
             // Sent, not posted, so the click is finished when the next line checks the list. This
             // does not block, because the hook answers the question without a window.
             d.SendDlgItemMessage(IDC_REMOVE, BM_CLICK); // answered Cancel: kept
             EXPECT_EQ(entries(d, IDC_AVAILABLE).size(), 1u);
             selectRow(d, IDC_AVAILABLE, 0);
             d.SendDlgItemMessage(IDC_REMOVE, BM_CLICK); // answered OK: gone
             EXPECT_TRUE(entries(d, IDC_AVAILABLE).empty());
             EXPECT_FALSE(enabled(d, IDC_EDIT));
             postClick(d, IDOK);
         }},
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The hook refers to the local list of questions, so it has to be removed before this frame
    // ends.
    vl::setMessageBoxHook(nullptr);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0],
              "Document Page Setup: Do you want to remove the Yours (8.5 x 11.0 in., Portrait) template?");
    EXPECT_EQ(dlg.m_library.size(), 24u);
    EXPECT_EQ(libraryBytes(), libraryFile(defaultLibrary()));
    // Custom paper and an empty centered list: the centered template stays, the paper is custom.
    EXPECT_EQ(dlg.m_set.GetPaperKind(), CPageTemplate::kCustomPaper);
    EXPECT_EQ(dlg.m_set.GetTemplate(CPageTemplateSet::kCentered).m_name, CString("Default Centered"));
}

// Adding a layout changes the dialog's lists at once, but neither the file nor the caller's set
// may change unless the dialog is confirmed.
TEST_F(DocumentPageSetup, CancelAfterAddLeavesSetAndFileAlone)
{
    auto library = defaultLibrary();
    library.push_back(customLayout("Kept"));
    const std::string before = libraryFile(library);
    writeLibrary(libraryPath(), before);
    CDialogDocumentPageSetup dlg;
    dlg.m_set = a4Set(3);
    // Copied before the dialog runs, since m_set itself is what Cancel must leave as it was.
    const CPageTemplateSet original = dlg.m_set;
    runSteps({
        {whenShown<CDialogDocumentPageSetup>(),
         [] { postClick(*shown<CDialogDocumentPageSetup>(), IDC_ADD); }},
        {whenShown<CPageTemplateSettings>(),
         [] {
             CPageTemplateSettings& e = *shown<CPageTemplateSettings>();
             EXPECT_EQ(e.m_page.m_width, 75600); // A4 portrait
             postClick(e, IDOK);
         }},
        {[] {
             // Four A4 portrait defaults plus the new one. "Kept" is in the library too, but it
             // has custom paper and so is not listed under A4.
             return shown<CDialogDocumentPageSetup>() &&
                    entries(*shown<CDialogDocumentPageSetup>(), IDC_AVAILABLE).size() == 5;
         },
         [] {
             CDialogDocumentPageSetup& d = *shown<CDialogDocumentPageSetup>();
             // Puts the new layout to use in the left list, so Cancel has a changed selection to
             // discard as well as an added layout.
             ASSERT_TRUE(choose(d, IDC_LEFT, "New Layout (A4, Portrait)"));
             postClick(d, IDCANCEL);
         }},
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(libraryBytes(), before);
    EXPECT_EQ(dlg.m_set, original);
}

TEST_F(DocumentPageSetup, OlderLibrariesReadWithoutSideOffsetsAndAreRewritten)
{
    // "VER 007" records end after the top and bottom offsets.
    CPageTemplate page = customLayout("Old");
    // Different values with opposite signs show that the two offsets are not swapped and that
    // negative ones survive.
    page.m_topOffset = 7;
    page.m_bottomOffset = -8;
    std::string file = libraryFile({page}, "VER 007");
    // Drops the two side offsets, 4 bytes each. Trimming the end of the file works only because
    // there is a single record and these are its last fields.
    file.resize(file.size() - 8);
    writeLibrary(libraryPath(), file);
    CDialogDocumentPageSetup dlg;
    dlg.LoadLibrary();
    ASSERT_EQ(dlg.m_library.size(), 1u);
    EXPECT_EQ(dlg.m_library[0].m_topOffset, 7);
    EXPECT_EQ(dlg.m_library[0].m_bottomOffset, -8);
    EXPECT_EQ(dlg.m_library[0].m_leftOffset, 0);
    EXPECT_EQ(dlg.m_library[0].m_name, CString("Old"));
    dlg.SaveLibrary();
    // Saving writes the current version again, with the side offsets present and zero.
    EXPECT_EQ(libraryBytes(), libraryFile({page}));
}

// Loading keeps the records that are complete and falls back on the defaults when the header is
// not accepted or no record is whole. Loading by itself must not touch the file.
TEST_F(DocumentPageSetup, ForeignShortAndDamagedLibrariesGiveWhatIsWhole)
{
    const auto defaults = defaultLibrary();
    const std::vector<CPageTemplate> three = {customLayout("A"), customLayout("B"), customLayout("C")};
    std::string whole = libraryFile(three);
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<CPageTemplate> expected;
    };
    std::string claimsMore = whole;
    // Index 9 is the count: 2 length bytes and 7 header characters come before it.
    claimsMore[9] = 5; // five promised, three there
    // Three bytes short leaves the last 4-byte offset of "C" incomplete, so that record is dropped
    // and "A" and "B" remain. In the case cut to 20 bytes, just 10 bytes of the first record are
    // left and nothing can be kept.
    std::string cut = whole.substr(0, whole.size() - 3);
    const Case cases[] = {
        {"foreign header", libraryFile(three, "VER 009"), defaults},
        {"empty file", std::string(), defaults},
        {"no count", whole.substr(0, 9), defaults},
        {"count beyond the records", claimsMore, three},
        {"last record cut", cut, {three[0], three[1]}},
        {"first record cut", whole.substr(0, 20), defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLibrary(libraryPath(), c.bytes);
        CDialogDocumentPageSetup dlg;
        dlg.LoadLibrary();
        EXPECT_EQ(dlg.m_library, c.expected);
        EXPECT_EQ(libraryBytes(), c.bytes); // untouched until saved
    }
    // The next OK replaces a foreign file.
    writeLibrary(libraryPath(), libraryFile(three, "VER 009"));
    CDialogDocumentPageSetup dlg;
    dlg.m_set = a4Set(1);
    runSteps({{whenShown<CDialogDocumentPageSetup>(),
               [] { postClick(*shown<CDialogDocumentPageSetup>(), IDOK); }}});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The defaults were loaded in place of the three foreign layouts, so the defaults are what OK
    // writes.
    EXPECT_EQ(libraryBytes(), libraryFile(defaults));
}

// A full library must turn Add off, and a longer one in memory must be saved as its first 255
// layouts.
TEST_F(DocumentPageSetup, TheLibraryHoldsAtMost255Layouts)
{
    std::vector<CPageTemplate> library = defaultLibrary();
    // Adds 231 custom layouts named "0" to "230" to the 24 defaults, alternating the orientation.
    for (int i = 0; library.size() < 255; ++i)
        library.push_back(customLayout(std::to_string(i).c_str(), i % 2));
    writeLibrary(libraryPath(), libraryFile(library));
    CDialogDocumentPageSetup dlg;
    dlg.m_set = a4Set(1);
    // Starts as true so that the check after DoModal fails if the step did not run.
    bool addEnabled = true;
    runSteps({{whenShown<CDialogDocumentPageSetup>(), [&] {
                   CDialogDocumentPageSetup& d = *shown<CDialogDocumentPageSetup>();
                   addEnabled = enabled(d, IDC_ADD);
                   d.SendDlgItemMessage(IDC_ADD, BM_CLICK); // a disabled button's message changes nothing
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(addEnabled);
    EXPECT_EQ(dlg.m_library, library);
    EXPECT_EQ(libraryBytes(), libraryFile(library));

    // More in memory than the file can count: the count and the records agree.
    CDialogDocumentPageSetup more;
    // 256 layouts would give a count byte of 0. Reading the file back shows that the surplus
    // layout was left out and the count still matches the records.
    more.m_library = library;
    more.m_library.push_back(customLayout("extra"));
    more.SaveLibrary();
    CDialogDocumentPageSetup reread;
    reread.LoadLibrary();
    EXPECT_EQ(reread.m_library, library);
}

// The old file must survive a save that cannot finish, so it must not be emptied before the new
// contents are completely written.
TEST_F(DocumentPageSetup, AFailedSaveKeepsTheOldLibrary)
{
    auto library = defaultLibrary();
    // Makes the old file differ from the defaults about to be saved, so an overwrite would show in
    // the comparison.
    library.push_back(customLayout("Old"));
    const std::string before = libraryFile(library);
    writeLibrary(libraryPath(), before);
    CDialogDocumentPageSetup dlg;
    dlg.LoadDefaultLibrary();
    // A file size limit below the library's size makes every write fail.
    {
        // 100 bytes is far below the 1450 the defaults need. The inner block confines the limit to
        // the save.
        vl::test::FileSizeLimit full(100);
        ASSERT_TRUE(full.active());
        dlg.SaveLibrary();
    }
    EXPECT_EQ(libraryBytes(), before);
    EXPECT_EQ(dlg.m_library.size(), 24u); // nothing changes in memory
}

TEST_F(DocumentPageSetup, TheLibraryLivesInThePagesFolderOfTheUserData)
{
    // Passing false just reports the path; passing true also creates the folder. The check that
    // the folder is absent therefore has to sit between the two calls.
    EXPECT_EQ(CDialogDocumentPageSetup::GetLibraryPath(false), CString(libraryPath()));
    EXPECT_FALSE(std::filesystem::exists(m_data.file("Velmora/Pages")));
    CDialogDocumentPageSetup::GetLibraryPath(true);
    EXPECT_TRUE(std::filesystem::is_directory(m_data.file("Velmora/Pages")));
}
