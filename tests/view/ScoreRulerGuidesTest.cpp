// The rulers' guides in a real score window: the marks the current line shows, and what releasing a
// mark changes, one "Change position" step that undo takes back to the saved bytes.

#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "dialogs/pages/DialogDocumentPageSetup.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/render/EngravedScore.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/Ruler.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4ViewCommands.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using vl::test::EngravedScore;

namespace {

// Treble and bass, 4/4, two bars of quarters on one line.
std::string writeScore(const QTemporaryDir& dir)
{
    // Two staves by two bars. The notes below use pitch 67 in staff 0 and 48 in staff 1.
    EngravedScore s(2, 2);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.clef(1, 0, CClefChunk::kBass);
    s.time(0, 4, 4);
    for (int bar = 0; bar < 2; ++bar)
        for (int i = 0; i < 4; ++i) {
            // The position is a fraction of the bar: i * 0.25 gives 0, 0.25, 0.5 and 0.75, so four
            // quarters fill a 4/4 bar.
            s.note(0, bar, 67, i * 0.25, vl::test::kQuarterMask);
            s.note(1, bar, 48, i * 0.25, vl::test::kQuarterMask);
        }
    s.end();
    return vl::test::writeLaidOut(s, dir, "rulers.zar");
}

// Opens a fresh two-staff score in a window for each test and keeps its bytes from before any
// edit. Tests apply a mark, read the layout back through the helpers, undo, and compare with those
// bytes.
class ScoreRulerGuides : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl::test::openInWindow(writeScore(dir), document, window);
        // A fatal failure here keeps the test body from running, so tests can use view without
        // checking it. TearDown still runs, and resetting an empty pointer does nothing.
        ASSERT_TRUE(window && window->view);
        view = window->view;
        window->paint();
        // Taken after the first paint, so whatever painting lays out is already part of the state
        // that undo is compared with.
        saved = bytes();
    }

    void TearDown() override
    {
        // The window goes before the document its view works on. The palette is one instance
        // shared by the whole process, so it is reset to keep one test's mode out of the next.
        window.reset();
        document.reset();
        CPalette::Instance().Reset();
    }

    std::string bytes() { return vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString()); }
    // These helpers look the layout up again on every call. Lambdas that use them therefore read
    // the layout as it stands after an edit, not the objects from before it.
    CLayoutPage* page() const { return document->GetScore()->GetPage(0); }
    CLayoutLine* line() const { return page()->GetLine(0); }
    CLineStaff* row(int i) const { return line()->GetRow(i); }
    LONG rowTop(int i) const { return line()->GetStaffRowY(row(i)); }

    // Returns the first mark with this id, or nullptr. The pointer leads into the ruler's own
    // list, so look the mark up again after the guides have been updated instead of keeping it.
    const Ruler::Mark* findMark(const Ruler& ruler, std::uint32_t id) const
    {
        const auto& marks = ruler.GetMarks();
        const auto it =
            std::find_if(marks.begin(), marks.end(), [id](const Ruler::Mark& m) { return m.id == id; });
        return it == marks.end() ? nullptr : &*it;
    }

    int undoCount() const { return document->GetUndoList().GetUndoCount(); }

    vl::test::ProgramSettings program;
    QTemporaryDir dir;
    std::string saved;
    // Members are destroyed in reverse order: the window first, then the document, then the
    // directory that holds the score file.
    std::unique_ptr<CVelmora4Doc> document;
    std::unique_ptr<vl::test::ScoreWindow> window;
    // Borrowed from the window; it dangles once the window is reset.
    CVelmora4View* view = nullptr;
};

