#include "edit/SignatureCommands.h"

#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "tests/edit/BarredGrid.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

#include <functional>

using vl::test::EditGrid;

// Each signature command is one undo step whose undo and redo give the saved score back byte for byte,
// and it leaves the element the command names.
TEST(SignatureCommands, EachEditIsOneStepAndLeavesItsSignature)
{
    struct Case
    {
        const char* what;
        std::function<void(EditGrid&)> edit;
        std::function<void(EditGrid&)> check;
    };
    const Case cases[] = {
        {"time signature of the second system",
         [](EditGrid& g) { vl::edit::setTimeSignature(g.context(), *g.system(1), 3, 8, false); },
         [](EditGrid& g) {
             ASSERT_TRUE(g.system(1)->HasOwnTimeSignature());
             std::uint32_t beats = 0, unit = 0;
             g.system(1)->GetTimeSignature()->GetFraction(beats, unit);
             EXPECT_EQ(beats, 3u);
             EXPECT_EQ(unit, 8u);
         }},
        {"hidden common time",
         [](EditGrid& g) { vl::edit::setTimeSignature(g.context(), *g.system(0), 4, 0, true); },
         [](EditGrid& g) { EXPECT_TRUE(g.system(0)->GetTimeSignature()->IsHidden()); }},
        {"two flats in the second measure",
         [](EditGrid& g) {
             vl::edit::setKeySignature(g.context(), *g.at(0, 1), 2, CKeySignatureChunk::kFlats, false);
         },
         [](EditGrid& g) {
             ASSERT_TRUE(g.at(0, 1)->HasOwnKeySignature());
             EXPECT_EQ(g.at(0, 1)->GetKeySignature()->GetCount(), 2);
             EXPECT_EQ(g.at(0, 1)->GetKeySignature()->GetKind(), CKeySignatureChunk::kFlats);
         }},
        {"a bass clef at the measure's start",
         [](EditGrid& g) {
             vl::edit::setClef(g.context(), nullptr, g.at(0, 0), vl::edit::MeasureTime(0), 3, false);
         },
         [](EditGrid& g) {
             ASSERT_NE(g.at(0, 0)->GetOwnStartClef(), nullptr);
             EXPECT_EQ(g.at(0, 0)->GetOwnStartClef()->GetKind(), 3);
         }},
        {"a clef inside the measure",
         [](EditGrid& g) {
             vl::edit::setClef(g.context(), nullptr, g.at(0, 1), vl::edit::MeasureTime(200), 2, true);
         },
         [](EditGrid& g) { EXPECT_EQ(g.at(0, 1)->GetOwnStartClef(), nullptr); }},
    };
    for (const Case& c : cases) {
        EditGrid grid;
        grid.expectUndoable(c.what, [&](CUndoTransaction&) { c.edit(grid); });
        c.check(grid);
    }
}

// A signature already the system's or measure's own changes in place: no second one comes in.
TEST(SignatureCommands, AnOwnSignatureChangesInPlace)
{
    EditGrid grid;
    vl::edit::setTimeSignature(grid.context(), *grid.system(1), 3, 4, false);
    vl::edit::setKeySignature(grid.context(), *grid.at(0, 1), 1, CKeySignatureChunk::kSharps, false);
    const CTimeSignatureChunk* meter = grid.system(1)->GetTimeSignature();
    const CKeySignatureChunk* key = grid.at(0, 1)->GetKeySignature();
    grid.expectUndoable("signatures changed", [&](CUndoTransaction&) {
        vl::edit::setTimeSignature(grid.context(), *grid.system(1), 6, 8, false);
        vl::edit::setKeySignature(grid.context(), *grid.at(0, 1), 3, CKeySignatureChunk::kSharps, false);
    });
    EXPECT_EQ(grid.system(1)->GetTimeSignature(), meter);
    EXPECT_EQ(grid.at(0, 1)->GetKeySignature(), key);
    EXPECT_EQ(key->GetCount(), 3);
}

