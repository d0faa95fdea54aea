/*
 * Checks how the voices of a vertical event are shared out over its four slots: the default order
 * by height, the cost that compares a candidate with the previous event, the choice of the
 * cheapest candidate, and the rebuild that applies it measure by measure. An order lists, for each
 * new slot, the old slot whose voice moves there, so {2, 0, 1, 3} brings the voice of slot 2 to
 * slot 0. Where a test needs a reference, it puts an event at 1000 before the one under test at
 * 2000.
 */
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "elements/VoiceLayoutCandidates.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Order = CVoicesStruct::Order;

struct Voices : vl::test::ScoreGrid
{
    // Two measures, at(0, 0) and at(0, 1), the second following the first on the staff, so that a
    // rebuild has somewhere to run on to.
    Voices() : ScoreGrid(1, 2) {}

    CVerticalEventChunk* addEvent(int system, std::uint32_t position, bool grace = false)
    {
        auto* event = new CVerticalEventChunk(nextId++);
        event->SetPosition(position);
        event->SetGrace(grace ? 1 : 0);
        event->AttachToMeasure(at(0, system));
        return event;
    }
    // The slot is set before the rest joins the event, and the tests then find it under that slot.
    // A greater base pitch counts as a higher voice in the default order, so 0x8008 comes before
    // 0x8002.
    CRestChunk* addRest(CVerticalEventChunk* event, int slot, std::uint32_t pitch = 0x8004)
    {
        auto* rest = new CRestChunk(nextId++, 4, 0);
        rest->SetBasePitch(pitch);
        rest->SetVoiceSlot(slot);
        EXPECT_TRUE(rest->SetVerticalEvent(event));
        return rest;
    }
    // The sign of the length gives the direction: a positive stem points up and a negative one
    // down.
    CStemChunk* addStem(CVerticalEventChunk* event, int slot, std::int32_t length)
    {
        auto* stem = new CStemChunk(nextId++, 4, 0);
        stem->SetStemLength(length);
        stem->SetVoiceSlot(slot);
        EXPECT_TRUE(stem->SetVerticalEvent(event));
        return stem;
    }
    // The order is copied into a local before the candidates are released, so the result does not
    // depend on them.
    static Order choose(CVerticalEventChunk* event)
    {
        CVoiceLayoutCandidates candidates;
        Order order{};
        EXPECT_EQ(candidates.ChooseVoiceOrder(event, order), 1);
        candidates.Release();
        return order;
    }
};

TEST(VoiceLayout, ALoneVoiceFollowsThePreviousEventsSlot)
{
    Voices f;
    f.addRest(f.addEvent(0, 1000), 0);
    CVerticalEventChunk* event = f.addEvent(0, 2000);
    CRestChunk* rest = f.addRest(event, 2);
    // The previous voice sits in slot 0, so old slot 2 comes first and the empty slots 0, 1 and 3
    // follow in ascending order.
    EXPECT_EQ(Voices::choose(event), (Order{2, 0, 1, 3}));

    // The rebuild reorders through one undo step.
    CUndoTransaction& t = f.transaction();
    // Begin and End enclose the whole rebuild, which lets the single Undo below take the rest back
    // to slot 2.
    t.Begin(0);
    f.at(0, 0)->RebuildVoices(&t);
    t.End();
    EXPECT_EQ(event->GetVoiceElement(0), rest);
    EXPECT_EQ(rest->GetVoiceSlot(), 0);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(event->GetVoiceElement(2), rest);
    EXPECT_TRUE(event->IsVoiceSlotFree(0));

    // Bound to its slot it stays, and only orders that keep it there are weighed.
    rest->SetPermanentVoice(2);
    EXPECT_EQ(Voices::choose(event), CVoicesStruct::kIdentity);
    CVoiceLayoutCandidates candidates;
    CVoicesStruct base;
    base.Build(event, nullptr);
    candidates.AddAllPermutations(base);
    // Four slots give 4! = 24 orders, and six of them leave slot 2 in place. Those six differ only
    // in how they arrange empty slots, so one is filed as valid and the other 23 are set aside.
    ASSERT_EQ(candidates.GetValid().size(), 1u);
    EXPECT_EQ(candidates.GetValid().front()->GetEntry(2)->element, rest);
    EXPECT_EQ(candidates.GetValid().size() + candidates.GetSetAside().size(), 24u);
}

