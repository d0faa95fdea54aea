#include "edit/NotePropertyCommands.h"
#include "edit/TempoCommands.h"

#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TempoMarkChunk.h"
#include "score/Measure.h"
#include "score/TypeTag.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

using vl::test::EditGrid;

namespace {

CTempoMarkChunk* noteTempoMarkIn(CMeasure& measure)
{
    for (CMeasureChunk* element : measure.GetChunks())
        if (element->GetTag() == vl::makeTag("temk"))
            return static_cast<CTempoMarkChunk*>(element);
    return nullptr;
}

} // namespace

// A note's properties: value, dots and the clicked head, with the head going to every note of the same
// value on the staff when asked, and an articulation's byte on this note only; one step.
TEST(NotePropertyCommands, ValueHeadAndArticulationInOneStep)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 100);
    grid.AddStem(grid.at(0, 1), 100);
    grid.AddStem(grid.at(0, 2), 100, vl::kMiddleLine, 0, 3);
    vl::edit::NoteProperties properties;
    properties.value = vl::edit::NoteValue(4);
    properties.dots = 1;
    properties.headType = 2;
    properties.headToSimilar = true;
    properties.articulations.push_back({-1, CDurationChunk::kParamFermataPercent, true, 40, false});
    grid.expectUndoable("note properties", [&](CUndoTransaction&) {
        CStemChunk* stem = grid.stemAt(0, 0);
        vl::edit::changeNoteProperties(grid.context(), *stem, EditGrid::Head(stem), properties);
    });
    CStemChunk* changed = grid.stemAt(0, 0);
    EXPECT_EQ(changed->GetDurationCode(), 4);
    EXPECT_EQ(changed->GetDots(), 1);
    EXPECT_EQ(EditGrid::Head(changed)->GetHeadType(), 2);
    EXPECT_EQ(changed->GetParam(CDurationChunk::kParamFermataPercent), 40);
    // The eighth in the next measure had the clicked note's value when the step began; the half did not.
    EXPECT_EQ(EditGrid::Head(grid.stemAt(0, 1))->GetHeadType(), 2);
    EXPECT_NE(EditGrid::Head(grid.stemAt(0, 2))->GetHeadType(), 2);
}

// A turn's accidentals as the note dialog chose them: the upper and lower ornament accidentals of the
// stem's articulation record (sharp 128, flat 32), its other marks kept; one step.
TEST(NotePropertyCommands, TheOrnamentAccidentalsAreSetFromTheChoice)
{
    EditGrid grid;
    CStemChunk* stem = grid.AddStem(grid.at(0, 0), 100);
    CArticulationSet turn = stem->GetArticulations();
    turn.Set(3, 0xFF); // a turn above
    stem->SetArticulations(turn);
    vl::edit::NoteProperties properties;
    properties.value = vl::edit::NoteValue(stem->GetDurationCode());
    properties.ornamentUp = 128;
    properties.ornamentDown = 32;
    grid.expectUndoable("ornament accidentals", [&](CUndoTransaction&) {
        vl::edit::changeNoteProperties(grid.context(), *grid.stemAt(0, 0), nullptr, properties);
    });
    const CArticulationSet& marks = grid.stemAt(0, 0)->GetArticulations();
    EXPECT_EQ(marks.Get(13), 128);
    EXPECT_EQ(marks.Get(14), 32);
    EXPECT_EQ(marks.Get(3), turn.Get(3));
}

// A rest takes its value and fermata but none of a stem's marks; a value outside the codes is clamped.
TEST(NotePropertyCommands, ARestTakesItsValueButNoStemMarks)
{
    EditGrid grid;
    grid.AddRest(0, 0, 0, 4);
    vl::edit::NoteProperties properties;
    properties.value = vl::edit::NoteValue(12);
    properties.articulations.push_back({1, CStemChunk::kParamAccentPercent, true, 90, false});
    grid.expectUndoable("rest properties", [&](CUndoTransaction&) {
        auto* rest = dynamic_cast<CRestChunk*>(grid.columns(0, 0).front()->GetVoiceElement(0));
        vl::edit::changeNoteProperties(grid.context(), *rest, nullptr, properties);
    });
    auto* rest = dynamic_cast<CRestChunk*>(grid.columns(0, 0).front()->GetVoiceElement(0));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetDurationCode(), 9);
    EXPECT_NE(rest->GetParam(CStemChunk::kParamAccentPercent), 90);
}

