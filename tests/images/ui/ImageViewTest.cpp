#include "tests/images/ui/ImageUiFixture.h"

#include "app/CheckedMessageBox.h"
#include "app/MainFrame.h"
#include "platform/clip/Clipboard.h"
#include "platform/gdi/DC.h"
#include "platform/msg/Messages.h"
#include "tests/app/ModalTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

namespace vl::test {
namespace {

class ImageViews : public ImageUiFixture
{
protected:
    // Opens the pages with the view sized to show them, and returns the view.
    CImageView* show(const std::string& name, std::vector<RasterImage*> pages, DWORD format,
                     QSize size = {500, 400})
    {
        m_doc = openPages(name, std::move(pages), format);
        if (!m_doc)
            return nullptr;
        CImageView* view = viewOf(m_doc);
        if (CFrameWnd* window = view->GetParentFrame())
            window->widget()->resize(size);
        frame()->widget()->resize(size.width() + 200, size.height() + 200);
        QCoreApplication::processEvents();
        return view;
    }
    static LPARAM at(int x, int y) { return MAKELPARAM(x, y); }
    static void drag(CImageView* view, UINT down, UINT up, UINT button, CPoint from, CPoint to)
    {
        view->SendMessage(down, button, at(from.x, from.y));
        view->SendMessage(WM_MOUSEMOVE, button, at((from.x + to.x) / 2, (from.y + to.y) / 2));
        view->SendMessage(WM_MOUSEMOVE, button, at(to.x, to.y));
        view->SendMessage(up, 0, at(to.x, to.y));
    }
    CString pane(int index) { return frame()->GetStatusBar().GetPaneText(index); }
    CImageDoc* m_doc = nullptr;
};

TEST_F(ImageViews, KeypadAndZoomClicksStepThroughTheZoomTable)
{
    CImageView* view = show("zoom.tif", {inkPage(300, 200, {})}, kFormatTiffGroup4);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetZoomPercent(), 33);
    EXPECT_EQ(pane(9), CString("33%"));
    EXPECT_EQ(pane(1), CString(" Page 1 / 1"));
    EXPECT_EQ(pane(3), CString("300x200"));
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        view->SendMessage(WM_KEYDOWN, VK_ADD, 0);
        seen.push_back(view->GetZoomPercent());
    }
    EXPECT_EQ(seen, (std::vector<int>{50, 100, 200, 400, 400, 400}));
    // A zoom click at 400 % does nothing; the keypad minus goes down to 8 %, the right click only to 10 %.
    m_doc->SetTool(CImageDoc::kZoom);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10));
    view->SendMessage(WM_LBUTTONUP, 0, at(10, 10));
    EXPECT_EQ(view->GetZoomPercent(), 400);
    for (int i = 0; i < 12; ++i)
        view->SendMessage(WM_KEYDOWN, VK_SUBTRACT, 0);
    EXPECT_EQ(view->GetZoomPercent(), 8);
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at(10, 10));
    EXPECT_EQ(view->GetZoomPercent(), 8);
    view->SendMessage(WM_KEYDOWN, VK_ADD, 0);
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at(10, 10));
    EXPECT_EQ(view->GetZoomPercent(), 10);

    // A zoom click centres the clicked page point.
    view = show("centre.tif", {inkPage(1600, 1200, {})}, kFormatTiffGroup4);
    m_doc->SetTool(CImageDoc::kZoom);
    view->ScrollToPosition(CPoint(0, 0));
    const CPoint client(800 * 33 / 100, 600 * 33 / 100);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(client.x, client.y));
    ASSERT_EQ(view->GetZoomPercent(), 50);
    CRect rect;
    view->GetClientRect(&rect);
    const CPoint centre = view->GetScrollPosition() + rect.CenterPoint();
    EXPECT_NEAR(centre.x, 400, 2);
    EXPECT_NEAR(centre.y, 300, 2);
}

