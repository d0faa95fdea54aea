/*
 * Exercises the column of a measure that holds up to four voices, together with what depends on
 * it: the times, clefs and accidentals the measure works out, the gap between columns, lyrics,
 * saved records and undo. A fixture supplies the measure, a transaction and its history; most
 * tests add columns at given positions, put rests into their voice slots and read the results
 * back. A rest entering a column makes the measure refresh its columns, so many checks follow
 * without an explicit call. Tests that change things through a transaction also undo the change
 * and compare with the state before.
 */
#include "elements/BreathChunk.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpVerticalEvent.h"
#include "elements/RestChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/ChunkFactory.h"
#include "score/Measure.h"
#include "score/layout/LayoutNode.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "tests/elements/VoiceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using vl::test::VoiceFixture;

// Copies the four slots in order, with null for an empty one, so that two states can be compared
// as whole arrays.
std::array<CDurationChunk*, 4> slotsOf(const CVerticalEventChunk& event)
{
    return {event.GetVoiceElement(0), event.GetVoiceElement(1), event.GetVoiceElement(2), event.GetVoiceElement(3)};
}

TEST(CVerticalEventChunk, VoiceSlotsFillInOrderAndRefuseWhatDoesNotFit)
{
    CVerticalEventChunk event(1);
    // No slot is asked for, so each rest takes a free one, and four rests fill the column.
    for (std::uint32_t id = 10; id < 14; ++id)
        ASSERT_NE(VoiceFixture::AddRest(&event, id, 4), nullptr);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(event.GetVoiceElement(slot)->GetVoiceSlot(), slot);
    EXPECT_EQ(event.GetFreeVoiceSlot(), -1);

    // A fifth element: refused, left detached, its slot field untouched.
    CRestChunk fifth(20, 4, 0);
    // Attaching can fail, so callers must look at the result: a refused element belongs to no
    // column.
    EXPECT_FALSE(fifth.SetVerticalEvent(&event));
    EXPECT_EQ(fifth.GetVerticalEvent(), nullptr);

    CVerticalEventChunk sparse(2);
    ASSERT_NE(VoiceFixture::AddRest(&sparse, 30, 4, 2), nullptr);
    // A slot that is asked for explicitly is not exchanged for a free one.
    EXPECT_EQ(VoiceFixture::AddRest(&sparse, 31, 4, 2), nullptr) << "occupied slot with others free";
    EXPECT_EQ(VoiceFixture::AddRest(&sparse, 32, 4, 7), nullptr) << "slot outside 0..3";
    EXPECT_FALSE(sparse.IsVoiceSlotFree(4));
    EXPECT_EQ(sparse.GetFreeVoiceSlot(), 0);
    EXPECT_EQ(sparse.CountVoices(false), 1);
    EXPECT_EQ(sparse.CountVoices(true), 0);
    // Null starts the walk at the first occupied slot; going on from slot 2 finds nothing, because
    // slot 3 is empty.
    EXPECT_EQ(sparse.GetNextVoiceChunk(nullptr)->GetId(), 30u);
    EXPECT_EQ(sparse.GetNextVoiceChunk(sparse.GetVoiceElement(2)), nullptr);
    EXPECT_EQ(sparse.FindChildById(30), sparse.GetVoiceElement(2));
    EXPECT_EQ(sparse.FindChildById(31), nullptr);
}

TEST(CVerticalEventChunk, SlotsByVoiceNumberKeepSlotOrderOnTies)
{
    CVerticalEventChunk event(1);
    const int numbers[] = {3, 1, 3, 2};
    for (int slot = 0; slot < 4; ++slot)
        VoiceFixture::AddRest(&event, 10 + slot, 4, slot)->SetParam(CDurationChunk::kParamVoiceNumber, numbers[slot]);
    std::array<int, 4> slots{};
    // Slot 1 has number 1, slot 3 has number 2, and slots 0 and 2 share number 3 and keep their
    // order. The return value is how many entries were filled.
    ASSERT_EQ(event.GetVoiceSlotsByNumber(slots), 4);
    EXPECT_EQ(slots, (std::array<int, 4>{1, 3, 0, 2}));
}

