// Spanners drawn with the mouse in a real score window: a band dragged over notes with a spanner tool
// makes the tool's spanner on release, one undo step (undo gives the saved bytes back, redo the edit).

#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "dialogs/NewEmfDlg.h"
#include "dialogs/drums/SelectAutoDrumPtrn.h"
#include "elements/ArpeggioChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongPedalChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/dlg/CheckedMessageBox.h"
#include "platform/msg/MessageQueue.h"
#include "platform/print/Printers.h"
#include "render/ScoreDrawContext.h"
#include "score/LongChunk.h"
#include "score/MeasureChunk.h"
#include "score/ScoreFile.h"
#include "score/Staff.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4ViewCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::EngravedScore;
using vl::test::kQuarterMask;

namespace {

// Treble and bass staff, 4/4, three bars on one line. Bar 1: four quarters in both staves (treble E4 G4 B4
// D5, bass the same notes an octave and a sixth lower); bar 2: one quarter at its start in the treble;
// bar 3: eight eighths in the treble, beamed by the beat.
std::string writeDragScore(const QTemporaryDir& dir)
{
    EngravedScore s(2, 3);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.clef(1, 0, CClefChunk::kBass);
    s.time(0, 4, 4);
    const int pitches[] = {64, 67, 71, 74};
    for (int i = 0; i < 4; ++i) {
        s.note(0, 0, pitches[i], i * 0.25, kQuarterMask);
        s.note(1, 0, pitches[i] - 21, i * 0.25, kQuarterMask);
    }
    s.note(0, 1, 72, 0.0, kQuarterMask);
    for (int i = 0; i < 8; ++i)
        s.note(0, 2, 67 + (i % 2) * 2, i * 0.125, vl::test::kEighthMask);
    s.measure(0, 2)->RebuildBeams(&s.transaction());
    s.end();
    return vl::test::writeLaidOut(s, dir, "spanners.zar");
}

class ScoreSpannerDrag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = writeDragScore(dir);
        vl::test::openInWindow(path, document, window);
        ASSERT_TRUE(window && window->view);
        view = window->view;
        // The user sees the page before drawing over it.
        window->paint();
        saved = savedBytes();
    }

    void TearDown() override
    {
        window.reset();
        document.reset();
        CPalette::Instance().Reset();
    }

    CPart* part() const { return document->GetScore()->GetPart(0); }
    CScoreCursor* cursor() const { return view->GetCursor(); }
    CMeasure* measure(int staff, int system) const
    {
        return part()->GetSystemManager().GetSystem(system)->GetMeasureAt(staff);
    }
    CStaff* staff(int index) const { return part()->GetSystemManager().GetStaff(index); }

    std::string savedBytes() { return vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString()); }

    CLineStaff* rowOf(int staffIndex) const
    {
        const CLayoutLine* line = document->GetScore()->GetPage(0)->GetLine(0);
        for (int r = 0; r < line->GetRowCount(); ++r)
            if (line->GetRow(r)->GetStaff() == staff(staffIndex))
                return line->GetRow(r);
        return nullptr;
    }

    // The window point of (staff, system, measure position 0..32768, staff step: 0 the bottom line).
    CPoint pointAt(int staffIndex, int system, std::uint32_t position, int step)
    {
        return vl::test::windowPointAt(view, rowOf(staffIndex), measure(staffIndex, system), position, step);
    }

    // A second press of the checked tool would put it away.
    void useTool(int tool)
    {
        if (CPalette::Instance().GetActiveTool() != tool)
            view->SendMessage(WM_COMMAND, static_cast<WPARAM>(tool), 0);
    }

    // A band drag from one point to another in small moves with the left button down.
    void drag(CPoint from, CPoint to, UINT keys = 0)
    {
        view->SendMessage(WM_MOUSEMOVE, keys, MAKELPARAM(from.x, from.y));
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(from.x, from.y));
        for (int i = 1; i <= 4; ++i) {
            const CPoint p(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
            view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(p.x, p.y));
        }
        view->SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(to.x, to.y));
        QCoreApplication::processEvents();
    }

    // A band over the treble's first bar, drawn from above left down to the right (or the other way up).
    void bandOverFirstBar(bool upwards, int staffIndex = 0, int lastStaff = 0)
    {
        CPoint top = pointAt(staffIndex, 0, 200, 14);
        CPoint bottom = pointAt(lastStaff, 0, 32000, -6);
        if (upwards)
            drag(bottom, top);
        else
            drag(top, bottom);
    }

    // The staff's spanners but its beams.
    std::vector<CLongChunkData*> spanners(int staffIndex) const
    {
        std::vector<CLongChunkData*> list;
        for (CLongChunkData* data : staff(staffIndex)->GetSpanners())
            if (data->GetTag() != makeTag("bea-"))
                list.push_back(data);
        return list;
    }
    CLongChunkData* onlySpanner(int staffIndex = 0) const
    {
        const auto list = spanners(staffIndex);
        return list.size() == 1 ? list.front() : nullptr;
    }

    // Triplets drawn one by one over the first beamed groups of bar 3, the auto-tuplet questions answered
    // (and their check box ticked when asked to); the questions asked.
    std::vector<vl::MessageBoxRequest> tripletsOverBeamedGroups(int count, int answer, bool tick)
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> groups;
        for (CVerticalEventChunk* event : measure(0, 2)->GetVerticalEvents())
            if (const CDurationChunk* element = event->GetVoiceElement(0);
                element && element->GetBeam() && element->GetBeam()->GetStems().front() == element)
                groups.emplace_back(event->GetPosition(),
                                    element->GetBeam()->GetStems().back()->GetVerticalEvent()->GetPosition());
        EXPECT_GE(static_cast<int>(groups.size()), count);
        std::vector<vl::MessageBoxRequest> asked;
        vl::setMessageBoxHook([&asked, answer](const vl::MessageBoxRequest& request) {
            asked.push_back(request);
            return answer;
        });
        vl::setCheckBoxHook([this, tick](const vl::MessageBoxRequest&, const CString& text) {
            checkText = text;
            return tick;
        });
        useTool(16499);
        for (int g = 0; g < std::min(count, static_cast<int>(groups.size())); ++g)
            drag(pointAt(0, 2, groups[g].first > 100 ? groups[g].first - 100 : 0, 14),
                 pointAt(0, 2, groups[g].second + 200, -6));
        vl::setMessageBoxHook(nullptr);
        vl::setCheckBoxHook(nullptr);
        return asked;
    }

    void expectUndoRestores(const char* what)
    {
        const std::string edited = savedBytes();
        EXPECT_NE(edited, saved) << what << ": nothing changed";
        const int steps = document->GetUndoList().GetUndoCount();
        ASSERT_EQ(steps, 1) << what;
        view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
        EXPECT_TRUE(savedBytes() == saved) << what << ": undo";
        view->SendMessage(WM_COMMAND, vl::viewcmd::kRedo, 0);
        EXPECT_TRUE(savedBytes() == edited) << what << ": redo";
        view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
    }

    // The text of the last question's check box.
    CString checkText;
    vl::test::ProgramSettings program;
    QTemporaryDir dir;
    std::string path;
    std::string saved;
    std::unique_ptr<CVelmora4Doc> document;
    std::unique_ptr<vl::test::ScoreWindow> window;
    CVelmora4View* view = nullptr;
};

struct SpannerCase
{
    int tool;
    const char (&tag)[5];
    std::int32_t kind;
    // Whether the band's direction puts the line below (0: it has no base of its own, the slur).
    bool placed;
    bool alwaysAbove;
};

