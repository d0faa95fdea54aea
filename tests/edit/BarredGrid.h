#pragma once
// The edit grid barred as a real score is: a barline between every two systems and one at the end, so
// that commands which add or take systems out find and give back the barlines a saved score has.

#include "elements/BarlineChunk.h"
#include "tests/edit/EditGrid.h"

namespace vl::test {

struct BarredGrid : EditGrid
{
    BarredGrid(int staves, int systems) : EditGrid(staves, systems)
    {
        for (int y = 0; y + 1 < systems; ++y)
            barlineAfter(y);
        auto* end = new CBarlineChunk(nextId++, CBarlineChunk::kFinal);
        end->AttachToSystem(system(systems - 1), CBarlineChunk::kSystemBefore);
    }
};

} // namespace vl::test