TEST(CVerticalEventChunk, ReorderingVoicesAndItsInverseRestoreTheSlots)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
    for (int slot = 0; slot < 3; ++slot)
        VoiceFixture::AddRest(event, 110 + slot, 4, slot);
    const auto before = slotsOf(*event);

    CUndoTransaction& transaction = fixture.Transaction();
    transaction.Begin(0);
    // Entry i names the old slot whose element goes to slot i: slot 0 receives the element of slot
    // 2, slot 1 that of slot 0, slot 2 that of slot 1. The empty slot 3 must be named too, since
    // the order has to be a full permutation.
    ASSERT_TRUE(transaction.Execute(new COpVeReorderVoices(event, {2, 0, 1, 3})));
    transaction.End();
    EXPECT_EQ(slotsOf(*event), (std::array<CDurationChunk*, 4>{before[2], before[0], before[1], nullptr}));
    // Each element stores its own slot number, which has to follow the move, or the element and
    // its column would disagree.
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(event->GetVoiceElement(slot)->GetVoiceSlot(), slot);

    std::unique_ptr<COperation> inverse(COpVeReorderVoices(event, {2, 0, 1, 3}).CreateInverse());
    // Turns the mapping round: old slot 2 went to 0, so entry 2 is 0; old 0 went to 1 and old 1 to
    // 2, which gives 1, 2, 0, 3.
    EXPECT_EQ(static_cast<COpVeReorderVoices&>(*inverse).GetOrder(), (std::array<int, 4>{1, 2, 0, 3}));

    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(slotsOf(*event), before);
    ASSERT_TRUE(fixture.Undo().Redo());
    EXPECT_EQ(event->GetVoiceElement(0), before[2]);

    EXPECT_FALSE(event->ApplyVoiceOrder({0, 0, 1, 2})) << "not a permutation";
    // 4 lies outside the slots. Both bad orders must be refused before anything moves, so slot 0
    // still holds what the redo put there.
    EXPECT_FALSE(event->ApplyVoiceOrder({0, 1, 2, 4}));
    EXPECT_EQ(event->GetVoiceElement(0), before[2]);
}

TEST(CVerticalEventChunk, ChangingVoiceSwapsWithTheElementInTheTargetSlotAndUndoes)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
    CRestChunk* first = VoiceFixture::AddRest(event, 110, 4, 0);
    CRestChunk* second = VoiceFixture::AddRest(event, 111, 5, 1);
    CUndoTransaction& transaction = fixture.Transaction();
    const auto saved = fixture.Saved();

    transaction.Begin(44095);
    // The target slot is taken, so its element moves to the slot that becomes free instead of the
    // change being refused.
    first->ChangeVoice(&transaction, 1);
    transaction.End();
    EXPECT_EQ(event->GetVoiceElement(1), first);
    EXPECT_EQ(event->GetVoiceElement(0), second);
    EXPECT_EQ(second->GetVoiceSlot(), 0);

    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(fixture.Saved(), saved);

    // Already in that slot and fixed there: nothing is recorded.
    first->SetPermanentVoice(0);
    // Taken before the empty edit, because a transaction that executes nothing must leave the
    // number of steps as it is.
    const int steps = fixture.Undo().GetUndoCount();
    transaction.Begin(44095);
    first->ChangeVoice(&transaction, 0);
    transaction.End();
    EXPECT_EQ(fixture.Undo().GetUndoCount(), steps);
}

TEST(CVerticalEventChunk, MovingAnElementToAFullColumnLeavesItWhereItWas)
{
    VoiceFixture fixture;
    CVerticalEventChunk* from = fixture.AddEvent(100, 1000);
    CVerticalEventChunk* to = fixture.AddEvent(200, 9000);
    CRestChunk* moved = VoiceFixture::AddRest(from, 110, 4, 1);
    CUndoTransaction& transaction = fixture.Transaction();

    transaction.Begin(0);
    moved->ChangeVerticalEvent(&transaction, to);
    transaction.End();
    EXPECT_EQ(moved->GetVerticalEvent(), to);
    // The rest stood in slot 1 but enters the new column in slot 0, which is free there.
    EXPECT_EQ(to->GetVoiceElement(0), moved);
    EXPECT_FALSE(from->HasVoices());

    ASSERT_TRUE(fixture.Undo().Undo());
    // Undo brings it back to slot 1, not to the first free slot, so the old slot has to be
    // remembered with the move.
    EXPECT_EQ(from->GetVoiceElement(1), moved);
    EXPECT_FALSE(to->HasVoices());

    // The destination fills up before the redo: the move fails and the rest stays in its column.
    for (std::uint32_t id = 210; id < 214; ++id)
        VoiceFixture::AddRest(to, id, 4);
    // All four slots are taken, so the move cannot be completed. The rest must end up attached to
    // its old column in its old slot, not left between the two.
    EXPECT_FALSE(fixture.Undo().Redo());
    EXPECT_EQ(from->GetVoiceElement(1), moved);
    EXPECT_EQ(moved->GetVerticalEvent(), from);
    EXPECT_EQ(moved->GetVoiceSlot(), 1);

    // The destination has gone: nothing moves either.
    COpDurationChunkChangeVe gone(moved, to, 0);
    fixture.measure->RemoveChunk(to, true, nullptr);
    // The operation was built while the column existed and is reset after the removal, so Execute
    // has to cope with a target that is no longer there.
    gone.Reset();
    EXPECT_FALSE(gone.Execute());
    EXPECT_EQ(from->GetVoiceElement(1), moved);
}