const SpannerCase kSpannerCases[] = {
    {16436, "slu-", 0, false, false}, {16504, "dyn-", 1, true, false}, {16505, "dyn-", 2, true, false},
    {16506, "cre-", 1, true, false},  {16507, "cre-", 2, true, false}, {16526, "acc-", 9, true, false},
    {16527, "acc-", 3, true, false},  {16552, "acc-", 4, true, false}, {16546, "al8-", 5, true, false},
    {16547, "al8-", 6, true, false},  {16440, "tri-", 0, true, true},
};

} // namespace

TEST_F(ScoreSpannerDrag, EveryToolMakesItsSpannerOverTheBandDrawnDownOrUp)
{
    const auto events = measure(0, 0)->GetVerticalEvents();
    ASSERT_EQ(events.size(), 4u);
    for (const SpannerCase& c : kSpannerCases)
        for (const bool upwards : {false, true}) {
            const std::string what =
                std::string(c.tag) + " tool " + std::to_string(c.tool) + (upwards ? " up" : " down");
            useTool(c.tool);
            bandOverFirstBar(upwards);
            CLongChunkData* data = onlySpanner();
            ASSERT_NE(data, nullptr) << what;
            EXPECT_EQ(data->GetTag(), makeTag(c.tag)) << what;
            EXPECT_EQ(data->GetVariant(), c.kind) << what;
            ASSERT_NE(data->GetBeginAnchor(), nullptr) << what;
            ASSERT_NE(data->GetEndAnchor(), nullptr) << what;
            EXPECT_EQ(data->GetBeginAnchor()->GetMeasure(), measure(0, 0)) << what;
            EXPECT_EQ(data->GetEndAnchor()->GetMeasure(), measure(0, 0)) << what;
            // One position around the first and the last note; the first stands at the bar's start.
            const std::uint32_t first = events.front()->GetPosition();
            EXPECT_EQ(data->GetBeginAnchor()->GetPosition(), first > 0 ? first - 1 : 0) << what;
            EXPECT_EQ(data->GetEndAnchor()->GetPosition(), events.back()->GetPosition() + 1) << what;
            if (c.tag != std::string("acc-")) {
                EXPECT_EQ(data->GetVoice(), 0) << what;
            }
            EXPECT_FALSE(data->IsHidden()) << what;
            if (c.placed) {
                // The notes reach above the top line and below the bottom one: the line sits clear of them.
                const bool below = upwards && !c.alwaysAbove;
                if (below) {
                    EXPECT_LT(data->GetBasePitchEx(), 0x8800000u) << what;
                } else {
                    EXPECT_GT(data->GetBasePitchEx(), 0x8800E00u) << what;
                }
            }
            EXPECT_TRUE(spanners(1).empty()) << what;
            expectUndoRestores(what.c_str());
            EXPECT_TRUE(spanners(0).empty()) << what;
        }
}

// A band for a tempo line collects in the row it starts in: dragged on over the bass staff, it highlights
// no bass column (through the part it would take the bass's four) and the line covers the treble's notes
// alone.
TEST_F(ScoreSpannerDrag, TempoLineBandsCollectInTheirOwnRowOnly)
{
    const auto events = measure(0, 0)->GetVerticalEvents();
    ASSERT_EQ(events.size(), 4u);
    for (const int tool : {16526, 16527, 16552}) {
        useTool(tool);
        const CPoint from = pointAt(0, 0, 200, 14), to = pointAt(1, 0, 32000, -6);
        view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        // The band's device corners follow each move after its selection: the second move selects over
        // the whole band.
        for (int i = 0; i < 2; ++i)
            view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        const CScoreSelection* band = cursor()->GetSelection();
        ASSERT_NE(band, nullptr) << tool;
        int treble = 0, bass = 0;
        for (const CLayoutArea* area : band->GetAreas()) {
            treble += area->m_row == rowOf(0);
            bass += area->m_row == rowOf(1);
        }
        EXPECT_GT(treble, 0) << tool;
        EXPECT_EQ(bass, 0) << tool;
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        QCoreApplication::processEvents();
        CLongChunkData* data = onlySpanner();
        ASSERT_NE(data, nullptr) << tool;
        EXPECT_TRUE(spanners(1).empty()) << tool;
        ASSERT_NE(data->GetEndAnchor(), nullptr);
        EXPECT_EQ(data->GetEndAnchor()->GetMeasure(), measure(0, 0)) << tool;
        EXPECT_EQ(data->GetEndAnchor()->GetPosition(), events.back()->GetPosition() + 1) << tool;
        expectUndoRestores(std::to_string(tool).c_str());
    }
}

TEST_F(ScoreSpannerDrag, OneStemMakesAnOttavaOrATrillButNoSlurOrHairpin)
{
    // Only the second bar's single note lies under the band.
    const CPoint top = pointAt(0, 1, 100, 14), bottom = pointAt(0, 1, 32000, -6);
    for (const int tool : {16436, 16504, 16506}) {
        useTool(tool);
        drag(top, bottom);
        EXPECT_TRUE(spanners(0).empty()) << tool;
        EXPECT_EQ(document->GetUndoList().GetUndoCount(), 0) << tool;
    }
    for (const int tool : {16546, 16440}) {
        useTool(tool);
        drag(top, bottom);
        ASSERT_NE(onlySpanner(), nullptr) << tool;
        EXPECT_EQ(onlySpanner()->GetBeginAnchor()->GetMeasure(), measure(0, 1));
        expectUndoRestores("one stem");
    }
}

TEST_F(ScoreSpannerDrag, HiddenSymbolsModeMakesHiddenSpanners)
{
    view->SendMessage(WM_COMMAND, vl::viewcmd::kHiddenSymbols, 0);
    useTool(16504);
    bandOverFirstBar(false);
    ASSERT_NE(onlySpanner(), nullptr);
    EXPECT_TRUE(onlySpanner()->IsHidden());
}

TEST_F(ScoreSpannerDrag, APedalLineDrawnRightToLeftEqualsOneDrawnLeftToRight)
{
    const CPoint left = pointAt(0, 0, 4000, -4), right = pointAt(0, 0, 28000, -2);
    std::vector<std::uint32_t> forward;
    for (const bool reversed : {false, true}) {
        useTool(16534);
        if (reversed)
            drag(right, left);
        else
            drag(left, right);
        auto* pedal = dynamic_cast<CLongPedalChunkData*>(onlySpanner());
        ASSERT_NE(pedal, nullptr) << reversed;
        ASSERT_EQ(pedal->GetSteps().size(), 2u);
        EXPECT_EQ(pedal->GetKind(), CLongPedalChunkData::kBracket);
        EXPECT_GT(pedal->GetProperty0(), 0);
        // Begin before end, whichever way the band went; base at the lower end, height up to the other.
        const std::vector<std::uint32_t> shape = {
            pedal->GetSteps().front()->GetPosition(), pedal->GetSteps().back()->GetPosition(),
            pedal->GetBasePitchEx(), static_cast<std::uint32_t>(pedal->GetProperty0())};
        EXPECT_LT(shape[0], shape[1]);
        if (reversed) {
            EXPECT_EQ(shape, forward);
        }
        forward = shape;
        expectUndoRestores("pedal");
    }
}

