#include "edit/SpannerCommands.h"
#include "edit/MarkPropertyCommands.h"

#include "elements/DynamicsChunkData.h"
#include "elements/LongPedalChunkData.h"
#include "elements/SlurChunkData.h"
#include "elements/TempoChunkData.h"
#include "elements/TrillChunkData.h"
#include "score/ScoreSelection.h"
#include "score/Staff.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using vl::test::EditGrid;
using vl::test::findSpanner;

namespace {

// Two quarter stems in the first measure and one in the second, all selected.
struct SpannerGrid : EditGrid
{
    SpannerGrid()
    {
        // The stems, and their columns for the tempo lines.
        for (CStemChunk* stem : {AddStem(at(0, 0), 100), AddStem(at(0, 0), 300), AddStem(at(0, 1), 100)}) {
            selection.AddChunk(stem);
            selection.AddChunk(stem->GetVerticalEvent());
        }
    }
    CScoreSelection selection;
};

} // namespace

// Each kind over the selected stems is one undo step (byte for byte) and leaves its spanner on the staff.
TEST(SpannerCommands, EachKindIsOneStepOverTheSelection)
{
    struct Case
    {
        const char* what;
        std::uint32_t tag;
        std::function<bool(SpannerGrid&)> make;
    };
    const Case cases[] = {
        {"slur", vl::makeTag("slu-"),
         [](SpannerGrid& g) { return vl::edit::createSlur(g.context(), g.selection, *g.Staff(), false); }},
        {"hairpin", vl::makeTag("dyn-"),
         [](SpannerGrid& g) {
             return vl::edit::createDynamicsLine(g.context(), g.selection, *g.Staff(),
                                                 vl::edit::DynamicsLine::hairpin, true, false);
         }},
        {"decresc. text", vl::makeTag("cre-"),
         [](SpannerGrid& g) {
             return vl::edit::createDynamicsLine(g.context(), g.selection, *g.Staff(),
                                                 vl::edit::DynamicsLine::text, false, true);
         }},
        {"ritenuto", vl::makeTag("acc-"),
         [](SpannerGrid& g) {
             return vl::edit::createTempoLine(g.context(), g.selection, *g.Staff(),
                                              vl::edit::TempoLine::ritenuto, false);
         }},
        {"ottava bassa", vl::makeTag("al8-"),
         [](SpannerGrid& g) {
             return vl::edit::createOttava(g.context(), g.selection, *g.Staff(), false, false);
         }},
        {"trill", vl::makeTag("tri-"),
         [](SpannerGrid& g) { return vl::edit::createTrill(g.context(), g.selection, *g.Staff(), false); }},
    };
    for (const Case& c : cases) {
        SpannerGrid grid;
        bool done = false;
        grid.expectUndoable(c.what, [&](CUndoTransaction&) { done = c.make(grid); });
        EXPECT_TRUE(done) << c.what;
        grid.Staff()->RebuildSpanners();
        const auto& made = grid.Staff()->GetSpanners();
        EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](const CLongChunkData* data) {
            return data->GetTag() == c.tag;
        })) << c.what;
    }
}

// Too few elements on the staff make nothing and record no step: a slur or hairpin wants two stems.
TEST(SpannerCommands, TooFewStemsMakeNothing)
{
    EditGrid grid;
    CScoreSelection one;
    one.AddChunk(grid.AddStem(grid.at(0, 0), 100));
    EXPECT_FALSE(vl::edit::createSlur(grid.context(), one, *grid.Staff(), false));
    EXPECT_FALSE(vl::edit::createDynamicsLine(grid.context(), one, *grid.Staff(),
                                              vl::edit::DynamicsLine::hairpin, true, false));
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    EXPECT_TRUE(vl::edit::createTrill(grid.context(), one, *grid.Staff(), false));
    EXPECT_EQ(grid.undo().GetUndoCount(), 1);
}

// Spanners sit clear of the notes: below never above the bottom line, above never below step 14.
TEST(SpannerCommands, PlacesKeepClearOfTheStaff)
{
    EXPECT_EQ(vl::edit::placeBelowNotes(0x8800500, 768), 0x8800000u);
    EXPECT_EQ(vl::edit::placeBelowNotes(0x8800000, 768), 0x8800000u - 768);
    EXPECT_EQ(vl::edit::placeAboveNotes(0x8800200, 768), 0x8800E00u);
    EXPECT_EQ(vl::edit::placeAboveNotes(0x8801000, 768), 0x8801000u + 768);
}

