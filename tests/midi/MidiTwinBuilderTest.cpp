#include "midi/MidiTwinBuilder.h"

#include "elements/TimeSignatureChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "platform/core/ExactCast.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vl::test::ScoreGrid;

// Two staves and an ossia staff over three systems: cut time from the second system, a two-bar rest in
// the third.
struct AttachedScore : ScoreGrid
{
    AttachedScore() : ScoreGrid(3, 3)
    {
        staff(0)->SetName("Flute");
        staff(2)->SetOssiaKind(1);
        part->SetName("Winds");
        CUndoTransaction& t = transaction();
        t.Begin(0);
        CTimeSignatureChunk::CreateInSystem(&t, system(1), 800)->Change(&t, 2, 0, 1);
        t.End();
        system(2)->SetMultiRestCount(2);
        song()->SetDocument(&document);
        document.GetScore()->LinkMidi(song());
    }

    CMidi* song() { return document.GetMidi(); }
    CMidiPart* midiPart() { return song()->GetPart(0); }
};

TEST(MidiTwinBuilder, TheSongIsTheScoresTwinObjectForObject)
{
    AttachedScore score;
    CMidi* song = score.song();
    ASSERT_EQ(song->GetScore(), score.document.GetScore());
    ASSERT_EQ(song->GetPartCount(), 1);
    CMidiPart* part = score.midiPart();
    EXPECT_EQ(part->GetId(), score.part->GetId());
    EXPECT_EQ(part->GetPeer(), score.part);
    EXPECT_EQ(part->GetName(), CString("Winds"));

    // The part's own first track, then one track per staff; the ossia staff has none.
    ASSERT_EQ(part->GetTrackCount(), 3);
    for (int s = 0; s < 2; ++s) {
        CMidiTrack* track = part->GetTrack(s + 1);
        EXPECT_EQ(track->GetId(), score.staff(s)->GetId());
        EXPECT_EQ(track->GetStaff(), score.staff(s));
        ASSERT_EQ(track->GetMeasureCount(), 3);
        int y = 0;
        for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext(), ++y) {
            EXPECT_EQ(m->GetScoreMeasure(), score.at(s, y));
            EXPECT_EQ(m->GetId(), score.at(s, y)->GetId());
            EXPECT_EQ(m->GetSystem()->GetPeer(), score.system(y));
        }
    }
    CString name;
    part->GetTrack(1)->GetName(&name);
    EXPECT_EQ(name, CString("Flute"));

    // 4/4 without a time signature, a lone 2 as 2/2, the multi-measure rest counting two bars.
    CMidiSystem* first = part->GetFirstSystem();
    EXPECT_EQ(first->GetNumerator(), 4);
    EXPECT_EQ(first->GetDenominator(), 4);
    EXPECT_EQ(first->GetNext()->GetNumerator(), 2);
    EXPECT_EQ(first->GetNext()->GetDenominator(), 2);
    EXPECT_EQ(first->GetNext()->GetNext()->GetBarCount(), 2);
    EXPECT_EQ(first->GetNext()->GetNext()->GetStartTick(), 480 + 480);
    EXPECT_EQ(song->GetEndTime(), 480 + 480 + 2 * 480);
}

TEST(MidiTwinBuilder, AttachingAgainKeepsTheTwinsAndDestroyingUnlinks)
{
    AttachedScore score;
    CMidiPart* part = score.midiPart();
    score.document.GetScore()->LinkMidi(score.song());
    EXPECT_EQ(score.midiPart(), part);

    // A system deleted from the score takes its twin and its measures' twins along; undo brings them back
    // under their ids.
    const std::uint32_t systemId = score.system(0)->GetId();
    const std::uint32_t measureId = score.at(0, 0)->GetId();
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    score.system(0)->Delete(&t);
    t.End();
    auto expectTwins = [&] {
        ASSERT_EQ(part->GetSystemCount(), score.grid().GetSystemCount());
        for (int y = 0; y < part->GetSystemCount(); ++y)
            EXPECT_EQ(part->GetSystem(y)->GetPeer(), score.system(y));
        for (int tr = 0; tr < part->GetTrackCount(); ++tr)
            EXPECT_EQ(part->GetTrack(tr)->GetMeasureCount(), part->GetSystemCount());
    };
    expectTwins();
    ASSERT_TRUE(score.undo().Undo());
    expectTwins();
    EXPECT_EQ(part->GetFirstSystem()->GetId(), systemId);
    EXPECT_EQ(part->GetTrack(1)->GetFirstMeasure()->GetId(), measureId);
    EXPECT_EQ(part->GetTrack(1)->GetFirstMeasure()->GetScoreMeasure(), score.at(0, 0));

    score.song()->AttachScore(nullptr);
    EXPECT_EQ(score.song()->GetScore(), nullptr);
    EXPECT_EQ(score.document.GetScore()->GetPeer(), nullptr);
}

TEST(MidiTwinBuilder, TheSongTempoIsTheScoresDefaultInQuarters)
{
    struct Case
    {
        int code, dots, bpm, quarters;
    } cases[] = {{4, 0, 120, 120}, {4, 1, 60, 90}, {5, 0, 120, 60}, {3, 0, 60, 120}, {0, 0, 100, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertTempoToQuarters(c.code, c.dots, c.bpm), c.quarters) << c.code << "/" << c.dots;
        EXPECT_EQ(ConvertTempoFromQuarters(c.quarters, c.code, c.dots), c.bpm) << c.code << "/" << c.dots;
    }

    ScoreGrid score(1, 2);
    score.document.GetScore()->SetDefaultTempo(4, 1, 60);
    score.document.GetMidi()->SetDocument(&score.document);
    score.document.GetScore()->LinkMidi(score.document.GetMidi());
    ASSERT_NE(score.document.GetMidi()->GetTempoEvent(), nullptr);
    EXPECT_EQ(score.document.GetMidi()->GetTempoEvent()->GetBeatsPerMinute(), 90);
}