TEST_F(ScoreSpannerDrag, AnArpeggioBandOverBothStavesLinksTheirChords)
{
    useTool(16556);
    // Over the first chord of both staves.
    drag(pointAt(0, 0, 0, 14), pointAt(1, 0, 4000, -6));
    const auto upper = measure(0, 0)->GetVerticalEvents().front()->GetArpeggio();
    const auto lower = measure(1, 0)->GetVerticalEvents().front()->GetArpeggio();
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(upper->GetLowerPartner(), lower);
    EXPECT_EQ(lower->GetUpperPartner(), upper);
    expectUndoRestores("arpeggio");
}

// Chords a little apart in their bars are brought to one place and linked, in the arpeggio's one step.
TEST_F(ScoreSpannerDrag, AnArpeggioBringsItsChordsToOnePlace)
{
    CVerticalEventChunk* upper = measure(0, 0)->GetVerticalEvents()[1];
    CVerticalEventChunk* lower = measure(1, 0)->GetVerticalEvents()[1];
    ASSERT_TRUE(lower->MoveTo(nullptr, lower->GetPosition() + 400));
    saved = savedBytes();
    const std::uint32_t place = lower->GetPosition();
    ASSERT_NE(upper->GetPosition(), place);
    useTool(16556);
    drag(pointAt(0, 0, upper->GetPosition() - 1500, 14), pointAt(1, 0, place + 1500, -6));
    ASSERT_NE(upper->GetArpeggio(), nullptr);
    ASSERT_NE(lower->GetArpeggio(), nullptr);
    EXPECT_EQ(upper->GetArpeggio()->GetLowerPartner(), lower->GetArpeggio());
    // The upper chord went to the lower one's place.
    EXPECT_EQ(upper->GetPosition(), place);
    EXPECT_EQ(lower->GetPosition(), place);
    expectUndoRestores("aligned arpeggio");
}

// Each move of a band selects what the band holds at the pointer, and takes away the frame drawn at the
// move before.
TEST_F(ScoreSpannerDrag, EachMoveSelectsUnderTheBandAtThePointer)
{
    const auto columnOf = [](const CChunk* owner) -> const CVerticalEventChunk* {
        if (const auto* note = dynamic_cast<const CNoteChunk*>(owner))
            return note->GetStem() ? note->GetStem()->GetVerticalEvent() : nullptr;
        if (const auto* element = dynamic_cast<const CDurationChunk*>(owner))
            return element->GetVerticalEvent();
        return dynamic_cast<const CVerticalEventChunk*>(owner);
    };
    for (int tool : {16436, 16504}) {
        SCOPED_TRACE(tool);
        useTool(tool);
        const CPoint from = pointAt(0, 0, 0, 14);
        view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        const auto columns = measure(0, 0)->GetVerticalEvents();
        ASSERT_EQ(columns.size(), 4u);
        ViewPoint drawn = cursor()->GetSelectionRect()->GetCurrent();
        for (size_t k = 0; k < columns.size(); ++k) {
            const CPoint to = pointAt(0, 0, columns[k]->GetPosition() + 300, -6);
            view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
            const CSelectionRect* band = cursor()->GetSelectionRect();
            ASSERT_NE(band, nullptr);
            EXPECT_EQ(band->GetPrevious().deviceX, drawn.deviceX) << k;
            EXPECT_EQ(band->GetPrevious().deviceY, drawn.deviceY) << k;
            drawn = band->GetCurrent();
            ASSERT_NE(cursor()->GetSelection(), nullptr);
            std::set<const CVerticalEventChunk*> chords;
            for (const CLayoutArea* area : cursor()->GetSelection()->GetAreas())
                if (const CVerticalEventChunk* column = columnOf(area->m_owner);
                    column && column->GetMeasure() == measure(0, 0))
                    chords.insert(column);
            EXPECT_EQ(chords.size(), k + 1) << "after move " << k;
        }
        const CPoint end = pointAt(0, 0, columns.back()->GetPosition() + 300, -6);
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
        QCoreApplication::processEvents();
        ASSERT_EQ(document->GetUndoList().GetUndoCount(), 1);
        view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
    }
}

TEST_F(ScoreSpannerDrag, StemsOnlyInAnotherStaffMakeNothing)
{
    useTool(16436);
    // The band starts (and the cursor stands) on the treble but covers only the bass notes.
    drag(pointAt(0, 0, 200, -8), pointAt(1, 0, 32000, -6));
    EXPECT_TRUE(spanners(0).empty());
    EXPECT_TRUE(spanners(1).empty());
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 0);
}

TEST_F(ScoreSpannerDrag, PictureOfEverySpannerKind)
{
    // Each kind over the first bar, the treble ones above and the bass ones below the notes.
    for (const int tool : {16436, 16504, 16526, 16546, 16440}) {
        useTool(tool);
        bandOverFirstBar(false);
    }
    for (const int tool : {16436, 16507, 16547}) {
        useTool(tool);
        drag(pointAt(1, 0, 32000, -8), pointAt(1, 0, 200, 10));
    }
    useTool(16535);
    drag(pointAt(0, 1, 1000, -4), pointAt(0, 1, 30000, -2));
    // A triplet over bar 3's first half.
    useTool(16499);
    drag(pointAt(0, 2, 0, 14), pointAt(0, 2, 15000, -6));
    EXPECT_EQ(spanners(0).size(), 7u);
    EXPECT_EQ(spanners(1).size(), 3u);
    const QImage image = window->paint();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QDir::temp().filePath("velmora-spanners.png")));
}

// Every line spanner drawn over bar 1's notes has a hit area from its first to its last note and is drawn
// there (the picture with it against the picture after undo); a pedal line in bar 2 is drawn in bar 2.
TEST_F(ScoreSpannerDrag, EveryLineSpannerHasHitAreasAtItsNotesAndIsDrawnThere)
{
    struct Case
    {
        int tool;
        int bar;
    };
    const Case cases[] = {{16504, 0}, {16505, 0}, {16506, 0}, {16507, 0}, {16527, 0},
                          {16526, 0}, {16546, 0}, {16547, 0}, {16440, 0}, {16535, 1}};
    // The notes' middles in bar 1, in the row's layout units.
    std::vector<LONG> notes;
    for (const CLayoutArea* area = nullptr; const CMeasureChunk* element : measure(0, 0)->GetChunks())
        if (element->GetTag() == makeTag("vert") && (area = element->GetFirstLayoutArea()))
            notes.push_back((area->m_rect.left + area->m_rect.right) / 2);
    ASSERT_EQ(notes.size(), 4u);
    for (const Case& c : cases) {
        useTool(c.tool);
        if (c.bar == 0)
            bandOverFirstBar(c.tool == 16507 || c.tool == 16547);
        else
            drag(pointAt(0, 1, 1000, -4), pointAt(0, 1, 30000, -2));
        CLongChunkData* data = onlySpanner();
        ASSERT_NE(data, nullptr) << c.tool;
        const QImage with = window->paint();
        // The rows are laid out again with the new spanner: the row is the one the page holds now.
        CLineStaff* row = rowOf(0);
        ASSERT_NE(row, nullptr) << c.tool;
        std::vector<CLongChunk*> pieces;
        for (CMeasureChunk* element : measure(0, c.bar)->GetChunks())
            if (auto* piece = dynamic_cast<CLongChunk*>(element); piece && piece->GetData() == data)
                pieces.push_back(piece);
        ASSERT_EQ(pieces.size(), 1u) << c.tool;
        const CLayoutArea* area = pieces.front()->GetFirstLayoutArea();
        ASSERT_NE(area, nullptr) << c.tool << ": no hit area";
        if (c.bar == 0) {
            EXPECT_LE(area->m_rect.left, notes.front()) << c.tool;
            EXPECT_GE(area->m_rect.right, notes.back()) << c.tool;
        }
        const int areaLeft = vl::test::windowXAt(view, row, area->m_rect.left);
        const int areaRight = vl::test::windowXAt(view, row, area->m_rect.right);
        const int barLeft = pointAt(0, c.bar, 0, 0).x;
        const int barRight = pointAt(0, c.bar + 1, 0, 0).x;
        EXPECT_LE(barLeft - 2, areaLeft) << c.tool;
        EXPECT_LE(areaRight, barRight + 2) << c.tool;
        view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
        ASSERT_EQ(onlySpanner(), nullptr) << c.tool;
        const QImage without = window->paint();
        // Drawn over its own area, and nowhere in the other bars of the line.
        const auto drawn = vl::test::pictureChange(with, without, areaLeft, areaRight);
        EXPECT_GT(drawn.pixels, 20) << c.tool;
        const auto elsewhere = vl::test::pictureChange(with, without, 0, with.width());
        EXPECT_GE(elsewhere.left, barLeft - 4) << c.tool;
        EXPECT_LE(elsewhere.right, barRight + 4) << c.tool;
        if (c.tool == 16504) {
            EXPECT_TRUE(with.save(QDir::temp().filePath("velmora-hairpin.png")));
        }
    }
}

