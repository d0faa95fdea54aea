#include "edit/NoteCommands.h"
#include "edit/SelectionCommands.h"

#include "elements/BeamChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using vl::edit::EditModes;
using vl::edit::MeasureTime;
using vl::edit::NoteEntry;
using vl::edit::NoteValue;
using vl::edit::StaffStep;
using vl::test::EditGrid;

constexpr std::uint32_t kNoteBelowMiddle = 0x88002, kNoteAboveMiddle = 0x88006;

NoteEntry noteOf(int code, std::uint32_t step)
{
    return {.value = NoteValue(code), .step = StaffStep(step)};
}

// A new note's stem follows the click's side, turns for heads above the middle line, and turns again
// under the flip-new-stems mode.
TEST(NoteCommands, ANewStemPointsByTheClickTheRuleAndTheFlipMode)
{
    struct Case
    {
        std::uint32_t step;
        bool stemUp;
        bool flipMode;
        bool down;
    };
    const Case cases[] = {{kNoteBelowMiddle, true, false, false},
                          {kNoteAboveMiddle, true, false, true},
                          {kNoteBelowMiddle, false, false, true},
                          {kNoteBelowMiddle, true, true, true},
                          {kNoteAboveMiddle, true, true, false}};
    for (const Case& c : cases) {
        EditGrid grid;
        grid.expectUndoable("insert note", [&](CUndoTransaction&) {
            const vl::edit::EnteredNote entered =
                vl::edit::insertNoteAt(grid.context({.flipNewStems = c.flipMode}), grid.at(0, 1),
                                       MeasureTime(8192), noteOf(4, c.step), c.stemUp, false);
            ASSERT_NE(entered.head, nullptr);
            EXPECT_EQ(entered.head->GetStem(), entered.stem);
        });
        const CStemChunk* stem = grid.stemAt(0, 1);
        ASSERT_NE(stem, nullptr);
        EXPECT_EQ(stem->IsStemDown(), c.down) << std::hex << c.step << " up " << c.stemUp;
        EXPECT_EQ(grid.undo().GetUndoCount(), 1);
    }
}

