/*
 * Checks a MIDI song's tick arithmetic, the numbering of its parts and tracks, and the notices it
 * sends when its structure changes. Most tests start from SongFixture, which gives the song a fake
 * host, one part and a system for each time signature. Expected times follow from 120 ticks a
 * quarter, so a 4/4 bar is 480 ticks and a 3/4 bar 360. Notices land in the host's list and stops
 * in the fake play control, where the tests read them back.
 */
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MetaEvent.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

using vl::test::FakePlayControl;
using vl::test::FakeSongHost;
using namespace vl::midi;

namespace {

// A song of one part whose systems have the given time signatures (numerator/denominator pairs).
struct SongFixture
{
    // Declared before the song, so destroyed after it: the song keeps using the host it was given.
    FakeSongHost host;
    CMidi song;
    CMidiPart* part = nullptr;

    explicit SongFixture(std::initializer_list<std::pair<int, int>> signatures)
    {
        song.SetDocument(&host);
        part = song.CreatePart(0);
        for (auto [num, den] : signatures)
            part->AppendSystem(true)->SetTimeSignature(num, den, 120, 8);
        // Building the song already sends notices; dropping them lets a test compare the complete
        // list with its own steps.
        host.notices.clear();
    }
};

} // namespace

TEST(CMidi, NewSongDefaults)
{
    CMidi song;
    EXPECT_EQ(song.GetTicksPerQuarter(), 120);
    EXPECT_EQ(song.GetPlayRangeStartTime(), 0);
    EXPECT_EQ(song.GetPlayRangeEndTime(), song.GetEndTime() + 1);
    EXPECT_EQ(song.GetCursorTime(), -1);
    EXPECT_EQ(song.GetSnapCommand(), 22404);
    // The grid does not follow from the default command: setting 22404 explicitly gives 60 ticks,
    // but a new song starts at 1.
    EXPECT_EQ(song.GetSnapTicks(), 1);
    for (int device = 0; device < CMidi::kDeviceCount; ++device) {
        EXPECT_EQ(song.GetDeviceVolumeLeft(device), 65535u);
        EXPECT_EQ(song.GetDeviceVolumeRight(device), 65535u);
    }
    // Without a document ids are 0 and there is no part to ask for times.
    EXPECT_EQ(song.AllocateObjectId(), 0u);
    EXPECT_EQ(song.FormatTime(100), CString());
    EXPECT_EQ(song.GetMeasureCount(), 0);
}

TEST(CMidi, SnapGridsNoteValuesAndConsoleLimits)
{
    CMidi song;
    const struct
    {
        int command;
        int ticks;
    } snaps[] = {{22405, 40}, {22401, 1}, {22402, 480}, {22404, 60}, {22410, 10}, {12345, 3}};
    for (auto [command, ticks] : snaps) {
        song.SetSnapCommand(command);
        EXPECT_EQ(song.GetSnapTicks(), ticks) << command;
    }
    // The argument is a step, not a denominator. The values fit 960 halved once for each step
    // after the first: step 4 gives 960 / 8 = 120, step 7 gives 960 / 64 = 15.
    EXPECT_EQ(song.GetNoteValueTicks(1), 960);
    EXPECT_EQ(song.GetNoteValueTicks(4), 120);
    EXPECT_EQ(song.GetNoteValueTicks(7), 15);

    song.SetTransposition(30);
    EXPECT_EQ(song.GetTransposition(), 24);
    song.SetTransposition(-30);
    EXPECT_EQ(song.GetTransposition(), -24);

    // The volume comes first, the device second. Devices -1 and 32 are out of range and read as 0,
    // not as the initial 65535; 31 is still valid.
    song.SetDeviceVolumeLeft(7, 32);
    song.SetDeviceVolumeRight(7, -1);
    EXPECT_EQ(song.GetDeviceVolumeLeft(-1), 0u);
    EXPECT_EQ(song.GetDeviceVolumeRight(32), 0u);
    song.SetDeviceVolumeLeft(7, 31);
    EXPECT_EQ(song.GetDeviceVolumeLeft(31), 7u);

    // The ticks per quarter come first: 240 ticks are two quarters of 500000 microseconds, which
    // is 1000 ms.
    EXPECT_EQ(TicksToMilliseconds(120, 240, 500000), 1000);
}