// A MusicXML file with a crescendo over bars 1 and 2 and a diminuendo in bar 3: each hairpin piece has a
// hit area in its own bar and is drawn there, on screen and in print (against the same file without the
// wedges).
TEST(ScoreImportedSpanners, HairpinsOfAMusicXmlFileShowInTheirBars)
{
    // The text of the last question's check box.
    CString checkText;
    vl::test::ProgramSettings program;
    QTemporaryDir dir;
    const auto write = [&](bool wedges) {
        const auto wedge = [&](const char* type) {
            return wedges ? std::string("<direction><direction-type><wedge type=\"") + type +
                                "\" number=\"1\"/></direction-type></direction>"
                          : std::string();
        };
        std::string quarters;
        for (int i = 0; i < 4; ++i)
            quarters += "<note><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration><voice>1"
                        "</voice><type>quarter</type></note>";
        const std::string text =
            "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part id=\"P1\">"
            "<part-name>Music</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\">"
            "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time><clef>"
            "<sign>G</sign><line>2</line></clef></attributes>" +
            wedge("crescendo") + quarters + "</measure><measure number=\"2\">" + quarters + wedge("stop") +
            "</measure><measure number=\"3\">" + wedge("diminuendo") + quarters + wedge("stop") +
            "</measure></part></score-partwise>";
        const std::string path = dir.path().toStdString() + (wedges ? "/wedges.xml" : "/plain.xml");
        vl::test::writeFile(path, text);
        return path;
    };
    // The dark pixels of the first printed page: print goes through the same drawing.
    const auto printedInk = [&](CVelmora4View* view, const char* name) {
        const QString pdf = dir.filePath(name) + ".pdf", png = dir.filePath(name);
        EXPECT_TRUE(view->PrintPages(vl::kPdfPrinterName, pdf.toStdString().c_str()));
        QProcess::execute("pdftoppm", {"-r", "50", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, png});
        const QImage page(png + ".png");
        EXPECT_FALSE(page.isNull()) << name;
        int dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 160;
        return dark;
    };
    std::unique_ptr<CVelmora4Doc> plainDocument, document;
    std::unique_ptr<vl::test::ScoreWindow> plainWindow, window;
    vl::test::openInWindow(write(false), plainDocument, plainWindow);
    ASSERT_TRUE(plainWindow);
    const QImage without = plainWindow->paint();
    const int plainInk = printedInk(plainWindow->view, "plain");
    plainWindow.reset();
    vl::test::openInWindow(write(true), document, window);
    ASSERT_TRUE(window);
    const QImage with = window->paint();
    EXPECT_GT(printedInk(window->view, "wedges"), plainInk + 100);
    EXPECT_TRUE(with.save(QDir::temp().filePath("velmora-imported-hairpins.png")));
    CVelmora4View* view = window->view;
    CSystemManager& grid = document->GetScore()->GetPart(0)->GetSystemManager();
    CLineStaff* row = document->GetScore()->GetPage(0)->GetLine(0)->GetRow(0);
    std::vector<CLongChunkData*> hairpins;
    for (CLongChunkData* data : grid.GetStaff(0)->GetSpanners())
        if (data->GetTag() == makeTag("dyn-"))
            hairpins.push_back(data);
    ASSERT_EQ(hairpins.size(), 2u);
    // A bar's barline; past the last bar, the end of the line.
    const auto barX = [&](int bar, int beyond = 0) {
        const CSystem* system = grid.GetSystem(bar);
        const LONG x = vl::test::measureXIn(row, system ? system->GetMeasureAt(0) : nullptr);
        return vl::test::windowXAt(view, row, x + beyond);
    };
    // The last piece reaches a little past its end anchor.
    const int endOffset = hairpins.front()->GetEndOffset(row->GetLineSpacing());
    int pieces = 0;
    for (int bar = 0; bar < 3; ++bar) {
        for (CMeasureChunk* element : grid.GetSystem(bar)->GetMeasureAt(0)->GetChunks()) {
            if (element->GetTag() != makeTag("dyn~"))
                continue;
            ++pieces;
            const CLayoutArea* area = element->GetFirstLayoutArea();
            ASSERT_NE(area, nullptr) << "bar " << bar;
            const int left = vl::test::windowXAt(view, row, area->m_rect.left);
            const int right = vl::test::windowXAt(view, row, area->m_rect.right);
            EXPECT_GE(left, barX(bar) - 1) << "bar " << bar;
            EXPECT_LE(right, barX(bar + 1, endOffset) + 1) << "bar " << bar;
            EXPECT_GT(vl::test::pictureChange(with, without, left, right).pixels, 10) << "bar " << bar;
        }
    }
    EXPECT_EQ(pieces, 3);
}

TEST_F(ScoreSpannerDrag, ATripletOverThreeQuartersIsOneStep)
{
    useTool(16499);
    // Over the first three quarters only.
    drag(pointAt(0, 0, 200, 14), pointAt(0, 0, 20000, -6));
    auto* tuplet = dynamic_cast<CTupletChunkData*>(onlySpanner());
    ASSERT_NE(tuplet, nullptr);
    EXPECT_EQ(tuplet->GetActual(), 3);
    EXPECT_EQ(tuplet->GetNormal(), 2);
    EXPECT_STREQ(tuplet->GetLabel().c_str(), "3");
    EXPECT_EQ(tuplet->GetElements().size(), 3u);
    // Stems up: the bracket lies over the notes, never lower than three steps over the staff.
    EXPECT_GE(tuplet->GetBracketPosition(0), 0x8800E00u);
    expectUndoRestores("triplet");
}