// The order the rebuild chooses is the cheapest of the candidates that AddAllPermutations files as valid
// (the first of equal ones), whichever slots the event and its previous one fill and whatever is bound.
TEST(VoiceLayout, TheChosenOrderIsTheCheapestFiledCandidate)
{
    struct Voice
    {
        int slot;
        std::uint32_t pitch;
        int bound; // -1 when free
    };
    struct Case
    {
        const char* name;
        std::vector<Voice> previous;
        std::vector<Voice> event;
    };
    // Each row lists the previous event's voices first and then those of the event under test, as
    // slot, pitch and bound slot.
    const Case cases[] = {
        {"one voice", {{0, 0x8004, -1}}, {{2, 0x8004, -1}}},
        {"two against two", {{0, 0x8002, -1}, {1, 0x8008, -1}}, {{1, 0x8002, -1}, {3, 0x8008, -1}}},
        {"three against one", {{1, 0x8006, -1}}, {{0, 0x8002, -1}, {2, 0x8005, -1}, {3, 0x8009, -1}}},
        {"one bound", {{0, 0x8004, -1}, {3, 0x8008, -1}}, {{0, 0x8008, -1}, {2, 0x8003, 2}}},
        {"four voices",
         {{0, 0x8001, -1}, {1, 0x8004, -1}},
         {{0, 0x8009, -1}, {1, 0x8006, -1}, {2, 0x8003, -1}, {3, 0x8000, -1}}},
    };
    for (const Case& c : cases) {
        Voices f;
        CVerticalEventChunk* previous = f.addEvent(0, 1000);
        for (const Voice& v : c.previous)
            f.addRest(previous, v.slot, v.pitch);
        CVerticalEventChunk* event = f.addEvent(0, 2000);
        for (const Voice& v : c.event) {
            CRestChunk* rest = f.addRest(event, v.slot, v.pitch);
            if (v.bound >= 0)
                rest->SetPermanentVoice(v.bound);
        }
        // The reference holds the voices of the event before this one, while base holds this
        // event's own voices with no reordering, from which the candidates are made.
        CVoicesStruct reference, base;
        reference.BuildFromPrevious(event);
        base.Build(event, nullptr);
        const Order defaults = CVoicesStruct::DefaultPermutation(event);
        CVoiceLayoutCandidates filed;
        filed.AddAllPermutations(base);
        const CVoicesStruct* cheapest = nullptr;
        std::int64_t best = INT64_MAX;
        for (const auto& candidate : filed.GetValid()) {
            const std::int64_t cost = CVoicesStruct::Cost(reference, *candidate, defaults);
            // The strict comparison keeps the first of several equally cheap candidates, which is
            // the tie rule the chosen order is held to.
            if (cost < best) {
                best = cost;
                cheapest = candidate.get();
            }
        }
        ASSERT_NE(cheapest, nullptr) << c.name;
        EXPECT_EQ(Voices::choose(event), cheapest->GetPermutation()) << c.name;
    }
}

TEST(VoiceLayout, TheRebuildRunsOnToTheEndOfTheStaff)
{
    Voices f;
    CVerticalEventChunk* later[2] = {};
    CRestChunk* rests[2] = {};
    // Both measures get the same pattern, slot 0 followed by slot 3. A rebuild pulls the later
    // rest to slot 0, so its slot tells whether its measure has been rebuilt.
    for (int system = 0; system < 2; ++system) {
        f.addRest(f.addEvent(system, 1000), 0);
        later[system] = f.addEvent(system, 2000);
        rests[system] = f.addRest(later[system], 3);
    }
    // Without neighbours only the measure itself; from the second measure the first is not rebuilt.
    f.at(0, 0)->RebuildVoices(nullptr);
    EXPECT_EQ(later[0]->GetVoiceElement(0), rests[0]);
    EXPECT_EQ(later[1]->GetVoiceElement(3), rests[1]);
    // Back to slot 3, so that a rebuild of the first measure would show again.
    rests[0]->ChangeVoice(nullptr, 3);
    f.at(0, 1)->RebuildVerticalEvents(nullptr, false, false);
    EXPECT_EQ(later[0]->GetVoiceElement(3), rests[0]);
    EXPECT_EQ(later[1]->GetVoiceElement(0), rests[1]);

    // Now both later rests are in slot 3, and a rebuild from the first measure has to move both.
    rests[1]->ChangeVoice(nullptr, 3);
    f.at(0, 0)->RebuildVerticalEvents(nullptr, false, false);
    EXPECT_EQ(later[0]->GetVoiceElement(0), rests[0]);
    EXPECT_EQ(later[1]->GetVoiceElement(0), rests[1]);
}