// A clef click changes the touched clef in place, on a regular staff only through an area without flag 0x80
// (else a new clef comes in at the click's time); a percussion staff keeps its clef unless the clef itself
// is clicked. A key click leaves staves without pitches alone. Nothing recorded where nothing changes.
TEST(SignatureCommands, ClicksOnStavesWithoutPitchesKeepTheirClefAndKey)
{
    const auto clefs = [](const CMeasure& measure) {
        int count = 0;
        for (const CMeasureChunk* element : measure.GetChunks())
            count += element->GetTag() == vl::makeTag("clef") ? 1 : 0;
        return count;
    };
    for (const std::uint32_t flags : {0u, 0x80u}) {
        EditGrid grid;
        vl::edit::setClef(grid.context(), nullptr, grid.at(0, 1), vl::edit::MeasureTime(200), 2, false);
        CLayoutArea touched{};
        touched.m_owner = grid.at(0, 1)->GetClefAt(200);
        touched.m_flags = flags;
        ASSERT_NE(touched.m_owner, nullptr);
        grid.expectUndoable("clef click", [&](CUndoTransaction&) {
            vl::edit::setClefByClick(grid.context(), *grid.staff(0), &touched, grid.at(0, 2),
                                     vl::edit::MeasureTime(300), 3, false);
        });
        EXPECT_EQ(grid.at(0, 1)->GetClefAt(200)->GetKind(), flags ? 2 : 3) << flags;
        EXPECT_EQ(clefs(*grid.at(0, 2)), flags ? 1 : 0) << flags;
    }

    EditGrid grid;
    ASSERT_TRUE(grid.staff(0)->MakePercussionStaff(&grid.transaction()));
    const int steps = grid.undo().GetUndoCount();
    vl::edit::setClefByClick(grid.context(), *grid.staff(0), nullptr, grid.at(0, 1), vl::edit::MeasureTime(0),
                             1, false);
    vl::edit::setKeySignature(grid.context(), *grid.at(0, 1), 2, CKeySignatureChunk::kSharps, false);
    EXPECT_EQ(grid.undo().GetUndoCount(), steps);
    EXPECT_FALSE(grid.at(0, 1)->HasOwnKeySignature());
    CLayoutArea touched{};
    touched.m_owner = grid.at(0, 0)->GetStartClef();
    touched.m_flags = 0x80;
    ASSERT_NE(touched.m_owner, nullptr);
    grid.expectUndoable("percussion clef clicked", [&](CUndoTransaction&) {
        vl::edit::setClefByClick(grid.context(), *grid.staff(0), &touched, nullptr, vl::edit::MeasureTime(0), 1,
                                 false);
    });
    EXPECT_EQ(grid.at(0, 0)->GetStartClef()->GetKind(), 1);

    EditGrid tablature;
    ASSERT_TRUE(tablature.staff(0)->MakeTablatureStaff(&tablature.transaction(), 6));
    const int made = tablature.undo().GetUndoCount();
    vl::edit::setKeySignature(tablature.context(), *tablature.at(0, 1), 2, CKeySignatureChunk::kFlats, false);
    EXPECT_EQ(tablature.undo().GetUndoCount(), made);
}