TEST(MidiTwinBuilder, AScoreWithoutPartsLeavesTheSongEmpty)
{
    CVelmora4Doc document;
    document.GetMidi()->SetDocument(&document);
    document.GetScore()->LinkMidi(document.GetMidi());
    EXPECT_EQ(document.GetMidi()->GetPartCount(), 0);
}

} // namespace

namespace {

// Every event of the song in its order: its absolute tick and bytes, and for a note its played length,
// written span and whether it is tied on or from.
std::vector<std::string> songEvents(const CMidi& song)
{
    std::vector<std::string> out;
    for (int p = 0; p < song.GetPartCount(); ++p)
        for (int t = 0; t < song.GetPart(p)->GetTrackCount(); ++t)
            for (CMidiMeasure* m = song.GetPart(p)->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext()) {
                out.push_back("measure " + std::to_string(p) + "/" + std::to_string(t));
                for (const CMidiTrackEvent* event : m->GetEvents()) {
                    CMidiByteBuffer buffer(0, nullptr);
                    event->WriteBytes(buffer, 0);
                    std::string line = std::to_string(event->GetAbsoluteTime()) + ":";
                    for (int i = 0; i < buffer.GetSize(); ++i)
                        line += std::to_string(buffer.GetData()[i]) + ",";
                    if (const auto* note = dynamic_cast<const CMidiNote*>(event))
                        line += " " + std::to_string(note->GetDuration()) + " " +
                                std::to_string(note->GetTime2()) + " " +
                                std::to_string(note->GetDuration2()) + (note->GetTieNext() ? " on" : "") +
                                (note->GetTiePrev() ? " from" : "");
                    out.push_back(line);
                }
            }
    return out;
}

struct BuiltSongCase
{
    const char* file; // under tests/data
    std::vector<std::string> run;
};

} // namespace

// The build makes each note from its head once and then renders the groups: what renders of other measures
// and refreshes leave stays as when every note was read again before the groups rendered.
TEST(MidiTwinBuilder, TheBuiltSongKeepsTheRendersOfOtherMeasuresAndTheOrderOfEqualTicks)
{
    const BuiltSongCase cases[] = {
        // A lyric at a note's tick goes before the note, as the note's refresh placed it.
        {"musicxml/collection/hand/lyrics.musicxml",
         {"0:255,89,2,0,0,", "0:255,5,3,72,97,108,", "0:144,72,85, 120 0 120", "120:128,72,64,"}},
        // A note tied on from the measure before keeps the velocity of the hairpin rendered there.
        {"musicxml/musescore/dev-l3-004.xml",
         {"measure 0/1", "3960:144,79,72, 120 0 120", "3960:144,63,72, 120 0 120 from", "4080:128,79,64,"}},
        // The accelerando over the bar line and the tie through it.
        {"score/lines.zar",
         {"462:144,82,86, 18 30 30 on", "measure 0/1", "480:144,82,86, 22 0 22 from",
          "480:144,83,65, 60 0 60", "502:128,82,64,", "540:128,83,64,", "540:144,83,62, 60 60 60"}},
    };
    for (const BuiltSongCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = vl::test::sourceDir() + "/tests/data/" + c.file;
        CString message;
        std::unique_ptr<CScore> score;
        if (std::string_view(c.file).ends_with(".zar")) {
            score = vl::readScoreFile(CString(path), nullptr, message);
        } else {
            score = std::make_unique<CScore>();
            if (!score->ImportMusicXml(CString(path), nullptr, message))
                score.reset();
        }
        ASSERT_TRUE(score) << message.str();
        CMidi song;
        score->LinkMidi(&song);
        const std::vector<std::string> events = songEvents(song);
        EXPECT_NE(std::search(events.begin(), events.end(), c.run.begin(), c.run.end()), events.end());
    }
}

// The end of a built track stands after its last measure, and was made with the first measure, so that it
// is numbered before every note the build makes afterwards.
TEST(MidiTwinBuilder, EachBuiltTrackEndsAfterItsLastMeasureAndItsEndIsNumberedBeforeItsNotes)
{
    // The document numbers the song's objects.
    CVelmora4Doc document;
    CString message;
    std::unique_ptr<CScore> score =
        vl::readScoreFile(CString(vl::test::sourceDir() + "/tests/data/score/lines.zar"), &document, message);
    ASSERT_TRUE(score) << message.str();
    CMidi song;
    score->LinkMidi(&song);
    int notes = 0;
    ASSERT_GT(song.GetPartCount(), 0);
    for (int p = 0; p < song.GetPartCount(); ++p)
        for (int t = 1; t < song.GetPart(p)->GetTrackCount(); ++t) {
            SCOPED_TRACE(t);
            CMidiTrack* track = song.GetPart(p)->GetTrack(t);
            const CMidiMetaEOT* end = track->GetEndOfTrack();
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(end->GetMeasure(), track->GetLastMeasure());
            EXPECT_EQ(end->GetAbsoluteTime(), song.GetPart(p)->GetEndTime());
            for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
                for (const CMidiTrackEvent* event : m->GetEvents())
                    if (vl::exactCast<CMidiNote>(event)) {
                        EXPECT_LT(end->GetId(), event->GetId());
                        ++notes;
                    }
        }
    EXPECT_GT(notes, 0);
}
