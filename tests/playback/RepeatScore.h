#pragma once
// A score that plays a system twice: one staff over three systems of one 4/4 bar, a closing repeat after
// the first.

#include "elements/BarlineChunk.h"
#include "midi/Midi.h"
#include "score/Score.h"
#include "tests/elements/SpannerFixture.h"

namespace vl::test {

// One staff over three systems of one 4/4 bar (480 ticks); the barline after the first system closes a
// repeat, so the play order is system 0, system 0 again, system 1, system 2.
struct RepeatScore : SpannerFixture
{
    RepeatScore() : SpannerFixture(1, 3)
    {
        // Every barline is shared by the systems on its sides, as in a read score: the play order reads
        // a closing repeat from the end barline of the system it closes.
        const int count = grid().GetSystemCount();
        for (int b = 0; b <= count; ++b) {
            auto* barline = new CBarlineChunk(nextId++, CBarlineChunk::kSingle);
            if (b > 0)
                barline->AttachToSystem(system(b - 1), CBarlineChunk::kSystemBefore);
            if (b < count)
                barline->AttachToSystem(system(b), CBarlineChunk::kSystemAfter);
        }
        system(0)->GetEndBarline()->SetParamDirect(CBarlineChunk::kParamKind, CBarlineChunk::kRightRepeat);
    }
    CMidi* build()
    {
        for (int y = 0; y < grid().GetSystemCount(); ++y)
            at(0, y)->ComputeEventTimes();
        CMidi* song = document.GetMidi();
        song->SetDocument(&document);
        document.GetScore()->LinkMidi(song);
        return song;
    }
};

} // namespace vl::test
