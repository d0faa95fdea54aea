// The cursor's small state: status texts, page stepping, tempo presets, graphical controller modes, the
// page rectangle, moving to an area, and the element flash that outlives neither the element nor its
// timer.

#include "app/settings/ProgramCatalogue.h"
#include "app/toolbars/Palette.h"
#include "elements/HitAreaPool.h"
#include "elements/RehearsalChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"
#include "tests/render/EngravedScore.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"
#include "view/ScoreStatusTexts.h"
#include "view/Velmora4View.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

using vl::test::EngravedScore;
using vl::test::fillPages;
using vl::test::ProgramSettings;

// Checks the cursor's state through its own queries, mostly against engraved scores and with timer
// messages sent by hand. Page indices are stored as given and brought into range only when a query
// resolves the layout, so the order of the checks in the paging test matters. The palette is one
// object for the process, and the tests that change it reset it when they finish. The drawing
// tests paint into an image attached to a device context, then read either its pixels or the
// cursor's draw context.
TEST(ScoreCursorState, StatusTexts)
{
    // An origin away from zero shows that it is subtracted. The offset of 9144 by 4572 reads as
    // 1.00 by 0.50 inches at 9144 units to the inch. At 3600 units to the centimetre it is 2.54 by
    // 1.27, rounded to 2.5 and 1.3.
    const CPoint origin(1000, 2000);
    struct Case
    {
        // 0 gives inches with two decimals and 1 gives centimetres with one; the other values
        // tried, 2 and -1, give an empty text.
        int x, y, units;
        const char* text;
    } cases[] = {
        {1000 + 9144, 2000 + 4572, 0, " 1.00,0.50 inches"},
        {1000 + 9144, 2000 + 4572, 1, " 2.5,1.3 cm"},
        // Left of and above the page's corner the distances stay positive, as on the rulers.
        {1000 - 9144, 2000 - 4572, 0, " 1.00,0.50 inches"},
        {1000, 2000, 1, " 0.0,0.0 cm"},
        {1000 + 3600, 2000, 1, " 1.0,0.0 cm"},
        {5000, 5000, 2, ""},
        {5000, 5000, -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(vl::view::ScoreStatusTexts::FormatPositionStatus(c.x, c.y, origin, c.units).c_str(),
                     c.text)
            << c.x << "," << c.y << " units " << c.units;
    EXPECT_STREQ(vl::view::ScoreStatusTexts::FormatPageStatus(2, 5).c_str(), " Page 2 / 5");
    EXPECT_STREQ(vl::view::ScoreStatusTexts::FormatZoomStatus(75).c_str(), " 75%");
    EXPECT_STREQ(vl::view::ScoreStatusTexts::FormatZoomStatus(1600).c_str(), "1600%");
    EXPECT_STREQ(vl::view::ScoreStatusTexts::FormatPageLabelStatus("iv").c_str(), " iv");
}

TEST(ScoreCursorState, TempoPresets)
{
    // Without the program's settings every kind reads the default tempo.
    EXPECT_EQ(CScoreCursor::GetTempoPreset(3), 120);
    // The check above has to come first, while no settings are installed.
    ProgramSettings program;
    // Kinds run from 1 to 9. Both neighbours, 0 and 10, and the far values fall back to 120.
    for (int kind : {0, 10, -1, 1000})
        EXPECT_EQ(CScoreCursor::GetTempoPreset(kind), 120) << kind;
    EXPECT_EQ(CScoreCursor::GetTempoPreset(1), 30);
    EXPECT_EQ(CScoreCursor::GetTempoPreset(8), 240);
    // Zero is a stored value here, so it is returned as it is and not replaced by the default of
    // 120.
    EXPECT_EQ(CScoreCursor::GetTempoPreset(9), 0);
    CScoreCursor::SetTempoPreset(2, 66);
    CScoreCursor::SetTempoPreset(9, 72);
    CScoreCursor::SetTempoPreset(10, 99); // ignored
    CScoreCursor::SetTempoPreset(0, 99);
    // Kind 2 is kept under 1054 and kind 9 under 1067, 13 ids apart for 7 kinds, so adding a
    // constant to the kind does not give its id.
    EXPECT_EQ(program.owner.GetSettingInt(1054), 66);
    EXPECT_EQ(program.owner.GetSettingInt(1067), 72);
    EXPECT_EQ(CScoreCursor::GetTempoPreset(2), 66);
    EXPECT_EQ(CScoreCursor::GetTempoPreset(9), 72);
    EXPECT_EQ(CScoreCursor::GetTempoPreset(10), 120);
    // Counting back from kind 2's 1054, kind 0 would land on 1052. It still holds 50, so the
    // ignored write of 99 did not reach it.
    EXPECT_EQ(program.owner.GetSettingInt(1052), 50);
}

TEST(ScoreCursorState, PageSteppingIsClampedByTheRefresh)
{
    EngravedScore s(4, 60);
    fillPages(s);
    CScore* score = s.document.GetScore();
    const int pages = score->GetPageCount();
    // With at least three pages, pages - 2 is neither the first page nor the last.
    ASSERT_GE(pages, 3);
    CScoreCursor cursor(score);
    ASSERT_TRUE(cursor.Refresh());
    cursor.PreviousPage();
    EXPECT_EQ(cursor.GetPageIndex(), 0);
    EXPECT_FALSE(cursor.IsLastPage());
    cursor.NextPage();
    // A step leaves the generation at 0, which marks the resolved position as out of date. This is
    // checked before GetCurrentLine, which resolves it again.
    EXPECT_EQ(cursor.GetLayoutGeneration(), 0u);
    EXPECT_EQ(cursor.GetPageIndex(), 1);
    EXPECT_EQ(cursor.GetCurrentLine(), score->GetPage(1)->GetLine(0));
    cursor.SetIndices(pages - 1, 0, 0);
    EXPECT_TRUE(cursor.IsLastPage());
    // Past the last page the refresh brings the cursor back to it.
    cursor.NextPage();
    // GetPageIndex returns the stored number as it is, while IsLastPage refreshes first. With 3
    // pages, NextPage takes the index from 2 to 3 and IsLastPage brings it back to 2, so these
    // three checks cannot change places.
    EXPECT_EQ(cursor.GetPageIndex(), pages);
    EXPECT_TRUE(cursor.IsLastPage());
    EXPECT_EQ(cursor.GetPageIndex(), pages - 1);
    cursor.PreviousPage();
    EXPECT_EQ(cursor.GetPageIndex(), pages - 2);
    EXPECT_EQ(cursor.GetPartCount(), 1);
    EXPECT_FALSE(cursor.HasSeveralParts());

    // The page's rectangle is the context's record of it.
    ASSERT_TRUE(cursor.Refresh());
    const CRect rect = cursor.GetCurrentPageRect();
    const CScoreDrawContext& context = cursor.GetDrawContext();
    const auto* record = context.GetPage(context.IndexOfPage(score->GetPage(pages - 2)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(rect, record->rect);
    EXPECT_FALSE(rect.IsRectEmpty());

    // Without a score the counts are zero, the rectangle is empty and no page counts as the last.
    CScoreCursor none(nullptr);
    EXPECT_EQ(none.GetPartCount(), 0);
    EXPECT_EQ(none.GetCurrentPageRect(), CRect(0, 0, 0, 0));
    EXPECT_TRUE(none.IsLastPage() == false);
}

TEST(ScoreCursorState, MoveToAreaStandsOnItsRow)
{
    EngravedScore s(3, 40);
    fillPages(s);
    CScore* score = s.document.GetScore();
    ASSERT_GE(score->GetPageCount(), 2);
    CScoreCursor cursor(score);
    // Starting on page 0 and row 2 means that the move has to change both, since the area lies on
    // page 1 and row 0.
    cursor.SetIndices(0, 0, 2);
    ASSERT_TRUE(cursor.Refresh());
    CLayoutPage* page = score->GetPage(1);
    CLayoutLine* line = page->GetLine(page->GetLineCount() - 1);
    CLineStaff* row = line->GetRow(0);
    row->EnsureLaidOut();
    CHitAreaPool& pool = score->GetLayoutPools().areas;
    CLayoutArea* area = nullptr;
    // The last area with an owner is taken. The pointer holds only while the pool does not grow,
    // as growth moves its records.
    for (int index : row->GetAreas())
        if (CLayoutArea* a = pool.Get(index); a && a->m_owner)
            area = a;
    ASSERT_NE(area, nullptr);
    cursor.MoveToArea(area);
    EXPECT_EQ(cursor.GetTouchedArea(), area);
    EXPECT_EQ(cursor.GetPageIndex(), 1);
    EXPECT_EQ(cursor.GetLineIndex(), page->GetLineCount() - 1);
    EXPECT_EQ(cursor.GetRowIndex(), 0);
    EXPECT_EQ(cursor.GetCursorRow(), row);
    EXPECT_EQ(cursor.GetCursorLine(), line);
    EXPECT_EQ(cursor.GetCursorPage(), page);
    cursor.MoveToArea(nullptr); // nothing to stand on: only the touch goes
    EXPECT_EQ(cursor.GetTouchedArea(), nullptr);
    EXPECT_EQ(cursor.GetCursorRow(), row);
}

TEST(ScoreCursorState, ControllerModesPutThePaletteToolsAside)
{
    // The palette is shared by the process, so it is reset here to drop earlier state and again at
    // the end.
    CPalette& palette = CPalette::Instance();
    palette.Reset();
    CScoreCursor cursor(nullptr);
    EXPECT_TRUE(cursor.IsControllersInvisible());
    EXPECT_TRUE(cursor.IsNotVelocityKind());
    cursor.SetVelocityKind();
    EXPECT_TRUE(cursor.IsVelocityKind());
    EXPECT_FALSE(cursor.IsTempoKind());
    cursor.SetTempoKind();
    EXPECT_TRUE(cursor.IsTempoKind());
    EXPECT_TRUE(cursor.IsNotVelocityKind());

    palette.SelectTool(16403);
    // The first argument is a mask and the second the new bits, so flags outside the mask keep
    // their values.
    palette.SetFlags(CPalette::kExclusiveModes, CPalette::kModeInsert);
    ASSERT_TRUE(palette.IsChecked(16403));
    // Line view takes away both the checked tool and the exclusive mode, and the background mode
    // below brings both back. They have to be remembered in between; simply clearing them would
    // lose the insert mode.
    cursor.SetControllerMode(CScoreCursor::kControllersLine);
    EXPECT_TRUE(cursor.IsControllersLineView());
    EXPECT_TRUE(cursor.IsTempoKind()); // the kind stays
    EXPECT_EQ(palette.GetMode() & CPalette::kExclusiveModes, 0u);
    EXPECT_FALSE(palette.IsChecked(16403));
    cursor.SetControllerMode(CScoreCursor::kControllersBackground);
    EXPECT_EQ(cursor.GetControllerMode(), 1);
    EXPECT_TRUE(palette.IsChecked(16403));
    EXPECT_EQ(palette.GetMode() & CPalette::kExclusiveModes, CPalette::kModeInsert);
    EXPECT_FALSE(cursor.AnyControllersShown());
    cursor.SetVelocityMode(true);
    EXPECT_TRUE(cursor.AnyControllersShown());

    palette.SetFlags(0xFFFFFFFF, CScoreCursor::kNudgeMode | CScoreCursor::kHiddenSymbolsMode);
    EXPECT_TRUE(CScoreCursor::IsNudgeMode());
    EXPECT_TRUE(CScoreCursor::IsHiddenSymbolsMode());
    EXPECT_FALSE(CScoreCursor::IsPropertiesMode());
    palette.Reset();
}

TEST(ScoreCursorState, FlashLastsItsPeriodAndSurvivesDeleteAndUndo)
{
    ProgramSettings program;
    EngravedScore s(1, 2);
    s.begin();
    CNoteChunk* first = s.note(0, 0, 60, 0.0, vl::test::kQuarterMask);
    CNoteChunk* second = s.note(0, 0, 64, 0.5, vl::test::kQuarterMask);
    s.end();
    s.layOut();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Declared after the score, the window is destroyed before it, so the view does not outlive
    // its document.
    vl::test::ScoreWindow window(&s.document, 400, 300);
    ASSERT_NE(window.view, nullptr);
    window.view->OnUpdate(nullptr, 0, nullptr);
    CScoreCursor* cursor = window.view->GetCursor();
    ASSERT_NE(cursor, nullptr);

    // Period 0: the flash lasts until the next one.
    program.owner.SetPrefInt(vl::view::ElementFlash::kPrefSeconds, 0);
    // The second argument picks the mark: true gives 1 and false gives 2, while 0 means no flash.
    cursor->FlashElement(first, true);
    EXPECT_EQ(first->GetFlash(), 1);
    EXPECT_EQ(cursor->GetFlashPeriod(), 0u);
    EXPECT_EQ(cursor->GetFlashedElement(), first);
    // One element flashes at a time, so starting on the second takes the mark off the first
    // without a timer.
    cursor->FlashElement(second, false);
    EXPECT_EQ(first->GetFlash(), 0);
    EXPECT_EQ(second->GetFlash(), 2);
    cursor->EndFlash();
    EXPECT_EQ(second->GetFlash(), 0);
    EXPECT_EQ(cursor->GetFlashedElement(), nullptr);

    // Two seconds: timer 7 ends it.
    program.owner.SetPrefInt(vl::view::ElementFlash::kPrefSeconds, 2);
    cursor->FlashElement(first, false);
    EXPECT_EQ(cursor->GetFlashPeriod(), 2000u);
    // SendMessage runs the handler at once, so the test does not wait out the two seconds.
    window.view->SendMessage(WM_TIMER, CScoreCursor::kFlashTimer, 0);
    EXPECT_EQ(first->GetFlash(), 0);
    EXPECT_EQ(cursor->GetFlashedElement(), nullptr);

    // The flashed note is deleted before the timer: nothing is touched through the old pointer.
    const std::uint32_t id = first->GetId();
    cursor->FlashElement(first, true);
    CStemChunk* stem = first->GetStem();
    ASSERT_NE(stem, nullptr);
    s.begin();
    // The note goes with its stem, so the lookup finds nothing and the timer message below has
    // nothing to unmark.
    ASSERT_TRUE(stem->Delete(&s.transaction(), 0));
    s.end();
    EXPECT_EQ(cursor->GetFlashedElement(), nullptr);
    window.view->SendMessage(WM_TIMER, CScoreCursor::kFlashTimer, 0);

    // Deleted and brought back by undo before the timer: the timer finds it again by its id.
    cursor->FlashElement(second, true);
    CStemChunk* secondStem = second->GetStem();
    ASSERT_NE(secondStem, nullptr);
    const std::uint32_t secondId = second->GetId();
    s.begin();
    ASSERT_TRUE(secondStem->Delete(&s.transaction(), 0));
    s.end();
    ASSERT_TRUE(s.document.GetUndoList().Undo());
    CChunk* back = cursor->GetFlashedElement();
    ASSERT_NE(back, nullptr);
    // Ids are compared and not pointers, because undo need not bring back the same object; the
    // flash is then read through back, not second.
    EXPECT_EQ(back->GetId(), secondId);
    window.view->SendMessage(WM_TIMER, CScoreCursor::kFlashTimer, 0);
    EXPECT_EQ(back->GetFlash(), 0);
    EXPECT_EQ(cursor->GetFlashedElement(), nullptr);
    (void)id;
}

namespace {

// Pixels darker than mid grey between the outer lines of a row, drawn by the cursor at 8%.
int darkInRow(CScoreCursor& cursor, CLineStaff* row)
{
    cursor.SetZoom(8.0);
    cursor.Refresh();
    const CSize canvas = cursor.GetPageSizePixels();
    // Each side is capped at 3000 pixels, and whatever a larger canvas has beyond that is not
    // counted.
    QImage image(std::min<int>(canvas.cx, 3000), std::min<int>(canvas.cy, 3000), QImage::Format_RGB32);
    // A new QImage has undefined pixels, which could otherwise count as dark.
    image.fill(0xffffffff);
    CDC dc;
    dc.attachImage(&image);
    cursor.Draw(&dc, nullptr);
    dc.detachImage();
    CScoreDrawContext& context = cursor.GetDrawContext();
    // StepToY answers for the selected staff, so the row is selected and its geometry updated
    // after the drawing and before the two calls.
    context.SelectStaff(row);
    context.UpdateStaffGeometry();
    const int top = context.StepToY(0x88008), bottom = context.StepToY(0x88000);
    int dark = 0;
    // The comparison is 0 or 1, so each dark pixel adds one. The full width is scanned, which is
    // why barlines count too.
    for (int y = std::max(top, 0); y <= bottom && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

} // namespace

TEST(ScoreCursorState, ShowActiveStaffFadesEveryRowButTheCursors)
{
    ProgramSettings program;
    EngravedScore s(3, 4);
    fillPages(s);
    CScoreCursor cursor(s.document.GetScore());
    CLayoutLine* line = s.part->GetPage(0)->GetLine(0);
    ASSERT_GE(line->GetRowCount(), 3);
    CLineStaff* own = line->GetRow(0);
    CLineStaff* other = line->GetRow(1);
    // Before the cursor stands anywhere no row is faded.
    program.owner.SetPrefBool(CScoreCursor::kPrefShowActiveStaff, true);
    // Neither this query nor IsRowActive refreshes the cursor, so the unplaced state lasts until
    // the Refresh below.
    ASSERT_EQ(cursor.GetCursorRow(), nullptr);
    EXPECT_TRUE(cursor.IsRowActive(own));
    EXPECT_TRUE(cursor.IsRowActive(other));
    ASSERT_TRUE(cursor.Refresh());
    ASSERT_EQ(cursor.GetCursorRow(), own);

    CPalette& palette = CPalette::Instance();
    palette.Reset();
    struct Case
    {
        bool showActive;
        std::uint32_t modes;
        bool controllers;
        bool ownActive, otherActive;
    } cases[] = {
        {true, 0, false, true, false},
        {false, 0, false, true, true},
        // Hand and zoom tools leave every row in front.
        {true, CPalette::kModeHand, false, true, true},
        {true, CPalette::kModeZoom, false, true, true},
        // While Shift holds the tools only the cursor's row is, whatever the preference.
        {false, CPalette::kModeShiftTools, false, true, false},
        // Controllers being edited put every row behind.
        {false, 0, true, false, false},
    };
    for (const Case& c : cases) {
        program.owner.SetPrefBool(CScoreCursor::kPrefShowActiveStaff, c.showActive);
        // The full mask replaces all the flags, so no mode of the previous case stays on.
        palette.SetFlags(0xFFFFFFFFu, c.modes);
        cursor.SetVelocityMode(c.controllers);
        EXPECT_EQ(cursor.IsRowActive(own), c.ownActive)
            << c.showActive << " " << c.modes << " " << c.controllers;
        EXPECT_EQ(cursor.IsRowActive(other), c.otherActive)
            << c.showActive << " " << c.modes << " " << c.controllers;
    }
    palette.Reset();
    // The last case leaves the controllers on, which would put both rows behind in the drawings
    // below.
    cursor.SetVelocityMode(false);

    // Drawn: the other row's staff lines fade with the preference on (the barlines through the system
    // stay), and the cursor's row does not.
    program.owner.SetPrefBool(CScoreCursor::kPrefShowActiveStaff, false);
    const int ownAll = darkInRow(cursor, own), otherAll = darkInRow(cursor, other);
    program.owner.SetPrefBool(CScoreCursor::kPrefShowActiveStaff, true);
    EXPECT_EQ(darkInRow(cursor, own), ownAll);
    // Makes sure there is enough ink for the next check to mean something. If the row had 400 dark
    // pixels, fewer than 200 may remain; zero is not demanded, because the barlines stay.
    EXPECT_GT(otherAll, 100);
    EXPECT_LT(darkInRow(cursor, other), otherAll / 2);
}

TEST(ScoreCursorState, EachPaintTakesTheRehearsalStyleAndTheColouringMode)
{
    ProgramSettings program;
    EngravedScore s(1, 2);
    fillPages(s);
    CScoreCursor cursor(s.document.GetScore());
    // The pixels are not read, so the image stays unfilled. It only gives Draw a surface, and the
    // results come from the draw context.
    QImage image(200, 200, QImage::Format_RGB32);
    CDC dc;
    dc.attachImage(&image);
    CScoreDrawContext& context = cursor.GetDrawContext();
    struct Case
    {
        // Letters are a document setting and the colouring a program setting. The style is on for
        // 1 and off for 0 and 2; voice colours are on for 1, 2 and 3 and off for 0 and 4.
        int letters;
        int colouring;
        bool style, voices;
    } cases[] = {
        {1, 0, true, false}, {0, 1, false, true},  {2, 2, false, true},
        {1, 3, true, true},  {0, 4, false, false},
    };
    for (const Case& c : cases) {
        s.document.SetPrefInt(CRehearsalChunk::kLettersSetting, c.letters);
        program.owner.SetSettingDword(CScoreCursor::kSettingColouringMode, static_cast<DWORD>(c.colouring));
        cursor.Draw(&dc, nullptr);
        EXPECT_EQ(context.GetRehearsalMarkStyle(), c.style) << c.letters;
        EXPECT_EQ(context.GetVoiceColours(), c.voices) << c.colouring;
    }
    dc.detachImage();
}
