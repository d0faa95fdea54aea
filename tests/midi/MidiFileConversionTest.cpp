// Known music engraved to MIDI by LilyPond (tests/data/midi/convert-*.ly and .mid, made again by
// tools/midi-fixtures) read through the MIDI file reader and converted into a score as the conversion
// command runs it: each staff's clef, key and notes, the time signatures and tempo marks must be those of
// the source. The level-1 and level-2 cases of the shared corpus, engraved to MIDI the same way
// (tests/data/midi/omr), convert with one voice into the notes of their pages' truth.

#include "app/Velmora4Doc.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TimeSignatureChunk.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiToScoreConverter.h"
#include "midi/VoiceAllocator.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/midi/MeasureDescription.h"
#include "tests/midi/MidiTestSupport.h"
#include "tests/support/OmrTruth.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A LilyPond file of tests/data/midi converted with the dialog's defaults but for the voices and tuplets.
struct FileConversion
{
    FileConversion(const char* name, int maxVoiceIndex, bool tuplets, int gridItem)
    {
        song.SetDocument(&host);
        CMidiFileReader reader{CString(((vl::test::sourceDir() + "/tests/data/midi/") + name).c_str())};
        read = reader.Read(&song);
        MidiConversionOptions options;
        options.maxVoiceIndex = maxVoiceIndex;
        options.interpretTuplets = tuplets;
        options.startGridItem = gridItem;
        options.endGridItem = gridItem;
        options.measuresPerSystem = 0;
        converted =
            read && ConvertMidiSong(&song, document.GetScore(), document.GetTransaction(), options, nullptr);
    }
    ~FileConversion()
    {
        SetMaxVoiceIndex(3);
        SetMeasuresPerSystemChoice(3);
    }

    vl::test::FakeSongHost host;
    CMidi song;
    CVelmora4Doc document;
    bool read = false;
    bool converted = false;
};

// The first `bars` measures of the shown staves of the first part: "clef key | time: measure | ...", one
// line a staff; a tempo mark is written "T<beat unit>=<bpm>@<position>" before the notes of its measure.
std::string scoreText(CScore* score, int bars)
{
    std::ostringstream out;
    CSystemManager& grid = score->GetPart(0)->GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        CMeasure* first = grid.GetSystem(0)->GetMeasureAt(s);
        if (!first->IsShown())
            continue;
        const CClefChunk* clef = first->GetStartClef();
        const CKeySignatureChunk* key = first->GetKeySignature();
        out << "clef " << (clef ? int(clef->GetKind()) : -1) << " key " << (key ? key->GetSignedCount() : 0);
        for (int y = 0; y < std::min(bars, grid.GetSystemCount()); ++y) {
            const CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(s);
            out << " | ";
            if (const CTimeSignatureChunk* time = grid.GetSystem(y)->GetTimeSignature())
                out << time->GetNumerator() << '/' << time->GetDenominator() << ": ";
            for (CMeasureChunk* element : measure->GetChunks())
                if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(element)) {
                    std::int32_t beat = 0, dots = 0, bpm = 0;
                    mark->GetData(beat, dots, bpm);
                    out << 'T' << beat << '=' << bpm << '@' << mark->GetPosition() << ' ';
                }
            out << vl::test::describe(measure);
        }
        out << '\n';
    }
    return out.str();
}

} // namespace