// The marks' properties change the one mark, or every mark of its kind, in one undo step.
TEST(MarkPropertyCommands, OneMarkOrEveryMarkOfItsKind)
{
    SpannerGrid grid;
    vl::edit::createDynamicsLine(grid.context(), grid.selection, *grid.Staff(),
                                 vl::edit::DynamicsLine::hairpin, true, false);
    vl::edit::createDynamicsLine(grid.context(), grid.selection, *grid.Staff(),
                                 vl::edit::DynamicsLine::hairpin, true, false);
    vl::edit::createDynamicsLine(grid.context(), grid.selection, *grid.Staff(), vl::edit::DynamicsLine::text,
                                 true, false);
    vl::edit::createTrill(grid.context(), grid.selection, *grid.Staff(), false);
    vl::edit::createTempoLine(grid.context(), grid.selection, *grid.Staff(), vl::edit::TempoLine::accelerando,
                              false);
    grid.Staff()->RebuildSpanners();
    // Undo and redo make the spanners anew: the staff lists them again before each lookup, as the view
    // does after every step.
    const auto find = [&]<class T>(const char(&tag)[5], int nth, T*) {
        grid.Staff()->RebuildSpanners();
        return findSpanner<T>(grid.Staff(), tag, nth);
    };
    const auto hairpin = [&](int nth) {
        return find("dyn-", nth, static_cast<CDynamicsChunkData*>(nullptr));
    };
    ASSERT_TRUE(hairpin(0) && hairpin(1));

    grid.expectUndoable("one hairpin", [&](CUndoTransaction&) {
        vl::edit::changeHairpin(grid.context(), *hairpin(0), 30, 90, false);
    });
    EXPECT_EQ(hairpin(0)->GetBeginVelocity(), 30);
    EXPECT_NE(hairpin(1)->GetBeginVelocity(), 30);
    grid.expectUndoable("every hairpin", [&](CUndoTransaction&) {
        vl::edit::changeHairpin(grid.context(), *hairpin(1), 40, 100, true);
    });
    EXPECT_EQ(hairpin(0)->GetEndVelocity(), 100);
    EXPECT_EQ(hairpin(1)->GetEndVelocity(), 100);
    // "All hairpins" leaves the cresc. texts alone, and "all crescendos" the hairpins.
    const auto text = [&] { return find("cre-", 0, static_cast<CDynamicsChunkData*>(nullptr)); };
    ASSERT_NE(text(), nullptr);
    EXPECT_NE(text()->GetEndVelocity(), 100);
    grid.expectUndoable("every cresc. text", [&](CUndoTransaction&) {
        vl::edit::changeCrescendoText(grid.context(), *text(), "cresc. molto", 20, 110, true);
    });
    EXPECT_EQ(text()->GetEndVelocity(), 110);
    EXPECT_EQ(hairpin(0)->GetEndVelocity(), 100);

    auto* trill = find("tri-", 0, static_cast<CTrillChunkData*>(nullptr));
    ASSERT_NE(trill, nullptr);
    grid.expectUndoable(
        "trill", [&](CUndoTransaction&) { vl::edit::changeTrill(grid.context(), *trill, 64 + 9, false); });
    EXPECT_EQ(find("tri-", 0, static_cast<CTrillChunkData*>(nullptr))->GetValue(), 9);

    auto* line = find("acc-", 0, static_cast<CAccelerandoChunkData*>(nullptr));
    ASSERT_NE(line, nullptr);
    grid.expectUndoable("accelerando", [&](CUndoTransaction&) {
        vl::edit::changeTempoLine(grid.context(), *line, "faster", 100, 180, true);
    });
    EXPECT_EQ(find("acc-", 0, static_cast<CAccelerandoChunkData*>(nullptr))->GetEndValue(), 180);
}

// A pedal line between two times given last first runs from the earlier one, at the lower height and as
// tall as the ends differ; a re-pedal step comes in on it; one undo step each.
TEST(SpannerCommands, APedalLineRunsBetweenItsEndsInTimeOrder)
{
    EditGrid grid;
    const vl::edit::PedalEnd late{grid.at(0, 1), vl::edit::MeasureTime(20000), 0x087FF400};
    const vl::edit::PedalEnd early{grid.at(0, 0), vl::edit::MeasureTime(4000), 0x087FF000};
    // An end without a measure makes nothing.
    EXPECT_FALSE(vl::edit::createPedalLine(grid.context(), grid.grid(), late, {}, true, false));
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    grid.expectUndoable("pedal line", [&](CUndoTransaction&) {
        EXPECT_TRUE(vl::edit::createPedalLine(grid.context(), grid.grid(), late, early, true, false));
    });
    const auto pedal = [&] {
        grid.Staff()->RebuildSpanners();
        return findSpanner<CLongPedalChunkData>(grid.Staff(), "ped-", 0);
    };
    ASSERT_NE(pedal(), nullptr);
    EXPECT_EQ(pedal()->GetKind(), CLongPedalChunkData::kLine);
    ASSERT_EQ(pedal()->GetSteps().size(), 2u);
    EXPECT_EQ(pedal()->GetSteps().front()->GetMeasure(), grid.at(0, 0));
    EXPECT_EQ(pedal()->GetSteps().front()->GetPosition(), 4000u);
    EXPECT_EQ(pedal()->GetSteps().back()->GetPosition(), 20000u);
    EXPECT_EQ(pedal()->GetBasePitchEx(), 0x087FF000u);
    EXPECT_EQ(pedal()->GetProperty0(), 0x400);
    grid.expectUndoable("pedal step", [&](CUndoTransaction&) {
        vl::edit::addPedalStep(grid.context(), *pedal(), *grid.at(0, 0), vl::edit::MeasureTime(16000));
    });
    EXPECT_EQ(pedal()->GetSteps().size(), 3u);
}
