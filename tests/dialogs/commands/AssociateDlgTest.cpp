// "Associate Image Files": score pages labelled by part and page, image files loaded through the file
// dialog offering their pages, associating and disassociating, the preview setting.

#include "dialogs/commands/AssociateDlg.h"
#include "images/ImageFiles.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/ListBox.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/images/ui/ImageUiFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/view/ScoreWindowFixture.h"

#include <QFileDialog>

using namespace vl::test;

namespace {

// Reads a list box from top to bottom. The id must belong to a CListBox, since the cast result is
// used directly. In the score page list a row holds the page label, a tab, and then the image
// label, which is empty for a page without an image.
std::vector<std::string> rows(CDialog& d, UINT id)
{
    std::vector<std::string> texts;
    auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(static_cast<int>(id)));
    for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetText(i, text);
        texts.push_back(text.c_str());
    }
    return texts;
}

// Gives the selected row counted from zero, or -1 when no row is selected, as happens once the
// image list has run empty.
int selected(CDialog& d, UINT id)
{
    return dynamic_cast<CListBox*>(d.GetDlgItem(static_cast<int>(id)))->GetCurSel();
}

// A file of `count` small pages.
std::string writePages(const TempDir& dir, const char* name, int count)
{
    std::vector<RasterImage*> pages;
    // The bar moves down 30 pixels with each page (20 to 40, 50 to 70, 80 to 100), so the pages
    // differ. Nine pages fit into the height of 280.
    for (int i = 0; i < count; ++i)
        pages.push_back(inkPage(200, 280, {CRect(20, 20 + 30 * i, 180, 40 + 30 * i)}));
    const std::string path = dir.file(name);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(SaveImagesAsFile(path.c_str(), pages.data(), count, kFormatTiffGroup4), 0);
    // The raster pages belong to this function and are needed only until the file is written.
    for (RasterImage* page : pages)
        DeleteImage(page);
    return path;
}

} // namespace

TEST(AssociateDlg, PagesAreLabelledByPartOnlyWhenThereAreSeveral)
{
    // The last two numbers are the part and the page counted from zero, so 1 and 4 read as part 2,
    // page 5. The page within the image file, here 2, is counted from one and shown as it stands.
    CPageAssociation image{"/scans/book.tif", 2, 3, 1, 4};
    CPageAssociation single{"/scans/cover.tif", 1, 1, 0, 0};
    EXPECT_EQ(CAssociateDlg::PageLabel(image, 1), CString("page 5"));
    EXPECT_EQ(CAssociateDlg::PageLabel(image, 2), CString("part 2, page 5"));
    EXPECT_EQ(CAssociateDlg::ImageLabel(image), CString("book.tif, p. 2"));
    // An image file of one page is shown by its name alone, without a page number.
    EXPECT_EQ(CAssociateDlg::ImageLabel(single), CString("cover.tif"));
    EXPECT_EQ(CAssociateDlg::ImageLabel(CPageAssociation{}), CString());
}