TEST(VoiceLayout, DefaultOrderRunsFromTheHighestVoice)
{
    Voices f;
    // Equal heights: the up stem takes the lower slot number.
    CVerticalEventChunk* stems = f.addEvent(0, 1000);
    f.addStem(stems, 0, -CStemChunk::kDefaultLength);
    f.addStem(stems, 1, CStemChunk::kDefaultLength);
    EXPECT_EQ(CVoicesStruct::DefaultPermutation(stems), (Order{1, 0, 2, 3}));

    // Higher first, empty slots last, a bound slot keeps its number.
    CVerticalEventChunk* rests = f.addEvent(0, 2000);
    f.addRest(rests, 0, 0x8002);
    CRestChunk* bound = f.addRest(rests, 1, 0x8000);
    f.addRest(rests, 3, 0x8008);
    // Pitches 0x8008, 0x8002 and 0x8000 sit in slots 3, 0 and 1, which gives 3, 0, 1 and then the
    // empty slot 2.
    EXPECT_EQ(CVoicesStruct::DefaultPermutation(rests), (Order{3, 0, 1, 2}));
    bound->SetPermanentVoice(1);
    // Slot 1 now holds its own place, and the others fill the places around it in the same order
    // as before: 3, then 0, then the empty 2.
    EXPECT_EQ(CVoicesStruct::DefaultPermutation(rests), (Order{3, 1, 0, 2}));
}

TEST(VoiceLayout, AGraceEventAtTheEndOfTheStaffKeepsTheDefaultOrder)
{
    Voices f;
    f.addRest(f.addEvent(1, 1000), 0);
    // The grace event is the last one in the last measure. Its higher rest is in slot 1, so the
    // default order differs from the identity and the two cannot be confused.
    CVerticalEventChunk* grace = f.addEvent(1, 2000, true);
    f.addRest(grace, 0, 0x8000);
    f.addRest(grace, 1, 0x8008);
    const Order defaults = CVoicesStruct::DefaultPermutation(grace);
    EXPECT_EQ(defaults, (Order{1, 0, 2, 3}));
    EXPECT_EQ(Voices::choose(grace), defaults);
}

TEST(VoiceLayout, CostPrefersPresentVoicesThenTheDefaultOrder)
{
    Voices f;
    CVerticalEventChunk* previous = f.addEvent(0, 1000);
    f.addRest(previous, 0);
    CVerticalEventChunk* event = f.addEvent(0, 2000);
    f.addRest(event, 1);
    CVoicesStruct reference;
    reference.BuildFromPrevious(event);
    const Order defaults = CVoicesStruct::DefaultPermutation(event);
    CVoicesStruct there, moved;
    const Order identity = CVoicesStruct::kIdentity;
    // With the identity the event's voice stays in slot 1 while the reference has its voice in
    // slot 0, so neither slot has a voice on both sides. The default order {1, 0, 2, 3} brings
    // them together in slot 0.
    there.Build(event, &identity);
    moved.Build(event, &defaults);
    // Two slots where only one side has a voice against one slot where both have.
    EXPECT_GT(CVoicesStruct::Cost(reference, there, defaults), CVoicesStruct::Cost(reference, moved, defaults));
    // The last decimal digit of the cost carries the departure from the default order, so it can
    // be read apart from the larger part that counts missing voices.
    EXPECT_EQ(CVoicesStruct::Cost(reference, there, defaults) % 10, 1) << "off the default order";
    EXPECT_EQ(CVoicesStruct::Cost(reference, moved, defaults) % 10, 0);
}

} // namespace