TEST(CMidiPart, TicksAndMeasureBeatTickAcrossFourFourAndThreeFour)
{
    SongFixture f({{4, 4}, {3, 4}, {3, 4}});
    CMidiPart& part = *f.part;
    ASSERT_EQ(part.GetSystemCount(), 3);
    EXPECT_EQ(part.GetSystem(0)->GetStartTick(), 0);
    EXPECT_EQ(part.GetSystem(1)->GetStartTick(), 480);
    EXPECT_EQ(part.GetSystem(2)->GetStartTick(), 840);
    EXPECT_EQ(part.GetEndTime(), 1200);

    // The numbers count from 0, while the text counts measures and beats from 1. Tick 839 is 359
    // into the second bar, or 2 * 120 + 119, hence "2:3:0119". Tick 1570 is 370 past the end at
    // 1200: one more 3/4 bar and 10 ticks.
    const struct
    {
        int tick, measure, beat, inBeat;
        const char* text;
    } cases[] = {
        {0, 0, 0, 0, "1:1:0000"},
        {130, 0, 1, 10, "1:2:0010"},
        {480, 1, 0, 0, "2:1:0000"},
        {839, 1, 2, 119, "2:3:0119"},
        {960, 2, 1, 0, "3:2:0000"},
        // Beyond the last system its 3/4 bars go on.
        {1200, 3, 0, 0, "4:1:0000"},
        {1570, 4, 0, 10, "5:1:0010"},
    };
    for (const auto& c : cases) {
        int measure = -1, beat = -1, inBeat = -1;
        part.SplitTime(c.tick, &measure, &beat, &inBeat);
        EXPECT_EQ(measure, c.measure) << c.tick;
        EXPECT_EQ(beat, c.beat) << c.tick;
        EXPECT_EQ(inBeat, c.inBeat) << c.tick;
        EXPECT_EQ(part.JoinTime(c.measure, c.beat, c.inBeat), c.tick) << c.tick;
        EXPECT_EQ(part.FormatTime(c.tick), CString(c.text));
        EXPECT_EQ(part.ParseTime(c.text), c.tick) << c.text;
    }
    // Five beats after the first bar carry one measure: bar 1, bar 2 and one beat of 3/4.
    EXPECT_EQ(part.JoinTime(1, 5, 0), 480 + 360 + 120);
    EXPECT_EQ(part.JoinTime(-1, 0, 0), 0);

    // The song delegates to its first part; its measure count rounds a partial bar up.
    EXPECT_EQ(f.song.FormatTime(130), CString("1:2:0010"));
    EXPECT_EQ(f.song.GetMeasureCount(), 3);
    part.AppendSystem(true)->SetBarCount(1);
    EXPECT_EQ(f.song.GetMeasureCount(), 4);
}

TEST(CMidiPart, TimeTextsInTheTickDisplay)
{
    SongFixture f({{4, 4}});
    // The display mode is global, not part of the song, so it must be set back below or later
    // tests would see plain ticks.
    SetTimeDisplay(kTimeDisplayTicks);
    EXPECT_EQ(f.part->FormatTime(130), CString("130"));
    EXPECT_EQ(f.part->ParseTime("12abc"), 12);
    EXPECT_EQ(f.part->ParseTime("abc"), -1);
    EXPECT_EQ(f.part->ParseTime("0"), 0);
    EXPECT_EQ(f.part->ParseTime("0x"), -1);
    SetTimeDisplay(0);
    EXPECT_EQ(f.part->ParseTime("1"), -1); // a beat is needed
    // A missing tick field counts as 0. Measures count from 1, so a text naming measure 0 gives
    // -1.
    EXPECT_EQ(f.part->ParseTime("2:1"), 480);
    EXPECT_EQ(f.part->ParseTime("0:1:0"), -1);
}

TEST(CMidi, PlayRangeIsClampedToTheSong)
{
    SongFixture f({{4, 4}, {4, 4}, {4, 4}, {4, 4}});
    // Bars count from 0 and the last one is included. 5 and 2 are put in order and 5 is cut to bar
    // 3, so the range runs from 2 * 480 to the end of bar 3 at 4 * 480.
    f.song.SetPlayRange(5, 2, false);
    EXPECT_EQ(f.song.GetPlayRangeStartTime(), 2 * 480);
    EXPECT_EQ(f.song.GetPlayRangeEndTime(), 4 * 480);
    f.song.SetPlayRange(-3, 0, false);
    EXPECT_EQ(f.song.GetPlayRangeStartTime(), 0);
    EXPECT_EQ(f.song.GetPlayRangeEndTime(), 480);
}