TEST_F(ScoreRulerGuides, TheCurrentLineShowsItsIndentsSpacesAndRowMarks)
{
    const Ruler& horizontal = view->GetHorizontalRuler();
    const Ruler& vertical = view->GetVerticalRuler();
    const CLayoutPage& p = *page();
    const struct
    {
        const Ruler& ruler;
        // The high part of the id is the kind of mark and the low byte the row: 1281 is 0x501,
        // kind 5 on row 1, and 1537 is 0x601, kind 6 on row 1. Marks of the line as a whole have a
        // zero low byte.
        std::uint32_t id;
        // In layout units from the page's top or left edge, so a right-hand mark is the page width
        // less the margin and the indent.
        LONG position;
        BYTE side, style;
        // A COLORREF keeps red in its lowest byte: 0x0000FF is red and 0xFF0000 is blue.
        COLORREF fill;
    } cases[] = {
        {horizontal, 256, p.m_left + line()->GetLeftIndent(), 1, 0, 0},
        {horizontal, 512, p.m_width - p.m_right - line()->GetRightIndent(), 1, 0, 0},
        {horizontal, 768, p.m_left + line()->GetNamesOffset(), 0, 0, 0},
        {vertical, 1024, line()->GetTop() + line()->GetTopSpace(), 1, 1, 0},
        {vertical, 1280, rowTop(0), 1, 0, 0x0000FF},
        {vertical, 1281, rowTop(1), 1, 0, 0x0000FF},
        {vertical, 1536, rowTop(0) + row(0)->GetStaffHeight(), 0, 0, 0xFF0000},
        {vertical, 1537, rowTop(1) + row(1)->GetStaffHeight(), 0, 0, 0xFF0000},
        {vertical, 1793, rowTop(1) + row(1)->GetStaffHeight() + row(1)->GetSpaceBelow(), 1, 0, 0x0000FF},
    };
    for (const auto& c : cases) {
        const Ruler::Mark* m = findMark(c.ruler, c.id);
        // Fatal, because the mark is dereferenced in the checks that follow.
        ASSERT_NE(m, nullptr) << c.id;
        EXPECT_EQ(m->position, c.position) << c.id;
        EXPECT_EQ(m->side, c.side) << c.id;
        EXPECT_EQ(m->style, c.style) << c.id;
        EXPECT_EQ(m->fill, c.fill) << c.id;
    }
    // Only the last row has a space-below mark.
    EXPECT_EQ(findMark(vertical, 1792), nullptr);
    // The marks are drawn on the rulers: the vertical ruler's red and blue pointers beside the rows.
    const QImage picture = window->paint();
    CPoint origin;
    view->GetPageOrigin(1, origin);
    // Layout units become pixels through the zoom percentage (at 50, 1000 units are 500 pixels),
    // then the page's origin is added and the scroll position taken off. The result does not yet
    // count the ruler band along the window's top; the pixel lookup adds it.
    const int y =
        static_cast<int>(rowTop(0) * view->GetZoom() / 100.0) + origin.y - view->GetScrollPosition().y;
    int coloured = 0;
    // Searches the vertical ruler's full width, 13 pixel rows around the first row's top. The
    // clamp keeps the lookup inside the picture. Only red pixels count, which is the fill of mark
    // 1280.
    for (int x = 0; x < Ruler::kBand; ++x)
        for (int dy = -6; dy <= 6; ++dy) {
            const QColor c =
                picture.pixelColor(x, std::clamp(y + Ruler::kBand + dy, 0, picture.height() - 1));
            coloured += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    EXPECT_GT(coloured, 5);
    // Goes to the system's temporary directory, not the test's own, so the picture is still there
    // to look at after the run.
    EXPECT_TRUE(picture.save(QDir::temp().filePath("velmora-ruler-guides.png")));
    // No guides in zoom mode.
    view->SendMessage(WM_COMMAND, vl::viewcmd::kZoom, 0);
    view->UpdateRulerGuides();
    EXPECT_TRUE(vertical.GetMarks().empty());
    EXPECT_TRUE(horizontal.GetMarks().empty());
}

TEST_F(ScoreRulerGuides, ReleasedMarksChangeTheLayoutInOneStep)
{
    // Copied before any edit. Each case is undone before the next, so these values and the
    // positions in the table hold for the whole loop.
    const LONG above0 = row(0)->GetSpaceAbove(), above1 = row(1)->GetSpaceAbove(),
               below0 = row(0)->GetSpaceBelow();
    // Some cases ask for more than the layout allows and expect the nearest limit: 1000 units past
    // the space above gives 0, and a bottom line above the top one gives a line spacing of 2.
    const struct
    {
        const char* what;
        UINT id;
        LONG position;
        // Run after the mark is released; it reads the new layout through the fixture's helpers.
        std::function<bool()> changed;
    } cases[] = {
        {"first row down by 600", 1280, rowTop(0) + 600,
         [&] { return row(0)->GetSpaceAbove() == above0 + 600; }},
        {"first row up past its space", 1280, rowTop(0) - above0 - 1000,
         [&] { return row(0)->GetSpaceAbove() == 0; }},
        // An odd sum loses one unit.
        {"second row down by 301", 1281, rowTop(1) + 301,
         [&] {
             // Moving the second row shares the whole gap equally between the upper row's space
             // below and the lower row's space above. With above1 at 200 and below0 at 300, the
             // sum is 801 and each side gets 400.
             const LONG half = (above1 + 301 + below0) / 2;
             return row(1)->GetSpaceAbove() == half && row(0)->GetSpaceBelow() == half;
         }},
        {"bottom line above the top", 1536, rowTop(0) - 100, [&] { return row(0)->GetLineSpacing() == 2; }},
        {"space below above the bottom line", 1793, rowTop(1) + 10,
         [&] { return row(1)->GetSpaceBelow() == 0; }},
        {"left indent", 256, page()->m_left + 2000, [&] { return line()->GetLeftIndent() == 2000; }},
        {"right indent", 512, page()->m_width - page()->m_right - 1500,
         [&] { return line()->GetRightIndent() == 1500; }},
        {"line top space", 1024, line()->GetTop() + 900, [&] { return line()->GetTopSpace() == 900; }},
        {"second offset", 768, page()->m_left + 700, [&] { return line()->GetNamesOffset() == 700; }},
    };
    for (const auto& c : cases) {
        const int steps = undoCount();
        view->ApplyRulerMark(c.id, static_cast<int>(c.position));
        EXPECT_TRUE(c.changed()) << c.what;
        EXPECT_EQ(undoCount(), steps + 1) << c.what;
        EXPECT_FALSE(document->IsBusy()) << c.what;
        view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
        // Compared inside EXPECT_TRUE, so a failure prints the case's name and not two whole
        // scores.
        EXPECT_TRUE(bytes() == saved) << c.what << ": undo";
    }
}

TEST_F(ScoreRulerGuides, MarksThatWouldLeaveNoRoomAreRefusedAndOtherKindsChangeNothing)
{
    // The left indent past the right one: no width left for the music.
    view->ApplyRulerMark(256, static_cast<int>(page()->m_width - page()->m_right));
    // A refused mark must not leave a step behind, not even one that changes nothing.
    EXPECT_EQ(undoCount(), 0);
    view->ApplyRulerMark(512, static_cast<int>(page()->m_left));
    EXPECT_EQ(undoCount(), 0);
    // A kind no guide has: its step stays empty, and an empty step leaves no trace in the undo list.
    view->ApplyRulerMark(0xF00, 1000);
    EXPECT_EQ(undoCount(), 0);
    // Level 0 shows that the step begun for the unknown kind was also ended.
    EXPECT_EQ(document->GetTransaction().GetNestingLevel(), 0);
    EXPECT_TRUE(bytes() == saved);
}

TEST_F(ScoreRulerGuides, DraggingARowTopMarkOnTheRulerMovesTheRow)
{
    const LONG above = row(0)->GetSpaceAbove();
    const Ruler::Mark* m = findMark(view->GetVerticalRuler(), 1280);
    ASSERT_NE(m, nullptr);
    CPoint origin;
    view->GetPageOrigin(1, origin);
    // The same conversion as for the painted pointer, with the top ruler band included because
    // mouse messages use window coordinates. The position is read before the drag, which replaces
    // the marks' positions.
    const int y = static_cast<int>(m->position * view->GetZoom() / 100.0) + origin.y -
                  view->GetScrollPosition().y + Ruler::kBand;
    // The mark's pointer sits in the ruler's left half.
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
    EXPECT_EQ(view->GetVerticalRuler().GetActiveMark(), 1280u);
    // Four moves of 5 pixels end at y + 20, the point where the button is released.
    for (int i = 1; i <= 4; ++i)
        view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, y + 5 * i));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, y + 20));
    QCoreApplication::processEvents();
    // One step for the whole drag: the moves in between record none of their own.
    EXPECT_EQ(undoCount(), 1);
    // Twenty pixels down at the view's zoom, give or take a pixel's rounding.
    const double moved = 20 * 100.0 / view->GetZoom();
    // At zoom 50, 20 pixels are 40 units. The tolerance is one pixel, here 2 units, plus 1 for
    // rounding to whole units.
    EXPECT_NEAR(static_cast<double>(row(0)->GetSpaceAbove() - above), moved, 100.0 / view->GetZoom() + 1);
    // The guides follow the new layout.
    EXPECT_EQ(findMark(view->GetVerticalRuler(), 1280)->position, rowTop(0));
}

} // namespace

