#pragma once
// The staff-by-system grid that the score benchmarks generate before filling it.

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <cstdint>

namespace vl::bench {

// Fills grid with staves x systems measures, numbering every object from id on; fill(measure, system,
// staff) then runs on each measure just attached, system by system.
template <class Fill>
void buildGrid(CSystemManager& grid, std::uint32_t& id, int staves, int systems, Fill&& fill)
{
    for (int s = 0; s < staves; ++s) {
        auto* staff = new CStaff(id++);
        grid.InsertStaff(s, staff);
        staff->Init(&grid, s, 0);
    }
    for (int y = 0; y < systems; ++y) {
        auto* system = new CSystem(id++);
        grid.InsertSystem(y, system);
        for (int s = 0; s < staves; ++s) {
            auto* measure = new CMeasure(id++);
            measure->AttachToGrid(system, grid.GetStaff(s));
            fill(measure, y, s);
        }
    }
}

// Adds a part of staves x systems shown measures, each with eight eighth notes, drawing ids from the
// counter: the generated score of the save and layout benchmarks (20 x 400 is about a hundred pages).
inline CPart* addNotedPart(CScore& score, std::uint32_t& id, int staves, int systems)
{
    auto* part = new CPart(id++);
    buildGrid(part->GetSystemManager(), id, staves, systems, [&](CMeasure* measure, int y, int s) {
        measure->SetShown(true);
        for (int e = 0; e < 8; ++e) {
            auto* event = new CVerticalEventChunk(id++);
            event->SetPosition(static_cast<std::uint32_t>(e * 4096 + 1));
            event->AttachToMeasure(measure);
            auto* stem = new CStemChunk(id++, 5, 0);
            stem->AddNote(new CNoteChunk(id++, 0x88000u + static_cast<std::uint32_t>((e + y + s) % 9), 0));
            stem->SetVerticalEvent(event);
        }
    });
    score.AddPart(part);
    return part;
}

} // namespace vl::bench
