// The automatic drum track: made in the score's drum part when the score gets a drum plan or is
// attached with one, filled from the plan's styles bar by bar, refilled when bars move, and dropped when
// the plan goes to another part or away.

#include "elements/OpScore.h"
#include "elements/TimeSignatureChunk.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "score/records/DrumStyleAssignments.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/midi/MidiInstrumentCheck.h"
#include "tests/midi/MidiTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vl::test::ScoreGrid;
using namespace vl::midi;
using Note = std::tuple<int, int, int, int>; // time in the measure, duration, key, velocity

// A style file: header (magic, version, category, beats, measures, event count), then the events.
std::string styleFile(int beats, int measures, const std::vector<CDrumPatternEvent>& events)
{
    std::string out = "VLDP";
    auto le16 = [&](int v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>((v >> 8) & 0xff);
    };
    le16(1);
    out += '\0';
    le16(beats);
    le16(measures);
    le16(static_cast<int>(events.size()));
    le16(0);
    for (const CDrumPatternEvent& e : events) {
        le16(e.measure);
        out += static_cast<char>(e.beat);
        le16(e.position);
        out += static_cast<char>(e.key);
        le16(e.duration);
        out += static_cast<char>(e.velocity);
    }
    return out;
}

// A private style folder with two styles: "Beat", one bar of kick and a late snare; "Fill", two bars,
// a hat on beat 3, then a long crash.
class DrumTrack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_hadOld = old != nullptr;
        m_old = old ? old : "";
        setenv("XDG_DATA_HOME", m_home.path().c_str(), 1);
        std::filesystem::create_directories(m_home.path() + "/Velmora/Style");
        write("Beat", styleFile(4, 1, {{0, 0, 0, 36, 500, 100}, {0, 1, 500, 38, 250, 80}}));
        write("Fill", styleFile(4, 2, {{0, 2, 0, 42, 1000, 60}, {1, 0, 0, 49, 2000, 120}}));
        plan.Clear();
        plan.AddRange("Beat", 0, 1);
        plan.AddOpenEnded("Fill", 2);
    }
    void TearDown() override
    {
        if (m_hadOld)
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    void write(const std::string& name, const std::string& bytes)
    {
        vl::test::writeFile(m_home.path() + "/Velmora/Style/" + name + ".vld", bytes);
    }

    CDrumStyleAssignments plan;

private:
    vl::test::TempDir m_home;
    std::string m_old;
    bool m_hadOld = false;
};

// One staff over four systems (4/4 bars of 480 ticks); the third system is a two-bar rest.
struct DrumScore : ScoreGrid
{
    DrumScore() : ScoreGrid(1, 4) { system(2)->SetMultiRestCount(2); }
    void attach()
    {
        song()->SetDocument(&document);
        score()->LinkMidi(song());
    }
    CScore* score() { return document.GetScore(); }
    CMidi* song() { return document.GetMidi(); }
    CMidiPart* midiPart() { return song()->GetPart(0); }
};

std::vector<Note> notesOf(const CMidiMeasure* measure)
{
    std::vector<Note> out;
    for (CMidiTrackEvent* e : measure->GetEvents())
        if (auto* n = dynamic_cast<CMidiNote*>(e))
            out.emplace_back(n->GetTime(), n->GetDuration(), n->GetKey(), n->GetVelocity());
    return out;
}

std::vector<std::vector<Note>> measuresOf(const CMidiTrack* track)
{
    std::vector<std::vector<Note>> out;
    for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
        out.push_back(notesOf(m));
    return out;
}

std::vector<BYTE> bytesOf(const CMidiTrackEvent* event)
{
    CMidiByteBuffer buffer(0, nullptr);
    EXPECT_TRUE(event->WriteBytes(buffer, 0));
    return std::vector<BYTE>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

const std::vector<Note> kBeat = {{0, 60, 36, 100}, {180, 30, 38, 80}};
// Bars 2 and 3 in one system: pattern bars 0 and 1 of the fill.
const std::vector<Note> kFillTwoBars = {{240, 120, 42, 60}, {480, 240, 49, 120}};
const std::vector<Note> kFillFirstBar = {{240, 120, 42, 60}};

} // namespace