namespace {

TEST_F(ScoreRulerGuides, FullPageDisplayShowsWholePagesAndGivesTheViewBack)
{
    CPalette& palette = CPalette::Instance();
    // Starts from insert mode, so that the switch to the hand and the way back can both be seen.
    view->SendMessage(WM_COMMAND, vl::viewcmd::kInsert, 0);
    const std::uint32_t modes = palette.GetMode();
    const double zoom = view->GetZoom();
    // Set to 1 because full page display uses 0; with 0 here, the restore checked below would
    // prove nothing.
    document->GetScore()->SetPageViewMode(1);
    view->SendMessage(WM_COMMAND, vl::viewcmd::kFullPages, 0);
    EXPECT_TRUE(view->HasSavedViewState());
    EXPECT_EQ(palette.GetMode(), static_cast<std::uint32_t>(CPalette::kModeHand));
    EXPECT_EQ(document->GetScore()->GetPageViewMode(), 0u);
    EXPECT_NE(view->GetZoom(), zoom);
    // No line guides there; entering again keeps what the first entry put aside.
    EXPECT_EQ(findMark(view->GetVerticalRuler(), 1280), nullptr);
    // If this second entry saved the state again, it would store the hand mode, page view mode 0
    // and the full page zoom, and the main view would come back with those.
    view->SendMessage(WM_COMMAND, vl::viewcmd::kFullPages, 0);
    view->SendMessage(WM_COMMAND, vl::viewcmd::kMainView, 0);
    EXPECT_FALSE(view->HasSavedViewState());
    EXPECT_EQ(palette.GetMode(), modes);
    EXPECT_EQ(document->GetScore()->GetPageViewMode(), 1u);
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
    EXPECT_NE(findMark(view->GetVerticalRuler(), 1280), nullptr);
}

TEST_F(ScoreRulerGuides, PageSetupOkReturnsToTheMainViewApplyStaysInFullPages)
{
    using vl::test::postClick;
    using vl::test::shown;
    using vl::test::whenShown;
    // The click is prepared before the command is sent, because SendMessage does not return until
    // the command has been handled, dialog included.
    vl::test::runSteps({{whenShown<CDialogDocumentPageSetup>(),
                         [] { postClick(*shown<CDialogDocumentPageSetup>(), IDCANCEL); }}});
    view->SendMessage(WM_COMMAND, vl::viewcmd::kPageSetup, 0);
    EXPECT_FALSE(view->HasSavedViewState());
    EXPECT_EQ(undoCount(), 0);
    vl::test::runSteps({{whenShown<CDialogDocumentPageSetup>(),
                         // The "Apply" button (its result is kApplied).
                         [] { postClick(*shown<CDialogDocumentPageSetup>(), 1030); }}});
    view->SendMessage(WM_COMMAND, vl::viewcmd::kPageSetup, 0);
    // Apply leaves the full page state in place, so the next round opens the dialog from there and
    // OK has a saved view to return to.
    EXPECT_TRUE(view->HasSavedViewState());
    EXPECT_FALSE(document->IsBusy());
    vl::test::runSteps({{whenShown<CDialogDocumentPageSetup>(),
                         [] { postClick(*shown<CDialogDocumentPageSetup>(), IDOK); }}});
    view->SendMessage(WM_COMMAND, vl::viewcmd::kPageSetup, 0);
    EXPECT_FALSE(view->HasSavedViewState());
    EXPECT_FALSE(document->IsBusy());
    EXPECT_EQ(document->GetTransaction().GetNestingLevel(), 0);
}

TEST_F(ScoreRulerGuides, MarginMarksOfScannedPagesMoveTheMarginsInFullPageDisplay)
{
    // Pages that follow a scanned page's margins.
    CPart* part = document->GetScore()->GetPart(0);
    // A copy is changed and then assigned back whole; Repaginate then lays the pages out by the
    // new templates.
    CPageTemplateSet templates = part->GetPageTemplates();
    templates.AddRecognizedPage(templates.GetTemplate(CPageTemplateSet::kCentered));
    templates.SetLayoutMode(5);
    part->GetPageTemplates() = templates;
    document->GetScore()->Repaginate(nullptr);
    window->paint();
    // The templates were changed outside any undo step, so undo can lead back only to this state,
    // not to the one SetUp stored.
    saved = bytes();
    view->SendMessage(WM_COMMAND, vl::viewcmd::kFullPages, 0);
    view->UpdateRulerGuides();
    const CLayoutPage& p = *page();
    const struct
    {
        std::uint32_t id;
        bool vertical;
        LONG position;
    } marks[] = {{2048, true, p.m_top},
                 {2304, true, p.m_height - p.m_bottom},
                 {3072, false, p.m_left},
                 {3328, false, p.m_width - p.m_right}};
    for (const auto& m : marks) {
        const Ruler::Mark* found =
            findMark(m.vertical ? view->GetVerticalRuler() : view->GetHorizontalRuler(), m.id);
        ASSERT_NE(found, nullptr) << m.id;
        EXPECT_EQ(found->position, m.position) << m.id;
    }
    const struct
    {
        UINT id;
        LONG position;
        // The old margin is copied into each lambda, since the page's own fields change with the
        // edit. Moving the bottom mark up by 700 makes the bottom margin 700 larger, as that
        // margin is measured from the page's lower edge.
        std::function<bool()> moved;
    } cases[] = {
        {2048, p.m_top + 500, [&, top = p.m_top] { return page()->m_top == top + 500; }},
        {2304, p.m_height - p.m_bottom - 700,
         [&, bottom = p.m_bottom] { return page()->m_bottom == bottom + 700; }},
        {3072, p.m_left - 300, [&, left = p.m_left] { return page()->m_left == left - 300; }},
        {3328, p.m_width - p.m_right - 400,
         [&, right = p.m_right] { return page()->m_right == right + 400; }},
    };
    for (const auto& c : cases) {
        view->ApplyRulerMark(c.id, static_cast<int>(c.position));
        EXPECT_TRUE(c.moved()) << c.id;
        // Exactly 1 in every round, because the undo at the end of the round takes the count back
        // to 0.
        EXPECT_EQ(undoCount(), 1) << c.id;
        view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
        EXPECT_TRUE(bytes() == saved) << c.id << ": undo";
    }
    // A bottom margin above the top one leaves no page: refused.
    view->ApplyRulerMark(2304, static_cast<int>(page()->m_top - 10));
    EXPECT_EQ(undoCount(), 0);
}

} // namespace

