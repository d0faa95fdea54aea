// Editing columns as a whole: splitting voices into columns of their own, voice numbers, empty voices,
// copy marks and the collected voices.

#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "tests/elements/VoiceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using vl::test::VoiceFixture;

// One undo step around the edit, as the commands open it.
template <class Edit> auto inStep(VoiceFixture& fixture, Edit edit)
{
    CUndoTransaction& transaction = fixture.Transaction();
    transaction.Begin(0);
    auto result = edit(&transaction);
    transaction.End();
    return result;
}

std::vector<std::uint32_t> columnPositions(const CMeasure& measure)
{
    std::vector<std::uint32_t> out;
    for (const CMeasureChunk* element : measure.GetChunks())
        if (dynamic_cast<const CVerticalEventChunk*>(element))
            out.push_back(element->GetPosition());
    return out;
}

TEST(ColumnEditing, SplittingSpreadsTheSelectedVoicesByVoiceNumber)
{
    struct Case
    {
        const char* what;
        std::uint32_t before, at, after; // 0: no neighbour
        std::uint32_t lower, upper;      // where the voices of lower and higher number go
    };
    const Case cases[] = {
        {"alone in the measure", 0, 16384, 0, 10922, 16383},
        {"between two columns", 8000, 16384, 24000, 13589, 16255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceFixture fixture;
        if (c.before)
            VoiceFixture::AddRest(fixture.AddEvent(90, c.before), 190, 4, 0);
        CVerticalEventChunk* event = fixture.AddEvent(100, c.at);
        if (c.after)
            VoiceFixture::AddRest(fixture.AddEvent(91, c.after), 191, 4, 0);
        // Slot 0 holds the higher voice number: the order follows the numbers, not the slots.
        CRestChunk* high = VoiceFixture::AddRest(event, 110, 4, 0);
        CRestChunk* low = VoiceFixture::AddRest(event, 111, 4, 1);
        high->SetParam(CDurationChunk::kParamVoiceNumber, 2);
        low->SetParam(CDurationChunk::kParamVoiceNumber, 1);
        high->Select();
        low->Select();
        const auto saved = fixture.Saved();
        const int steps = fixture.Undo().GetUndoCount();

        event->SplitVoices(&fixture.Transaction());
        ASSERT_NE(low->GetVerticalEvent(), nullptr);
        ASSERT_NE(high->GetVerticalEvent(), nullptr);
        EXPECT_NE(low->GetVerticalEvent(), event);
        EXPECT_NE(high->GetVerticalEvent(), event);
        EXPECT_NE(low->GetVerticalEvent(), high->GetVerticalEvent());
        EXPECT_EQ(low->GetVerticalEvent()->GetPosition(), c.lower);
        EXPECT_EQ(high->GetVerticalEvent()->GetPosition(), c.upper);
        EXPECT_EQ(fixture.Undo().GetUndoCount(), steps + 1) << "one step \"Split voices\"";

        ASSERT_TRUE(fixture.Undo().Undo());
        EXPECT_EQ(fixture.Saved(), saved);
        EXPECT_EQ(low->GetVerticalEvent(), event);
        EXPECT_EQ(high->GetVerticalEvent(), event);
    }
}

TEST(ColumnEditing, SplittingLeavesUnselectedVoicesInTheColumn)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 16384);
    CRestChunk* first = VoiceFixture::AddRest(event, 110, 4, 0);
    CRestChunk* second = VoiceFixture::AddRest(event, 111, 4, 1);
    second->Select();
    event->SplitVoices(&fixture.Transaction());
    EXPECT_EQ(first->GetVerticalEvent(), event);
    ASSERT_NE(second->GetVerticalEvent(), event);
    EXPECT_EQ(second->GetVerticalEvent()->GetPosition(), 16383u);
    EXPECT_EQ(columnPositions(*fixture.measure).size(), 2u);
}