// Code 4 lasts 43008 and code 5 half of that, 21504; code 3 lasts 86016 and code 2 lasts 172032.
// Each pair below is a voice slot and such a code.
TEST(CVerticalEventChunk, MeasureTimesColumnsFromTheVoicesBeforeThem)
{
    VoiceFixture fixture;
    // Rest ids are ten times the column's id plus the slot, so they stay clear of the column ids 1
    // to 5.
    const auto column = [&](std::uint32_t id, std::uint32_t position, std::initializer_list<std::pair<int, int>> voices) {
        CVerticalEventChunk* event = fixture.AddEvent(id, position);
        for (auto [slot, code] : voices)
            VoiceFixture::AddRest(event, id * 10 + static_cast<std::uint32_t>(slot), code, slot);
        return event;
    };
    // A new voice starts after the shortest voice of the column before.
    CVerticalEventChunk* a = column(1, 1000, {{0, 4}, {1, 5}});
    // Slot 2 was not used before. In the first column slot 1 ends at 21504 and slot 0 at 43008, so
    // the new voice starts at 21504.
    CVerticalEventChunk* b = column(2, 2000, {{2, 4}});
    // Slot 1 has been free since 21504, but the column before runs from 21504 to 64512, and this
    // one may not start earlier than that end.
    CVerticalEventChunk* c = column(3, 3000, {{1, 5}});
    EXPECT_EQ(a->GetTime(), 0);
    EXPECT_EQ(b->GetTime(), 21504);
    // Not before the earliest end of the column before it.
    EXPECT_EQ(c->GetTime(), 64512);
    // Whole-measure rests take the running end of the last of them (107520), not the largest (129024).
    CVerticalEventChunk* d = column(4, 4000, {{0, 3}, {1, 5}});
    CVerticalEventChunk* e = column(5, 5000, {{0, 2}, {1, 2}});
    EXPECT_EQ(d->GetTime(), 86016);
    EXPECT_EQ(e->GetTime(), 107520);
    // Changing a length moves the columns after it.
    a->GetVoiceElement(1)->SetDots(1);
    // A dot adds half the length: 21504 + 10752 = 32256, the new end of the shortest voice.
    EXPECT_EQ(b->GetTime(), 32256);

    VoiceFixture capped;
    CVerticalEventChunk* whole = capped.AddEvent(1, 1000);
    VoiceFixture::AddRest(whole, 10, 2, 0);
    CVerticalEventChunk* after = capped.AddEvent(2, 2000);
    VoiceFixture::AddRest(after, 20, 4, 0);
    EXPECT_EQ(after->GetTime(), 172032) << "no time signature: no cap";
    auto* threeFour = new CTimeSignatureChunk(50);
    threeFour->SetValue(3, 4, 0);
    threeFour->AddSystem(capped.measure->GetSystem(), false);
    // Asked for directly, because here no rest changes; in the cases above adding or dotting one
    // was enough to bring the times up to date.
    capped.measure->ComputeEventTimes();
    // Three quarters of 43008 make 129024, which replaces the full 172032 of the whole rest.
    EXPECT_EQ(after->GetTime(), 129024) << "a whole rest fills one measure of 3/4";
}