// On the line's end side a left repeat keeps its repeat: the kind chosen there joins it.
TEST(SignatureCommands, ALeftRepeatKeepsItsRepeatAtTheLineEnd)
{
    struct Case
    {
        std::int32_t start, chosen;
        bool lineEndSide;
        std::int32_t expected;
    };
    const Case cases[] = {
        {CBarlineChunk::kLeftRepeatDouble, CBarlineChunk::kSingle, true, CBarlineChunk::kLeftRepeat},
        {CBarlineChunk::kLeftRepeat, CBarlineChunk::kDouble, true, CBarlineChunk::kLeftRepeatDouble},
        {CBarlineChunk::kLeftRepeat, CBarlineChunk::kFinal, true, CBarlineChunk::kLeftRepeatFinal},
        {CBarlineChunk::kLeftRepeat, CBarlineChunk::kSingle, false, CBarlineChunk::kSingle},
        {CBarlineChunk::kSingle, CBarlineChunk::kDouble, true, CBarlineChunk::kDouble},
    };
    for (const Case& c : cases) {
        EditGrid grid;
        grid.barlineAfter(0)->SetParam(nullptr, 0, c.start);
        grid.expectUndoable("barline kind", [&](CUndoTransaction&) {
            vl::edit::changeBarlineKind(grid.context(), *grid.barlineAfter(0), c.chosen, c.lineEndSide);
        });
        EXPECT_EQ(grid.barlineAfter(0)->GetKind(), c.expected) << c.start << " " << c.chosen;
    }
}

// A barline put in at a row's x splits the system of the measure there, the new barline of the chosen
// kind, in one step; left of the row's measures nothing is recorded.
TEST(SignatureCommands, ABarlineAtARowsXSplitsItsSystem)
{
    vl::test::BarredGrid grid(1, 2);
    const auto firstRow = [&grid]() -> const CLineStaff& {
        grid.document.GetScore()->Repaginate(nullptr);
        return *grid.part->GetFirstPage()->GetLine(0)->GetRow(0);
    };
    const CLineStaff& row = firstRow();
    const LONG x = row.GetLeft() + grid.at(0, 0)->GetSystemWidth() / 2;
    vl::edit::insertBarline(grid.context(), grid.grid(), row, row.GetLeft() - 100, CBarlineChunk::kDouble, false);
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    EXPECT_EQ(grid.grid().GetSystemCount(), 2);
    grid.expectUndoable("a barline in the first bar", [&](CUndoTransaction&) {
        vl::edit::insertBarline(grid.context(), grid.grid(), firstRow(), x, CBarlineChunk::kDouble, false);
    });
    ASSERT_EQ(grid.grid().GetSystemCount(), 3);
    EXPECT_EQ(grid.grid().GetSystem(1)->GetStartBarline()->GetKind(), CBarlineChunk::kDouble);
}

// Properties of a barline: its page layout, visibility and repeat count, and the playback flag of the
// system before it, in one step.
TEST(SignatureCommands, BarlinePropertiesAreOneStep)
{
    EditGrid grid;
    grid.barlineAfter(0);
    vl::edit::BarlineProperties properties;
    properties.pageLayout = 1;
    properties.invisible = true;
    properties.playbackEnabled = true;
    properties.playsAsWritten = true;
    grid.expectUndoable("barline properties", [&](CUndoTransaction&) {
        vl::edit::changeBarlineProperties(grid.context(), *grid.barlineAfter(0), nullptr, properties);
    });
    EXPECT_EQ(grid.barlineAfter(0)->GetParam(CBarlineChunk::kParamPageLayout), 1);
    EXPECT_EQ(grid.barlineAfter(0)->GetParam(CBarlineChunk::kParamHidden), 1);
}

// The hidden-symbols click turns an element's own visibility over; a head turns its stem's.
TEST(SignatureCommands, ToggleVisibilityTurnsTheStemOfAHeadOver)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 0);
    grid.expectUndoable("hide through the head", [&](CUndoTransaction&) {
        vl::edit::toggleVisibility(grid.context(), *EditGrid::Head(grid.stemAt(0, 0)));
    });
    ASSERT_NE(grid.stemAt(0, 0), nullptr);
    EXPECT_TRUE(grid.stemAt(0, 0)->IsHidden());
}