TEST(ColumnEditing, SwappingVoiceNumbers)
{
    struct Case
    {
        const char* what;
        int firstNumber, secondNumber;
        int firstShift, secondShift;
        int firstAfter, secondAfter;
    };
    const Case cases[] = {
        {"different numbers exchange", 1, 2, 0, 0, 2, 1},
        {"equal: the narrower one moves up four", 1, 1, 4, 0, 1, 5},
        {"equal and alike: the first one", 1, 1, 0, 0, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceFixture fixture;
        CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
        CRestChunk* first = VoiceFixture::AddRest(event, 110, 4, 0);
        CRestChunk* second = VoiceFixture::AddRest(event, 111, 4, 1);
        VoiceFixture::AddRest(event, 112, 4, 2); // not selected: left alone
        first->SetParam(CDurationChunk::kParamVoiceNumber, c.firstNumber);
        second->SetParam(CDurationChunk::kParamVoiceNumber, c.secondNumber);
        first->SetHorizontalShift(c.firstShift);
        second->SetHorizontalShift(c.secondShift);
        first->Select();
        second->Select();
        inStep(fixture, [&](CUndoTransaction* transaction) {
            event->SwapVoiceNumbers(transaction);
            return 0;
        });
        EXPECT_EQ(first->GetVoiceNumber(), c.firstAfter);
        EXPECT_EQ(second->GetVoiceNumber(), c.secondAfter);
        EXPECT_EQ(event->GetVoiceElement(2)->GetVoiceNumber(), 3);
    }
    // Fewer than two selected: nothing.
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
    CRestChunk* only = VoiceFixture::AddRest(event, 110, 4, 0);
    VoiceFixture::AddRest(event, 111, 4, 1);
    only->Select();
    event->SwapVoiceNumbers(&fixture.Transaction());
    EXPECT_EQ(only->GetVoiceNumber(), 1);
}

TEST(ColumnEditing, ImagePositionsNumberTheVoicesFromTen)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
    const std::uint32_t lefts[] = {300, 100, 200};
    std::vector<CRestChunk*> rests;
    for (int slot = 0; slot < 3; ++slot) {
        rests.push_back(VoiceFixture::AddRest(event, 110 + static_cast<std::uint32_t>(slot), 4, slot));
        CRecogRect rect;
        rect.m_page = 0;
        rect.m_left = lefts[slot];
        rests.back()->SetRecogRect(rect);
    }
    event->NumberVoicesByImagePosition();
    EXPECT_EQ(rests[1]->GetVoiceNumber(), 10);
    EXPECT_EQ(rests[2]->GetVoiceNumber(), 11);
    EXPECT_EQ(rests[0]->GetVoiceNumber(), 12);
}

TEST(ColumnEditing, CopyMarksCollectionsAndDeletingWhatIsSelected)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
    CRestChunk* first = VoiceFixture::AddRest(event, 110, 4, 0);
    CRestChunk* second = VoiceFixture::AddRest(event, 111, 4, 1);
    CRestChunk* third = VoiceFixture::AddRest(event, 112, 4, 3);

    const int slots[] = {1, 3};
    first->SetShownSelected(TRUE);
    event->MarkVoicesForCopy(slots, 2, false);
    EXPECT_TRUE(first->IsShownSelected()) << "kept without clearOthers";
    EXPECT_TRUE(second->IsShownSelected());
    EXPECT_TRUE(third->IsShownSelected());
    EXPECT_TRUE(event->IsShownSelected());
    event->MarkVoicesForCopy(slots, 1, true);
    EXPECT_FALSE(first->IsShownSelected());
    EXPECT_TRUE(second->IsShownSelected());
    EXPECT_FALSE(third->IsShownSelected());

    std::vector<CDurationChunk*> voices;
    event->CollectVoices(voices);
    EXPECT_EQ(voices, (std::vector<CDurationChunk*>{first, second, third}));
    second->Select();
    std::vector<CChunk*> selected;
    event->CollectSelected(selected);
    EXPECT_EQ(selected, (std::vector<CChunk*>{second}));

    const auto saved = fixture.Saved();
    CUndoTransaction& transaction = fixture.Transaction();
    transaction.Begin(0);
    event->DeleteSelected(&transaction);
    transaction.End();
    EXPECT_EQ(event->GetVoiceElement(1), nullptr);
    EXPECT_EQ(event->CountVoices(false), 2);
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(fixture.Saved(), saved);
}

