// What a new user meets beside the main road: the status bar's panes before the mouse has moved, the
// playback console's volume, an empty image file, Export, Print Preview and the command line's print.
#include "app/toolbars/VLStatusBar.h"
#include "app/toolbars/VLToolBox.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "dialogs/EMFSplitter.h"
#include "images/ImageFiles.h"
#include "images/ui/ImageView.h"
#include "midiedit/console/MidiConsole.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/print/Printers.h"
#include "tests/app/AppFixture.h"
#include "tests/app/WindowPicture.h"
#include "tests/images/ImageTestSupport.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"
#include "view/Velmora4ViewCommands.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using namespace vl::test;

namespace {

class UserRoad : public AppFixture
{
protected:
    CVelmora4View* openScore(const char* name)
    {
        const std::string path = saveNewScore(name);
        auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(path.c_str()));
        POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
        return pos ? dynamic_cast<CVelmora4View*>(doc->GetNextView(pos)) : nullptr;
    }
    // The next file dialog answers with the path, as if the user had typed it.
    static void chooseFile(const std::string& path)
    {
        vl::setCommonDialogHook([path](QDialog& dialog) {
            static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path));
            return true;
        });
    }
};

} // namespace

// Each view kind's layout, the first time and when it comes back, shows its tool boxes within the main
// window's width, in more rows where one does not hold them, and the window keeps the size it was given.
TEST_F(UserRoad, ViewKindsKeepTheWindowsSize)
{
    ASSERT_TRUE(start());
    auto* window = qobject_cast<QMainWindow*>(frame()->widget());
    ASSERT_NE(window, nullptr);
    const auto walk = [&](QSize size, const char* picture) {
        window->resize(size);
        for (int kind : {CMainFrame::kImage, CMainFrame::kScore, CMainFrame::kMidi, CMainFrame::kScoreFlagged,
                         CMainFrame::kPrintPreview, CMainFrame::kScore, CMainFrame::kNoDocument}) {
            SCOPED_TRACE(testing::Message() << size.width() << " kind " << kind);
            frame()->SetViewKind(kind, true);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(window->size(), size);
            for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
                if (dock->isVisible() && !dock->isFloating()) {
                    EXPECT_LE(dock->geometry().right(), size.width()) << dock->objectName().toStdString();
                }
            }
            if (kind == CMainFrame::kScore)
                lookAt(*frame(), programDir() + "/" + picture);
        }
    };
    walk(QSize(1200, 860), "kinds-1200.png");
    walk(QSize(800, 600), "kinds-800.png");
}

// The page, position and size panes hold values, never their sizing samples such as "0000,0000 inches".
TEST_F(UserRoad, StatusPanesShowNoSamples)
{
    ASSERT_TRUE(start());
    ASSERT_NE(openScore("panes.zar"), nullptr);
    frame()->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    CStatusBar& status = frame()->GetStatusBar();
    for (int pane = 1; pane < status.GetCount(); ++pane) {
        SCOPED_TRACE(pane);
        EXPECT_EQ(status.GetPaneText(pane).Find("0000"), -1) << status.GetPaneText(pane).str();
    }
}

// The playback console opens on the mapper, the built-in synthesizer, at its full volume.
TEST_F(UserRoad, TheConsoleShowsTheSynthesizerAtFullVolume)
{
    ASSERT_TRUE(start());
    CVelmora4View* view = openScore("loud.zar");
    ASSERT_NE(view, nullptr);
    view->GetDocument()->OpenMidiConsole();
    CMidiConsole* console = CMidiConsole::GetConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_NEAR(console->GetVolumeShown(), 100.0, 0.5);
    console->Close();
}

// An empty file named as a TIFF is said to be empty or no image, not blamed on its colours.
TEST_F(UserRoad, AnEmptyImageFileIsNamedAsSuch)
{
    ASSERT_TRUE(start());
    const std::string empty = dir.file("empty.tif");
    writeFile(empty, "");
    EXPECT_EQ(app->OpenDocumentFile(empty.c_str()), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Cannot open " + empty + ": the file is empty or is not a TIFF or BMP image.");
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_IMAGE), 0);
}

