#include "host/SoundHost.h"
#include "midi/Midi.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

namespace {

using vl::test::ScoreGrid;

// A song attached to its score locks its channels exactly while the native sound engine is the host.
TEST(SongChannelLock, AttachingAScoreLocksChannelsUnderTheNativeSoundsPlayer)
{
    for (const bool native : {false, true}) {
        vl::sound::SetNativeSoundsPlayerCurrent(native);
        ScoreGrid grid(2, 2);
        CMidi* song = grid.document.GetMidi();
        song->SetDocument(&grid.document);
        grid.document.GetScore()->LinkMidi(song);
        EXPECT_EQ(song->AreChannelsLocked(), native);
    }
    vl::sound::SetNativeSoundsPlayerCurrent(false);
}

} // namespace