TEST(ColumnEditing, AClefThatGoesLeavesNoColumnPointingAtIt)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
    CVerticalEventChunk* other = fixture.AddEvent(101, 2000);
    auto* bass = new CClefChunk(5);
    bass->SetKind(CClefChunk::kBass);
    event->SetClef(bass);
    other->SetClef(bass);
    other->SetClef(nullptr);
    EXPECT_EQ(bass->GetGovernedEvents(), std::vector<CVeBaseChunk*>{event});
    EXPECT_EQ(event->GetClef(), bass);
    delete bass;
    // The column falls back to the clef at the measure's start (a treble clef without one).
    EXPECT_EQ(event->GetClef()->GetKind(), CClefChunk::kTreble);

    // A column that goes leaves the list of its clef.
    CClefChunk alto(6);
    {
        CVerticalEventChunk passing(102);
        passing.SetClef(&alto);
        EXPECT_EQ(alto.GetGovernedEvents().size(), 1u);
    }
    EXPECT_TRUE(alto.GetGovernedEvents().empty());
}

// Columns at the positions, each with one selected rest per listed voice number.
std::vector<CVerticalEventChunk*> selectedColumns(VoiceFixture& fixture,
                                                  const std::vector<std::vector<int>>& voiceNumbers)
{
    std::vector<CVerticalEventChunk*> columns;
    std::uint32_t id = 100;
    for (size_t i = 0; i < voiceNumbers.size(); ++i) {
        CVerticalEventChunk* column = fixture.AddEvent(id++, 4000 + 8000 * static_cast<std::uint32_t>(i));
        for (int number : voiceNumbers[i]) {
            CRestChunk* rest = VoiceFixture::AddRest(column, id++, 4);
            rest->SetParam(CDurationChunk::kParamVoiceNumber, number);
            rest->Select();
        }
        columns.push_back(column);
    }
    return columns;
}

TEST(ColumnEditing, MergingTakesTheVoicesOverAndRenumbersClashes)
{
    VoiceFixture fixture;
    const auto columns = selectedColumns(fixture, {{1}, {1, 2}, {3, 4}});
    EXPECT_TRUE(columns[1]->CanMergeWith(*columns[0]));
    EXPECT_TRUE(columns[2]->CanMergeWith(*columns[1])) << "four voices fit";
    EXPECT_FALSE(columns[0]->CanMergeWith(*columns[0]));

    EXPECT_EQ(inStep(fixture, [&](CUndoTransaction* t) { return columns[1]->MergeInto(t, columns[0]); }), 2);
    EXPECT_FALSE(columns[1]->HasVoices());
    ASSERT_EQ(columns[0]->CountVoices(false), 3);
    std::vector<int> numbers;
    for (int slot = 0; slot < 3; ++slot)
        numbers.push_back(columns[0]->GetVoiceElement(slot)->GetVoiceNumber());
    EXPECT_EQ(numbers, (std::vector<int>{1, 5, 2}))
        << "the incoming voice of a number already there moves up";
    EXPECT_FALSE(columns[2]->CanMergeWith(*columns[0])) << "five voices do not";
    // The column fills up at four: the rest stays where it was.
    EXPECT_EQ(inStep(fixture, [&](CUndoTransaction* t) { return columns[2]->MergeInto(t, columns[0]); }), 1);
    EXPECT_EQ(columns[0]->CountVoices(false), 4);
    EXPECT_EQ(columns[2]->CountVoices(false), 1);
}

TEST(ColumnEditing, MovingSelectedVoicesDeselectsAndRenumbersThem)
{
    VoiceFixture fixture;
    const auto columns = selectedColumns(fixture, {{1}, {2, 3}});
    columns[1]->GetVoiceElement(1)->Deselect();
    EXPECT_EQ(
        inStep(fixture, [&](CUndoTransaction* t) { return columns[1]->MoveSelectedVoicesTo(t, columns[0]); }),
        1);
    ASSERT_EQ(columns[0]->CountVoices(false), 2);
    CDurationChunk* moved = columns[0]->GetVoiceElement(1);
    EXPECT_EQ(moved->GetVoiceNumber(), 6);
    EXPECT_FALSE(moved->IsSelected());
    EXPECT_EQ(columns[1]->CountVoices(false), 1);
}

