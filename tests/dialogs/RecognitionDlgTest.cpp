// The recognition dialogs offscreen: entries of multi-page files, button states, moving and removing
// entries, the options and what Begin Recognition and Cancel hand back; the two-button warning.
#include "dialogs/recognition/RecognitionDlg.h"
#include "dialogs/recognition/RecognitionWarningDlg.h"
#include "images/ImageFiles.h"
#include "images/RasterImage.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "recognition/run/RecogList.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/support/TempDir.h"

#include <QFileDialog>
#include <QImage>
#include <QListWidget>
#include <QWidget>

#include <filesystem>
#include <fstream>

using namespace vl::test;
using vl::MessageBoxRequest;
using vl::setMessageBoxHook;

namespace {

// A TIFF file of `pages` small blank pages.
std::string imageFile(const TempDir& dir, const char* name, int pages)
{
    // held owns the images and images lists the same ones as raw pointers for the save call, so
    // held has to stay alive until SaveImagesAsFile has returned.
    std::vector<ImagePtr> held;
    std::vector<RasterImage*> images;
    for (int i = 0; i < pages; ++i) {
        // The second argument is the width, and it grows by 8 with each page: three pages come out
        // 32, 40 and 48 wide. pageWidths relies on this to tell which page is which once a file
        // has been reordered.
        held.push_back(vl::test::blankBilevel(40, 32 + 8 * i));
        images.push_back(held.back().get());
    }
    const std::string path = dir.file(name);
    EXPECT_EQ(SaveImagesAsFile(path.c_str(), images.data(), pages, kFormatTiffNone), 0);
    return path;
}

// Replaces the list's selection with the given rows and then tells the dialog about it. The rows
// must exist, because item gives null for a row outside the list.
void selectRows(CWnd& d, std::vector<int> rows)
{
    auto* list = qobject_cast<QListWidget*>(d.GetDlgItem(CRecognitionDlg::IDC_PAGES)->widget());
    // Without this the rows chosen by an earlier call could stay selected next to the new ones.
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
    // The selection is set on the Qt widget directly, so the notification a user's click would
    // bring is sent by hand. The callers check the button states straight after this.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CRecognitionDlg::IDC_PAGES, LBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(d.GetDlgItem(CRecognitionDlg::IDC_PAGES)->GetSafeHwnd()));
}

// GoogleTest builds a new fixture object for each test, so option values set by one test are not
// held in the settings object of the next.
struct RecognitionDialog : ::testing::Test
{
    RecognitionSettings settings;
    TempDir dir;
};

TEST_F(RecognitionDialog, EntriesButtonsAndMoves)
{
    const std::string three = imageFile(dir, "three.tif", 3);
    const std::string one = imageFile(dir, "one.tif", 1);
    CRecogList list;
    CRecognitionDlg dlg(list, &settings.program(), three.c_str());
    // The steps are handed over before DoModal, which does not return until a step closes the
    // dialog. They capture the test's locals by reference, so those have to outlive the DoModal
    // call.
    runSteps({{whenShown<CRecognitionDlg>(), [&] {
                   CRecognitionDlg& d = *shown<CRecognitionDlg>();
                   EXPECT_TRUE(d.AddImageFile(one.c_str()));
                   EXPECT_EQ(entries(d, CRecognitionDlg::IDC_PAGES),
                             (std::vector<std::string>{"three.tif p  1", "three.tif p  2", "three.tif p  3",
                                                       "one.tif"}));
                   // The Options tab is chosen; the buttons that are never used are hidden.
                   EXPECT_TRUE(d.GetDlgItem(CRecognitionDlg::IDC_HIDDEN_1)->widget()->isHidden());
                   EXPECT_FALSE(d.GetDlgItem(CRecognitionDlg::IDC_TEXT)->widget()->isHidden());
                   // The picture is only stored for looking at; no check compares it.
                   QImage picture = d.widget()->grab().toImage();
                   picture.save(QString::fromStdString(picturePath("begin-recognition.png")));
                   // With nothing selected, the three buttons that act on a selection are off,
                   // while Save As and OK only need the list to have entries.
                   d.UpdateButtons();
                   EXPECT_FALSE(enabled(d, CRecognitionDlg::IDC_REMOVE));
                   EXPECT_FALSE(enabled(d, CRecognitionDlg::IDC_UP));
                   EXPECT_FALSE(enabled(d, CRecognitionDlg::IDC_DOWN));
                   EXPECT_TRUE(enabled(d, CRecognitionDlg::IDC_SAVE_AS));
                   EXPECT_TRUE(enabled(d, IDOK));
                   // The top row has nothing above it, so Up stays off while Remove and Down come
                   // on.
                   selectRows(d, {0});
                   EXPECT_TRUE(enabled(d, CRecognitionDlg::IDC_REMOVE));
                   EXPECT_FALSE(enabled(d, CRecognitionDlg::IDC_UP));
                   EXPECT_TRUE(enabled(d, CRecognitionDlg::IDC_DOWN));
                   // Kept to show below that the item object itself travels with its row, not just
                   // the text.
                   CRecogItem* first = d.GetEntryItem(0);
                   // Two entries down: each moves below its neighbour and stays selected.
                   selectRows(d, {0, 1});
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_DOWN, BM_CLICK);
                   // The selected pair passes page 3 as a block and keeps its own order: 1, 2, 3
                   // becomes 3, 1, 2.
                   EXPECT_EQ(entries(d, CRecognitionDlg::IDC_PAGES),
                             (std::vector<std::string>{"three.tif p  3", "three.tif p  1", "three.tif p  2",
                                                       "one.tif"}));
                   EXPECT_EQ(d.GetEntryItem(1), first);
                   // The moved pair now stands in rows 1 and 2, so there is room above it again.
                   EXPECT_TRUE(enabled(d, CRecognitionDlg::IDC_UP));
                   selectRows(d, {3});
                   EXPECT_FALSE(enabled(d, CRecognitionDlg::IDC_DOWN));
                   // The entry of one.tif goes from row 3 to row 2, which makes the order page 3,
                   // page 1, one.tif, page 2.
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_UP, BM_CLICK);
                   EXPECT_EQ(entries(d, CRecognitionDlg::IDC_PAGES)[2], "one.tif");
                   // Row 0 holds page 3 by now, so page 1, one.tif and page 2 remain.
                   selectRows(d, {0});
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_REMOVE, BM_CLICK);
                   EXPECT_EQ(d.GetEntryCount(), 3);
                   EXPECT_EQ(entries(d, CRecognitionDlg::IDC_PAGES).front(), "three.tif p  1");
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // A part item named after the first entry, then the pages in list order.
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_TRUE(list.GetAt(0)->IsGroupMarker());
    // The marker's path is the first entry's file name without directory and extension, while a
    // page item keeps its full path.
    EXPECT_EQ(list.GetAt(0)->GetPath().str(), "three");
    // The marker takes index 0, so the dialog's rows 0, 1 and 2 are found at 1, 2 and 3: page 1,
    // one.tif, page 2.
    EXPECT_EQ(list.GetAt(1)->GetPageNumber(), 1);
    EXPECT_EQ(list.GetAt(2)->GetPath().str(), one);
    EXPECT_EQ(list.GetAt(3)->GetPageNumber(), 2);
}

TEST_F(RecognitionDialog, EmptyListAndOptions)
{
    // The values go in before the dialog is built so that it opens with them. 522 and 520 start as
    // true and are expected to be false after the dialog has closed.
    settings.program().SetSettingBool(517, false);
    settings.program().SetSettingBool(522, true);
    settings.program().SetSettingBool(520, true);
    settings.program().SetSettingInt(524, 1);
    CRecogList list;
    CRecognitionDlg dlg(list, &settings.program());
    runSteps({{whenShown<CRecognitionDlg>(), [&] {
                   CRecognitionDlg& d = *shown<CRecognitionDlg>();
                   // The casts give the braced list a single element type, which the loop needs.
                   // Without entries even OK is off, and the streamed id tells which button
                   // failed.
                   for (UINT id :
                        {UINT(CRecognitionDlg::IDC_REMOVE), UINT(CRecognitionDlg::IDC_UP),
                         UINT(CRecognitionDlg::IDC_DOWN), UINT(CRecognitionDlg::IDC_SAVE_AS), UINT(IDOK)})
                       EXPECT_FALSE(enabled(d, id)) << id;
                   EXPECT_EQ(d.IsDlgButtonChecked(CRecognitionDlg::IDC_PEDALS), BST_CHECKED);
                   // Hymnal fonts always open unchecked.
                   EXPECT_EQ(d.IsDlgButtonChecked(CRecognitionDlg::IDC_HYMNAL), BST_UNCHECKED);
                   EXPECT_EQ(selected(d, CRecognitionDlg::IDC_JOIN_VOICES), "When aligned");
                   EXPECT_EQ(selected(d, CRecognitionDlg::IDC_PART_LINKING), "Pair staves from the top");
                   EXPECT_FALSE(enabled(d, CRecognitionDlg::IDC_STRINGS));
                   EXPECT_FALSE(enabled(d, CRecognitionDlg::IDC_LYRICS));
                   // "Limit to Triplets" follows "Tuplets".
                   EXPECT_FALSE(enabled(d, CRecognitionDlg::IDC_TRIPLETS));
                   // Clicked on and then off again, so Tuplets ends as it began and only Pedals
                   // and Text are changed by clicks.
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_TUPLETS, BM_CLICK);
                   EXPECT_TRUE(enabled(d, CRecognitionDlg::IDC_TRIPLETS));
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_TUPLETS, BM_CLICK);
                   EXPECT_FALSE(enabled(d, CRecognitionDlg::IDC_TRIPLETS));
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_PEDALS, BM_CLICK);
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_TEXT, BM_CLICK);
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Cancel keeps the options changed and hands no page back.
    EXPECT_FALSE(settings.program().GetSettingBool(522));
    EXPECT_TRUE(settings.program().GetSettingBool(515));
    // No step sets this value by itself: it went in as true, so a cancelled dialog also writes
    // back what it opened with.
    EXPECT_FALSE(settings.program().GetSettingBool(520));
    EXPECT_EQ(settings.program().GetSettingInt(525), 1);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(RecognitionDialog, UnreadableFilesAreReportedAndSkipped)
{
    const std::string text = dir.file("notes.tif");
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // dialog reads it. The name ends in .tif but the content is no TIFF.
    std::ofstream(text) << "not an image";
    std::vector<MessageBoxRequest> boxes;
    // Records each message instead of showing it and answers OK. It refers to boxes, so it has to
    // be removed before that vector goes away.
    setMessageBoxHook([&boxes](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });
    // The converter is set on the class, not on one dialog, so it stays in force for later dialogs
    // until it is reset.
    CRecognitionDlg::SetPdfConverter([](const CString&, const CString&) { return false; });
    CRecogList list;
    CRecognitionDlg dlg(list, &settings.program());
    runSteps({{whenShown<CRecognitionDlg>(), [&] {
                   CRecognitionDlg& d = *shown<CRecognitionDlg>();
                   EXPECT_FALSE(d.AddImageFile(text.c_str()));
                   // A PDF that does not convert adds nothing and says nothing here.
                   EXPECT_FALSE(d.AddImageFile(dir.file("score.pdf").c_str()));
                   EXPECT_EQ(d.GetEntryCount(), 0);
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    CRecognitionDlg::SetPdfConverter(nullptr);
    setMessageBoxHook(nullptr);
    // Two files failed but only notes.tif raised a message. This is an ASSERT because boxes[0] is
    // read next.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption.str(), text);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the text begins with this sentence.
    EXPECT_EQ(boxes[0].text.str().rfind(
                  "It appears you are trying to recognize an image in unsupported format.", 0),
              0u);
}

TEST_F(RecognitionDialog, PdfPagesComeThroughTheConverter)
{
    const std::string three = imageFile(dir, "three.tif", 3);
    std::string asked;
    // Takes the place of a real conversion: it notes the PDF path it was asked for and supplies a
    // ready three-page TIFF at the requested target.
    CRecognitionDlg::SetPdfConverter([&](const CString& pdf, const CString& tiff) {
        asked = pdf.str();
        // Without options copy_file throws when the target exists, so the converter must be called
        // just once for this name.
        std::filesystem::copy_file(three, tiff.str());
        return true;
    });
    CRecogList list;
    // The upper-case extension has to be recognized as PDF too. No score.PDF is ever created, as
    // the converter only notes its name.
    CRecognitionDlg dlg(list, &settings.program(), dir.file("score.PDF").c_str());
    runSteps({{whenShown<CRecognitionDlg>(), [&] {
                   CRecognitionDlg& d = *shown<CRecognitionDlg>();
                   EXPECT_EQ(entries(d, CRecognitionDlg::IDC_PAGES).size(), 3u);
                   // The entries point at the converted file, named after the PDF with its
                   // extension replaced: score.PDF gives score.tif.
                   EXPECT_EQ(d.GetEntryItem(0)->GetPath().str(), dir.file("score.tif"));
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    CRecognitionDlg::SetPdfConverter(nullptr);
    EXPECT_EQ(asked, dir.file("score.PDF"));
}

// The widths of a file's pages, or none when it does not read.
std::vector<int> pageWidths(const std::string& path)
{
    int count = 0;
    std::vector<int> widths;
    if (GetImageFilePageCount(path.c_str(), &count) != 0)
        return widths;
    // Page numbers start at 1. A page that does not load is entered as -1, so the widths after it
    // keep their places.
    for (int page = 1; page <= count; ++page) {
        ImagePtr image(LoadImageFilePage(path.c_str(), page, false, nullptr));
        widths.push_back(image ? GetImageWidth(image.get()) : -1);
    }
    return widths;
}

// Save As may name a file of the list itself: every page is read before that file is replaced, and a
// page that no longer reads leaves it as it was.
TEST_F(RecognitionDialog, SaveAsOntoAFileOfTheList)
{
    const std::string three = imageFile(dir, "three.tif", 3);
    const std::string one = imageFile(dir, "one.tif", 1);
    EXPECT_EQ(pageWidths(three), (std::vector<int>{32, 40, 48}));
    std::vector<MessageBoxRequest> boxes;
    setMessageBoxHook([&boxes](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });
    // Answers the Save As dialog with three.tif, which is itself a source of the list. The cast is
    // unchecked, so no other kind of dialog may reach this hook.
    vl::setCommonDialogHook([&](QDialog& dialog) {
        static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(three));
        return true;
    });
    CRecogList list;
    CRecognitionDlg dlg(list, &settings.program(), three.c_str());
    runSteps({{whenShown<CRecognitionDlg>(), [&] {
                   CRecognitionDlg& d = *shown<CRecognitionDlg>();
                   ASSERT_TRUE(d.AddImageFile(one.c_str()));
                   // Third page first, the other file's page last.
                   selectRows(d, {2});
                   // The selection follows the moved row, so two clicks take page 3 from row 2 to
                   // row 0.
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_UP, BM_CLICK);
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_UP, BM_CLICK);
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_SAVE_AS, BM_CLICK);
                   EXPECT_TRUE(boxes.empty());
                   // After saving, the entries name the pages of the new file in order. The old
                   // page numbers would now point at different pages, since the former page 3 is
                   // page 1.
                   EXPECT_EQ(entries(d, CRecognitionDlg::IDC_PAGES),
                             (std::vector<std::string>{"three.tif p  1", "three.tif p  2", "three.tif p  3",
                                                       "three.tif p  4"}));
                   // 48, 32, 40 are the old pages 3, 1 and 2, and the last 32 is the single page
                   // of one.tif.
                   EXPECT_EQ(pageWidths(three), (std::vector<int>{48, 32, 40, 32}));
                   EXPECT_FALSE(std::filesystem::exists(three + ".saving"));

                   // A page whose file has gone: a message, and the target keeps its pages.
                   const std::string gone = imageFile(dir, "gone.tif", 2);
                   // The file is added while it still exists and removed afterwards, so its two
                   // entries stay in the list but can no longer be loaded.
                   ASSERT_TRUE(d.AddImageFile(gone.c_str()));
                   std::filesystem::remove(gone);
                   d.SendDlgItemMessage(CRecognitionDlg::IDC_SAVE_AS, BM_CLICK);
                   ASSERT_EQ(boxes.size(), 1u);
                   // The message is titled with the file being saved to, not with the one that is
                   // gone.
                   EXPECT_EQ(boxes[0].caption.str(), three);
                   EXPECT_EQ(pageWidths(three), (std::vector<int>{48, 32, 40, 32}));
                   // Four saved pages and the two of gone.tif: the failed save leaves the entries
                   // alone.
                   EXPECT_EQ(d.GetEntryCount(), 6);
                   EXPECT_FALSE(std::filesystem::exists(three + ".saving"));
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Both hooks refer to locals of this test, so they are taken out before it ends.
    vl::setCommonDialogHook({});
    setMessageBoxHook(nullptr);
}

TEST(RecognitionWarning, ButtonsAnswerOneAndTwo)
{
    for (int button : {IDOK, IDCANCEL}) {
        CRecognitionWarningDlg dlg(
            "This image was scanned at original 150 dpi. It should probably be rescanned at "
            "a higher resolution. Do you want to continue?",
            "Rescan", "Continue");
        runSteps({{whenShown<CRecognitionWarningDlg>(), [button] {
                       CRecognitionWarningDlg& d = *shown<CRecognitionWarningDlg>();
                       CString first;
                       d.GetDlgItem(IDOK)->GetWindowText(first);
                       EXPECT_EQ(first.str(), "Rescan");
                       if (button == IDOK) {
                           QImage picture = d.widget()->grab().toImage();
                           picture.save(QString::fromStdString(picturePath("recognition-warning.png")));
                       }
                       postClick(d, button);
                   }}});
        // The answers equal the Windows values of the two ids, IDOK being 1 and IDCANCEL 2.
        EXPECT_EQ(dlg.DoModal(), button == IDOK ? 1 : 2);
    }
}

} // namespace
