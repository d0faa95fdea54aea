#pragma once
// One measure of a treble staff with vertical events and stems built in code.

#include "../score/GridFixture.h"
#include "elements/ClefChunk.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"

#include <cstdint>

namespace vl::test {

struct ChordFixture
{
    ChordFixture()
    {
        const CClefChunk treble(0);
        measure->CreateStartClef(treble, grid.nextId++);
    }

    CVerticalEventChunk* addEvent(std::uint32_t position)
    {
        auto* event = new CVerticalEventChunk(grid.nextId++);
        event->SetPosition(position);
        measure->InsertChunk(event);
        return event;
    }
    CStemChunk* addStem(CVerticalEventChunk* event, std::int32_t code = 4)
    {
        auto* stem = new CStemChunk(grid.nextId++, code, 0);
        stem->SetVerticalEvent(event);
        return stem;
    }
    CNoteChunk* addHead(CStemChunk* stem, std::uint32_t position, std::uint8_t accidental = vl::kNoAccidental)
    {
        auto* head = new CNoteChunk(grid.nextId++, position, accidental);
        stem->AddNote(head);
        return head;
    }

    Grid grid{1, 1};
    CMeasure* measure = grid.at(0, 0);
};

} // namespace vl::test