// A note clicked into a measure, on a staff or on tablature, shows it and takes its repeat-last sign and
// its system's multi-measure rest away, in the same step.
TEST(NoteCommands, ANoteAtAMeasureClearsItsRepeatSignAndMultiRest)
{
    struct Case
    {
        const char* what;
        std::function<void(const vl::edit::CEditContext&, CMeasure*)> enter;
        bool grace;
    };
    const Case cases[] = {
        {"note at",
         [](const vl::edit::CEditContext& context, CMeasure* measure) {
             vl::edit::insertNoteAt(context, measure, MeasureTime(0), noteOf(3, kNoteBelowMiddle), true,
                                    true);
         },
         true},
        {"tablature note at",
         [](const vl::edit::CEditContext& context, CMeasure* measure) {
             vl::edit::insertTabNoteAt(context, measure, MeasureTime(0), NoteValue(3), 0, 1, true);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditGrid grid;
        CMeasure* measure = grid.at(0, 1);
        measure->SetShown(false);
        CUndoTransaction direct(nullptr, nullptr, nullptr);
        measure->ChangeRepeatLast(&direct, true);
        measure->GetSystem()->SetMultiRest(&direct, 4);
        grid.expectUndoable(c.what, [&](CUndoTransaction&) { c.enter(grid.context(), measure); });
        EXPECT_EQ(grid.undo().GetUndoCount(), 1);
        measure = grid.at(0, 1);
        EXPECT_TRUE(measure->IsShown());
        EXPECT_FALSE(measure->IsRepeatLast());
        EXPECT_EQ(measure->GetSystem()->GetMultiRestCount(), 0u);
        ASSERT_EQ(grid.columns(0, 1).size(), 1u);
        if (!c.grace)
            continue;
        // Position 0 is taken as 1: the column stands after the measure's start (a tablature column is
        // respaced at once); asked for, a grace column.
        EXPECT_EQ(grid.columns(0, 1)[0]->GetPosition(), 1u);
        EXPECT_NE(grid.columns(0, 1)[0]->GetGrace(), 0);
    }
}

// Four voices fill a column: a fifth note finds no slot and leaves no step; a lone note has no partner
// for a two-note tremolo; a press that found no measure opens and closes an empty step.
TEST(NoteCommands, AFullColumnOrNoMeasureChangesNothing)
{
    EditGrid grid;
    const vl::edit::CEditContext context = grid.context();
    CVerticalEventChunk* column = vl::edit::insertNoteAt(context, grid.at(0, 1), MeasureTime(8192),
                                                         noteOf(4, kNoteBelowMiddle), true, false)
                                      .stem->GetVerticalEvent();
    for (std::uint32_t voice = 1; voice < 4; ++voice)
        ASSERT_NE(vl::edit::insertNote(context, column, noteOf(3, 0x88000 + voice), true).stem, nullptr);
    const int steps = grid.undo().GetUndoCount();
    const std::vector<BYTE> full = grid.save();
    EXPECT_EQ(vl::edit::insertNote(context, column, noteOf(3, 0x88002), true).stem, nullptr);
    EXPECT_EQ(
        vl::edit::insertNoteAt(context, nullptr, MeasureTime(100), noteOf(3, 0x88002), true, false).stem,
        nullptr);
    EXPECT_EQ(grid.undo().GetUndoCount(), steps);
    EXPECT_EQ(grid.transaction().GetNestingLevel(), 0);
    EXPECT_EQ(grid.save(), full);
}

// A click with a note value on a stem: the same value adds a chord head, another value changes the
// stem (a whole note getting a stem up above the middle line... down below it), flip turns it.
TEST(NoteCommands, ChangeNoteAddsAHeadChangesTheValueOrFlips)
{
    EditGrid grid;
    CStemChunk* stem = grid.AddStem(grid.at(0, 0), 4096, kNoteBelowMiddle, 0, 2);
    const vl::edit::CEditContext context = grid.context();
    vl::edit::EnteredNote changed;
    grid.expectUndoable("chord head", [&](CUndoTransaction&) {
        changed = vl::edit::changeNote(context, stem, noteOf(2, kNoteAboveMiddle), false);
    });
    EXPECT_NE(changed.head, nullptr);
    EXPECT_EQ(changed.beamTaken, vl::edit::BeamTool::none);
    EXPECT_EQ(grid.stemAt(0, 0)->GetNotes().size(), 2u);

    NoteEntry eighth = noteOf(5, kNoteAboveMiddle);
    eighth.beam = vl::edit::BeamTool::toNext;
    grid.expectUndoable("value", [&](CUndoTransaction&) {
        changed = vl::edit::changeNote(context, grid.stemAt(0, 0), eighth, false);
    });
    EXPECT_EQ(changed.head, nullptr);
    EXPECT_EQ(changed.beamTaken, vl::edit::BeamTool::toNext);
    EXPECT_EQ(grid.stemAt(0, 0)->GetDurationCode(), 5);
    EXPECT_EQ(grid.stemAt(0, 0)->GetNotes().size(), 2u);
    EXPECT_FALSE(grid.stemAt(0, 0)->IsStemDown());

    grid.expectUndoable("flip", [&](CUndoTransaction&) {
        vl::edit::changeNote(context, grid.stemAt(0, 0), noteOf(5, kNoteAboveMiddle), true);
    });
    EXPECT_TRUE(grid.stemAt(0, 0)->IsStemDown());
}

// Two eighths entered with the beam-to-next tool, the second with beam-to-previous, share a beam.
TEST(NoteCommands, BeamToolsJoinTwoEighths)
{
    EditGrid grid;
    const vl::edit::CEditContext context = grid.context();
    NoteEntry first = noteOf(5, kNoteBelowMiddle);
    first.beam = vl::edit::BeamTool::toNext;
    NoteEntry second = noteOf(5, 0x88003);
    second.beam = vl::edit::BeamTool::toPrevious;
    EXPECT_EQ(vl::edit::insertNoteAt(context, grid.at(0, 1), MeasureTime(100), first, true, false).beamTaken,
              vl::edit::BeamTool::toNext);
    grid.expectUndoable("second eighth", [&](CUndoTransaction&) {
        EXPECT_EQ(
            vl::edit::insertNoteAt(context, grid.at(0, 1), MeasureTime(16000), second, true, false).beamTaken,
            vl::edit::BeamTool::toPrevious);
    });
    ASSERT_NE(grid.stemAt(0, 1, 0)->GetBeam(), nullptr);
    EXPECT_EQ(grid.stemAt(0, 1, 0)->GetBeam(), grid.stemAt(0, 1, 1)->GetBeam());
    // A quarter takes no beam tool.
    NoteEntry quarter = noteOf(4, kNoteBelowMiddle);
    quarter.beam = vl::edit::BeamTool::toNext;
    EXPECT_EQ(
        vl::edit::insertNoteAt(context, grid.at(0, 2), MeasureTime(100), quarter, true, false).beamTaken,
        vl::edit::BeamTool::none);
}

// The times a new note's column rebuild computed stand at the respace only when nothing moved since:
// no beam tool taken, no automatic beaming, and not tablature (whose rebuild computes none).
TEST(NoteCommands, AnEntrysEventTimesStandOnlyWhenNothingChangedSince)
{
    using vl::edit::BeamTool;
    using vl::edit::EventTimes;
    struct Case
    {
        BeamTool taken;
        bool autoBeaming;
        bool tablature;
        EventTimes expected;
    };
    const Case cases[] = {{BeamTool::none, false, false, EventTimes::current},
                          {BeamTool::toPrevious, false, false, EventTimes::recompute},
                          {BeamTool::none, true, false, EventTimes::recompute},
                          {BeamTool::none, false, true, EventTimes::recompute}};
    for (const Case& c : cases) {
        EditGrid grid;
        if (c.tablature) {
            ASSERT_TRUE(grid.staff(0)->MakeTablatureStaff(&grid.transaction(), 6));
        }
        const EventTimes times =
            vl::edit::timesAfterEntry(grid.context({.autoBeaming = c.autoBeaming}), *grid.at(0, 1), c.taken);
        EXPECT_EQ(times, c.expected) << static_cast<int>(c.taken) << " auto " << c.autoBeaming << " tab "
                                     << c.tablature;
    }
}

// Eighths entered under auto spacing, with and without beam tools and automatic beams, leave every column
// of the system at the time and place a full respace gives it.
TEST(NoteCommands, NotesEnteredUnderAutoSpacingStandWhereAFullRespacePutsThem)
{
    const auto columnsOf = [](EditGrid& grid) {
        std::vector<std::pair<std::int32_t, std::uint32_t>> found;
        for (CVerticalEventChunk* column : grid.columns(0, 1))
            found.emplace_back(column->GetTime(), column->GetPosition());
        return found;
    };
    for (const bool autoBeaming : {false, true})
        for (const bool beamTool : {false, true}) {
            SCOPED_TRACE(testing::Message() << "auto beams " << autoBeaming << " beam tool " << beamTool);
            EditGrid grid;
            const vl::edit::CEditContext context =
                grid.context({.autoBeaming = autoBeaming, .autoSpacing = true});
            for (const std::uint32_t time : {0u, 8192u, 4096u}) {
                NoteEntry eighth = noteOf(5, kNoteBelowMiddle);
                if (beamTool && time == 4096u)
                    eighth.beam = vl::edit::BeamTool::toPrevious;
                vl::edit::insertNoteAt(context, grid.at(0, 1), MeasureTime(time), eighth, true, false);
            }
            const auto entered = columnsOf(grid);
            ASSERT_EQ(entered.size(), 3u);
            grid.at(0, 1)->GetSystem()->Respace(nullptr);
            EXPECT_EQ(entered, columnsOf(grid));
        }
}

// A beamed note deleted (by the Delete tool or as the selection) leaves its beam to the others; undo
// gives the note back on its beam, byte for byte, whichever of the beam's notes went.
TEST(NoteCommands, ABeamedNoteComesBackOnItsBeam)
{
    for (const bool asSelection : {false, true})
        for (std::size_t deleted = 0; deleted < 3; ++deleted) {
            SCOPED_TRACE(testing::Message() << "note " << deleted << (asSelection ? " selected" : ""));
            EditGrid grid;
            std::vector<CStemChunk*> stems;
            for (std::uint32_t position : {100u, 4000u, 8000u})
                stems.push_back(grid.AddStem(grid.at(0, 0), position, EditGrid::kMiddleLine, 0, 5));
            grid.AddBeam({stems[0], stems[1], stems[2]});
            grid.Arrange();
            grid.expectUndoable("delete beamed", [&](CUndoTransaction&) {
                if (!asSelection)
                    return vl::edit::deleteNote(grid.context(), grid.stemAt(0, 0, deleted));
                grid.stemAt(0, 0, deleted)->Select();
                vl::edit::deleteSelection(grid.context());
            });
            ASSERT_TRUE(grid.undo().Undo());
            const CBeamChunkData* beam = grid.stemAt(0, 0, deleted)->GetBeam();
            ASSERT_NE(beam, nullptr);
            for (std::size_t column = 0; column < 3; ++column)
                EXPECT_EQ(grid.stemAt(0, 0, column)->GetBeam(), beam) << column;
        }
}

// Deleting a chord's last head deletes its stem and the column it leaves empty; a value change that
// changes nothing records no step.
TEST(NoteCommands, DeletingTheLastHeadTakesStemAndColumn)
{
    EditGrid grid;
    CStemChunk* stem = grid.AddStem(grid.at(0, 0), 4096);
    const vl::edit::CEditContext context = grid.context();
    vl::edit::changeNoteDuration(context, stem, NoteValue(stem->GetDurationCode()), stem->GetDots());
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    grid.expectUndoable("delete head", [&](CUndoTransaction&) {
        vl::edit::deleteNotehead(context, stem->GetNotes().front());
    });
    EXPECT_TRUE(grid.columns(0, 0).empty());
}

// Value and dots of a note of any kind change in one step; a stem deleted alone leaves the other voice's
// column standing.
TEST(NoteCommands, DurationChangesAndDeletesKeepOtherVoices)
{
    EditGrid grid;
    CStemChunk* upper = grid.AddStem(grid.at(0, 0), 4096, kNoteAboveMiddle, 0);
    grid.AddStem(grid.at(0, 0), 4096, kNoteBelowMiddle, 1);
    const vl::edit::CEditContext context = grid.context();
    grid.expectUndoable("duration", [&](CUndoTransaction&) {
        vl::edit::changeNoteDuration(context, upper, NoteValue(3), 1);
    });
    EXPECT_EQ(grid.stemAt(0, 0, 0, 0)->GetDurationCode(), 3);
    EXPECT_EQ(grid.stemAt(0, 0, 0, 0)->GetDots(), 1);
    grid.expectUndoable("delete",
                        [&](CUndoTransaction&) { vl::edit::deleteNote(context, grid.stemAt(0, 0, 0, 1)); });
    ASSERT_EQ(grid.columns(0, 0).size(), 1u);
    EXPECT_EQ(grid.columns(0, 0)[0]->CountVoices(false), 1);
    grid.expectUndoable("delete only",
                        [&](CUndoTransaction&) { vl::edit::deleteNoteOnly(context, grid.stemAt(0, 0)); });
    EXPECT_TRUE(grid.columns(0, 0).empty());
}

} // namespace