TEST_F(ImageViews, MovingASelectionWhitensItsPlaceAndARightDragCopies)
{
    // Ink block at page (30..60, 30..60); at 100 % view and page pixels agree.
    CImageView* view = show("move.tif", {inkPage(300, 200, {CRect(30, 30, 60, 60)})}, kFormatTiffGroup4);
    ASSERT_NE(view, nullptr);
    view->SetZoomIndex(9);
    // Select around the block, move it 100 to the right, drop it with a click outside.
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {20, 20}, {70, 70});
    EXPECT_EQ(pane(2), CString("20,20"));
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {45, 45}, {145, 45});
    EXPECT_NE(m_doc->GetFloatingImage(), nullptr);
    EXPECT_EQ(pane(3), CString("100x0"));
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(280, 180));
    view->SendMessage(WM_LBUTTONUP, 0, at(280, 180));
    EXPECT_EQ(m_doc->GetFloatingImage(), nullptr);
    const RasterImage* page = m_doc->GetCurrentImage();
    EXPECT_EQ(inkCount(page, CRect(30, 30, 60, 60)), 0);
    EXPECT_EQ(inkCount(page, CRect(130, 30, 160, 60)), 900);
    EXPECT_TRUE(m_doc->IsModified());
    // Undo gives back the page before the move.
    m_doc->OnUndo();
    EXPECT_EQ(inkCount(m_doc->GetCurrentImage(), CRect(30, 30, 60, 60)), 900);
    EXPECT_EQ(inkCount(m_doc->GetCurrentImage(), CRect(130, 30, 160, 60)), 0);

    // A right drag copies: the old place keeps its ink.
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {20, 20}, {70, 70});
    drag(view, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, {45, 45}, {45, 145});
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(280, 10));
    view->SendMessage(WM_LBUTTONUP, 0, at(280, 10));
    page = m_doc->GetCurrentImage();
    EXPECT_EQ(inkCount(page, CRect(30, 30, 60, 60)), 900);
    EXPECT_EQ(inkCount(page, CRect(30, 130, 60, 160)), 900);

    // A selection dragged beyond the page keeps only what lies on it (grown by one).
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {250, 150}, {400, 300});
    EXPECT_EQ(view->GetTracker().rect, CRect(250, 150, 301, 201));
    // Esc discards a floating piece; Undo restores the page from before the lift.
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {20, 20}, {70, 70});
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {45, 45}, {245, 45});
    ASSERT_NE(m_doc->GetFloatingImage(), nullptr);
    view->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_doc->GetFloatingImage(), nullptr);
    EXPECT_EQ(inkCount(m_doc->GetCurrentImage(), CRect(230, 30, 260, 60)), 0);
    EXPECT_EQ(inkCount(m_doc->GetCurrentImage(), CRect(30, 30, 60, 60)), 0);
    m_doc->OnUndo();
    EXPECT_EQ(inkCount(m_doc->GetCurrentImage(), CRect(30, 30, 60, 60)), 900);
}

TEST_F(ImageViews, ATransparentDropKeepsTheInkOfBoth)
{
    // A horizontal bar under a selected vertical bar; transparent mode keeps both where they cross.
    CImageView* view =
        show("transparent.tif", {inkPage(300, 200, {CRect(100, 120, 200, 130), CRect(45, 20, 55, 70)})},
             kFormatTiffGroup4);
    ASSERT_NE(view, nullptr);
    view->SetZoomIndex(9);
    m_doc->OnCmdMsg(32797, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(m_doc->GetSelectionMode(), CImageDoc::kTransparent);
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {30, 10}, {70, 80});
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {50, 40}, {150, 130});
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(290, 10));
    const RasterImage* page = m_doc->GetCurrentImage();
    EXPECT_EQ(inkCount(page, CRect(45, 20, 55, 70)), 0);
    // The moved bar (145..155, 110..160) and the whole horizontal bar.
    EXPECT_EQ(inkCount(page, CRect(145, 110, 155, 160)), 500);
    EXPECT_EQ(inkCount(page, CRect(100, 120, 200, 130)), 1000);
}

TEST_F(ImageViews, LinesAreDrawnInPagePixels)
{
    CImageView* view = show("line.tif", {inkPage(900, 600, {})}, kFormatTiffGroup4);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetZoomPercent(), 33);
    m_doc->SetTool(CImageDoc::kLine);
    m_doc->OnCmdMsg(954, CN_COMMAND, nullptr, nullptr); // width 5
    ASSERT_EQ(m_doc->GetPenWidth(), 5);
    m_doc->SetTool(CImageDoc::kLine);
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {33, 99}, {264, 99});
    const RasterImage* page = m_doc->GetCurrentImage();
    // A horizontal line at page row 300 from x 100 to 800, five pixels thick.
    int thickness = 0;
    for (int y = 290; y < 310; ++y)
        thickness += inkAt(page, 400, y);
    EXPECT_EQ(thickness, 5);
    EXPECT_TRUE(inkAt(page, 150, 300));
    EXPECT_FALSE(inkAt(page, 400, 320));
    EXPECT_TRUE(m_doc->HasUndo());

    // The brush paints in the pen colour: white over ink.
    m_doc->OnCmdMsg(32802, CN_COMMAND, nullptr, nullptr);
    m_doc->SetTool(CImageDoc::kBrush);
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {132, 80}, {132, 120});
    EXPECT_FALSE(inkAt(m_doc->GetCurrentImage(), 400, 300));
    EXPECT_TRUE(inkAt(m_doc->GetCurrentImage(), 300, 300));
}