TEST(CMidi, ViewsHearOfPartsAndTracksInOrder)
{
    SongFixture f({{4, 4}});
    CMidiPart* second = f.song.CreatePart(1);
    ASSERT_NE(second, nullptr);
    // Inserting a part tells the views once; its fresh first track follows.
    EXPECT_EQ(f.host.codes(), (std::vector<DWORD>{kPartInserted, kTrackInserted}));
    EXPECT_EQ(second->GetIndex(), 1);
    EXPECT_EQ(second->GetFirstTrackNumber(), 1);

    f.host.notices.clear();
    auto* track = new CMidiTrack(f.song.AllocateObjectId(), f.part, false);
    f.part->AppendTrack(track);
    EXPECT_EQ(second->GetFirstTrackNumber(), 2);
    const std::uint32_t trackId = track->GetId();
    f.part->RemoveTrack(track, true);
    EXPECT_EQ(second->GetFirstTrackNumber(), 1);

    const std::uint32_t firstId = f.part->GetId();
    f.song.RemovePart(f.part, true);
    // Removing the part reports the part alone: no notices come for the track it still holds.
    ASSERT_EQ(f.host.notices.size(), 5u);
    EXPECT_EQ(f.host.codes(), (std::vector<DWORD>{kTrackInserted, kTrackRemoving, kTrackRemoved,
                                                  kPartRemoving, kPartRemoved}));
    // Both removal notices carry the id, so the one sent after the object has gone can still be
    // matched.
    EXPECT_EQ(f.host.notices[1].objectId, trackId);
    EXPECT_EQ(f.host.notices[2].objectId, trackId);
    EXPECT_EQ(f.host.notices[3].objectId, firstId);
    EXPECT_EQ(f.host.notices[4].objectId, firstId);
    for (const auto& notice : f.host.notices)
        EXPECT_EQ(notice.code, notice.hintCode);
    // The later part moved up.
    EXPECT_EQ(second->GetIndex(), 0);
    EXPECT_EQ(second->GetFirstTrackNumber(), 0);
    EXPECT_EQ(f.song.GetPart(0), second);
}

TEST(CMidi, StructuralChangesStopPlaybackButNotRecording)
{
    SongFixture f({{4, 4}});
    FakePlayControl play;
    f.song.SetPlayControl(&play);
    play.playing = true;
    f.part->AppendSystem(true);
    EXPECT_FALSE(play.playing);
    EXPECT_EQ(play.stops, 1);

    play.playing = true;
    // While recording, structural changes leave playback running, so the stop count stays at 1.
    play.recording = true;
    f.song.CreatePart(1);
    f.part->RemoveTrack(f.part->GetFirstTrack(), true);
    EXPECT_TRUE(play.playing);
    EXPECT_EQ(play.stops, 1);
    // A recording run hears of a system before it leaves the part.
    const int systems = f.part->GetSystemCount();
    CMidiSystem* last = f.part->GetSystem(systems - 1);
    // The part lets go of the system without deleting it, so the caller does that.
    f.part->RemoveSystem(last, true);
    delete last;
    EXPECT_EQ(play.systemsAtRemoval, std::vector<int>{systems});
    EXPECT_TRUE(play.playing);
    // play is destroyed before the fixture, so the song must drop its pointer first.
    f.song.SetPlayControl(nullptr);
}

TEST(CMidi, NeighbouringPartsAndTracks)
{
    SongFixture f({{4, 4}});
    CMidiPart* empty = f.song.CreatePart(1);
    empty->RemoveTrack(empty->GetFirstTrack(), true);
    CMidiPart* third = f.song.CreatePart(2);
    auto* extra = new CMidiTrack(f.song.AllocateObjectId(), third, false);
    third->AppendTrack(extra);

    CMidiTrack* first = f.part->GetFirstTrack();
    // A null track asks for the first one going forward and the last one going back.
    EXPECT_EQ(f.song.GetNextTrack(nullptr), first);
    EXPECT_EQ(f.song.GetNextTrack(first), third->GetFirstTrack()); // the empty part is passed over
    EXPECT_EQ(f.song.GetNextTrack(extra), nullptr);
    EXPECT_EQ(f.song.GetPrevTrack(nullptr), extra);
    EXPECT_EQ(f.song.GetPrevTrack(third->GetFirstTrack()), first);
    EXPECT_EQ(f.song.GetPrevPart(nullptr), third);
    EXPECT_EQ(f.song.GetNextPart(third), nullptr);
    EXPECT_EQ(f.song.FindPartById(empty->GetId()), empty);
    // The part without tracks adds nothing to the count: first is 0, the third part's own track 1,
    // extra 2.
    EXPECT_EQ(extra->GetSongNumber(), 2);
}