// A barline deleted joins the systems on its sides into one, with the music of both, in one step.
TEST(SignatureCommands, DeletingABarlineJoinsItsSystems)
{
    vl::test::BarredGrid grid(1, 3);
    grid.AddStem(grid.at(0, 0), 100);
    grid.AddStem(grid.at(0, 1), 100);
    grid.expectUndoable("delete barline", [&](CUndoTransaction&) {
        vl::edit::deleteBarline(grid.context(), *grid.barlineAfter(0), nullptr);
    });
    EXPECT_EQ(grid.undo().GetUndoCount(), 1);
    EXPECT_EQ(grid.grid().GetSystemCount(), 2);
    EXPECT_EQ(grid.columns(0, 0).size(), 2u);
}

// A new meter times the system's events again at once: a long rest fills only the shorter measure, so the
// event after it starts where the new measure ends. A key put in a measure is in force in the measures after
// it that have none of their own.
TEST(SignatureCommands, ANewMeterRetimesTheEventsAndANewKeyHoldsInTheNextMeasure)
{
    EditGrid grid;
    grid.AddRest(0, 1, 0, 2);
    grid.AddStem(grid.at(0, 1), 100);
    grid.document.GetScore()->ComputeEventTimes();
    ASSERT_EQ(grid.columns(0, 1).size(), 2u);
    const std::int32_t threeEighths = CTimeSignatureChunk::kWholeNote * 3 / 8;
    ASSERT_GT(grid.columns(0, 1)[1]->GetTime(), threeEighths);
    vl::edit::setTimeSignature(grid.context(), *grid.system(1), 3, 8, false);
    EXPECT_EQ(grid.columns(0, 1)[1]->GetTime(), threeEighths);

    vl::edit::setKeySignature(grid.context(), *grid.at(0, 0), 3, CKeySignatureChunk::kSharps, false);
    const CKeySignatureChunk* key = grid.at(0, 1)->GetKeySignature();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key, grid.at(0, 0)->GetKeySignature());
    EXPECT_EQ(key->GetCount(), 3);
    EXPECT_EQ(key->GetKind(), CKeySignatureChunk::kSharps);
}

// A meter's properties and a barline's time the part's events anew: in measures now 3/8 long a half rest
// fills only its measure, so the column after it starts where the measure ends. Each is one step whose undo
// gives the saved score back.
TEST(SignatureCommands, MeterAndBarlinePropertiesRetimeThePartsEvents)
{
    const std::int32_t threeEighths = CTimeSignatureChunk::kWholeNote * 3 / 8;
    struct Case
    {
        const char* what;
        // The barline's case finds the meter already 3/8, changed without timing the events: only the
        // barline's edit can time them.
        bool meterChangedBefore;
        std::function<void(EditGrid&)> edit;
    };
    const Case cases[] = {
        {"meter properties", false,
         [](EditGrid& g) {
             vl::edit::changeTimeSignature(g.context(), *g.system(1)->GetTimeSignature(), 3, 8, true);
         }},
        {"barline properties", true,
         [](EditGrid& g) {
             vl::edit::BarlineProperties properties;
             properties.invisible = true;
             vl::edit::changeBarlineProperties(g.context(), *g.barlineAfter(1), nullptr, properties);
         }},
    };
    for (const Case& c : cases) {
        EditGrid grid;
        vl::edit::setTimeSignature(grid.context(), *grid.system(1), 4, 4, false);
        grid.barlineAfter(1);
        grid.AddRest(0, 2, 0, 2);
        grid.AddStem(grid.at(0, 2), 100);
        grid.document.GetScore()->ComputeEventTimes();
        ASSERT_GT(grid.columns(0, 2)[1]->GetTime(), threeEighths) << c.what;
        if (c.meterChangedBefore)
            grid.system(1)->GetTimeSignature()->SetValue(3, 8, 0);
        grid.expectUndoable(c.what, [&](CUndoTransaction&) {
            c.edit(grid);
            EXPECT_EQ(grid.columns(0, 2)[1]->GetTime(), threeEighths) << c.what;
        });
    }
}