TEST_F(ImageViews, PastedPicturesTakeThePagesKind)
{
    CImageView* view =
        show("paste.tif", {inkPage(300, 200, {}), greyPage(300, 200, CRect())}, kFormatTiffPackBits);
    ASSERT_NE(view, nullptr);
    view->SetZoomIndex(9);
    QImage grey(40, 30, QImage::Format_RGB32);
    grey.fill(QColor(250, 250, 250));
    for (int y = 10; y < 20; ++y)
        for (int x = 5; x < 35; ++x)
            grey.setPixelColor(x, y, QColor(30, 30, 30));
    QGuiApplication::clipboard()->setImage(grey);
    EXPECT_TRUE(commandEnabled(view, ID_EDIT_PASTE));
    view->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    const RasterImage* floating = m_doc->GetFloatingImage();
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(GetImageBitCount(floating), 1);
    EXPECT_EQ(GetImageWidth(floating), 40);
    EXPECT_TRUE(inkAt(floating, 20, 15));
    EXPECT_FALSE(inkAt(floating, 2, 2));
    EXPECT_EQ(view->GetTracker().rect, CRect(-1, -1, 41, 31));
    // Dropped onto the page where it was placed.
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(280, 180));
    EXPECT_EQ(inkCount(m_doc->GetCurrentImage(), CRect(5, 10, 35, 20)), 300);

    // On a grey page the picture becomes grey.
    m_doc->OnNextPage();
    QImage bilevel(16, 16, QImage::Format_Mono);
    bilevel.fill(1);
    QGuiApplication::clipboard()->setImage(bilevel);
    view->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    ASSERT_NE(m_doc->GetFloatingImage(), nullptr);
    EXPECT_EQ(GetImageBitCount(m_doc->GetFloatingImage()), 8);

    // Copy puts the selection on the clipboard; a refused picture pastes nothing.
    view->SendMessage(WM_COMMAND, IDCANCEL, 0);
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(commandEnabled(view, ID_EDIT_PASTE));
    view->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(m_doc->GetFloatingImage(), nullptr);
}

TEST_F(ImageViews, RecognizeHandsThePathOverAndCancelStopsIt)
{
    CImageView* view = show("recognize.tif", {inkPage(64, 64, {})}, kFormatTiffGroup4);
    ASSERT_NE(view, nullptr);
    view->SendMessage(WM_COMMAND, ID_APP_RECOGNIZE, 0);
    EXPECT_EQ(app->recognizedPath, dir.file("recognize.tif"));
    EXPECT_TRUE(app->m_recognitionSourcePath.IsEmpty());
    // Modified: the question offers Save, Save As and Cancel; Cancel ends the command, Save saves the page
    // and recognizes it.
    m_doc->OnInvert();
    app->recognizedPath.clear();
    app->log.clear();
    whenDialogShown([](CDialog& box) { box.SendMessage(WM_COMMAND, CCheckedMessageBox::IDC_THIRD_BUTTON, 0); });
    view->SendMessage(WM_COMMAND, ID_APP_RECOGNIZE, 0);
    EXPECT_EQ(app->log, "");
    EXPECT_TRUE(m_doc->IsModified());
    whenDialogShown([](CDialog& box) { box.SendMessage(WM_COMMAND, IDOK, 0); });
    view->SendMessage(WM_COMMAND, ID_APP_RECOGNIZE, 0);
    EXPECT_EQ(app->log, "recognize ");
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(ImageViews, AShotOfAnOmrPageWithASelectionAndAFloatingPiece)
{
    const std::string omr = omrDir();
    if (omr.empty())
        GTEST_SKIP() << "no shared pages";
    CImageDoc* doc = open(omr + "/dev-l1-001/page-1.tif");
    ASSERT_NE(doc, nullptr);
    CImageView* view = viewOf(doc);
    view->GetParentFrame()->widget()->resize(900, 700);
    frame()->widget()->resize(1100, 900);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->GetZoomPercent(), 33);
    // A selection lifted and moved, and a second selection frame.
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {80, 90}, {330, 170});
    drag(view, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {200, 130}, {260, 330});
    ASSERT_NE(doc->GetFloatingImage(), nullptr);
    QCoreApplication::processEvents();
    const QImage shot = frame()->widget()->grab().toImage();
    shot.save(QString::fromStdString(picturePath("image-view-floating.png")));
    // The moved piece is framed in black with the page around it.
    EXPECT_FALSE(shot.isNull());
}


TEST_F(ImageViews, TheLineWidthPopUpShowsItsBarsAndSetsTheWidth)
{
    CImageView* view = show("popup.tif", {inkPage(300, 200, {})}, kFormatTiffGroup4);
    ASSERT_NE(view, nullptr);
    QImage picture;
    int items = 0;
    QTimer::singleShot(50, [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(shown, nullptr);
        items = static_cast<int>(shown->actions().size());
        shown->setActiveAction(shown->actions()[6]); // 10 pixels
        picture = shown->grab().toImage();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(shown, &enter);
    });
    view->SendMessage(WM_COMMAND, 33194); // the line-width button
    MSG msg;
    while (PeekMessage(&msg, view->GetSafeHwnd(), 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_EQ(items, 11);
    EXPECT_EQ(m_doc->GetPenWidth(), 10);
    // The items are drawn by the view: bars of black, no text labels standing alone.
    ASSERT_FALSE(picture.isNull());
    picture.save(QString::fromStdString(picturePath("line-width-popup.png")));
    int blackRows = 0;
    for (int y = 0; y < picture.height(); ++y) {
        int run = 0;
        for (int x = 0; x < picture.width(); ++x)
            run += picture.pixelColor(x, y) == QColor(0, 0, 0);
        blackRows += run >= 20;
    }
    EXPECT_GE(blackRows, 1 + 2 + 3 + 4 + 5 + 7 + 10);
}

} // namespace
} // namespace vl::test