TEST(ColumnEditing, MeasureMergesSelectedRunsAndSplitsASelectedColumn)
{
    VoiceFixture fixture;
    const auto columns = selectedColumns(fixture, {{1}, {2}, {3}, {4}});
    columns[3]->GetVoiceElement(0)->Deselect();
    const auto saved = fixture.Saved();
    CUndoTransaction& transaction = fixture.Transaction();
    EXPECT_EQ(fixture.measure->CountSelectedVerticalEvents(), 3);
    transaction.Begin(0);
    fixture.measure->MergeSelectedVerticalEvents(&transaction);
    transaction.End();
    EXPECT_EQ(columnPositions(*fixture.measure), (std::vector<std::uint32_t>{4000, 28000}));
    EXPECT_EQ(columns[0]->CountVoices(false), 3);
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(fixture.Saved(), saved);

    // Through the part: one selected column is split, several are merged.
    VoiceFixture single;
    const auto one = selectedColumns(single, {{1, 2}});
    CPart* part = single.document.GetScore()->GetPart(0);
    single.Transaction().Begin(0);
    part->MergeOrSplitSelectedEvents(&single.Transaction());
    single.Transaction().End();
    EXPECT_EQ(columnPositions(*single.measure).size(), 2u) << "two columns in place of the one";
    for (CMeasureChunk* element : single.measure->GetChunks()) {
        if (auto* column = dynamic_cast<CVerticalEventChunk*>(element)) {
            EXPECT_EQ(column->CountVoices(false), 1);
        }
    }

    VoiceFixture several;
    selectedColumns(several, {{1}, {2}});
    several.Transaction().Begin(0);
    several.document.GetScore()->GetPart(0)->MergeOrSplitSelectedEvents(&several.Transaction());
    several.Transaction().End();
    EXPECT_EQ(columnPositions(*several.measure), (std::vector<std::uint32_t>{4000}));
}

} // namespace

namespace {

// A rest in a column of its own whose scanned area spans left..right on page 0.
CRestChunk* scannedRest(VoiceFixture& fixture, std::uint32_t id, std::uint32_t position, std::uint32_t left,
                        std::uint32_t right, int code = 4)
{
    CRestChunk* rest = VoiceFixture::AddRest(fixture.AddEvent(id, position), id + 1, code, 0);
    CRecogRect area;
    area.m_page = 0;
    area.m_left = left;
    area.m_right = right;
    area.m_top = 10;
    area.m_bottom = 40;
    rest->SetRecogRect(area);
    return rest;
}

} // namespace

// Recognition left columns close together on the page: with the default eighth of the average gap the
// close ones fold into the first, their voices numbered from 1 and their syllables filling empty verses;
// one undo step restores the saved bytes. On a staff of six lines nothing folds.
TEST(ColumnEditing, CloseScannedColumnsFoldIntoOne)
{
    for (int lines : {5, 6}) {
        SCOPED_TRACE(lines);
        VoiceFixture fixture;
        fixture.measure->SetStaffLines(lines);
        CRestChunk* first = scannedRest(fixture, 100, 4000, 100, 120);
        // Gaps between left edges 25 and 175: average 100, threshold 13; 125 - 120 = 5 folds.
        CRestChunk* close = scannedRest(fixture, 110, 8000, 125, 140);
        CRestChunk* far = scannedRest(fixture, 120, 20000, 300, 320);
        CVerticalEventChunk* kept = first->GetVerticalEvent();
        CVerticalEventChunk* folded = close->GetVerticalEvent();
        folded->SetLyric(CLyricEntry("la", ' ', 0), 0);
        folded->SetLyric(CLyricEntry("lu", ' ', 1), 1);
        kept->SetLyric(CLyricEntry("", ' ', 0), 0);
        kept->SetLyric(CLyricEntry("li", ' ', 1), 1);
        EXPECT_EQ(fixture.measure->GetAverageEventSpacing(), 100);
        const auto saved = fixture.Saved();

        inStep(fixture, [&](CUndoTransaction* t) {
            fixture.measure->MergeCloseVerticalEvents(t);
            return 0;
        });
        if (lines > 5) {
            EXPECT_EQ(columnPositions(*fixture.measure), (std::vector<std::uint32_t>{4000, 8000, 20000}));
            continue;
        }
        EXPECT_EQ(columnPositions(*fixture.measure), (std::vector<std::uint32_t>{4000, 20000}));
        EXPECT_EQ(close->GetVerticalEvent(), kept);
        EXPECT_EQ(close->GetVoiceNumber(), 1);
        EXPECT_EQ(far->GetVerticalEvent()->GetPosition(), 20000u);
        EXPECT_EQ(kept->GetLyric(0).m_text, CString("la"));
        EXPECT_EQ(kept->GetLyric(1).m_text, CString("li"));
        EXPECT_EQ(kept->CountVoices(false), 2);

        ASSERT_TRUE(fixture.Undo().Undo());
        EXPECT_EQ(fixture.Saved(), saved);
    }
}