TEST_F(ScoreSpannerDrag, TupletsThatCannotBeTimedOrCrossABarAreNotMade)
{
    // Over the last quarter of bar 1 and the note of bar 2.
    useTool(16499);
    drag(pointAt(0, 0, 20000, 14), pointAt(0, 1, 8000, -6));
    EXPECT_TRUE(spanners(0).empty());
    // A custom group of no notes.
    CPalette::Instance().CustomValues()[3] = 0;
    // Picked as a restored tool: a click on it would ask for the counts in a dialog.
    CPalette::Instance().SetFlags(CPalette::kModeRestoring, CPalette::kModeRestoring);
    useTool(16503);
    CPalette::Instance().SetFlags(CPalette::kModeRestoring, 0);
    drag(pointAt(0, 0, 200, 14), pointAt(0, 0, 20000, -6));
    EXPECT_TRUE(spanners(0).empty());
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 0);
    // A custom group that can be timed is labelled with both counts.
    CPalette::Instance().CustomValues()[3] = 5;
    CPalette::Instance().CustomValues()[4] = 3;
    drag(pointAt(0, 0, 200, 14), pointAt(0, 0, 20000, -6));
    auto* tuplet = dynamic_cast<CTupletChunkData*>(onlySpanner());
    ASSERT_NE(tuplet, nullptr);
    EXPECT_STREQ(tuplet->GetLabel().c_str(), "5:3");
}

TEST_F(ScoreSpannerDrag, TheSameTupletTwiceOverABeamedGroupAsksAboutSimilarGroups)
{
    const auto beams = [this] {
        std::vector<const CBeamChunkData*> found;
        for (CVerticalEventChunk* event : measure(0, 2)->GetVerticalEvents())
            if (const CDurationChunk* element = event->GetVoiceElement(0);
                element && element->GetBeam() &&
                std::find(found.begin(), found.end(), element->GetBeam()) == found.end())
                found.push_back(element->GetBeam());
        return found;
    };
    ASSERT_GE(beams().size(), 3u);
    // The positions of the first three groups' first and last eighths.
    const std::vector<vl::MessageBoxRequest> asked = tripletsOverBeamedGroups(2, IDYES, false);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_STREQ(asked[0].caption.c_str(), "Auto tuplets");
    EXPECT_NE(
        std::string(asked[0].text.c_str()).find("triplets to groups of 2 symbols containing eighth notes"),
        std::string::npos)
        << asked[0].text.c_str();
    // Yes gave every other group of the bar the triplet, as one more step.
    for (const CBeamChunkData* beam : beams())
        EXPECT_EQ(beam->GetStems().front()->GetTuplets().size(), 1u);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 3);
}

// Ticking the question's check box stops the questions for the document; No leaves the other groups be.
TEST_F(ScoreSpannerDrag, TickingStopAskingEndsTheAutoTupletQuestions)
{
    const std::vector<vl::MessageBoxRequest> asked = tripletsOverBeamedGroups(3, IDNO, true);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_STREQ(checkText.c_str(), "Stop attempting to find and replace tuplets in this document.");
    // The three groups drawn over have their triplets, the fourth none.
    int inTuplets = 0;
    for (CVerticalEventChunk* event : measure(0, 2)->GetVerticalEvents())
        if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(0)))
            inTuplets += stem->GetTuplets().empty() ? 0 : 1;
    EXPECT_EQ(inTuplets, 6);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 3);
}

namespace {

// A score built in the test, written laid out and shown in a window; the palette is put back after.
struct BuiltScoreWindow
{
    void open(EngravedScore& s, const char* name)
    {
        vl::test::openInWindow(vl::test::writeLaidOut(s, dir, name), document, window);
    }
    ~BuiltScoreWindow()
    {
        window.reset();
        CPalette::Instance().Reset();
    }
    vl::test::ProgramSettings program;
    QTemporaryDir dir;
    std::unique_ptr<CVelmora4Doc> document;
    std::unique_ptr<vl::test::ScoreWindow> window;
};

} // namespace

// On six strings a triplet's bracket stands seven steps over the top line (voice 1's rhythm marks are
// above the strings): the top line is step 0x7FFF + 10.
TEST(ScoreTablatureTuplet, TheBracketStandsClearOfTheStrings)
{
    BuiltScoreWindow shown;
    EngravedScore s(1, 1);
    s.begin();
    ASSERT_TRUE(s.grid().GetStaff(0)->MakeTablatureStaff(&s.transaction(), 6));
    s.time(0, 3, 4);
    for (int k = 0; k < 3; ++k)
        s.tabNote(0, 0, 52 + 2 * k, k * 0.25, kQuarterMask);
    s.end();
    shown.open(s, "strings.zar");
    CVelmora4View* view = shown.window->view;
    shown.window->paint();
    const std::unique_ptr<CVelmora4Doc>& document = shown.document;
    CPart* part = document->GetScore()->GetPart(0);
    CMeasure* bar = part->GetSystemManager().GetSystem(0)->GetMeasureAt(0);
    ASSERT_TRUE(bar->GetStaff()->IsTablatureStaff());
    CLineStaff* row = document->GetScore()->GetPage(0)->GetLine(0)->GetRow(0);
    const CPoint from = vl::test::windowPointAt(view, row, bar, 0, 16);
    const CPoint to = vl::test::windowPointAt(view, row, bar, 32000, -8);
    view->SendMessage(WM_COMMAND, 16499, 0);
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    CTupletChunkData* tuplet = nullptr;
    for (CLongChunkData* data : bar->GetStaff()->GetSpanners())
        if (auto* found = dynamic_cast<CTupletChunkData*>(data))
            tuplet = found;
    ASSERT_NE(tuplet, nullptr);
    const std::uint32_t expected = ((0x7FFFu + 10 + 7) << 8) | 0x8000000u;
    EXPECT_EQ(tuplet->GetBracketPosition(0), expected);
    EXPECT_EQ(tuplet->GetBracketPosition(1), expected);
}

TEST_F(ScoreSpannerDrag, ATempoPressHeightGivesTheTempoOfTheMarkPutIn)
{
    // The document x of a point a quarter into bar 2.
    const CPoint at = pointAt(0, 1, 8192, 4);
    const LONG x = cursor()
                       ->MakeClickPoint(at.x - view->GetLeftBand() + view->GetScrollPosition().x,
                                        at.y - view->GetTopBand() + view->GetScrollPosition().y)
                       .docX;
    const struct
    {
        std::uint32_t height;
        int tempo;
    } cases[] = {
        {0x087FF900, 30}, {0x08800F00, 200}, {0x08800000, 30 + 0x700 / 33}, {0x08800F01, 0}, {0x087FF8FF, 0}};
    CUndoTransaction& transaction = document->GetTransaction();
    for (const auto& c : cases) {
        transaction.Begin(44107);
        CTempoMarkChunk* mark = cursor()->InsertTempoMarkAt(x, c.height);
        transaction.End();
        if (c.tempo == 0) {
            EXPECT_EQ(mark, nullptr) << std::hex << c.height;
            continue;
        }
        ASSERT_NE(mark, nullptr) << std::hex << c.height;
        EXPECT_EQ(mark->GetMeasure(), measure(0, 1));
        EXPECT_EQ(mark->GetData().tempo, c.tempo);
        EXPECT_EQ(mark->GetData().beat, 4);
        EXPECT_TRUE(mark->IsHidden());
        expectUndoRestores("tempo mark");
    }
}

TEST_F(ScoreSpannerDrag, TheDrumTrackCommandRecordsItsOkAsOneStep)
{
    using vl::test::Step;
    vl::test::runSteps({{vl::test::whenShown<CSelectAutoDrumPtrn>(),
                         [] { vl::test::postClick(*vl::test::shown<CSelectAutoDrumPtrn>(), IDCANCEL); }}});
    view->SendMessage(WM_COMMAND, vl::viewcmd::kDrumTrack, 0);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 0);
    vl::test::runSteps({{vl::test::whenShown<CSelectAutoDrumPtrn>(),
                         [] { vl::test::postClick(*vl::test::shown<CSelectAutoDrumPtrn>(), IDOK); }}});
    view->SendMessage(WM_COMMAND, vl::viewcmd::kDrumTrack, 0);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 1);
    EXPECT_EQ(document->GetScore()->GetDrumPart(), part());
}

