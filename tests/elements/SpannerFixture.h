#pragma once
// A scored grid (tests/elements/ScoreGrid.h) into which tests put vertical events with rests and spanners;
// operations draw ids from the document's counter, which starts above the grid's ids.

#include "elements/RestChunk.h"
#include "elements/VerticalEventChunk.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/score/GridFixture.h"

#include <cstdint>
#include <vector>

namespace vl::test {

struct SpannerFixture : ScoreGrid
{
    SpannerFixture(int staffCount, int systemCount) : ScoreGrid(staffCount, systemCount)
    {
        *document.GetIdCounter() = 5000;
    }

    // A column at the position holding a rest of the code in the slot.
    CRestChunk* AddRest(int staff, int system, std::uint32_t position, int code, int slot = 0)
    {
        auto* event = new CVerticalEventChunk(nextId++);
        event->SetPosition(position);
        event->AttachToMeasure(at(staff, system));
        auto* rest = new CRestChunk(nextId++, code, 0);
        rest->SetVoiceSlot(slot);
        EXPECT_TRUE(rest->SetVerticalEvent(event));
        return rest;
    }
};

} // namespace vl::test
