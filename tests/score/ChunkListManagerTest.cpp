/*
 * Checks how the list managers pick chunks of their own kind from a mixed selection, narrow them
 * by staff or column, sort them and report pitch range and extents. Each test builds a small grid
 * with the Selection fixture, links stems, rests and heads to its columns, and passes plain
 * pointers to Collect. Filter and sort calls then work on what was collected, so their order
 * matters to the expected counts.
 */
#include "score/ChunkListManager.h"

#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <list>
#include <vector>

using vl::test::Grid;

namespace {

// Two staves over two systems; columns, stems, rests and heads made directly.
struct Selection : Grid
{
    Selection() : Grid(2, 2) {}

    // A null measure gives a column with no place in the grid. No measure can then hold it, so it
    // goes into loose and the destructor deletes it.
    CVerticalEventChunk* column(CMeasure* measure, std::uint32_t position)
    {
        auto* event = new CVerticalEventChunk(nextId++);
        event->SetPosition(position);
        if (measure)
            event->AttachToMeasure(measure);
        else
            loose.push_back(event);
        return event;
    }
    CStemChunk* stem(CVerticalEventChunk* event)
    {
        auto* element = new CStemChunk(nextId++, 4, 0);
        element->SetVerticalEvent(event);
        return element;
    }
    CRestChunk* rest(CVerticalEventChunk* event)
    {
        auto* element = new CRestChunk(nextId++, 4, 0);
        element->SetVerticalEvent(event);
        return element;
    }
    CNoteChunk* head(CStemChunk* owner, std::uint32_t position)
    {
        auto* element = new CNoteChunk(nextId++, position, vl::kNoAccidental);
        owner->AddNote(element);
        return element;
    }
    ~Selection()
    {
        for (CVerticalEventChunk* event : loose)
            delete event;
    }

    std::vector<CVerticalEventChunk*> loose;
};

std::vector<const CChunk*> order(const CChunkListManager& manager)
{
    return std::vector<const CChunk*>(manager.GetChunks().begin(), manager.GetChunks().end());
}

TEST(CChunkListManager, CollectsTheKindOnOneStaffInScoreOrderKeepingEqualPlacesInOrder)
{
    Selection s;
    CVerticalEventChunk* late = s.column(s.at(0, 1), 100);
    CVerticalEventChunk* early = s.column(s.at(0, 0), 20000);
    CVerticalEventChunk* below = s.column(s.at(1, 0), 0);
    CVerticalEventChunk* unplaced = s.column(nullptr, 0);
    CStemChunk* lateStem = s.stem(late);
    CRestChunk* secondVoice = s.rest(early);
    CStemChunk* firstVoice = s.stem(early);
    CStemChunk* belowStem = s.stem(below);
    CStemChunk* unplacedStem = s.stem(unplaced);

    // Six entries, but late is a column and not a duration, so five are collected; the staff
    // filter then drops belowStem and unplacedStem.
    const std::list<CChunk*> selection{lateStem, late, secondVoice, firstVoice, belowStem, unplacedStem};
    CDurationChunkListManager voices;
    EXPECT_EQ(voices.Collect({late}), 0) << "nothing of the kind";
    EXPECT_EQ(voices.GetCount(), 0);
    EXPECT_EQ(voices.Collect(selection), 5);
    EXPECT_EQ(voices.FilterByStaff(s.staff(0)), 3) << "other staves and unplaced columns drop out";
    voices.Sort();
    // System counts before position: early stands at 20000 in system 0 and still precedes late at
    // 100 in system 1. The rest and the stem in early tie, and keep the order in which the
    // selection named them.
    EXPECT_EQ(order(voices), (std::vector<const CChunk*>{secondVoice, firstVoice, lateStem}));
    EXPECT_EQ(voices.GetFirstChunk(), secondVoice);
    EXPECT_EQ(voices.GetLastChunk(), lateStem);

    CStemListManager stems;
    EXPECT_EQ(stems.Collect(selection), 4);
    CVeListManager columns;
    EXPECT_EQ(columns.Collect(selection), 1);
    EXPECT_EQ(columns.FilterByStaff(s.staff(1)), 0);
}

TEST(CChunkListManager, NotesSortByPlaceThenPitchAndGiveTheirRange)
{
    Selection s;
    CVerticalEventChunk* second = s.column(s.at(0, 1), 0);
    CVerticalEventChunk* first = s.column(s.at(0, 0), 30000);
    CStemChunk* chord = s.stem(first);
    CNoteChunk* high = s.head(chord, 40);
    CNoteChunk* low = s.head(chord, 30);
    CNoteChunk* later = s.head(s.stem(second), 10);

    CNoteChunkListManager notes;
    EXPECT_EQ(notes.Collect({later, high, low}), 3);
    EXPECT_EQ(notes.FilterByStaff(s.staff(0)), 3);
    notes.Sort();
    // low and high share a column, so pitch 30 goes before 40; later has the lowest pitch, 10, but
    // stands in system 1 and comes last.
    EXPECT_EQ(order(notes), (std::vector<const CChunk*>{low, high, later}));
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    notes.GetPitchRange(lowest, highest);
    EXPECT_EQ(lowest, 10);
    EXPECT_EQ(highest, 40);
    EXPECT_EQ(notes.FilterByVerticalEvent(first), 2);

    const CNoteChunkListManager none;
    // lowest and highest still hold 10 and 40 here, so the checks prove that an empty manager
    // overwrites both, with the starting values of a minimum and a maximum search.
    none.GetPitchRange(lowest, highest);
    EXPECT_EQ(lowest, INT32_MAX);
    EXPECT_EQ(highest, 0);
    EXPECT_EQ(none.GetUpperExtent(), 0);
    EXPECT_EQ(none.GetLowerExtent(), INT32_MAX);
}

TEST(CChunkListManager, ExtentsSpanTheColumnsInvolved)
{
    Selection s;
    CVerticalEventChunk* a = s.column(s.at(0, 0), 0);
    CVerticalEventChunk* b = s.column(s.at(0, 0), 10000);
    CStemChunk* stemA = s.stem(a);
    s.head(stemA, 0x8000);
    CStemChunk* stemB = s.stem(b);
    s.head(stemB, 0x8010);

    CDurationChunkListManager voices;
    voices.Collect({stemA, stemB});
    CVeListManager columns;
    columns.Collect({a, b});
    EXPECT_EQ(voices.GetUpperExtent(), std::max(a->GetUpperExtent(), b->GetUpperExtent()));
    EXPECT_EQ(voices.GetLowerExtent(), std::min(a->GetLowerExtent(), b->GetLowerExtent()));
    // The stems stand in these same two columns, so both kinds of manager must give the same
    // extents.
    EXPECT_EQ(columns.GetUpperExtent(), voices.GetUpperExtent());
    EXPECT_EQ(columns.GetLowerExtent(), voices.GetLowerExtent());
}

} // namespace
