// The grid's voice table: which voices of its staves have instruments, taken before a change and used to
// give instruments to exactly the voices that had none.

#include "midi/MidiInstrument.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

using vl::test::ScoreGrid;

TEST(CSystemManager, VoiceTableKeepsWhichVoicesHaveInstruments)
{
    ScoreGrid f(3, 1);
    f.staff(1)->AttachVoiceInstrument(nullptr, 2);
    f.staff(2)->AttachVoiceInstrument(nullptr, 0);
    f.staff(2)->AttachVoiceInstrument(nullptr, 3);

    CSystemManager::VoiceTable table;
    table[50][1] = f.staff(0)->GetVoiceSlot(0); // stale entries are cleared
    f.grid().GetVoiceTable(table);
    for (int s = 0; s < 3; ++s)
        for (int v = 0; v < CStaff::kVoices; ++v)
            EXPECT_EQ(table[static_cast<size_t>(s)][static_cast<size_t>(v)], f.staff(s)->GetVoiceSlot(v))
                << s << "/" << v;
    EXPECT_FALSE(table[1][2]);
    EXPECT_FALSE(table[2][0]);
    EXPECT_FALSE(table[50][1]);

    // A voice that gained an instrument since the table was taken keeps it; the others without one get
    // one each; voices that had one keep theirs.
    CMidiInstrument* kept = f.staff(2)->GetVoiceInstrument(0, true);
    const CMidiInstrument* before = f.staff(0)->GetVoiceSlot(1);
    f.grid().FillMissingVoices(&f.transaction(), table);
    EXPECT_EQ(f.staff(2)->GetVoiceSlot(0), kept);
    EXPECT_TRUE(f.staff(1)->GetVoiceSlot(2));
    EXPECT_TRUE(f.staff(2)->GetVoiceSlot(3));
    EXPECT_NE(f.staff(1)->GetVoiceSlot(2), f.staff(2)->GetVoiceSlot(3));
    EXPECT_EQ(f.staff(0)->GetVoiceSlot(1), before);
    EXPECT_EQ(f.staff(1)->GetVoiceSlot(2)->GetStaff(), f.staff(1));
}

TEST(CSystemManager, VoiceTableStopsAtItsHundredStaves)
{
    ScoreGrid f(CSystemManager::kVoiceTableStaves + 2, 1);
    CStaff* last = f.staff(CSystemManager::kVoiceTableStaves + 1);
    last->AttachVoiceInstrument(nullptr, 1);
    CSystemManager::VoiceTable table;
    f.grid().GetVoiceTable(table);
    CSystemManager::VoiceTable none{};
    f.grid().FillMissingVoices(&f.transaction(), none);
    // Past the table nothing is filled in.
    EXPECT_FALSE(last->GetVoiceSlot(1));
    EXPECT_TRUE(table[CSystemManager::kVoiceTableStaves - 1][0]);
}