// Export writes MusicXML (plain or compressed) or PDF by the file type chosen, adding the extension a bare
// name lacks.
TEST_F(UserRoad, ExportWritesMusicXmlOrPdf)
{
    ASSERT_TRUE(start());
    CVelmora4View* view = openScore("exported.zar");
    ASSERT_NE(view, nullptr);
    const struct
    {
        const char* typed;
        const char* written;
        const char* starts;
    } cases[] = {
        {"song.musicxml", "song.musicxml", "<?xml"},
        {"song.mxl", "song.mxl", "PK"},
        {"song.pdf", "song.pdf", "%PDF"},
        {"bare", "bare.musicxml", "<?xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        chooseFile(dir.file(c.typed));
        view->SendMessage(WM_COMMAND, 34120, 0);
        const std::string written = dir.file(c.written);
        ASSERT_TRUE(std::filesystem::exists(written));
        std::string head(5, '\0');
        FILE* file = std::fopen(written.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::fread(head.data(), 1, head.size(), file), head.size());
        std::fclose(file);
        EXPECT_EQ(head.rfind(c.starts, 0), 0u) << head;
    }
    vl::setCommonDialogHook({});
    EXPECT_TRUE(boxes.empty());
}

// Compressed MusicXML opens as a score from the command line, from the recent files and from the Open
// dialog, whose MusicXML type lists it.
TEST_F(UserRoad, CompressedMusicXmlOpensEveryWayAScoreFileDoes)
{
    ASSERT_TRUE(start());
    CVelmora4View* view = openScore("packed.zar");
    ASSERT_NE(view, nullptr);
    const std::string mxl = dir.file("packed.mxl");
    ASSERT_TRUE(view->GetDocument()->ExportMusicXml(mxl.c_str()));
    TearDown();
    SetUp();
    const auto openedTitle = [this]() -> std::string {
        POSITION pos = scoreTemplate()->GetFirstDocPosition();
        auto* doc = pos ? dynamic_cast<CVelmora4Doc*>(scoreTemplate()->GetNextDoc(pos)) : nullptr;
        return doc && doc->GetScore() && !pos ? doc->GetScore()->GetTitle().str() : "";
    };

    ASSERT_TRUE(start({mxl}));
    EXPECT_EQ(openedTitle(), "Sonata");
    ASSERT_TRUE(app->m_pRecentFileList);
    EXPECT_EQ((*app->m_pRecentFileList)[0], CString(mxl));

    app->CloseAllDocuments(FALSE);
    frame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
    EXPECT_EQ(openedTitle(), "Sonata");

    app->CloseAllDocuments(FALSE);
    QStringList offered;
    vl::setCommonDialogHook([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        offered = files.nameFilters();
        files.selectFile(QString::fromStdString(mxl));
        return true;
    });
    frame()->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    vl::setCommonDialogHook({});
    EXPECT_EQ(openedTitle(), "Sonata");
    EXPECT_TRUE(offered.contains("Music XML (*.xml *.musicxml *.mxl)")) << offered.join("; ").toStdString();
    EXPECT_TRUE(boxes.empty());
}

// Print Preview shows whole pages with its own tool box, whose buttons all work although the window's
// scan pane was the active one when the split gave way to the pages: Next and Previous page turn the
// pages, Zoom drags a frame to zoom into, Print prints; Main View brings the score back at its zoom, with
// its scan pane, in a window of the same size.
TEST_F(UserRoad, PrintPreviewsButtonsWorkAndMainViewLeavesTheScoreAsItWas)
{
    ASSERT_TRUE(start());
    frame()->widget()->resize(1100, 800);
    CVelmora4View* view = openScore("pages.zar");
    ASSERT_NE(view, nullptr);
    CVelmora4Doc* doc = view->GetDocument();
    {
        DialogAnswer ok("OK"); // Add Empty Pages: a page of the dialog's systems and measures
        view->SendMessage(WM_COMMAND, vl::viewcmd::kAddEmptyPages, 0);
        EXPECT_TRUE(ok.clicked());
    }
    ASSERT_GE(doc->GetScore()->GetPageCount(), 2);
    // The scan pane above the score, and the active one, as after a recognition.
    view->GetParent()->SendMessage(CEMFSplitter::WM_SPLIT_REQUEST, 200, 0);
    CVelmora4View* scan = view->GetCompanionPane();
    ASSERT_TRUE(scan && scan != view && scan->IsImagePane());
    view->GetParentFrame()->SetActiveView(scan);
    const double zoom = view->GetZoom();
    const QSize size = frame()->widget()->size();
    lookAt(*frame(), programDir() + "/preview-0-score.png");

    frame()->SendMessage(WM_COMMAND, 34109, 0);
    EXPECT_TRUE(view->HasSavedViewState());
    EXPECT_EQ(frame()->GetViewKind(), CMainFrame::kPrintPreview);
    CVLToolBox& box = frame()->GetToolBox(CMainFrame::kPrintPreviewBox);
    EXPECT_TRUE(box.IsVisible());
    EXPECT_NE(view->GetZoom(), zoom);
    const auto press = [&](UINT id) {
        frame()->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
        CVLToolBoxCtrl* button = box.FindControl(static_cast<int>(id));
        if (!button || !button->IsWindowEnabled())
            return false;
        button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        return true;
    };
    frame()->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    for (CVLToolBoxCtrl* button : box.Controls()) {
        SCOPED_TRACE(button->GetCommandId());
        EXPECT_EQ(button->IsWindowEnabled() != FALSE, button->GetCommandId() != 32807) << "on the first page";
    }
    lookAt(*frame(), programDir() + "/preview-1-pages.png");

    ASSERT_TRUE(press(32808)); // Next page
    EXPECT_EQ(view->GetCursor()->GetPageIndex(), 1);
    ASSERT_TRUE(press(32807)); // Previous page
    EXPECT_EQ(view->GetCursor()->GetPageIndex(), 0);

    ASSERT_TRUE(press(375)); // Zoom: a frame dragged over the first page fills the window
    const double pages = view->GetZoom();
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 120));
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(260, 220));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(260, 220));
    EXPECT_GT(view->GetZoom(), pages);
    lookAt(*frame(), programDir() + "/preview-2-zoomed.png");

    // Print: the print dialog, answered with the PDF printer and a file.
    const std::string pdf = dir.file("preview.pdf");
    vl::setCommonDialogHook([&](QDialog& dialog) {
        QPrinter* printer = static_cast<QPrintDialog&>(dialog).printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        return true;
    });
    ASSERT_TRUE(press(57607));
    vl::setCommonDialogHook({});
    EXPECT_TRUE(std::filesystem::exists(pdf));

    ASSERT_TRUE(press(33199)); // Main View
    EXPECT_FALSE(view->HasSavedViewState());
    EXPECT_EQ(frame()->GetViewKind(), CMainFrame::kScore);
    EXPECT_FALSE(box.IsVisible());
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
    EXPECT_EQ(frame()->widget()->size(), size);
    EXPECT_TRUE(view->GetCompanionPane() && view->GetCompanionPane() != view) << "the scan pane is back";
    lookAt(*frame(), programDir() + "/preview-3-left.png");
    EXPECT_TRUE(boxes.empty());
}