TEST(MidiFileConversion, LilyPondFilesBecomeTheirNotation)
{
    struct Case
    {
        const char* file;
        int maxVoiceIndex;
        bool tuplets;
        int gridItem;
        int bars;
        const char* expected;
    };
    const Case cases[] = {
        // c'4. d'8 e'4 r4 | g'2. r8 a'8 | b'16 c''16 d''8 e''4 r2 | c''1, a quarter at 96.
        {"convert-one-voice.mid", 0, false, 6, 4,
         "clef 1 key 0 | 4/4: T4=96@0 0:0:N4.[60] 192:0:N5[62] 256:0:N4[64] 384:0:R4 | 4/4: 0:0:N3.[67] "
         "384:0:R5 448:0:N5[69] | 4/4: 0:0:N6[71] 32:0:N6[72] 64:0:N5[74] 128:0:N4[76] 256:0:R3 | 4/4: "
         "0:0:N2[72]\n"},
        // A minor, a dotted quarter at 60: a'4. c''4 e''8~ | e''4. d''4.~ | d''8 c''8 b'8 a'4.
        {"convert-six-eight.mid", 0, false, 6, 3,
         "clef 1 key 0 | 6/8: T4=90@0 0:0:N4.[69] 192:0:N4[72] 320:0:N5[76~] | 6/8: 0:0:N4.[76] "
         "192:0:N4.[74~] | 6/8: 0:0:N5[74] 64:0:N5[72] 128:0:N5[71] 192:0:N4.[69]\n"},
        {"convert-chords.mid", 0, false, 6, 2,
         "clef 1 key 0 | 4/4: T4=60@0 0:0:N3[60,64,67] 256:0:N3[62,65,69] | 4/4: 0:0:N4[64,67,72] "
         "128:0:N4[65,69,72,77] 256:0:N3[67,71,74]\n"},
        // e''2 f''4 g''4 | a''1 over c''4 c''4 a'2 | f'1: the whole notes of the second bar make one chord.
        {"convert-two-voices.mid", 1, false, 6, 2,
         "clef 1 key 0 | 4/4: T4=60@0 0:0:N3[76] 0:1:N4[72] 128:1:N4[72] 256:0:N4[77] 256:1:N3[69] "
         "384:0:N4[79] | 4/4: 0:0:N2[65,81]\n"},
        // Whole-bar notes of 5/4 are a whole tied to a quarter; the tempo changes in the third bar.
        {"convert-two-staves.mid", 0, false, 6, 3,
         "clef 1 key 0 | 5/4: T4=120@0 0:0:N2[76~] 512:0:N4[76] | 5/4: 0:0:N3.[74] 384:0:N3[72] | 5/4: "
         "T4=80@0 0:0:N2[71~] 512:0:N4[71]\nclef 2 key 0 | 5/4: 0:0:N2[48~] 512:0:N4[48] | 5/4: "
         "0:0:N2[43~] 512:0:N4[43] | 5/4: 0:0:N2[48~] 512:0:N4[48]\n"},
        // Triplets of eighths, of quarters, of a quarter and an eighth, with a rest inside and of
        // sixteenths, read on the sixteenth-triplet grid with tuplets interpreted: each is three written
        // values under a 3, the plain values between them stay plain.
        {"convert-triplets.mid", 0, true, 7, 3,
         "clef 1 key 0 | 4/4: T4=60@0 0:0:N5/3[60] 42:0:N5/3[62] 85:0:N5/3[64] 128:0:N4[65] 256:0:N4/3[67] "
         "341:0:N4/3[69] 426:0:N4/3[71] | 4/4: 0:0:N4/3[72] 85:0:N5/3[76] 128:0:N5/3[74] 170:0:R5/3 "
         "213:0:N5/3[71] 256:0:N6/3[69] 277:0:N6/3[71] 298:0:N6/3[72] 320:0:N5[74] 384:0:N4[72] | 4/4: "
         "0:0:N2[72]\n"},
        // Bass drum 36, snare 38 and hi-hat 42 on a percussion staff.
        {"convert-drums.mid", 0, false, 6, 2,
         "clef 1 key 0 | 4/4: T4=60@0 0:0:N4[72] 128:0:N4[74] 256:0:N4[76] 384:0:N4[77] | 4/4: "
         "0:0:N2[79]\nclef 10 key 0 | 4/4: 0:0:N4[36] 128:0:N4[38] 256:0:N4[36] 384:0:N4[38] | 4/4: "
         "0:0:N4[36] 128:0:N4[42] 256:0:N4[38] 384:0:N4[42]\n"},
    };
    for (const Case& c : cases) {
        FileConversion f(c.file, c.maxVoiceIndex, c.tuplets, c.gridItem);
        ASSERT_TRUE(f.read) << c.file;
        ASSERT_TRUE(f.converted) << c.file;
        EXPECT_EQ(scoreText(f.document.GetScore(), c.bars), c.expected) << c.file;
    }
}

TEST(MidiFileConversion, TheGridListsAreNoteValuesInTheSongsResolution)
{
    CMidi standard; // 120 a quarter
    CMidi engraved;
    engraved.ApplyTicksPerQuarter(384);
    // Item, ticks at 120 and at 384 a quarter.
    const std::tuple<int, int, int> cases[] = {{0, 3, 12},   {1, 480, 1536}, {2, 240, 768}, {3, 120, 384},
                                               {4, 60, 192}, {5, 40, 128},   {6, 30, 96},   {7, 20, 64},
                                               {8, 15, 48},  {9, 10, 32},    {-1, 3, 12},   {12, 10, 32}};
    for (const auto& [item, standardTicks, engravedTicks] : cases) {
        EXPECT_EQ(ConversionGridTicks(&standard, item), standardTicks) << item;
        EXPECT_EQ(ConversionGridTicks(&engraved, item), engravedTicks) << item;
    }
}

TEST(MidiFileConversion, ANoteHeldOverFourHundredBarsBecomesOneTieChain)
{
    // A damaged file (found by fuzzing, shortened): a note-on of d' is closed only some 400 bars later.
    // Each tie of its chain used to rebuild every tie of the staff.
    FileConversion f("regress/held-over-400-bars.mid", 3, false, 6);
    ASSERT_TRUE(f.read);
    ASSERT_TRUE(f.converted);
    CSystemManager& grid = f.document.GetScore()->GetPart(0)->GetSystemManager();
    EXPECT_GE(grid.GetSystemCount(), 400);
    int ties = 0;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        for (CLongChunkData* spanner : grid.GetStaff(s)->GetSpanners())
            ties += dynamic_cast<CTieChunkData*>(spanner) != nullptr;
    EXPECT_GE(ties, 399);
}