// A tempo mark comes in at a measure position (the measure shown) and its values change, one step each.
TEST(TempoCommands, AMarkComesInAndChangesInOneStepEach)
{
    EditGrid grid;
    CTempoMarkChunk::Data data;
    data.beat = 3;
    data.dots = 1;
    data.tempo = 72;
    grid.expectUndoable("tempo mark", [&](CUndoTransaction&) {
        EXPECT_NE(vl::edit::insertTempoMark(grid.context(), *grid.at(0, 1), vl::edit::MeasureTime(200), data,
                                            false),
                  nullptr);
    });
    CTempoMarkChunk* mark = noteTempoMarkIn(*grid.at(0, 1));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetData(), data);
    EXPECT_TRUE(grid.at(0, 1)->IsShown());
    grid.expectUndoable("tempo values", [&](CUndoTransaction&) {
        vl::edit::changeTempoMark(grid.context(), *noteTempoMarkIn(*grid.at(0, 1)), 4, 0, 96);
    });
    EXPECT_EQ(noteTempoMarkIn(*grid.at(0, 1))->GetData().tempo, 96);
    // Without a transaction nothing comes in.
    vl::edit::CEditContext unrecorded(*grid.document.GetScore(), nullptr);
    EXPECT_EQ(vl::edit::addTempoMark(unrecorded, *grid.at(0, 2), vl::edit::MeasureTime(200), data, true),
              nullptr);
}

// A mark painted on the tempo controllers takes its tempo from the height, 30 to 200 beats a minute, a
// quarter hidden from display; the staff bits do not count and heights off the scale paint nothing.
TEST(TempoCommands, APaintedMarkTakesItsTempoFromTheHeight)
{
    struct Case
    {
        std::uint32_t packedY;
        std::optional<std::int32_t> tempo;
    };
    const Case cases[] = {
        {0x7FF900, 30},  {0x7FF900 + 33, 31},      {0x2F7FF900 + 66, 32},
        {0x800F00, 200}, {0x7FF8FF, std::nullopt}, {0x800F01, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto data = vl::edit::paintedTempoMark(c.packedY);
        ASSERT_EQ(data.has_value(), c.tempo.has_value()) << std::hex << c.packedY;
        if (!data)
            continue;
        EXPECT_EQ(data->tempo, *c.tempo) << std::hex << c.packedY;
        EXPECT_EQ(data->beat, 4);
        EXPECT_FALSE(data->display);
    }
}

// A painted mark comes in hidden inside the measure only: at its start, at its end or off the scale
// nothing is painted.
TEST(TempoCommands, AMarkIsPaintedInsideTheMeasureOnly)
{
    EditGrid grid;
    const auto paint = [&grid](std::uint32_t time, std::uint32_t height) {
        return vl::edit::paintTempoMark(grid.context(), *grid.at(0, 1), vl::edit::MeasureTime(time), height);
    };
    grid.transaction().Begin(0);
    for (const std::uint32_t time : {0U, 32768U, 40000U})
        EXPECT_EQ(paint(time, 0x7FF900), nullptr) << time;
    EXPECT_EQ(paint(200, 0x7FF8FF), nullptr);
    grid.transaction().End();
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    grid.expectUndoable("painted mark",
                        [&](CUndoTransaction&) { EXPECT_NE(paint(1, 0x7FF900 + 33), nullptr); });
    const CTempoMarkChunk* mark = noteTempoMarkIn(*grid.at(0, 1));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetData().tempo, 31);
    EXPECT_TRUE(mark->IsHidden());
}