// Columns with nothing scanned, or too many voices together, stay apart.
TEST(ColumnEditing, ColumnsWithoutAreasOrRoomDoNotFold)
{
    VoiceFixture fixture;
    CRestChunk* first = scannedRest(fixture, 100, 4000, 100, 120);
    for (int slot = 1; slot < 4; ++slot)
        VoiceFixture::AddRest(first->GetVerticalEvent(), 200 + slot, 4, slot);
    scannedRest(fixture, 110, 8000, 121, 130);
    VoiceFixture::AddRest(fixture.AddEvent(130, 12000), 131, 4, 0);
    const auto saved = fixture.Saved();
    inStep(fixture, [&](CUndoTransaction* t) {
        fixture.measure->MergeCloseVerticalEvents(t);
        return 0;
    });
    EXPECT_EQ(columnPositions(*fixture.measure), (std::vector<std::uint32_t>{4000, 8000, 12000}));
    EXPECT_EQ(fixture.Saved(), saved);
}

namespace {

// A stem of the code in a column of its own, pointing up or down, with one head scanned at left..right.
CStemChunk* scannedStem(VoiceFixture& fixture, std::uint32_t id, std::uint32_t position, std::uint32_t left,
                        int code, bool up, std::uint32_t step = 4)
{
    CVerticalEventChunk* event = fixture.AddEvent(id, position);
    auto* stem = new CStemChunk(id + 1, code, 0);
    if (!stem->SetVerticalEvent(event)) {
        delete stem;
        return nullptr;
    }
    stem->SetStemLength(up ? 1000 : -1000);
    auto* head = new CNoteChunk(id + 2, (0x8000 + step) | vl::kNoteOwnStaff, 0);
    CRecogRect area;
    area.m_page = 0;
    area.m_left = left;
    area.m_right = left + 20;
    area.m_top = 10;
    area.m_bottom = 30;
    head->SetRecogRect(area);
    if (!head->MoveToStem(stem))
        delete head;
    return stem;
}

// Two voices as read from a page: the upper voice a half and two quarters, the lower two quarters and a
// half rest; the lower voice's first head stands at lowerLeft, lowerStep steps up, beside the upper half
// note's head at 100, upperStep steps up.
struct ScannedTwoVoices
{
    CStemChunk* upperHalf;
    CStemChunk* lowerFirst;
    CStemChunk* lowerSecond;
    CStemChunk* upperSecond;
    CRestChunk* lowerRest;
    CStemChunk* upperLast;

    ScannedTwoVoices(VoiceFixture& fixture, std::uint32_t lowerLeft, std::uint32_t upperStep,
                     std::uint32_t lowerStep)
        : upperHalf(scannedStem(fixture, 100, 4000, 100, 3, true, upperStep)),
          lowerFirst(scannedStem(fixture, 110, 4100, lowerLeft, 4, false, lowerStep)),
          lowerSecond(scannedStem(fixture, 120, 10000, 200, 4, false)),
          upperSecond(scannedStem(fixture, 130, 16000, 300, 4, true)),
          lowerRest(scannedRest(fixture, 140, 16100, 302, 318)),
          upperLast(scannedStem(fixture, 150, 24000, 400, 4, true))
    {
        lowerRest->SetBasePitch(0x8000 | vl::kNoteOwnStaff);
    }

    bool complete() const { return upperHalf && lowerFirst && lowerSecond && upperSecond && upperLast; }

    /// Each voice keeps its slot and its notes their own times, in quarters from the measure's start.
    void expectVoicesTimed() const
    {
        const std::int32_t quarter = upperSecond->GetLength(true);
        const struct
        {
            const CDurationChunk* element;
            int slot;
            std::int32_t quarters;
        } expected[] = {{upperHalf, 0, 0},   {lowerFirst, 1, 0}, {lowerSecond, 1, 1},
                        {upperSecond, 0, 2}, {lowerRest, 1, 2},  {upperLast, 0, 3}};
        for (const auto& e : expected) {
            EXPECT_EQ(e.element->GetVoiceSlot(), e.slot) << e.element->GetId();
            EXPECT_EQ(e.element->GetVerticalEvent()->GetTime(), e.quarters * quarter) << e.element->GetId();
        }
    }
};

} // namespace

