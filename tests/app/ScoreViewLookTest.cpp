// The score window of the running program as the user sees it: a score from the command line in the main
// window at 100% and 200%, with a selection band and with the note-entry preview. The pictures go to
// test-pictures beside the program; under xvfb-run with QT_QPA_PLATFORM=xcb they show the real window
// system.

#include "tests/app/AppFixture.h"

#include "app/MainFrame.h"
#include "score/SelectionRect.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "view/NoteEntryPreview.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <filesystem>

namespace vl::test {
namespace {

using ScoreViewLook = AppFixture;

// Pixels of the view's area right of and below the rulers that are not the desk's grey.
int pagePixels(const QImage& shown)
{
    int page = 0;
    for (int y = 20; y < shown.height(); y += 2)
        for (int x = 20; x < shown.width(); x += 2)
            page += (shown.pixel(x, y) & 0xffffff) != 0xcccccc;
    return page;
}

TEST_F(ScoreViewLook, TheScoreWindowAtTwoZoomsWithASelectionAndThePreview)
{
    const std::string path = dir.file("rich.zar");
    std::filesystem::copy_file(sourceDir() + "/tests/data/score/rich.zar", path);
    ASSERT_TRUE(start({path}));
    ASSERT_NE(frame(), nullptr);
    auto* view = dynamic_cast<CVelmora4View*>(firstScoreView(1000, 760));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetCursor(), nullptr);
    QCoreApplication::processEvents();

    const auto shot = [&](const char* name) {
        view->Invalidate(FALSE);
        view->UpdateWindow();
        QCoreApplication::processEvents();
        frame()->widget()->grab().save(QString::fromStdString(picturePath(name)));
        return view->widget()->grab().toImage();
    };
    view->OnZoom(CVelmora4View::kFreshZoomCommand);
    const double hundred = view->GetZoom();
    const QImage normal = shot("score-window-100.png");
    view->SetZoom(hundred * 2);
    const QImage doubled = shot("score-window-200.png");
    EXPECT_GT(pagePixels(normal), 1000);
    EXPECT_GT(pagePixels(doubled), 1000);
    EXPECT_NE(normal, doubled);

    // A band dragged over the first staves.
    view->SetZoom(hundred);
    CScoreCursor* cursor = view->GetCursor();
    const CPoint scroll = view->GetScrollPosition();
    ViewPoint from, to;
    ViewPointFromDevice(from, CPoint(scroll.x + 60, scroll.y + 80), cursor->GetZoom());
    ViewPointFromDevice(to, CPoint(scroll.x + 420, scroll.y + 260), cursor->GetZoom());
    cursor->BeginSelectionRect(from);
    cursor->GetSelectionRect()->SetCurrent(to);
    const QImage band = shot("score-window-band.png");
    EXPECT_NE(band, normal);
    cursor->GetSelectionRect()->Arm(false);

    // The ghost of the note a click would enter, two steps above the top line of the cursor's row, in
    // its second measure.
    CLineStaff* row = const_cast<CLineStaff*>(cursor->GetCursorRow());
    ASSERT_NE(row, nullptr);
    view->Invalidate(FALSE);
    view->UpdateWindow();
    CScoreDrawContext& context = cursor->GetDrawContext();
    context.SelectStaff(row);
    context.UpdateStaffGeometry();
    const CPoint ghost(context.ToDeviceX(2600), context.StepToY(10 | 0x80000));
    std::unique_ptr<CDC> dc = view->GetDrawingDC();
    ASSERT_NE(dc, nullptr);
    CNoteEntryPreview& preview = cursor->GetNoteEntryPreview();
    preview.GetNew() = {0, ghost.y, ghost.x, 0};
    preview.DrawSecondOnly(dc.get(), 0, row, false);
    preview.AcceptNew();
    dc.reset();
    QCoreApplication::processEvents();
    frame()->widget()->grab().save(QString::fromStdString(picturePath("score-window-preview.png")));
}

} // namespace
} // namespace vl::test