// Where the part names show on the first line only (setting 8240 at 1 or 3), the second-offset mark
// stands on the part's first line and on no other; where they show on every line, on each.
TEST(ScoreRulerGuidesNames, TheSecondOffsetMarkStandsWhereThePartNamesShow)
{
    vl::test::ProgramSettings program;
    QTemporaryDir dir;
    EngravedScore s(2, 16);
    s.begin();
    // One whole note in every bar of the upper staff, 16 bars in all, to make the music run over
    // more than one line.
    for (int y = 0; y < s.grid().GetSystemCount(); ++y)
        s.note(0, y, 67, 0.0, vl::test::kWholeMask);
    s.end();
    std::unique_ptr<CVelmora4Doc> document;
    std::unique_ptr<vl::test::ScoreWindow> window;
    vl::test::openInWindow(vl::test::writeLaidOut(s, dir, "lines.zar"), document, window);
    ASSERT_TRUE(window && window->view);
    CVelmora4View* view = window->view;
    window->paint();
    ASSERT_GE(document->GetScore()->GetPage(0)->GetLineCount(), 2);
    const struct
    {
        int names;
        bool onFirst, onSecond;
    } cases[] = {{1, true, false}, {3, true, false}, {0, true, true}, {2, true, true}};
    for (const auto& c : cases) {
        document->SetPrefInt(8240, c.names);
        for (const int line : {0, 1}) {
            // The guides describe the line the cursor is on, so they are updated after each move;
            // this also picks up the setting changed above.
            view->GetCursor()->SetIndices(0, line, 0);
            view->UpdateRulerGuides();
            const auto& marks = view->GetHorizontalRuler().GetMarks();
            const bool shown =
                std::any_of(marks.begin(), marks.end(), [](const Ruler::Mark& m) { return m.id == 768; });
            EXPECT_EQ(shown, line == 0 ? c.onFirst : c.onSecond)
                << "setting " << c.names << ", line " << line;
        }
    }
    // There is no fixture here, so the test does the same clean-up itself, in the same order.
    window.reset();
    document.reset();
    CPalette::Instance().Reset();
}
