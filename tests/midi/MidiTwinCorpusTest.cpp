// The engraved cases of the shared corpus imported from the MusicXML they were engraved from, their song
// built: every note of a page's truth has one MIDI note in its measure with its key, written time and written
// length (120 ticks a quarter), and a tie from it links that note forward. Grace notes and tablature staves
// are left out; measures are compared one by one, as the truth's repeats are not unfolded.
#include "app/Velmora4Doc.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiElementTwins.h"
#include "midi/MidiMeasure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/support/OmrTruth.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kMidiTwinCorpusTicksPerWhole = 480;

int ticksOfFraction(const QString& text)
{
    return static_cast<int>(vl::test::ticksOfFraction(text, kMidiTwinCorpusTicksPerWhole));
}

// "time key length" of a note, with " tied" when it goes on in a tied note.
std::string entry(int time, int key, int length, bool tied)
{
    return std::to_string(time) + " " + std::to_string(key) + " " + std::to_string(length) +
           (tied ? " tied" : "");
}

std::vector<std::string> truthNoteEntries(const QJsonArray& events)
{
    std::vector<std::string> out;
    for (const QJsonValue& value : events) {
        const QJsonObject e = value.toObject();
        if (e["rest"].toBool() || e["grace"].toBool())
            continue;
        out.push_back(entry(ticksOfFraction(e["onset"].toString()), e["pitch"].toObject()["midi"].toInt(),
                            ticksOfFraction(e["duration"].toString()), e["tie_start"].toBool()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The written spans of the twins of the measure's heads (grace heads left out); a head without a twin,
// or with one in another MIDI measure, counts as "missing".
std::vector<std::string> twinNotes(const CMeasure* measure, const CMidiMeasure* midiMeasure)
{
    std::vector<std::string> out;
    for (const CVerticalEventChunk* column : measure->GetVerticalEvents())
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            const auto* stem = dynamic_cast<const CStemChunk*>(column->GetVoiceElement(slot));
            if (!stem || stem->IsGrace())
                continue;
            for (const CNoteChunk* head : stem->GetNotes()) {
                const CMidiNote* twin = head->GetMidiNote();
                if (!twin || twin->GetMeasure() != midiMeasure ||
                    twin->GetPeer() != static_cast<const CScoreSyncObject*>(head))
                    out.push_back("missing");
                else
                    out.push_back(entry(twin->GetTime2(), twin->GetKey(), twin->GetDuration2(),
                                        twin->GetTieNext() && !twin->GetTieNext()->GetGeneratingGroup()));
            }
        }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(MidiTwinCorpus, EveryNoteOfTheTruthHasItsTwinWithKeyTimeAndLength)
{
    const std::string root = vl::test::omrDir();
    if (root.empty())
        GTEST_SKIP() << "the shared corpus is not present";
    std::vector<std::string> cases;
    for (const auto& item : std::filesystem::directory_iterator(root))
        if (item.is_directory() && item.path().filename().string().starts_with("dev-"))
            cases.push_back(item.path().filename().string());
    std::sort(cases.begin(), cases.end());
    ASSERT_FALSE(cases.empty());
    int measures = 0;
    int notes = 0;
    int tied = 0;
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        const std::filesystem::path dir = std::filesystem::path(root) / name;
        ASSERT_TRUE(std::filesystem::exists(dir / "score.musicxml")) << dir;
        CVelmora4Doc document;
        CString message;
        ASSERT_TRUE(
            document.GetScore()->ImportMusicXml(CString((dir / "score.musicxml").string()), nullptr, message))
            << message.str();
        document.GetMidi()->SetDocument(&document);
        document.GetScore()->LinkMidi(document.GetMidi());
        ASSERT_EQ(document.GetScore()->GetPartCount(), 1);
        const CSystemManager& grid = document.GetScore()->GetPart(0)->GetSystemManager();
        int caseNotes = 0;
        vl::test::forEachTruthMeasure(
            dir, grid, [&](const QJsonObject& m, const CSystem*, const CMeasure* measure) {
                const CMidiMeasure* midiMeasure = GetMidiTwinOfMeasure(measure);
                ASSERT_NE(midiMeasure, nullptr);
                const std::vector<std::string> expected = truthNoteEntries(m["events"].toArray());
                EXPECT_EQ(twinNotes(measure, midiMeasure), expected);
                ++measures;
                caseNotes += static_cast<int>(expected.size());
                tied += static_cast<int>(std::count_if(expected.begin(), expected.end(),
                                                       [](auto& e) { return e.ends_with(" tied"); }));
            });
        EXPECT_GT(caseNotes, 0);
        notes += caseNotes;
        std::printf("[ corpus   ] %s: %d notes compared with their twins\n", name.c_str(), caseNotes);
    }
    EXPECT_GT(measures, 500);
    EXPECT_GT(notes, 2500);
    EXPECT_GT(tied, 5);
}