TEST(CVerticalEventChunk, GraceColumnsTakeTimeFromTheFollowingColumn)
{
    VoiceFixture fixture;
    CVerticalEventChunk* grace = fixture.AddEvent(1, 1000);
    grace->SetGrace(1);
    VoiceFixture::AddRest(grace, 10, 5, 0);
    CVerticalEventChunk* main = fixture.AddEvent(2, 2000);
    CRestChunk* quarter = VoiceFixture::AddRest(main, 20, 4, 0);
    EXPECT_EQ(grace->GetTime(), 0);
    EXPECT_EQ(main->GetTime(), 21504);
    // The main column starts late by the 21504 of the grace rest. The quarter gives up that much
    // of its length, and subtracting the correction from its time brings it back to 0, where the
    // beat began.
    EXPECT_EQ(main->GetTimeCorrection(), 21504);
    EXPECT_EQ(quarter->GetLength(false), 43008 - 21504);
    EXPECT_EQ(quarter->GetCorrectedTime(), 0);
}

TEST(CVerticalEventChunk, ColumnsKeepTheirGapWhenMoved)
{
    VoiceFixture fixture;
    CVerticalEventChunk* left = fixture.AddEvent(1, 8000);
    CVerticalEventChunk* middle = fixture.AddEvent(2, 16000);
    fixture.AddEvent(3, 24000);
    const int unit = fixture.measure->GetInnerSpacingUnitPos();
    ASSERT_GT(unit, 0);
    // One and a quarter spacing units, rounded down. Columns must stand at least this far apart.
    const std::uint32_t gap = static_cast<std::uint32_t>(unit + unit / 4);
    std::uint32_t adjusted = 0;
    EXPECT_TRUE(middle->AdjustPosition(20000, adjusted));
    EXPECT_FALSE(middle->AdjustPosition(24000, adjusted)) << "onto the next column";
    // A refused place still yields an answer: the nearest one the column would take, here one gap
    // before its right neighbour.
    EXPECT_EQ(adjusted, 24000 - gap);
    // One less than the gap is refused and the gap itself is offered, so the limit belongs to the
    // allowed range.
    EXPECT_FALSE(middle->AdjustPosition(8000 + gap - 1, adjusted));
    EXPECT_EQ(adjusted, 8000 + gap);
    EXPECT_FALSE(left->AdjustPosition(0, adjusted));
    // With no column to its left the lowest place is 1; a column never stands at 0.
    EXPECT_EQ(adjusted, 1u);
}

TEST(CVerticalEventChunk, PaletteOffersGraceColumnsShortNotesOnly)
{
    constexpr DWORD modifies = 1u << 4;
    VoiceFixture fixture;
    CVerticalEventChunk* grace = fixture.AddEvent(1, 8000);
    grace->SetGrace(1);
    EXPECT_TRUE(grace->PassesFilter(nullptr, modifies, 16405, 0)) << "sixteenth";
    EXPECT_FALSE(grace->PassesFilter(nullptr, modifies, 16403, 0)) << "quarter";
    EXPECT_FALSE(grace->PassesFilter(nullptr, modifies, 16425, 0)) << "rest";
    EXPECT_FALSE(grace->PassesFilter(nullptr, modifies, 16530, 0)) << "lyric";
    CVerticalEventChunk* full = fixture.AddEvent(2, 16000);
    // The same rest command passes on an ordinary column, so the refusals above come from the
    // grace setting.
    EXPECT_TRUE(full->PassesFilter(nullptr, modifies, 16425, 0));
    for (std::uint32_t id = 20; id < 24; ++id)
        VoiceFixture::AddRest(full, id, 4);
    EXPECT_FALSE(full->PassesFilter(nullptr, modifies, 16425, 0)) << "no free slot";
    EXPECT_FALSE(full->PassesFilter(nullptr, modifies, 16403, 1)) << "mode bit 0";
}

TEST(CVerticalEventChunk, ASelectionCopyTakesOnlyTheSelectedVoices)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
    VoiceFixture::AddRest(event, 110, 4, 0);
    VoiceFixture::AddRest(event, 111, 5, 1)->Select();
    EXPECT_TRUE(event->IsVoiceSelected(0));
    // Tag 0 accepts an element of any kind. Slot 1 holds a selected rest, not a stem.
    EXPECT_FALSE(event->IsVoiceSelected(vl::makeTag("stem")));
    EXPECT_TRUE(event->UpdateShownSelected());

    CScoreWriteStream out;
    // True limits the record to the selected voices; the other tests pass false and write
    // everything.
    ASSERT_TRUE(event->WriteRecord(out, true));
    CScoreReadStream in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in, CChunkFactory::Standard()));
    ASSERT_EQ(list.GetCount(), 2) << "the column and the selected rest";
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    // Links are read as ids and become pointers only here, so the slots of the copy cannot be
    // followed before this call.
    list.ResolveLinks(map);
    auto* copy = static_cast<CVerticalEventChunk*>(map.at(100));
    EXPECT_EQ(copy->GetVoiceElement(0), nullptr);
    // The selected rest keeps slot 1 although slot 0 is now empty: a copy does not close gaps
    // between voices.
    EXPECT_EQ(copy->GetVoiceElement(1)->GetId(), 111u);
    // The test has to delete the objects it read, through the list that holds them.
    list.DeleteAll();

    event->Deselect();
    EXPECT_FALSE(event->UpdateShownSelected());
}