TEST(AssociateDlg, LoadedPagesAreOfferedAssociatedInTurnAndDisassociatedAtOnce)
{
    ProgramSettings program;
    TempDir dir;
    const std::string three = writePages(dir, "three.tif", 3);
    const std::string one = writePages(dir, "one.tif", 1);
    const std::string broken = dir.file("broken.tif");
    // The file exists and can be chosen, but its content cannot be read as an image, so it must
    // add no row and must not stop the file after it from loading.
    writeFile(broken, "not an image");
    QStringList chosen;
    QString title;
    // Plays the user in the file dialog that the load button opens. The cast holds because no
    // other common dialog is opened while this hook is set.
    vl::setCommonDialogHook([&](QDialog& d) {
        auto& files = static_cast<QFileDialog&>(d);
        title = files.windowTitle();
        // Several files go in as one string with each name in quotes, the form the name field of
        // QFileDialog takes. Reading the selection back shows that all three names were
        // understood.
        files.selectFile(QString("\"%1\" \"%2\" \"%3\"")
                             .arg(QString::fromStdString(three), QString::fromStdString(broken),
                                  QString::fromStdString(one)));
        chosen = files.selectedFiles();
        return true;
    });

    CAssociateDlg dlg;
    // With two parts the row labels name the part as well as the page.
    dlg.m_partCount = 2;
    // Three score pages: two in part 1, the second of them already linked to an image, and one in
    // part 2.
    CPageAssociation::AddTo(dlg.m_pages, CString(), 0, 0, 0, 0);
    CPageAssociation::AddTo(dlg.m_pages, "/scans/old.tif", 2, 3, 0, 1);
    CPageAssociation::AddTo(dlg.m_pages, CString(), 0, 0, 1, 0);
    std::vector<std::string> before, offered, afterFirst, afterAll, afterDisassociate;
    std::vector<int> selections;
    runSteps({{whenShown<CAssociateDlg>(), [&] {
                   CAssociateDlg& d = *shown<CAssociateDlg>();
                   before = rows(d, CAssociateDlg::IDC_PAGES);
                   selections.push_back(selected(d, CAssociateDlg::IDC_PAGES));
                   // SendDlgItemMessage returns only after the click is handled, file dialog
                   // included, so the image list can be read on the next line.
                   d.SendDlgItemMessage(CAssociateDlg::IDC_LOAD, BM_CLICK);
                   offered = rows(d, CAssociateDlg::IDC_IMAGES);
                   selections.push_back(selected(d, CAssociateDlg::IDC_IMAGES)); // the first new entry
                   // Links the selected image page to the selected score page. The image row
                   // leaves its list, and the score page selection steps from row 0 to row 1,
                   // while image row 0 is now page 2 of three.tif.
                   d.SendDlgItemMessage(CAssociateDlg::IDC_ASSOCIATE, BM_CLICK);
                   afterFirst = rows(d, CAssociateDlg::IDC_PAGES);
                   selections.push_back(selected(d, CAssociateDlg::IDC_PAGES));
                   selections.push_back(selected(d, CAssociateDlg::IDC_IMAGES));
                   // Page 2 of three.tif replaces the old.tif link on the second score page. What
                   // remains is page 3 of three.tif in row 0 and one.tif in row 1.
                   d.SendDlgItemMessage(CAssociateDlg::IDC_ASSOCIATE, BM_CLICK);
                   dynamic_cast<CListBox*>(d.GetDlgItem(CAssociateDlg::IDC_IMAGES))->SetCurSel(1); // one.tif
                   // The score page selection has reached row 2 by now, so one.tif goes to part 2,
                   // page 1.
                   d.SendDlgItemMessage(CAssociateDlg::IDC_ASSOCIATE, BM_CLICK);
                   // The last image page, onto the first row: the list empties, the selection moves on.
                   dynamic_cast<CListBox*>(d.GetDlgItem(CAssociateDlg::IDC_PAGES))->SetCurSel(0);
                   // Page 3 of three.tif takes the place of page 1 on the first row. Replaced
                   // image pages are not offered again, otherwise the list would not be empty now.
                   d.SendDlgItemMessage(CAssociateDlg::IDC_ASSOCIATE, BM_CLICK);
                   afterAll = rows(d, CAssociateDlg::IDC_PAGES);
                   selections.push_back(selected(d, CAssociateDlg::IDC_PAGES));
                   selections.push_back(selected(d, CAssociateDlg::IDC_IMAGES));
                   // Nothing left to associate: nothing happens.
                   d.SendDlgItemMessage(CAssociateDlg::IDC_ASSOCIATE, BM_CLICK);
                   d.widget()->grab().save(QString::fromStdString(picturePath("associate-image-files.png")));
                   // A single click clears all three rows, although only row 1 is selected.
                   d.SendDlgItemMessage(CAssociateDlg::IDC_DISASSOCIATE, BM_CLICK);
                   afterDisassociate = rows(d, CAssociateDlg::IDC_PAGES);
                   // One click turns the preview off, so the box was ticked when the dialog
                   // opened. The setting is read back after OK.
                   d.SendDlgItemMessage(CAssociateDlg::IDC_PREVIEW_CHECK, BM_CLICK);
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The hook refers to locals of this test and must not outlive them.
    vl::setCommonDialogHook({});

    EXPECT_EQ(title, "Add files to associate");
    EXPECT_EQ(chosen.size(), 3);
    EXPECT_EQ(before, (std::vector<std::string>{"part 1, page 1\t", "part 1, page 2\told.tif, p. 2",
                                                "part 2, page 1\t"}));
    EXPECT_EQ(offered,
              (std::vector<std::string>{"three.tif, p. 1", "three.tif, p. 2", "three.tif, p. 3", "one.tif"}))
        << "the broken file offers nothing";
    EXPECT_EQ(afterFirst[0], "part 1, page 1\tthree.tif, p. 1");
    EXPECT_EQ(afterAll,
              (std::vector<std::string>{"part 1, page 1\tthree.tif, p. 3", "part 1, page 2\tthree.tif, p. 2",
                                        "part 2, page 1\tone.tif"}));
    // In the order recorded: score page 0 at the start, image 0 after loading, score page 1 and
    // image 0 after the first link, then score page 1 and no image after the last.
    EXPECT_EQ(selections, (std::vector<int>{0, 0, 1, 0, 1, -1}));
    EXPECT_EQ(afterDisassociate,
              (std::vector<std::string>{"part 1, page 1\t", "part 1, page 2\t", "part 2, page 1\t"}));
    for (const CPageAssociation& record : dlg.m_pages)
        EXPECT_FALSE(record.HasImage());
    EXPECT_TRUE(dlg.GetOffered().empty()) << "the records left over are freed";
    EXPECT_FALSE(program.owner.GetSettingBool(CAssociateDlg::kSettingPreview))
        << "the unticked preview is kept";
}

TEST(AssociateDlg, AnArrowRunsFromAssociateUpAndLeftToTheScorePageList)
{
    ProgramSettings program;
    CAssociateDlg dlg;
    CPageAssociation::AddTo(dlg.m_pages, CString(), 0, 0, 0, 0);
    runSteps({{whenShown<CAssociateDlg>(), [&] {
                   CAssociateDlg& d = *shown<CAssociateDlg>();
                   auto rectOf = [&d](UINT id) {
                       CRect r;
                       d.GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
                       // Window rectangles come in screen coordinates. The grabbed picture starts
                       // at the dialog's own corner, so they are converted before they serve as
                       // pixel positions.
                       d.ScreenToClient(&r);
                       return r;
                   };
                   const CRect pages = rectOf(CAssociateDlg::IDC_PAGES),
                               images = rectOf(CAssociateDlg::IDC_IMAGES),
                               button = rectOf(CAssociateDlg::IDC_ASSOCIATE);
                   const QImage image = d.widget()->grab().toImage();
                   image.save(QString::fromStdString(picturePath("associate-arrow.png")));
                   // Looks at three pixels, the row asked for and one on either side, so a line
                   // that lies one pixel off through rounding still counts.
                   auto darkAt = [&image](int x, int y) {
                       for (int dy = -1; dy <= 1; ++dy)
                           if (qGray(image.pixel(x, y + dy)) < 100)
                               return true;
                       return false;
                   };
                   // The height of the horizontal run, halfway between the bottom of the image
                   // list and the top of the button.
                   const int gap = (images.bottom + button.top) / 2;
                   EXPECT_TRUE(darkAt(button.right + 1, button.CenterPoint().y)) << "leaves the button's right";
                   EXPECT_TRUE(darkAt(images.CenterPoint().x, gap)) << "runs under the image list";
                   EXPECT_TRUE(darkAt(pages.right, gap)) << "the tip touches the page list";
                   EXPECT_TRUE(darkAt(pages.right + 6, gap - 3) && darkAt(pages.right + 6, gap + 3))
                       << "the head is wider than the shaft";
                   // With the tolerance of darkAt this covers the rows 7 to 9 above the shaft, so
                   // it also limits how tall the head may be.
                   EXPECT_FALSE(darkAt(pages.right + 6, gap - 8)) << "nothing above the head";
                   EXPECT_FALSE(darkAt((pages.right + images.left) / 2, images.CenterPoint().y))
                       << "the gap between the lists stays clear";
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    // No room beside the button, or a button beside the image list rather than under it: no arrow.
    const CRect pages(10, 40, 240, 250), images(260, 30, 480, 120), button(380, 130, 480, 150);
    // The button ends at 480, so a client area 500 wide leaves 20 pixels for the shaft to turn
    // upwards.
    EXPECT_FALSE(CAssociateArrow::ShapeFor(pages, images, button, CRect(0, 0, 500, 300)).shaft.empty());
    // Only one pixel is left to the right of the button. An empty shaft is how ShapeFor says that
    // there is no arrow.
    EXPECT_TRUE(CAssociateArrow::ShapeFor(pages, images, button, CRect(0, 0, 481, 300)).shaft.empty());
    // The button's top at 60 lies above the image list's bottom at 120, so there is no gap between
    // them for the arrow to run through.
    EXPECT_TRUE(CAssociateArrow::ShapeFor(pages, images, CRect(380, 60, 480, 80), CRect(0, 0, 500, 300))
                    .shaft.empty());
}
