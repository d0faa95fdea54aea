#pragma once
// A document whose score has one part, one staff and one system holding one measure (id 40), into which
// tests put vertical events and their voices; new objects draw ids from the document's counter.

#include "app/Velmora4Doc.h"
#include "elements/RestChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"

#include <cstdint>
#include <vector>

namespace vl::test {

struct VoiceFixture
{
    VoiceFixture()
    {
        *document.GetIdCounter() = 1000;
        auto* part = new CPart(10);
        document.GetScore()->AddPart(part);
        CSystemManager& manager = part->GetSystemManager();
        auto* staff = new CStaff(20);
        manager.InsertStaff(0, staff);
        staff->Init(&manager, 0, 0);
        auto* system = new CSystem(30);
        manager.InsertSystem(0, system);
        measure = new CMeasure(40);
        measure->AttachToGrid(system, staff);
    }

    CVerticalEventChunk* AddEvent(std::uint32_t id, std::uint32_t position)
    {
        auto* event = new CVerticalEventChunk(id);
        event->SetPosition(position);
        event->AttachToMeasure(measure);
        return event;
    }
    // A rest placed directly (no undo) in the slot; null when the event refused it.
    static CRestChunk* AddRest(CVerticalEventChunk* event, std::uint32_t id, int code, int slot = -1)
    {
        auto* rest = new CRestChunk(id, code, 0);
        rest->SetVoiceSlot(slot);
        if (rest->SetVerticalEvent(event))
            return rest;
        delete rest;
        return nullptr;
    }
    // The measure's record with every element's, as a save writes them.
    std::vector<BYTE> Saved() const
    {
        CScoreWriteStream out;
        measure->WriteRecord(out, false);
        return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    }
    CUndoTransaction& Transaction() { return document.GetTransaction(); }
    CUndoList& Undo() { return document.GetUndoList(); }

    CVelmora4Doc document;
    CMeasure* measure = nullptr;
};

} // namespace vl::test
