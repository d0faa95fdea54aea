#include "midi/PendingUpdates.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MetaEvent.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using vl::test::FakeSongHost;

namespace {

// An event that logs, when its measure is re-rendered, which measure that was.
class CProbeEvent : public CMidiMetaEvent
{
public:
    CProbeEvent(std::vector<std::string>& log, std::string name)
        : CMidiMetaEvent(0, 1), m_log(log), m_name(std::move(name))
    {
    }
    void RefreshFromScore() override { m_log.push_back(m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Two parts: the first with tracks 0-3 over three systems, the second with one track.
struct Grid
{
    FakeSongHost host;
    CMidi song;
    std::vector<std::string> log;

    Grid()
    {
        song.SetDocument(&host);
        CMidiPart* part = song.CreatePart(0);
        for (int t = 1; t < 4; ++t)
            part->AppendTrack(new CMidiTrack(song.AllocateObjectId(), part, false));
        for (int s = 0; s < 3; ++s)
            part->AppendSystem(true);
        for (int t = 0; t < 4; ++t)
            for (int s = 0; s < 3; ++s)
                measure(t, s)->AddEvent(
                    new CProbeEvent(log, "s" + std::to_string(s) + "t" + std::to_string(t)));
    }
    CMidiPart* part() const { return song.GetPart(0); }
    CMidiMeasure* measure(int track, int system) const
    {
        return part()->GetSystem(system)->GetMeasureAt(track);
    }
};

} // namespace

TEST(CMidiPendingUpdates, CommitRendersEachMarkedMeasureOnceInSystemOrder)
{
    Grid g;
    // Marked out of order, some twice; the first track's measure of each touched system joins.
    g.measure(1, 2)->Invalidate(true);
    g.measure(3, 0)->Invalidate(true);
    g.measure(1, 0)->Invalidate(false);
    g.measure(3, 0)->Invalidate(true);
    g.measure(2, 2)->Invalidate(true);
    g.measure(1, 2)->Invalidate(false);
    EXPECT_EQ(g.part()->GetPendingUpdates().GetMeasures().size(), 4u);

    g.measure(1, 2)->CommitChanges(true);
    EXPECT_EQ(g.log, (std::vector<std::string>{"s0t3", "s0t1", "s0t0", "s2t2", "s2t1", "s2t0"}));
    EXPECT_TRUE(g.part()->GetPendingUpdates().IsEmpty());

    // Nothing waits: a second commit renders nothing.
    g.log.clear();
    g.song.CommitAllChanges(true);
    EXPECT_TRUE(g.log.empty());
}

TEST(CMidiPendingUpdates, MeasuresThatLeaveAreNotRendered)
{
    Grid g;
    g.measure(2, 1)->Invalidate(false);
    g.measure(3, 2)->Invalidate(false);
    CMidiPendingUpdates& pending = g.part()->GetPendingUpdates();
    // A removed measure leaves the set; so do the measures of a removed track.
    g.part()->GetTrack(2)->RemoveMeasure(g.measure(2, 1));
    g.part()->RemoveTrack(g.part()->GetTrack(3), true);
    EXPECT_TRUE(pending.IsEmpty());

    g.measure(1, 1)->Invalidate(false);
    pending.Remove(g.measure(1, 1));
    g.song.CommitAllChanges(false);
    EXPECT_TRUE(g.log.empty());
}

TEST(CMidiPendingUpdates, AKeptTrackOutlivesItsPart)
{
    CMidiTrack* kept = nullptr;
    {
        Grid g;
        kept = g.part()->GetTrack(2);
        kept->GetFirstMeasure()->Invalidate(false);
        g.part()->RemoveTrack(kept, false);
        EXPECT_TRUE(g.part()->GetPendingUpdates().IsEmpty());
        EXPECT_EQ(kept->GetPart(), nullptr);
        EXPECT_EQ(kept->GetFirstMeasure()->GetSystem(), nullptr);
    }
    // The part and its systems are gone; the track and its measures still go cleanly.
    EXPECT_EQ(kept->GetMeasureCount(), 3);
    delete kept;
}

TEST(CMidiPendingUpdates, WithoutATrackNothingIsEntered)
{
    CMidiMeasure loose(1);
    loose.Invalidate(true);
    loose.CommitChanges(true);
    SUCCEED();
}