// Two voices read from the page: where an upward stem folds with a downward one, or with a rest, the
// measure holds two voices; every column's upward stems take the first slot and downward stems and rests
// below the middle line the second, so that the lower voice's notes standing alone are timed after the
// lower voice. A rest beside a stem takes the other slot. One undo step puts every slot back.
TEST(ColumnEditing, FoldedColumnsOfTwoVoicesSetTheVoicesApart)
{
    VoiceFixture fixture;
    const ScannedTwoVoices voices(fixture, 102, 4, 4);
    ASSERT_TRUE(voices.complete());
    const auto saved = fixture.Saved();

    inStep(fixture, [&](CUndoTransaction* t) {
        fixture.measure->MergeCloseVerticalEvents(t);
        return 0;
    });
    EXPECT_EQ(columnPositions(*fixture.measure), (std::vector<std::uint32_t>{4000, 10000, 16000, 24000}));
    voices.expectVoicesTimed();
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(fixture.Saved(), saved);
}

// Two voices a second apart, the lower head set right of the upper one, a little more than the fold's
// distance away (past the upper head's dot): they fold and sound together, as in the test above. A third
// apart at the same distance they are two columns.
TEST(ColumnEditing, ALowerHeadSetRightOfTheUpperAtASecondFoldsWithIt)
{
    for (const std::uint32_t lowerStep : {4u, 3u}) {
        SCOPED_TRACE(lowerStep);
        VoiceFixture fixture;
        // Left edges 100, 135, 200, 300, 302, 400: average gap 60, threshold 8; the second head is 15
        // right of the first one's 20-pixel head.
        const ScannedTwoVoices voices(fixture, 135, 5, lowerStep);
        ASSERT_TRUE(voices.complete());
        inStep(fixture, [&](CUndoTransaction* t) {
            fixture.measure->MergeCloseVerticalEvents(t);
            return 0;
        });
        if (lowerStep == 3) {
            EXPECT_EQ(columnPositions(*fixture.measure),
                      (std::vector<std::uint32_t>{4000, 4100, 10000, 16000, 24000}));
            continue;
        }
        EXPECT_EQ(columnPositions(*fixture.measure), (std::vector<std::uint32_t>{4000, 10000, 16000, 24000}));
        voices.expectVoicesTimed();
    }
}

// Two voices that never meet in one column: read as one voice the measure runs past its whole note, so
// upward stems take the first slot and downward stems and the rest below the middle line the second, and
// each voice is timed on its own; one undo step puts every slot back. A measure that runs past its length
// either way keeps one voice.
TEST(ColumnEditing, ColumnsOfTwoVoicesThatNeverMeetAreSetApartWhenOneVoiceRunsTooLong)
{
    enum Kind { Up, Down, RestBelow };
    struct Element
    {
        Kind kind;
        int code;
        int slot;
        std::int32_t quarters;
    };
    const struct
    {
        const char* name;
        std::vector<Element> elements;
    } cases[] = {
        {"lower voice rests, then a half between the upper notes",
         {{RestBelow, 3, 1, 0}, {Up, 4, 0, 0}, {Up, 3, 0, 1}, {Down, 3, 1, 2}, {Up, 4, 0, 3}}},
        {"too long as two voices too",
         {{Up, 4, 0, 0}, {Up, 4, 0, 1}, {Up, 4, 0, 2}, {Down, 3, 0, 3}, {Up, 4, 0, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceFixture fixture;
        std::vector<CDurationChunk*> made;
        for (std::uint32_t i = 0; i < c.elements.size(); ++i) {
            const Element& e = c.elements[i];
            const std::uint32_t id = 100 + 10 * i, position = 4000 * (i + 1), left = 100 * (i + 1);
            if (e.kind == RestBelow) {
                CRestChunk* rest = scannedRest(fixture, id, position, left, left + 16, e.code);
                ASSERT_TRUE(rest);
                rest->SetBasePitch(0x8000 | vl::kNoteOwnStaff);
                made.push_back(rest);
            } else {
                made.push_back(scannedStem(fixture, id, position, left, e.code, e.kind == Up));
                ASSERT_TRUE(made.back());
            }
        }
        const auto saved = fixture.Saved();
        inStep(fixture, [&](CUndoTransaction* t) {
            fixture.measure->MergeCloseVerticalEvents(t);
            return 0;
        });
        ASSERT_EQ(columnPositions(*fixture.measure).size(), c.elements.size());
        const auto quarter = static_cast<std::int32_t>(CMeasure::kWholeNote / 4);
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i]->GetVoiceSlot(), c.elements[i].slot) << i;
            EXPECT_EQ(made[i]->GetVerticalEvent()->GetTime(), c.elements[i].quarters * quarter) << i;
        }
        // A measure left as it was records no step.
        const bool split =
            std::any_of(c.elements.begin(), c.elements.end(), [](const Element& e) { return e.slot != 0; });
        if (split) {
            ASSERT_TRUE(fixture.Undo().Undo());
        }
        EXPECT_EQ(fixture.Saved(), saved);
    }
}