TEST_F(ScoreSpannerDrag, TheHandDragsThePageAlongWithThePointer)
{
    view->SendMessage(WM_COMMAND, vl::viewcmd::kHand, 0);
    view->ScrollToPixels(200, 200);
    const CPoint before = view->GetScrollPosition();
    ASSERT_GT(before.y, 0);
    const CPoint from(400, 400);
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    // Up and left by 60 in three moves: the page follows, so the view looks further down and right.
    for (int i = 1; i <= 3; ++i)
        view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x - 20 * i, from.y - 20 * i));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from.x - 60, from.y - 60));
    const CPoint after = view->GetScrollPosition();
    EXPECT_EQ(after.y - before.y, 60);
    // Sideways only as far as the page reaches past the window.
    EXPECT_GE(after.x, before.x);
    EXPECT_LE(after.x - before.x, 60);
    // Nothing was edited.
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 0);
}

// A long score zoomed in far reaches past 65,535 pixels: the hand carries the view on past there and
// back.
TEST(ScoreHandDrag, TheHandDragsOnPastSixteenBitScrollPositions)
{
    BuiltScoreWindow shown;
    EngravedScore s(1, 400);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.time(0, 4, 4);
    for (int bar = 0; bar < 400; ++bar)
        s.note(0, bar, 67, 0.0, kQuarterMask);
    s.end();
    shown.open(s, "long.zar");
    CVelmora4View* view = shown.window->view;
    view->SendMessage(WM_COMMAND, vl::viewcmd::kHand, 0);
    view->ZoomAt(CScrollZoomView::kMaxZoom, 0, 0, 0, false);
    // The pages lie down or across: the longer way is dragged.
    view->ScrollToPixels(INT_MAX / 2, INT_MAX / 2);
    const CPoint limit = view->GetScrollPosition();
    const bool down = limit.y >= limit.x;
    ASSERT_GT(down ? limit.y : limit.x, 66000) << "the zoomed score is not long enough";
    const auto along = [down](CPoint p) { return down ? p.y : p.x; };
    view->ScrollToPixels(down ? 0 : 65500, down ? 65500 : 0);
    const int start = along(view->GetScrollPosition());
    // Within 16 bits, and 60 further on past them.
    ASSERT_LE(start, 65535);
    ASSERT_GT(start + 60, 65535);
    const CPoint from(300, 300);
    const auto drag = [&](int by) {
        view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        for (int i = 1; i <= 3; ++i) {
            const int d = by * i / 3;
            view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + (down ? 0 : d), from.y + (down ? d : 0)));
        }
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from.x + (down ? 0 : by), from.y + (down ? by : 0)));
    };
    // The pointer up (or left) by 60: the view goes on past 65,535.
    // Positions go in whole scroll units (several pixels this far in), so within a few pixels; a 16-bit
    // position would have wrapped round to the score's start.
    drag(-60);
    const int past = along(view->GetScrollPosition());
    EXPECT_GT(past, 65535);
    EXPECT_NEAR(past, start + 60, 10);
    drag(100);
    EXPECT_NEAR(along(view->GetScrollPosition()), past - 100, 10);
}

// --- Nudge and controller drags ---------------------------------------------------------------------

namespace {

// A handle's window point: where the last paint drew it.
CPoint handlePoint(CVelmora4View* view, const CLayoutNode& node)
{
    return CPoint(node.m_drawn.x - view->GetScrollPosition().x + view->GetLeftBand(),
                  node.m_drawn.y - view->GetScrollPosition().y + view->GetTopBand());
}

CLayoutNode* findHandle(const CLineStaff* row, const std::function<bool(const CLayoutNode&)>& match)
{
    for (int index : row->GetHandles())
        if (CLayoutNode* node = row->GetNodePool()->Get(index); node && match(*node))
            return node;
    return nullptr;
}

} // namespace

TEST_F(ScoreSpannerDrag, NudgeDragsMoveAHandleInOneUndoStep)
{
    CStemChunk* lone = nullptr;
    for (CVerticalEventChunk* event : measure(0, 1)->GetVerticalEvents())
        if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(0)))
            lone = stem;
    ASSERT_NE(lone, nullptr);
    // A mezzopiano under bar 1's second note, clicked in first.
    const auto dynamic = [this]() -> CMeasureChunk* {
        return measure(0, 0)->FindNextChunkByTag(nullptr, makeTag("dyns"));
    };
    const struct
    {
        const char* what;
        int tool; // the spanner made over bar 1 (or the symbol clicked in) first, 0 for none
        std::function<bool(const CLayoutNode&)> handle;
        int dx, dy;                           // window pixels
        std::function<std::uint64_t()> value; // what the drag changes
    } cases[] = {
        {"slur begin height", 16436,
         [](const CLayoutNode& n) {
             return n.m_owner && n.m_owner->GetTag() == makeTag("slu~") && n.m_handle == 0;
         },
         0, -30,
         [this] { return std::uint64_t(static_cast<CSlurChunkData*>(onlySpanner())->GetHeight(true)); }},
        // The end anchor crosses the barline into bar 2.
        {"trill end", 16440,
         [](const CLayoutNode& n) {
             return n.m_owner && n.m_owner->GetTag() == makeTag("tri~") &&
                    n.m_handle == CLongChunk::kEndHandle;
         },
         0, 0,
         [this] {
             return std::uint64_t(onlySpanner()->GetEndAnchor()->GetMeasure() == measure(0, 1) ? 2 : 1);
         }},
        {"stem tip", 0, [lone](const CLayoutNode& n) { return n.m_owner == lone; }, 0, -25,
         [lone] { return std::uint64_t(std::uint32_t(lone->GetStemTip())); }},
        // Across the barline into bar 2, and lower.
        {"dynamic mark", 16511,
         [dynamic](const CLayoutNode& n) { return n.m_owner && n.m_owner == dynamic(); }, 0, 0,
         [this] {
             CMeasureChunk* mark = measure(0, 1)->FindNextChunkByTag(nullptr, makeTag("dyns"));
             return mark ? std::uint64_t(static_cast<CMeasureSimplePosChunk*>(mark)->GetPositionWord()) : 0;
         }},
    };
    for (const auto& c : cases) {
        if (c.tool == 16511) {
            useTool(c.tool);
            const CPoint at = pointAt(0, 0, 8192, -5);
            view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            ASSERT_NE(dynamic(), nullptr) << c.what;
        } else if (c.tool) {
            useTool(c.tool);
            bandOverFirstBar(false);
            ASSERT_NE(onlySpanner(), nullptr) << c.what;
        }
        view->SendMessage(WM_COMMAND, vl::viewcmd::kNudge, 0);
        // The handles show (and can be picked) once painted.
        window->paint();
        const CLineStaff* row = rowOf(0);
        CLayoutNode* node = findHandle(row, c.handle);
        ASSERT_NE(node, nullptr) << c.what;
        const CPoint from = handlePoint(view, *node);
        // The trill's end and the mark go to the middle of bar 2, the mark two steps lower too.
        const bool across = c.tool == 16440 || c.tool == 16511;
        const CPoint to = across ? CPoint(pointAt(0, 1, 16000, 0).x, from.y + (c.tool == 16511 ? 8 : 0))
                                 : CPoint(from.x + c.dx, from.y + c.dy);
        const std::string before = savedBytes();
        const std::uint64_t old = c.value();
        const int steps = document->GetUndoList().GetUndoCount();
        drag(from, to);
        EXPECT_EQ(cursor()->GetDragKind(), 0) << c.what;
        EXPECT_NE(c.value(), old) << c.what;
        EXPECT_EQ(document->GetUndoList().GetUndoCount(), steps + 1) << c.what;
        EXPECT_EQ(document->GetTransaction().GetNestingLevel(), 0) << c.what;
        view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
        EXPECT_TRUE(savedBytes() == before) << c.what << ": undo";
        EXPECT_EQ(c.value(), old) << c.what;
        // Back to inserting for the next case.
        view->SendMessage(WM_COMMAND, vl::viewcmd::kNudge, 0);
        if (c.tool)
            view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
    }
}