namespace {

constexpr long long kTicksPerWhole = 480;

std::string noteEntry(long long onset, int key, long long length)
{
    return std::to_string(onset) + " " + std::to_string(key) + " " + std::to_string(length);
}

// "onset key length" of every note of the truth's measure, in ticks of 480 a whole.
std::vector<std::string> truthNotes(const QJsonArray& events)
{
    std::vector<std::string> out;
    for (const QJsonValue& value : events) {
        const QJsonObject e = value.toObject();
        if (!e["rest"].toBool())
            out.push_back(noteEntry(vl::test::ticksOfFraction(e["onset"].toString(), kTicksPerWhole),
                                    e["pitch"].toObject()["midi"].toInt(),
                                    vl::test::ticksOfFraction(e["duration"].toString(), kTicksPerWhole)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The same of every head of the converted measure.
std::vector<std::string> convertedNotes(const CMeasure* measure)
{
    std::vector<std::string> out;
    for (const CVerticalEventChunk* column : measure->GetVerticalEvents())
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(column->GetVoiceElement(slot)))
                for (const CNoteChunk* head : stem->GetNotes())
                    out.push_back(noteEntry(column->GetTime() * kTicksPerWhole / CMeasure::kWholeNote,
                                            head->GetMidiPitch(true),
                                            stem->GetLength(true) * kTicksPerWhole / CMeasure::kWholeNote));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(MidiFileConversion, CorpusCasesConvertIntoTheNotesOfTheirTruth)
{
    const std::string root = vl::test::omrDir();
    if (root.empty())
        GTEST_SKIP() << "the shared corpus is not present";
    std::vector<std::string> cases;
    for (const auto& item : std::filesystem::directory_iterator(root)) {
        const std::string name = item.path().filename().string();
        if (item.is_directory() && (name.starts_with("dev-l1-") || name.starts_with("dev-l2-")))
            cases.push_back(name);
    }
    std::sort(cases.begin(), cases.end());
    ASSERT_FALSE(cases.empty());
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        FileConversion f(("omr/" + name + ".mid").c_str(), 0, false, 6);
        ASSERT_TRUE(f.read);
        ASSERT_TRUE(f.converted);
        const CSystemManager& grid = f.document.GetScore()->GetPart(0)->GetSystemManager();
        // The file's first track holds the tempo and time signature alone: its staff stays hidden, and the
        // truth's staves are the shown ones.
        std::vector<int> shown;
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            if (grid.GetSystem(0)->GetMeasureAt(s)->IsShown())
                shown.push_back(s);
        int notes = 0;
        int matched = 0;
        vl::test::forEachTruthMeasure(
            std::filesystem::path(root) / name, grid,
            [&](const QJsonObject& m, const CSystem* system, const CMeasure* measure) {
                const auto row = static_cast<size_t>(grid.IndexOfStaff(measure->GetStaff()));
                ASSERT_LT(row, shown.size());
                const std::vector<std::string> expected = truthNotes(m["events"].toArray());
                const std::vector<std::string> converted = convertedNotes(system->GetMeasureAt(shown[row]));
                EXPECT_EQ(converted, expected);
                notes += static_cast<int>(expected.size());
                matched += converted == expected ? static_cast<int>(expected.size()) : 0;
            });
        EXPECT_GT(notes, 0);
        std::printf("[ corpus   ] %s: %d of %d notes in measures converted exactly\n", name.c_str(), matched,
                    notes);
    }
}

// Short damaged files (found by fuzzing) whose events lie far apart ask for songs of thousands of bars,
// each bar a column of many staves. The score is built in about the time of its measures: the ids of new
// columns and measures are found through the grid's index, not by a search of the grid each.
TEST(MidiFileConversion, SongsOfThousandsOfBarsFromAFewBytesConvert)
{
    // Three of the fuzzer's six (all are in its corpus): the whole set takes more than a test's time under
    // the checked build's sanitizers.
    for (const char* name : {"slow-unit-7619173a.mid", "timeout-d29e2f6a.mid", "timeout-f13266b3.mid"}) {
        FileConversion f((std::string("regress/") + name).c_str(), 3, false, 6);
        ASSERT_TRUE(f.read) << name;
        ASSERT_TRUE(f.converted) << name;
        CScore* score = f.document.GetScore();
        ASSERT_EQ(score->GetPartCount(), f.song.GetPartCount()) << name;
        CSystemManager& grid = score->GetPart(0)->GetSystemManager();
        EXPECT_EQ(grid.GetSystemCount(), f.song.GetPart(0)->GetSystemCount()) << name;
        for (int y = 0; y < grid.GetSystemCount(); y += 97)
            for (int s = 0; s < grid.GetStaffCount(); ++s)
                EXPECT_EQ(grid.FindMeasureById(grid.GetSystem(y)->GetMeasureAt(s)->GetId()),
                          grid.GetSystem(y)->GetMeasureAt(s))
                    << name;
    }
}