TEST_F(DrumTrack, ThePlanMakesAFilledTrackInTheDrumPart)
{
    DrumScore score;
    score.attach();
    CMidiPart* part = score.midiPart();
    const int tracks = part->GetTrackCount();
    score.score()->SetDrumAssignments(&plan, score.part);

    ASSERT_EQ(part->GetTrackCount(), tracks + 1);
    CMidiTrack* drums = part->GetTrack(tracks);
    EXPECT_EQ(part->GetExistingAutoDrumTrack(), drums);
    EXPECT_TRUE(drums->IsAutoDrumTrack());
    EXPECT_EQ(drums->GetStaff(), nullptr);
    CString name;
    drums->GetName(&name);
    EXPECT_EQ(name, CString("Automatic drum track"));
    EXPECT_FALSE(part->CanRemoveTrack(drums));

    // Bar 4 is the fill's pattern bar 0 again, counted from the fill's first bar.
    EXPECT_EQ(measuresOf(drums), (std::vector<std::vector<Note>>{kBeat, kBeat, kFillTwoBars, kFillFirstBar}));

    // The notes play on the percussion instrument; the first measure carries the drums' pan, volume and
    // program.
    CMidiInstrument* percussion = score.song()->GetInstrumentList()->GetPercussionInstrument();
    CMidiMeasure* first = drums->GetFirstMeasure();
    CMidiTrackEvent* kick = first->FindNextMatching(nullptr, kNoteOn, -1);
    ASSERT_NE(kick, nullptr);
    // The channel is the percussion instrument's (the channel router gives it its own).
    const BYTE channel = percussion->GetChannel();
    EXPECT_EQ(bytesOf(kick), (std::vector<BYTE>{static_cast<BYTE>(0x90 | channel), 36, 100}));
    CMidiTrackEvent* pan = first->FindNextMatching(nullptr, kController, 10);
    CMidiTrackEvent* volume = first->FindNextMatching(nullptr, kController, 7);
    ASSERT_NE(pan, nullptr);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(bytesOf(pan), (std::vector<BYTE>{static_cast<BYTE>(0xB0 | channel), 10,
                                               static_cast<BYTE>(percussion->GetPan())}));
    EXPECT_EQ(bytesOf(volume), (std::vector<BYTE>{static_cast<BYTE>(0xB0 | channel), 7,
                                                  static_cast<BYTE>(percussion->GetVolume())}));
    EXPECT_NE(first->FindNextMatching(nullptr, kProgramChange, -1), nullptr);
    for (CMidiMeasure* m = drums->GetMeasureByIndex(1); m; m = m->GetNext())
        EXPECT_EQ(m->FindNextMatching(nullptr, kController, -1), nullptr);
    EXPECT_TRUE(vl::test::checkInstrumentCounts(*score.song()).empty());
}

TEST_F(DrumTrack, BarsThatMoveAreRefilled)
{
    DrumScore score;
    score.attach();
    score.score()->SetDrumAssignments(&plan, score.part);
    CMidiTrack* drums = score.midiPart()->GetExistingAutoDrumTrack();
    ASSERT_NE(drums, nullptr);

    // A new first system (as the score's twin gets one) pushes every bar one on: the old bar 1 becomes
    // bar 2, the first fill bar.
    ASSERT_NE(score.midiPart()->CreateSystem(score.song()->AllocateObjectId(), 0, false), nullptr);
    ASSERT_EQ(drums->GetMeasureCount(), 5);
    const Note hat = {240, 120, 42, 60};
    const Note crash = {0, 240, 49, 120};
    const Note lateHat = {720, 120, 42, 60};
    EXPECT_EQ(measuresOf(drums),
              (std::vector<std::vector<Note>>{kBeat, kBeat, {hat}, {crash, lateHat}, {crash}}));
    // The pan and volume stay with the first measure only.
    EXPECT_NE(drums->GetFirstMeasure()->FindNextMatching(nullptr, kController, 10), nullptr);
    EXPECT_EQ(drums->GetMeasureByIndex(1)->FindNextMatching(nullptr, kController, 10), nullptr);

    // The rest system shrinking to one bar pulls the last bar back.
    score.midiPart()->GetSystem(3)->SetBarCount(1);
    EXPECT_EQ(measuresOf(drums), (std::vector<std::vector<Note>>{kBeat, kBeat, {hat}, {crash}, {hat}}));
    EXPECT_TRUE(vl::test::checkInstrumentCounts(*score.song()).empty());
}