TEST_F(ScoreSpannerDrag, NudgeModeShowsTheRowsHandles)
{
    useTool(16436);
    bandOverFirstBar(false);
    const QImage plain = window->paint();
    view->SendMessage(WM_COMMAND, vl::viewcmd::kNudge, 0);
    const QImage handles = window->paint();
    CLayoutNode* node = findHandle(rowOf(0), [](const CLayoutNode& n) {
        return n.m_owner && n.m_owner->GetTag() == makeTag("slu~") && n.m_handle == 0;
    });
    ASSERT_NE(node, nullptr);
    const CPoint at = handlePoint(view, *node);
    // A 5 by 5 square where the slur begins.
    EXPECT_GT(vl::test::pictureChange(plain, handles, at.x - 3, at.x + 3).pixels, 10);
    EXPECT_TRUE(handles.save(QDir::temp().filePath("velmora-nudge-handles.png")));
}

TEST_F(ScoreSpannerDrag, PaintingVelocitiesIsOneStep)
{
    view->SendMessage(WM_COMMAND, vl::viewcmd::kVelocity, 0);
    EXPECT_TRUE(cursor()->IsVelocityMode());
    EXPECT_TRUE(cursor()->IsControllersLineView());
    CScoreDrawContext& context = cursor()->GetDrawContext();
    context.SelectStaff(rowOf(0));
    // High on the velocity scale (position 0x800C00: velocity (0x800C00 - 0x7FF800) / 44 = 116).
    const int y = context.StepToY(0x80000 | 0x800C) - view->GetScrollPosition().y + view->GetTopBand();
    const CPoint from(pointAt(0, 0, 0, 0).x - 4, y), to(pointAt(0, 0, 32000, 0).x, y);
    window->paint();
    drag(from, to);
    const auto* stem = dynamic_cast<CStemChunk*>(measure(0, 0)->GetVerticalEvents()[1]->GetVoiceElement(0));
    ASSERT_NE(stem, nullptr);
    // The velocity the scale gives at the drag's height, near 116.
    context.SelectStaff(rowOf(0));
    const int height = context.GetPositionAtY(y + view->GetScrollPosition().y - view->GetTopBand(), false, 0);
    const int expected = CLineStaff::VelocityOfWord(height & ~0x2F000000);
    EXPECT_NEAR(expected, 116, 8);
    EXPECT_EQ(stem->GetNotes().front()->GetVelocity(), expected);
    expectUndoRestores("velocity");
    // A second choice of the shown controller in line view hides it.
    view->SendMessage(WM_COMMAND, vl::viewcmd::kVelocity, 0);
    EXPECT_FALSE(cursor()->IsVelocityMode());
    EXPECT_TRUE(cursor()->IsControllersInvisible());
}

TEST_F(ScoreSpannerDrag, TempoPressesPutMarksInAndRightwardDragsOnlyTakeThemOut)
{
    view->SendMessage(WM_COMMAND, vl::viewcmd::kTempo, 0);
    EXPECT_TRUE(cursor()->IsTempoMode());
    window->paint();
    CScoreDrawContext& context = cursor()->GetDrawContext();
    context.SelectStaff(rowOf(0));
    // Position 0x800400: tempo 30 + (0x800400 - 0x7FF900) / 33 = 115.
    const int y = context.StepToY(0x80000 | 0x8004) - view->GetScrollPosition().y + view->GetTopBand();
    const auto marks = [this](int system) {
        std::vector<CTempoMarkChunk*> list;
        CMeasure* m = measure(0, system);
        for (CMeasureChunk* c = m->FindNextChunkByTag(nullptr, makeTag("temk")); c;
             c = m->FindNextChunkByTag(c, makeTag("temk")))
            list.push_back(static_cast<CTempoMarkChunk*>(c));
        return list;
    };
    // A press alone: one mark at the press, one step.
    const CPoint press(pointAt(0, 1, 16000, 0).x, y);
    drag(press, press);
    ASSERT_EQ(marks(1).size(), 1u);
    EXPECT_NEAR(marks(1).front()->GetData().tempo, 115, 2);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 1);
    // Leftwards from bar 3 to bar 2's start: each move puts a mark at the pointer and takes out those it
    // passed (the press's one and the last move's): one mark stays, where the drag ended.
    drag(CPoint(pointAt(0, 2, 16000, 0).x, y), CPoint(pointAt(0, 1, 4000, 0).x, y));
    ASSERT_EQ(marks(1).size(), 1u);
    EXPECT_LT(marks(1).front()->GetPosition(), 8000u);
    EXPECT_TRUE(marks(2).empty());
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 2);
    const std::string withMarks = savedBytes();
    // Rightwards from bar 1 over the rest: the press's mark stays, those passed over go.
    drag(CPoint(pointAt(0, 0, 16000, 0).x, y), CPoint(pointAt(0, 2, 32000, 0).x, y));
    EXPECT_EQ(marks(0).size(), 1u);
    EXPECT_TRUE(marks(1).empty());
    EXPECT_TRUE(marks(2).empty());
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 3);
    view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
    EXPECT_TRUE(savedBytes() == withMarks);
}

// --- Part commands ------------------------------------------------------------------------------------

// A right click in properties mode opens the context menu; its ossia rows put an ossia over the clicked
// bar and take it away again, one undo step each.
TEST_F(ScoreSpannerDrag, TheContextMenusOssiaRowsInsertAndRemoveAnOssia)
{
    view->SendMessage(WM_COMMAND, vl::viewcmd::kProperties, 0);
    const auto choose = [this](CPoint at, const QString& row) {
        bool found = false;
        QTimer::singleShot(50, [&] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!shown)
                return;
            for (QAction* popup : shown->actions())
                if (popup->menu() && popup->text() == "Ossia")
                    for (QAction* item : popup->menu()->actions())
                        if (item->text() == row) {
                            found = true;
                            item->trigger();
                        }
            shown->close();
        });
        view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        MSG msg;
        while (PeekMessage(&msg, view->GetSafeHwnd(), 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        return found;
    };
    CSystemManager& grid = part()->GetSystemManager();
    const int staves = grid.GetStaffCount();
    ASSERT_TRUE(choose(pointAt(0, 1, 16000, 4), "Insert Above"));
    ASSERT_EQ(grid.GetStaffCount(), staves + 1);
    int ossia = -1;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        if (grid.GetStaff(s)->GetOssiaKind() != 0)
            ossia = s;
    ASSERT_GE(ossia, 0);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 1);
    window->paint();
    ASSERT_TRUE(choose(pointAt(ossia, 1, 16000, 4), "Remove"));
    EXPECT_EQ(grid.GetStaffCount(), staves);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 2);
    view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
    view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
    EXPECT_TRUE(savedBytes() == saved);
}

