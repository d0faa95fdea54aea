// The note-entry preview: an XOR ghost head with its ledger lines at the step under the mouse, nothing
// outside the staff and its margin, erased by drawing it again, without ledger lines or margin on
// tablature, and nothing at all for a row the drawing context does not know.

#include "view/NoteEntryPreview.h"
#include "elements/ClefChunk.h"
#include "platform/gdi/DC.h"
#include "score/Staff.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "tests/render/EngravedScore.h"
#include "view/ScoreCursor.h"

#include <gtest/gtest.h>

#include <QImage>

using vl::test::EngravedScore;

namespace {

constexpr int kOwn = 0x80000;

// A cursor on the first page at a readable zoom, drawing onto a white picture of the canvas.
struct PreviewFixture
{
    explicit PreviewFixture(EngravedScore& score) : s(score), cursor(score.document.GetScore())
    {
        cursor.SetZoom(4.0);
        cursor.Refresh();
        const CSize canvas = cursor.GetPageSizePixels();
        image = QImage(std::min<int>(canvas.cx, 2000), std::min<int>(canvas.cy, 2000), QImage::Format_RGB32);
        image.fill(0xffffffff);
        dc.attachImage(&image);
    }
    ~PreviewFixture() { dc.detachImage(); }

    CLineStaff* row(int index) { return s.part->GetPage(0)->GetLine(0)->GetRow(index); }
    // The device point of a step at layout x (from the row's x origin) in a row.
    CPoint at(CLineStaff* r, int x, int step)
    {
        CScoreDrawContext& c = cursor.GetDrawContext();
        c.SelectStaff(r);
        c.UpdateStaffGeometry();
        return CPoint(c.ToDeviceX(x), c.StepToY(step | kOwn));
    }
    CNoteEntryPreview& preview() { return cursor.GetNoteEntryPreview(); }
    // Shows the preview at p: the first drawing of a reset preview is skipped, so it is placed as new.
    void show(CLineStaff* r, const CPoint& p)
    {
        preview().GetNew() = {0, p.y, p.x, 0};
        preview().DrawSecondOnly(&dc, 0, r, false);
        preview().AcceptNew();
    }
    // Pixels that differ from a picture of the same size.
    int differing(const QImage& other) const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xffffff) != (other.pixel(x, y) & 0xffffff);
        return n;
    }
    int inkPixels() const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xffffff) != 0xffffff;
        return n;
    }

    EngravedScore& s;
    CScoreCursor cursor;
    QImage image;
    CDC dc;
};

} // namespace

TEST(NoteEntryPreview, DrawnTwiceLeavesThePictureAsItWas)
{
    EngravedScore s(1, 1);
    s.layOut();
    PreviewFixture f(s);
    CLineStaff* row = f.row(0);
    ASSERT_NE(row, nullptr);
    const QImage before = f.image.copy();
    f.preview().Reset();
    f.preview().SetEnabled(true);
    EXPECT_EQ(f.preview().GetSkipCount(0), 1);
    // A reset preview skips its first erase once.
    f.preview().DrawFirstOnly(&f.dc, 0, row, false);
    EXPECT_EQ(f.preview().GetSkipCount(0), 0);
    EXPECT_EQ(f.differing(before), 0);

    // Four steps above the top line: a head and two ledger lines.
    const CPoint high = f.at(row, 3000, CLineStaff::kFiveLineTop + 4);
    f.show(row, high);
    EXPECT_EQ(f.preview().GetStep(), (CLineStaff::kFiveLineTop + 4) | kOwn);
    const QImage shown = f.image.copy();
    const int withLedgers = f.inkPixels();
    EXPECT_GT(withLedgers, 0);
    // The same preview again erases it exactly.
    f.preview().DrawFirstOnly(&f.dc, 0, row, false);
    EXPECT_EQ(f.differing(before), 0);
    // Drawn again at the same place, the same picture.
    f.preview().DrawFirstOnly(&f.dc, 0, row, false);
    EXPECT_EQ(f.differing(shown), 0);
    f.preview().DrawFirstOnly(&f.dc, 0, row, false);

    // Inside the staff: only the head, less ink than with ledger lines.
    f.show(row, f.at(row, 3000, CLineStaff::kFiveLineBottom + 3));
    const int headOnly = f.inkPixels();
    EXPECT_GT(headOnly, 0);
    EXPECT_LT(headOnly, withLedgers);
    // Moved: one pass erases the old and draws the new.
    f.preview().GetNew() = {0, high.y, high.x, 0};
    f.preview().DrawBoth(&f.dc, 0, row, false);
    f.preview().AcceptNew();
    EXPECT_EQ(f.differing(shown), 0);
}

