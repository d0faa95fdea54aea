#pragma once
// A score of one part with one treble staff and one measure, where vertical events, stems and heads are
// built in code; operations on them resolve their targets in that score.

#include "../score/GridFixture.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Part.h"
#include "score/Score.h"

#include <cstdint>

namespace vl::test {

struct ChordFixture
{
    ChordFixture()
    {
        score.AddPart(part);
        CSystemManager& grid = part->GetSystemManager();
        auto* staff = new CStaff(nextId++);
        grid.InsertStaff(0, staff);
        staff->Init(&grid, 0, 0);
        auto* system = new CSystem(nextId++);
        grid.InsertSystem(0, system);
        measure = new CMeasure(nextId++);
        measure->AttachToGrid(system, staff);
        measure->SetShown(true);
        const CClefChunk treble(0);
        measure->CreateStartClef(treble, nextId++);
    }

    CVerticalEventChunk* addEvent(std::uint32_t position)
    {
        auto* event = new CVerticalEventChunk(nextId++);
        event->SetPosition(position);
        measure->InsertChunk(event);
        return event;
    }
    CStemChunk* addStem(CVerticalEventChunk* event, std::int32_t code = 4)
    {
        auto* stem = new CStemChunk(nextId++, code, 0);
        stem->SetVerticalEvent(event);
        return stem;
    }
    CNoteChunk* addHead(CStemChunk* stem, std::uint32_t position, std::uint8_t accidental = vl::kNoAccidental)
    {
        auto* head = new CNoteChunk(nextId++, position, accidental);
        stem->AddNote(head);
        return head;
    }
    // The measure's key from now on.
    CKeySignatureChunk* setKey(std::uint8_t count, std::uint8_t kind)
    {
        auto* key = new CKeySignatureChunk(nextId++);
        key->SetKey(count, kind, 0);
        key->AddMeasure(measure);
        return key;
    }

    std::uint32_t nextId = 1000;
    CScore score;
    CPart* part = new CPart(nextId++);
    CMeasure* measure = nullptr;
};

} // namespace vl::test