TEST(CVerticalEventChunk, NeighboursSkipOtherElementsAndOnRequestGraceColumns)
{
    VoiceFixture fixture;
    CVerticalEventChunk* first = fixture.AddEvent(1, 1000);
    CVerticalEventChunk* grace = fixture.AddEvent(2, 2000);
    grace->SetGrace(1);
    CVerticalEventChunk* last = fixture.AddEvent(3, 3000);
    EXPECT_EQ(first->GetNextVe(true, false), grace);
    // The second argument is what passes over grace columns; without it the grace column is the
    // next one.
    EXPECT_EQ(first->GetNextVe(true, true), last);
    EXPECT_EQ(last->GetPrevVe(true, true), first);
    EXPECT_EQ(last->GetNextVe(true, false), nullptr);
    EXPECT_EQ(first->GetPrevVe(false, false), nullptr) << "no measure before";
    CVerticalEventChunk detached(9);
    // A column that belongs to no measure has no neighbours, and asking for one is allowed.
    EXPECT_EQ(detached.GetNextVe(false, false), nullptr);
}

TEST(CVerticalEventChunk, ColumnsTakeTheClefAndKeyInForce)
{
    VoiceFixture fixture;
    CVerticalEventChunk* before = fixture.AddEvent(1, 1000);
    CVerticalEventChunk* after = fixture.AddEvent(2, 6000);
    auto* bass = new CClefChunk(3);
    bass->SetKind(CClefChunk::kBass);
    // Stands between the two columns, so only the second may receive it.
    bass->SetPosition(5000);
    bass->AttachToMeasure(fixture.measure);
    auto* oneSharp = new CKeySignatureChunk(4);
    oneSharp->SetKey(1, CKeySignatureChunk::kSharps, 0);
    oneSharp->AddMeasure(fixture.measure);
    // A voice entering the column runs the measure's pitch pass.
    VoiceFixture::AddRest(before, 10, 4, 0);
    // No clef stands before this column, so it falls back to treble.
    EXPECT_EQ(before->GetClef()->GetKind(), CClefChunk::kTreble);
    EXPECT_EQ(after->GetClef(), bass);
    constexpr int octave = 4, f = 3, c = 0;
    // The array is indexed by octave times seven plus the step, with C as 0: F is entry 31 and C
    // entry 28. One sharp raises F by 1 and leaves C at 0.
    EXPECT_EQ(after->GetAccidentalsBefore()[octave * 7 + f], 1);
    EXPECT_EQ(after->GetAccidentalsAfter()[octave * 7 + c], 0);
}

TEST(CVerticalEventChunk, EveryColumnTakesTheClefAtItsPlace)
{
    // Clefs before, at and between the columns, one sharing its place with a column attached before it.
    VoiceFixture fixture;
    // The column at 5000 is attached before the clef that shares its place, so the result must not
    // depend on the order of attaching.
    std::vector<CVerticalEventChunk*> columns{fixture.AddEvent(1, 0), fixture.AddEvent(2, 1000),
                                              fixture.AddEvent(3, 5000)};
    const struct
    {
        std::uint32_t id, position;
        int kind;
    } clefs[] = {{4, 0, CClefChunk::kTreble}, {5, 5000, CClefChunk::kBass}, {6, 8000, CClefChunk::kAlto}};
    for (const auto& made : clefs) {
        auto* clef = new CClefChunk(made.id);
        clef->SetKind(made.kind);
        clef->SetPosition(made.position);
        clef->AttachToMeasure(fixture.measure);
    }
    columns.push_back(fixture.AddEvent(7, 6000));
    columns.push_back(fixture.AddEvent(8, 8000));
    columns.push_back(fixture.AddEvent(9, 9000));
    // These columns hold no voices, and so no rest has set off the pass; it must be started by
    // hand.
    fixture.measure->RecomputePitches();
    for (const CVerticalEventChunk* column : columns) {
        ASSERT_NE(column->GetClef(), nullptr) << column->GetPosition();
        // Compares two routes to the same answer: the clef stored by the pass over the measure and
        // the one looked up by position.
        EXPECT_EQ(column->GetClef(), fixture.measure->GetClefAt(column->GetPosition()))
            << column->GetPosition();
    }
    // A clef is already in force for a column at exactly its own position.
    EXPECT_EQ(columns[2]->GetClef()->GetKind(), CClefChunk::kBass);
    EXPECT_EQ(columns[5]->GetClef()->GetKind(), CClefChunk::kAlto);
}