// Moved without a DC the preview only takes the new point; with one it is drawn there, erased from where
// it stood, and stands there.
TEST(NoteEntryPreview, MovedToAPointItIsDrawnThereWhenItCanBe)
{
    EngravedScore s(1, 1);
    s.layOut();
    PreviewFixture f(s);
    CLineStaff* row = f.row(0);
    const QImage before = f.image.copy();
    f.preview().Reset();
    f.preview().SetEnabled(true);
    const int step = CLineStaff::kFiveLineBottom + 3;
    const CPoint p = f.at(row, 3000, step), q = f.at(row, 6000, step);
    f.preview().moveTo(p.x, p.y, step | kOwn, nullptr, row, false);
    EXPECT_EQ(f.preview().GetNew().x, p.x);
    EXPECT_EQ(f.preview().GetShown().x, 0);
    EXPECT_EQ(f.differing(before), 0);
    f.preview().moveTo(p.x, p.y, step | kOwn, &f.dc, row, false);
    EXPECT_EQ(f.preview().GetShown().x, p.x);
    const int ink = f.inkPixels();
    EXPECT_GT(ink, 0);
    f.preview().moveTo(q.x, q.y, step | kOwn, &f.dc, row, false);
    EXPECT_EQ(f.preview().GetShown().x, q.x);
    EXPECT_EQ(f.inkPixels(), ink);
    f.preview().DrawFirstOnly(&f.dc, 0, row, false);
    EXPECT_EQ(f.differing(before), 0);
}

TEST(NoteEntryPreview, OutsideTheStaffAndMarginNothingIsDrawn)
{
    EngravedScore s(1, 1);
    s.layOut();
    PreviewFixture f(s);
    CLineStaff* row = f.row(0);
    const QImage before = f.image.copy();
    f.preview().Reset();
    f.preview().SetEnabled(true);
    struct Case
    {
        int step;
        bool drawn;
    } cases[] = {
        {static_cast<int>(row->GetTopStep()) + 11, true},
        {static_cast<int>(row->GetTopStep()) + 12, false},
        {static_cast<int>(row->GetBottomStep()) - 11, true},
        {static_cast<int>(row->GetBottomStep()) - 12, false},
    };
    for (const Case& c : cases) {
        f.preview().GetNew() = {0, f.at(row, 3000, c.step).y, f.at(row, 3000, c.step).x, 0};
        f.preview().SetSkipCount(1, 1);
        f.preview().DrawSecondOnly(&f.dc, 0, row, false);
        // A counter above 0 is lowered and nothing drawn, wherever the step is.
        EXPECT_EQ(f.preview().GetSkipCount(1), 0) << c.step;
        EXPECT_EQ(f.differing(before), 0) << c.step;
        f.preview().DrawSecondOnly(&f.dc, 0, row, false);
        EXPECT_EQ(f.differing(before) != 0, c.drawn) << c.step;
        if (c.drawn)
            f.preview().DrawSecondOnly(&f.dc, 0, row, false);
        EXPECT_EQ(f.differing(before), 0) << c.step;
    }
    // Disabled, nothing.
    f.preview().SetEnabled(false);
    f.preview().DrawSecondOnly(&f.dc, 0, row, false);
    EXPECT_EQ(f.differing(before), 0);
}

TEST(NoteEntryPreview, AnUnknownRowDrawsNothingAndLeavesNoEntry)
{
    EngravedScore s(1, 1);
    s.layOut();
    PreviewFixture f(s);
    CLineStaff* row = f.row(0);
    const CPoint p = f.at(row, 3000, CLineStaff::kFiveLineTop);
    const QImage before = f.image.copy();
    f.preview().Reset();
    f.preview().SetEnabled(true);
    f.preview().GetNew() = {0, p.y, p.x, 0};
    f.preview().DrawSecondOnly(&f.dc, 0, nullptr, false);
    EXPECT_EQ(f.differing(before), 0);
    // A row of another layout, never registered with this context.
    EngravedScore other(1, 1);
    other.layOut();
    CLineStaff* stranger = other.part->GetPage(0)->GetLine(0)->GetRow(0);
    ASSERT_FALSE(f.cursor.GetDrawContext().IsStaffRegistered(stranger));
    f.preview().DrawSecondOnly(&f.dc, 0, stranger, false);
    EXPECT_EQ(f.differing(before), 0);
    EXPECT_FALSE(f.cursor.GetDrawContext().IsStaffRegistered(stranger));
}

TEST(NoteEntryPreview, TablatureHasNoLedgerLinesAndNoMargin)
{
    EngravedScore s(2, 1);
    s.begin();
    ASSERT_TRUE(s.grid().GetStaff(1)->MakeTablatureStaff(&s.transaction(), 6));
    s.end();
    s.layOut();
    PreviewFixture f(s);
    CLineStaff* notation = f.row(0);
    CLineStaff* tab = f.row(1);
    ASSERT_TRUE(tab->GetStaff()->IsTablatureStaff());
    const QImage before = f.image.copy();
    f.preview().Reset();
    f.preview().SetEnabled(true);
    // One step beyond the strings: nothing on tablature.
    f.preview().GetNew() = {0, f.at(tab, 3000, tab->GetTopStep() + 1).y, f.at(tab, 3000, 0).x, 0};
    f.preview().DrawSecondOnly(&f.dc, 0, tab, false);
    EXPECT_EQ(f.differing(before), 0);
    f.preview().SetSkipCount(0, 0); // nothing to skip: the shown preview is on the picture
    // On the top string a head alone; the same distance above a notation staff's top line draws the
    // head with a ledger line.
    f.show(tab, CPoint(f.at(tab, 3000, 0).x, f.at(tab, 3000, tab->GetTopStep()).y));
    const int tabInk = f.inkPixels();
    EXPECT_GT(tabInk, 0);
    f.preview().DrawFirstOnly(&f.dc, 0, tab, false);
    EXPECT_EQ(f.differing(before), 0);
    f.show(notation, f.at(notation, 3000, CLineStaff::kFiveLineTop + 2));
    EXPECT_GT(f.inkPixels(), tabInk);
}
