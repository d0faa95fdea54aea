#pragma once
// The staff-by-system grid that the score benchmarks generate before filling it.

#include "score/Measure.h"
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

} // namespace vl::bench