TEST_F(ScoreSpannerDrag, SelectEntirePartSelectsTheCurrentStaffOnly)
{
    // The cursor stands on the bass staff.
    const CPoint at = pointAt(1, 0, 16000, 4);
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    ASSERT_EQ(cursor()->GetRowIndex(), 1);
    view->SendMessage(WM_COMMAND, vl::viewcmd::kSelectEntireStaff, 0);
    for (int system = 0; system < 3; ++system) {
        EXPECT_FALSE(measure(0, system)->IsSelected()) << system;
        EXPECT_TRUE(measure(1, system)->IsSelected()) << system;
    }
    ASSERT_NE(cursor()->GetSelection(), nullptr);
    EXPECT_FALSE(cursor()->GetSelection()->IsEmpty());
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 0);
}

TEST_F(ScoreSpannerDrag, APartInsertedBelowTheLastIsAppendedAndShown)
{
    using vl::test::postClick;
    using vl::test::shown;
    using vl::test::whenShown;
    vl::test::runSteps({{whenShown<CNewEmfDlg>(), [] { postClick(*shown<CNewEmfDlg>(), IDCANCEL); }}});
    view->SendMessage(WM_COMMAND, vl::viewcmd::kInsertPartBelow, 0);
    EXPECT_EQ(document->GetScore()->GetPartCount(), 1);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 0);
    EXPECT_EQ(cursor()->GetPartIndex(), 0);

    vl::test::runSteps({{whenShown<CNewEmfDlg>(), [] { postClick(*shown<CNewEmfDlg>(), IDOK); }}});
    view->SendMessage(WM_COMMAND, vl::viewcmd::kInsertPartBelow, 0);
    CScore* score = document->GetScore();
    ASSERT_EQ(score->GetPartCount(), 2);
    EXPECT_EQ(score->GetPart(0), part());
    EXPECT_EQ(cursor()->GetPartIndex(), 1);
    EXPECT_EQ(cursor()->GetPart(), score->GetPart(1));
    // The view stands on the new part's first page.
    ASSERT_NE(score->GetPart(1)->GetFirstPage(), nullptr);
    EXPECT_EQ(cursor()->GetPageIndex(), score->GetPart(1)->GetFirstPage()->GetScorePageIndex());
    EXPECT_EQ(cursor()->GetLineIndex(), 0);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 1);
    view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
    EXPECT_EQ(score->GetPartCount(), 1);
    EXPECT_TRUE(savedBytes() == saved);
}

// An arpeggio band over both staves highlights the chords of both while it is drawn, down or up: the
// notes carry the highlight and the screen shows it at each chord of each staff.
TEST_F(ScoreSpannerDrag, AnArpeggioBandHighlightsTheChordsOfEveryStaffItCovers)
{
    const COLORREF colour = cursor()->GetDrawContext().GetColour(CScoreDrawContext::kHighlighted);
    const QRgb highlight = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    useTool(16556);
    for (const bool upwards : {false, true}) {
        SCOPED_TRACE(upwards ? "up" : "down");
        CPoint from = pointAt(0, 0, 200, 14), to = pointAt(1, 0, 32000, -6);
        if (upwards)
            std::swap(from, to);
        view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        for (int i = 1; i <= 4; ++i) {
            const CPoint p(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
            view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        }
        const QImage shown = view->backingImage()->copy();
        for (int s = 0; s < 2; ++s) {
            const int top = pointAt(s, 0, 0, 10).y, bottom = pointAt(s, 0, 0, -4).y;
            for (CVerticalEventChunk* column : measure(s, 0)->GetVerticalEvents()) {
                const auto* stem = dynamic_cast<const CStemChunk*>(column->GetVoiceElement(0));
                ASSERT_NE(stem, nullptr);
                for (const CNoteChunk* note : stem->GetNotes())
                    EXPECT_TRUE(note->IsHighlighted()) << "staff " << s << " at " << column->GetPosition();
                const int x = pointAt(s, 0, column->GetPosition(), 0).x;
                int inked = 0;
                for (int px = x - 15; px <= x + 15; ++px)
                    for (int py = top; py <= bottom; ++py)
                        inked += shown.valid(px, py) && shown.pixel(px, py) == highlight;
                EXPECT_GT(inked, 10) << "staff " << s << " at " << column->GetPosition();
            }
        }
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        QCoreApplication::processEvents();
        ASSERT_NE(measure(1, 0)->GetVerticalEvents().front()->GetArpeggio(), nullptr);
        expectUndoRestores("arpeggio band");
        // The user sees the page again before the next band.
        window->paint();
    }
}

// A band dragged past the window's edge scrolls the music in, tick by tick, and the band's selection
// takes in what comes under it while the pointer stands still; the frame moves from where it was drawn.
TEST_F(ScoreSpannerDrag, ABandPastTheWindowScrollsAndSelectsWhatComesIn)
{
    const auto rowCounts = [this] {
        std::pair<int, int> counts{0, 0};
        if (const CScoreSelection* selection = cursor()->GetSelection())
            for (const CLayoutArea* area : selection->GetAreas()) {
                counts.first += area->m_row == rowOf(0);
                counts.second += area->m_row == rowOf(1);
            }
        return counts;
    };
    for (const int tool : {16436, 16504}) {
        SCOPED_TRACE(tool);
        useTool(tool);
        view->ScrollToPixels(0, 0);
        // The pointer stops two spaces above the bass staff, 30 pixels above the window once scrolled.
        const CPoint between = pointAt(1, 0, 32000, 12);
        const int scrolled = between.y - view->GetTopBand() + 30;
        view->ScrollToPixels(0, scrolled);
        ASSERT_EQ(view->GetScrollPosition().y, scrolled);
        window->paint();
        const CPoint from = pointAt(1, 0, 32000, -6), to = pointAt(1, 0, 200, 12);
        ASSERT_LT(to.y, view->GetTopBand());
        ASSERT_GT(from.y, view->GetTopBand());
        view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        // Only the bass lies under the band; the drag point stays with the pointer outside the window.
        EXPECT_EQ(rowCounts().first, 0);
        EXPECT_GT(rowCounts().second, 0);
        EXPECT_LT(cursor()->GetDragPoint().deviceY - view->GetScrollPosition().y, 0);
        ViewPoint drawn = cursor()->GetSelectionRect()->GetCurrent();
        int ticks = 0;
        while (view->GetScrollPosition().y > 0 && ticks < 40) {
            const int before = view->GetScrollPosition().y;
            cursor()->OnTimer(CScoreCursor::kAutoScrollTimer);
            ++ticks;
            ASSERT_LT(view->GetScrollPosition().y, before) << "tick " << ticks;
            const CSelectionRect* band = cursor()->GetSelectionRect();
            ASSERT_NE(band, nullptr);
            EXPECT_EQ(band->GetPrevious().deviceY, drawn.deviceY) << "tick " << ticks;
            // The corner stays inside the window.
            EXPECT_EQ(band->GetCurrent().deviceY - view->GetScrollPosition().y, 1) << "tick " << ticks;
            drawn = band->GetCurrent();
        }
        EXPECT_EQ(view->GetScrollPosition().y, 0);
        // The treble came under the band at the pointer: its notes are selected and highlighted.
        EXPECT_GT(rowCounts().first, 0);
        for (const CLayoutArea* area : cursor()->GetSelection()->GetAreas())
            EXPECT_TRUE(area->m_owner && area->m_owner->IsHighlighted());
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        QCoreApplication::processEvents();
        ASSERT_EQ(document->GetUndoList().GetUndoCount(), 1);
        view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
    }
}