// One voice stays one: stems of both directions that never share a column, two upward stems read apart in
// one column, and a single column of a stem beside a rest below (a misread symbol) keep the first slot.
TEST(ColumnEditing, FoldedColumnsOfOneVoiceKeepTheFirstSlot)
{
    VoiceFixture fixture;
    CStemChunk* up = scannedStem(fixture, 100, 4000, 100, 4, true);
    CStemChunk* upBeside = scannedStem(fixture, 110, 4100, 102, 4, true);
    CStemChunk* down = scannedStem(fixture, 120, 10000, 200, 4, false);
    CStemChunk* upLater = scannedStem(fixture, 130, 16000, 300, 4, true);
    CRestChunk* restBeside = scannedRest(fixture, 140, 16100, 302, 318);
    restBeside->SetBasePitch(0x8000 | vl::kNoteOwnStaff);
    inStep(fixture, [&](CUndoTransaction* t) {
        fixture.measure->MergeCloseVerticalEvents(t);
        return 0;
    });
    EXPECT_EQ(up->GetVerticalEvent(), upBeside->GetVerticalEvent());
    EXPECT_EQ(down->GetVoiceSlot(), 0);
    EXPECT_EQ(upLater->GetVoiceSlot(), 0);
    EXPECT_EQ(down->GetVerticalEvent()->GetTime(), up->GetLength(true));
}

// A beam's first eighth read beside another voice's unbeamed note (a half or a quarter on a stem pointing
// down, a whole note): the beamed stem takes the slot of the beam's other stems and the other note its
// own, so the beam's second eighth follows the first an eighth later. A beamed neighbour of the other voice
// keeps the slots as read.
TEST(ColumnEditing, ABeamsFirstStemBesideAnotherVoicesNoteKeepsTheBeamsVoice)
{
    const struct
    {
        const char* name;
        int code;
        bool otherBeamed;
    } cases[] = {{"half", 3, false}, {"quarter", 4, false}, {"whole", 2, false}, {"beamed eighth", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceFixture fixture;
        CStemChunk* other = scannedStem(fixture, 100, 4000, 100, c.code, false, 2);
        CStemChunk* first = scannedStem(fixture, 110, 4100, 102, 5, true, 9);
        CStemChunk* second = scannedStem(fixture, 120, 10000, 200, 5, true, 9);
        CStemChunk* otherNext = scannedStem(fixture, 130, 16000, 300, 5, false, 2);
        ASSERT_TRUE(other && first && second && otherNext);
        CStaff* staff = fixture.measure->GetStaff();
        CBeamChunkData* beam = CBeamChunkData::CreateInStaff(nullptr, staff);
        beam->AddStem(first);
        beam->AddStem(second);
        if (c.otherBeamed) {
            CBeamChunkData* otherBeam = CBeamChunkData::CreateInStaff(nullptr, staff);
            otherBeam->AddStem(other);
            otherBeam->AddStem(otherNext);
        }
        // The fold numbers the folded column's voice after the kept one's: the beamed stem reads as
        // another voice than its beam's second stem.
        inStep(fixture, [&](CUndoTransaction* t) {
            fixture.measure->MergeCloseVerticalEvents(t);
            return 0;
        });
        ASSERT_EQ(first->GetVerticalEvent(), other->GetVerticalEvent());
        const bool together = first->GetVoiceSlot() == second->GetVoiceSlot();
        EXPECT_EQ(together, !c.otherBeamed);
        if (!c.otherBeamed) {
            EXPECT_NE(other->GetVoiceSlot(), first->GetVoiceSlot());
            EXPECT_EQ(second->GetVerticalEvent()->GetTime(), first->GetLength(true));
        }
    }
}