TEST(CVerticalEventChunk, LyricsGrowOnlyForSyllablesAndTrimEmptyEnds)
{
    CVerticalEventChunk event(1);
    // Storing an empty entry beyond the end must not lengthen the list.
    event.SetLyric(CLyricEntry(), 3);
    EXPECT_EQ(event.GetLyricCount(), 0);
    event.SetLyric(CLyricEntry("la", '-', 2), 2);
    // Verse 2 is the third entry, so the list grows to three with two empty ones before it; only
    // one counts as a lyric.
    EXPECT_EQ(event.GetLyricCount(), 3);
    EXPECT_EQ(event.CountLyrics(), 1);
    EXPECT_TRUE(event.GetLyric(0).IsEmpty());
    // Reading past the end gives an empty entry and does not grow the list.
    EXPECT_EQ(event.GetLyric(7), CLyricEntry());
    event.SetLyric(CLyricEntry("a", ' ', 0), 0);
    event.SetLyric(CLyricEntry(), 2);
    // Clearing entry 2 also drops entry 1, which was empty all along, and stops at the syllable in
    // entry 0.
    EXPECT_EQ(event.GetLyricCount(), 1) << "the empty entries at the end go";
    event.SetLyric(CLyricEntry(), 0);
    EXPECT_EQ(event.GetLyricCount(), 0);
}

TEST(CVerticalEventChunk, GraceAndLyricChangesUndo)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
    CUndoTransaction& transaction = fixture.Transaction();
    transaction.Begin(0);
    event->ChangeGrace(&transaction, 1);
    transaction.End();
    // No transaction has been begun here, yet the change becomes a step of its own: the first undo
    // below removes the lyric and leaves the grace setting for the second.
    event->SetLyricEntry(&transaction, 1, CLyricEntry("sing", '_', 1));
    EXPECT_TRUE(event->GetGrace());
    EXPECT_EQ(event->GetLyric(1).m_text, "sing");
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(event->GetLyricCount(), 0);
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_FALSE(event->GetGrace());
}

TEST(CVerticalEventChunk, RecordRoundTripsWithVoicesAndLyrics)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1234);
    event->SetGrace(1);
    VoiceFixture::AddRest(event, 110, 5, 1)->SetBasePitch(0x88006);
    VoiceFixture::AddRest(event, 111, 2, 3);
    event->SetLyric(CLyricEntry("Ky", '-', 0), 0);
    // Entry 1 is skipped on purpose: an empty verse between two syllables has to survive saving.
    // The text holds a character of two bytes in UTF-8.
    event->SetLyric(CLyricEntry("e\xc3\xab", ' ', 2), 2);
    CScoreWriteStream saved;
    event->WriteRecord(saved, false);

    CScoreWriteStream out;
    // The whole measure is written, since the column's links can be restored only when the objects
    // they name are loaded as well.
    fixture.measure->WriteRecord(out, false);
    CScoreReadStream in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in, CChunkFactory::Standard()));
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    // Runs after the links are resolved, so that an object finishing its load can already reach
    // the others.
    for (CScoreObject* object : list)
        object->AfterLoad();
    auto* measure = dynamic_cast<CMeasure*>(map.at(40));
    auto* loaded = dynamic_cast<CVerticalEventChunk*>(map.at(100));
    ASSERT_NE(measure, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetVoiceElement(1)->GetId(), 110u);
    // Checks the way back: the rest must point to the loaded column, not just the column to the
    // rest.
    EXPECT_EQ(loaded->GetVoiceElement(3)->GetVerticalEvent(), loaded);
    EXPECT_EQ(loaded->GetLyricCount(), 3);
    EXPECT_TRUE(loaded->GetLyric(1).IsEmpty());
    EXPECT_EQ(loaded->GetLyric(1).m_text, "");
    EXPECT_EQ(loaded->GetLyric(2).m_text, "e\xc3\xab");

    EXPECT_EQ(loaded->GetMeasure(), measure);
    CScoreWriteStream again;
    loaded->WriteRecord(again, false);
    // The bytes cover fields that have no check of their own, such as the position and the grace
    // setting.
    EXPECT_EQ(std::vector<BYTE>(again.GetBuffer(), again.GetBuffer() + again.GetLength()),
              std::vector<BYTE>(saved.GetBuffer(), saved.GetBuffer() + saved.GetLength()));
    list.DeleteAll();
}