// "/pt FILE PRINTER" prints the file on that printer without a dialog, then the program ends.
TEST_F(UserRoad, PrintToFromTheCommandLinePrintsAndEnds)
{
    ASSERT_TRUE(start());
    const std::string score = saveNewScore("printed.zar");
    TearDown();
    SetUp();
    // The built-in PDF printer writes into the user's documents folder (else the home folder), here the
    // test's own.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", dir.path().c_str(), 1);
    EXPECT_FALSE(start({"/pt", score, vl::kPdfPrinterName}));
    const std::string pdf = vl::defaultPdfOutput("printed.zar").str();
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(pdf.rfind(dir.path(), 0), 0u) << pdf;
    EXPECT_TRUE(std::filesystem::exists(pdf)) << pdf;
    EXPECT_TRUE(boxes.empty());
}

// A scan a page wide opens in an image window that lies wholly inside the main window's client area, at
// the page's top left: the left margin with the clefs is in view.
TEST_F(UserRoad, AScanOpensAtItsTopLeftInAWindowThatFits)
{
    ASSERT_TRUE(start());
    frame()->widget()->resize(1200, 860);
    const std::string scan = dir.file("page.tif");
    ImagePtr page = blankBilevel(3300, 2550);
    ASSERT_TRUE(page);
    ASSERT_EQ(SaveImage(scan.c_str(), page.get(), kFormatTiffGroup4), kRasterOk);
    CDocument* doc = app->OpenDocumentFile(scan.c_str());
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    auto* view = dynamic_cast<CImageView*>(doc->GetNextView(pos));
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    auto* window = qobject_cast<QMdiSubWindow*>(view->GetParentFrame()->widget());
    ASSERT_TRUE(window && window->mdiArea());
    EXPECT_TRUE(QRect(QPoint(), window->mdiArea()->viewport()->size()).contains(window->geometry()))
        << window->geometry().width() << " in " << window->mdiArea()->viewport()->width();
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    lookAt(*frame(), programDir() + "/scan-opened.png");
}