TEST_F(DrumTrack, UndoAndAnotherPartOrNoPlanTakeItAway)
{
    DrumScore score;
    score.attach();
    CMidiPart* part = score.midiPart();
    const int tracks = part->GetTrackCount();
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    t.Execute(new COpScoreDrumTrack(score.score(), &plan, score.part));
    t.End();
    ASSERT_NE(part->GetExistingAutoDrumTrack(), nullptr);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(part->GetExistingAutoDrumTrack(), nullptr);
    EXPECT_EQ(part->GetTrackCount(), tracks);
    ASSERT_TRUE(score.undo().Redo());
    ASSERT_NE(part->GetExistingAutoDrumTrack(), nullptr);
    EXPECT_EQ(measuresOf(part->GetExistingAutoDrumTrack()).front(), kBeat);

    // A plan of silence only, or none, makes no track.
    CDrumStyleAssignments silence;
    silence.Clear();
    score.score()->SetDrumAssignments(&silence, score.part);
    EXPECT_EQ(part->GetExistingAutoDrumTrack(), nullptr);
    score.score()->SetDrumAssignments(&plan, score.part);
    score.score()->SetDrumAssignments(nullptr, score.part);
    EXPECT_EQ(part->GetExistingAutoDrumTrack(), nullptr);
    EXPECT_EQ(part->GetTrackCount(), tracks);
    EXPECT_TRUE(vl::test::checkInstrumentCounts(*score.song()).empty());
}

TEST_F(DrumTrack, AScoreAttachedWithAPlanGetsItsTrack)
{
    DrumScore score;
    score.score()->SetDrumAssignments(&plan, score.part);
    score.attach();
    CMidiTrack* drums = score.midiPart()->GetExistingAutoDrumTrack();
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->GetIndex(), score.midiPart()->GetTrackCount() - 1);
    EXPECT_EQ(measuresOf(drums), (std::vector<std::vector<Note>>{kBeat, kBeat, kFillTwoBars, kFillFirstBar}));
    EXPECT_TRUE(vl::test::checkInstrumentCounts(*score.song()).empty());
}

TEST(CMidi, OnlyOnePartHoldsTheDrumTrack)
{
    vl::test::FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiPart* a = song.CreatePart(0);
    CMidiPart* b = song.CreatePart(1);
    for (CMidiPart* part : {a, b}) {
        part->AppendSystem(true);
        part->AppendSystem(true);
    }
    song.SetDrumTrackPart(a);
    CMidiTrack* drums = a->GetExistingAutoDrumTrack();
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->GetMeasureCount(), 2);
    EXPECT_EQ(a->GetSystem(1)->GetMeasure(drums), drums->GetMeasureByIndex(1));
    // Asking again keeps the track.
    EXPECT_EQ(a->GetAutoDrumTrack(), drums);
    EXPECT_EQ(a->GetTrackCount(), 2);

    song.SetDrumTrackPart(b);
    EXPECT_EQ(a->GetExistingAutoDrumTrack(), nullptr);
    EXPECT_EQ(a->GetTrackCount(), 1);
    ASSERT_NE(b->GetExistingAutoDrumTrack(), nullptr);
    // A new system gets a drum measure too.
    b->AppendSystem(true);
    EXPECT_EQ(b->GetExistingAutoDrumTrack()->GetMeasureCount(), 3);

    // Removing the track by hand forgets it; no part at all takes it away.
    b->RemoveTrack(b->GetExistingAutoDrumTrack(), true);
    EXPECT_EQ(b->GetExistingAutoDrumTrack(), nullptr);
    song.SetDrumTrackPart(b);
    song.SetDrumTrackPart(nullptr);
    EXPECT_EQ(b->GetExistingAutoDrumTrack(), nullptr);
    EXPECT_EQ(b->GetTrackCount(), 1);
    CMidi other;
    song.SetDrumTrackPart(other.CreatePart(0));
    EXPECT_EQ(b->GetExistingAutoDrumTrack(), nullptr);
}