// Edit handle 1 takes a column to the dragged x of its measure, as far as its neighbours let it, in one
// undo step; other handle numbers leave it where it is.
TEST(CVerticalEventChunk, ItsPlaceHandleTakesItAsFarAsItsNeighboursLetIt)
{
    struct Case
    {
        const char* what;
        std::int32_t handle;
        double at; // the dragged x as a measure position; below 0 left of the measure
        bool bounded; // the middle column stops its gap before the next one
    } cases[] = {
        {"free", 1, 12000.4, false},
        {"onto the next column", 1, 23000, true},
        {"left of the measure", 1, -3000, false},
        {"another handle", 2, 12000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceFixture fixture;
        fixture.AddEvent(1, 8000);
        CVerticalEventChunk* middle = fixture.AddEvent(2, 16000);
        fixture.AddEvent(3, 24000);
        CMeasure* measure = fixture.measure;
        const LONG inner = measure->GetSystemInnerWidth();
        ASSERT_GT(inner, 0);
        const auto gap = static_cast<std::uint32_t>(measure->GetInnerSpacingUnitPos() * 5 / 4);
        // Turns the wanted position into a whole x coordinate; a measure spans 32768 positions
        // whatever its width.
        const LONG x = measure->GetSystemLeftPart() + static_cast<LONG>(std::floor(c.at * inner / 32768));
        // Works back from the rounded x, because that is all Move gets to see. With an inner width
        // of 1000, 12000.4 becomes x 366 and then position 11993, so expecting 12000 would be
        // wrong.
        const double dragged = std::trunc(double(x - measure->GetSystemLeftPart()) / inner * 32768);
        // A drag to the left of the measure is first clamped to 0 and then raised below to one gap
        // after the first column, which is where the middle one really stops.
        std::uint32_t expected = c.handle != 1 ? 16000u
                                 : c.bounded ? 24000 - gap
                                             : static_cast<std::uint32_t>(std::clamp(dragged, 0.0, 32768.0));
        // Leftward the column stops its gap after the first one.
        expected = std::max(expected, 8000u + gap);
        CLayoutNode node{};
        node.m_handle = c.handle;
        CUndoTransaction& transaction = fixture.Transaction();
        transaction.Begin(0);
        middle->Move(node, x, 0, &transaction);
        transaction.End();
        EXPECT_EQ(middle->GetPosition(), expected);
        // A handle that moves nothing executes nothing, and the empty transaction leaves no step.
        EXPECT_EQ(fixture.Undo().GetUndoCount(), c.handle == 1 ? 1 : 0);
        if (c.handle == 1) {
            ASSERT_TRUE(fixture.Undo().Undo());
            EXPECT_EQ(middle->GetPosition(), 16000u);
        }
    }
}

// A breath mark that stands on the beats of a 4/4 bar only and offers the beat at or before a place.
// The program's own elements that refuse places (columns, clefs) offer the nearest place they take, so
// none of them reaches the third way of aligning; this one does.
class CBeatBreathChunk : public CBreathChunk
{
public:
    using CBreathChunk::CBreathChunk;
    // Rounds down to a multiple of 8192, a quarter of the measure's 32768: 23000 gives 16384. The
    // offer is filled in even when the place is accepted, and then equals it.
    bool AdjustPosition(std::uint32_t position, std::uint32_t& offered) const override
    {
        offered = position / 8192 * 8192;
        return offered == position;
    }
};

// A column of one staff aligned with a mark of another: the column cannot reach the mark's beat, the mark
// refuses the column's offer, and both go to the beat the mark offers, which the column takes; one undo
// step puts both back.
TEST(CVerticalEventChunk, AligningTakesThePlaceTheOtherOffersWhenItRefusesThisOnes)
{
    VoiceFixture fixture;
    CSystemManager* grid = fixture.measure->GetSystemManager();
    ASSERT_NE(grid, nullptr);
    auto* lowerStaff = new CStaff(21);
    grid->InsertStaff(1, lowerStaff);
    lowerStaff->Init(grid, 1, 0);
    auto* lower = new CMeasure(41);
    // Joins the second staff's measure to the system of the first one, so the two stand one above
    // the other and their positions can be compared.
    lower->AttachToGrid(fixture.measure->GetSystem(), lowerStaff);
    ASSERT_EQ(lowerStaff->GetMeasureAt(0), lower);
    std::vector<CVerticalEventChunk*> columns;
    for (std::uint32_t k = 0; k < 3; ++k)
        columns.push_back(fixture.AddEvent(1 + k, 8000 * (k + 1)));
    auto* mark = new CBeatBreathChunk(9);
    // Three and a half beats, so the mark does not stand on a place it would accept itself; only
    // its answer to an offer matters.
    mark->SetPosition(28672);
    mark->AttachToMeasure(lower);
    CVerticalEventChunk* middle = columns[1];
    // The middle column stops its gap before the last one; the mark takes the beat before that place.
    const auto gap = static_cast<std::uint32_t>(fixture.measure->GetInnerSpacingUnitPos() * 5 / 4);
    std::uint32_t offer = 0;
    ASSERT_FALSE(middle->AdjustPosition(28672, offer));
    // The last column at 24000 blocks the way to 28672, so the middle one offers the last place
    // before the gap.
    ASSERT_EQ(offer, 24000 - std::max(gap, 1u));
    std::uint32_t counter = 0;
    ASSERT_FALSE(mark->AdjustPosition(offer, counter));
    // The column's offer lies between the second and third beat lines, 16384 and 24576, and the
    // mark goes down to the lower one.
    ASSERT_EQ(counter, 16384u);

    CUndoTransaction& transaction = fixture.Transaction();
    transaction.Begin(0);
    // Goes through the exchange checked above: the column refuses 28672, the mark refuses the
    // column's offer, and the column accepts 16384 because it keeps the gap to both neighbours.
    EXPECT_TRUE(middle->AlignWith(&transaction, *mark));
    transaction.End();
    EXPECT_EQ(middle->GetPosition(), 16384u);
    EXPECT_EQ(mark->GetPosition(), 16384u);
    // Both moves fall between one Begin and one End, so a single undo has to put both elements
    // back.
    ASSERT_EQ(fixture.Undo().GetUndoCount(), 1);
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(middle->GetPosition(), 16000u);
    EXPECT_EQ(mark->GetPosition(), 28672u);
}

// Two elements brought to one place: the first goes to the second's when it may, else both go to the
// place the first offers when the second accepts it; nothing moves when no place suits both.
TEST(CVerticalEventChunk, AligningTwoElementsFindsAPlaceBothAccept)
{
    struct Case
    {
        const char* what;
        int column;            // which of the columns at 8000, 16000 and 24000 aligns
        bool clef;             // with a clef, else with a breath mark (which goes anywhere)
        std::uint32_t place;   // where that element stands
        // Zero can stand for no result because a column never takes that place.
        std::uint32_t aligned; // the common place; 0 for none
    } cases[] = {
        {"the column goes to the mark", 0, false, 12000, 12000},
        // A column never stands at the measure's start: it offers 1, where the clef may go.
        {"both go to the column's offer", 0, true, 0, 1},
        // The last column stops after the middle one, the clef before it.
        {"no place suits both", 2, true, 8500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceFixture fixture;
        std::vector<CVerticalEventChunk*> columns;
        for (std::uint32_t k = 0; k < 3; ++k)
            columns.push_back(fixture.AddEvent(1 + k, 8000 * (k + 1)));
        // The cast gives both branches of the conditional a common type; two unrelated pointer
        // types would not compile.
        CMeasureChunk* other = c.clef ? static_cast<CMeasureChunk*>(new CClefChunk(9)) : new CBreathChunk(9);
        other->SetPosition(c.place);
        other->AttachToMeasure(fixture.measure);
        CVerticalEventChunk* moving = columns[static_cast<size_t>(c.column)];
        const std::uint32_t before = moving->GetPosition();
        // With no transaction the elements move directly and nothing is recorded for undo.
        EXPECT_EQ(moving->AlignWith(nullptr, *other), c.aligned != 0);
        EXPECT_EQ(moving->GetPosition(), c.aligned ? c.aligned : before);
        // On failure neither element may have moved, so all places have to be settled before the
        // first move.
        EXPECT_EQ(other->GetPosition(), c.aligned ? c.aligned : c.place);
    }
}

} // namespace
