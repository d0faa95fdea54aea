#include "midi/MidiToScoreConverter.h"

#include "app/Velmora4Doc.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/ProgressSink.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMeasureRebuild.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/QuantizeParams.h"
#include "midi/VoiceAllocator.h"
#include "score/DrumSetMap.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "tests/midi/MeasureDescription.h"
#include "tests/midi/MidiTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using vl::test::describe;

namespace {

using MidiToScoreConverterBytes = std::vector<BYTE>;

// A track of a Standard MIDI File written from events at absolute ticks (kept in the order given at
// equal ticks), ended by an end-of-track event.
struct TrackWriter
{
    std::vector<std::pair<int, MidiToScoreConverterBytes>> events;

    TrackWriter& at(int tick, MidiToScoreConverterBytes bytes)
    {
        events.emplace_back(tick, std::move(bytes));
        return *this;
    }
    TrackWriter& note(int channel, int tick, int length, int key)
    {
        at(tick, {BYTE(0x90 | channel), BYTE(key), 100});
        return at(tick + length, {BYTE(0x80 | channel), BYTE(key), 0});
    }
    TrackWriter& tempo(int tick, int bpm)
    {
        const int us = 60000000 / bpm;
        return at(tick, {0xFF, 0x51, 3, BYTE(us >> 16), BYTE(us >> 8), BYTE(us)});
    }
    MidiToScoreConverterBytes bytes() const
    {
        std::vector<std::pair<int, MidiToScoreConverterBytes>> sorted = events;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        MidiToScoreConverterBytes body;
        int last = 0;
        for (const auto& [tick, data] : sorted) {
            unsigned delta = unsigned(tick - last);
            last = tick;
            MidiToScoreConverterBytes var = {BYTE(delta & 0x7F)};
            while (delta >>= 7)
                var.insert(var.begin(), BYTE(0x80 | (delta & 0x7F)));
            body.insert(body.end(), var.begin(), var.end());
            body.insert(body.end(), data.begin(), data.end());
        }
        body.insert(body.end(), {0, 0xFF, 0x2F, 0});
        MidiToScoreConverterBytes out = {'M',
                                         'T',
                                         'r',
                                         'k',
                                         BYTE(body.size() >> 24),
                                         BYTE(body.size() >> 16),
                                         BYTE(body.size() >> 8),
                                         BYTE(body.size())};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
};

MidiToScoreConverterBytes midiFile(const std::vector<TrackWriter>& tracks, int division = 120)
{
    MidiToScoreConverterBytes out = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, BYTE(tracks.size()), BYTE(division >> 8), BYTE(division)};
    for (const TrackWriter& t : tracks) {
        const MidiToScoreConverterBytes b = t.bytes();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// A conductor track at 60 a quarter in a metre of `beats` over 2 to the `power`.
TrackWriter conductorAt60(int beats, int power)
{
    TrackWriter conductor;
    conductor.tempo(0, 60).at(0, {0xFF, 0x58, 4, BYTE(beats), BYTE(power), 24, 8});
    return conductor;
}

// A song read from bytes and a new score document it is converted into.
struct Conversion
{
    explicit Conversion(const MidiToScoreConverterBytes& bytes, int maxVoice = 0)
    {
        song.SetDocument(&host);
        CMidiFileReader reader(bytes.data(), int(bytes.size()));
        read = reader.Read(&song);
        SetMaxVoiceIndex(maxVoice);
        SetMeasuresPerSystemChoice(0);
    }
    ~Conversion()
    {
        SetMaxVoiceIndex(3);
        SetMeasuresPerSystemChoice(3);
    }
    bool convert()
    {
        CMidiToScoreConverter converter(&song);
        return converter.ConvertSong(score(), document.GetTransaction(), nullptr);
    }
    CScore* score() { return document.GetScore(); }
    // The score's own song, rendered from the notation as the editor has it; the file's song lets go.
    CMidi* renderScoreSong()
    {
        song.SetDocument(nullptr);
        CMidi* rendered = document.GetMidi();
        rendered->SetDocument(&document);
        score()->LinkMidi(rendered);
        rendered->RenderAllParts();
        return rendered;
    }
    CSystemManager& grid(int part = 0) { return score()->GetPart(part)->GetSystemManager(); }
    CMeasure* at(int staff, int system) { return grid().GetSystem(system)->GetMeasureAt(staff); }

    vl::test::FakeSongHost host;
    CMidi song;
    bool read = false;
    CVelmora4Doc document;
};

// The elements of the first system's top shown measure, where tempo marks go.
const std::vector<CMeasureChunk*>& firstShownMeasureOf(Conversion& f)
{
    CMeasure* measure = f.at(0, 0);
    while (!measure->IsShown() && measure->GetMeasureBelow(false))
        measure = measure->GetMeasureBelow(false);
    return measure->GetChunks();
}

// Three bars of 3/4 at 90 a quarter in G major, 60 from the second bar on: a melody with an eighth rest
// and a note tied over the second barline, and a low line for the bass clef.
MidiToScoreConverterBytes melodyAndBass()
{
    TrackWriter conductor;
    conductor.tempo(0, 90).at(0, {0xFF, 0x58, 4, 3, 2, 24, 8}).at(0, {0xFF, 0x59, 2, 1, 0}).tempo(480, 60);
    TrackWriter melody;
    melody.at(0, {0xC0, 73})
        .note(0, 0, 120, 72)
        .note(0, 120, 60, 74)
        .note(0, 240, 120, 76)
        .note(0, 360, 240, 79)
        .note(0, 720 - 120, 240, 78);
    TrackWriter bass;
    bass.at(0, {0xC1, 32}).note(1, 0, 360, 43).note(1, 360, 360, 50).note(1, 720, 360, 43);
    return midiFile({conductor, melody, bass});
}

// (start, key, sounding length) of every chain of tied notes of the song's first part, in absolute ticks.
std::multiset<std::tuple<int, int, int>> heardNotes(CMidi* song)
{
    std::multiset<std::tuple<int, int, int>> heard;
    CMidiPart* part = song->GetPart(0);
    for (int k = 0; part && k < part->GetTrackCount(); ++k)
        for (CMidiTrackEvent* e = part->GetTrack(k)->GetEventAfter(nullptr); e;
             e = part->GetTrack(k)->GetEventAfter(e))
            if (auto* n = dynamic_cast<CMidiNote*>(e); n && !n->GetTiePrev())
                heard.emplace(e->GetMeasure()->GetStartTick() + n->GetTime(), n->GetKey(),
                              n->GetTiedDuration(0));
    return heard;
}

} // namespace

TEST(MidiToScoreConverter, ASongBecomesStavesOfNotesRestsAndTiesInOneUndoStep)
{
    Conversion f(melodyAndBass());
    ASSERT_TRUE(f.read);
    ASSERT_EQ(f.song.GetPartCount(), 1);
    CQuantizeParams params;
    QuantizeSongOnDuration(params, &f.song, 30, 30);
    RemoveNoteOverlapsInSong(params, &f.song, true);
    ASSERT_EQ(f.score()->GetPartCount(), 0);
    ASSERT_TRUE(f.convert());

    ASSERT_EQ(f.score()->GetPartCount(), 1);
    CSystemManager& grid = f.grid();
    // The end of the tracks opens a fourth bar.
    ASSERT_EQ(f.song.GetPart(0)->GetSystemCount(), 4);
    ASSERT_EQ(grid.GetSystemCount(), 4);
    ASSERT_EQ(grid.GetStaffCount(), 3);
    for (int y = 0; y < 3; ++y) {
        const CTimeSignatureChunk* time = grid.GetSystem(y)->GetTimeSignature();
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->GetNumerator(), 3u);
        EXPECT_EQ(time->GetDenominator(), 4u);
    }
    // The conductor track has no notes: its staff stays hidden.
    for (int y = 0; y < 3; ++y)
        EXPECT_FALSE(f.at(0, y)->IsShown()) << y;
    EXPECT_EQ(describe(f.at(1, 0)), "0:0:N4[72] 128:0:N5[74] 192:0:R5 256:0:N4[76]");
    EXPECT_EQ(describe(f.at(1, 1)), "0:0:N3[79] 256:0:N4[78~]");
    EXPECT_EQ(describe(f.at(1, 2)), "0:0:N4[78] 128:0:R3");
    EXPECT_EQ(describe(f.at(2, 0)), "0:0:N3.[43]");
    EXPECT_EQ(describe(f.at(2, 2)), "0:0:N3.[43]");
    ASSERT_NE(f.at(1, 0)->GetKeySignature(), nullptr);
    EXPECT_EQ(f.at(1, 0)->GetKeySignature()->GetSignedCount(), 1);
    ASSERT_NE(f.at(1, 0)->GetStartClef(), nullptr);
    EXPECT_EQ(f.at(1, 0)->GetStartClef()->GetKind(), CClefChunk::kTreble);
    ASSERT_NE(f.at(2, 0)->GetStartClef(), nullptr);
    EXPECT_EQ(f.at(2, 0)->GetStartClef()->GetKind(), CClefChunk::kBass);
    EXPECT_EQ(grid.GetStaff(2)->GetVoiceProgram(0), 32);

    // The default tempo counts quarters; each tempo event is a mark at its place in its measure.
    std::uint16_t beat = 0, bpm = 0;
    std::uint8_t dots = 9;
    f.score()->GetDefaultTempo(beat, dots, bpm);
    EXPECT_EQ(std::make_tuple(beat, dots, bpm),
              std::make_tuple(std::uint16_t(4), std::uint8_t(0), std::uint16_t(90)));
    std::vector<std::tuple<int, std::uint32_t, int>> marks;
    for (int y = 0; y < 3; ++y)
        for (int s = 0; s < 3; ++s)
            for (CMeasureChunk* element : f.at(s, y)->GetChunks())
                if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(element)) {
                    std::int32_t b = 0, d = 0, t = 0;
                    mark->GetData(b, d, t);
                    marks.emplace_back(y * 10 + s, mark->GetPosition(), t);
                }
    const std::vector<std::tuple<int, std::uint32_t, int>> expected = {{1, 0u, 90}, {11, 32768u / 3, 60}};
    EXPECT_EQ(marks, expected);

    // Saved and read back the score is the same.
    vl::test::TempDir folder;
    const std::string path = folder.file("converted.zar");
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*f.score(), path.c_str(), message)) << message.c_str();
    CVelmora4Doc other;
    std::unique_ptr<CScore> loaded = vl::readScoreFile(path.c_str(), &other, message);
    ASSERT_TRUE(loaded) << message.c_str();
    for (int y = 0; y < 3; ++y)
        for (int s = 1; s < 3; ++s)
            EXPECT_EQ(describe(loaded->GetPart(0)->GetSystemManager().GetSystem(y)->GetMeasureAt(s)),
                      describe(f.at(s, y)));

    // One undo takes the whole conversion back; redo brings it again.
    ASSERT_TRUE(f.document.GetUndoList().Undo());
    EXPECT_EQ(f.score()->GetPartCount(), 0);
    ASSERT_TRUE(f.document.GetUndoList().Redo());
    ASSERT_EQ(f.score()->GetPartCount(), 1);
    EXPECT_EQ(describe(f.at(1, 1)), "0:0:N3[79] 256:0:N4[78~]");
}

TEST(MidiToScoreConverter, TheConvertedScorePlaysTheNotesOfTheFile)
{
    Conversion f(melodyAndBass());
    ASSERT_TRUE(f.read);
    ASSERT_TRUE(f.convert());
    const std::multiset<std::tuple<int, int, int>> heard = heardNotes(f.renderScoreSong());
    const std::multiset<std::tuple<int, int, int>> expected = {{0, 72, 120},   {120, 74, 60},  {240, 76, 120},
                                                               {360, 79, 240}, {600, 78, 240}, {0, 43, 360},
                                                               {360, 50, 360}, {720, 43, 360}};
    EXPECT_EQ(heard, expected);
}

TEST(MidiToScoreConverter, TripletsAreWrittenUnderAThreeAndPlayWhereTheyWerePlayed)
{
    // One bar of 4/4, 120 ticks a quarter: eighth triplets, a quarter, then quarter triplets with a rest.
    const TrackWriter conductor = conductorAt60(4, 2);
    TrackWriter melody;
    melody.note(0, 0, 40, 60).note(0, 40, 40, 62).note(0, 80, 40, 64).note(0, 120, 120, 65);
    melody.note(0, 240, 80, 67).note(0, 400, 80, 71);
    Conversion f(midiFile({conductor, melody}));
    ASSERT_TRUE(f.read);
    ASSERT_TRUE(f.convert());
    const std::string written = "0:0:N5/3[60] 42:0:N5/3[62] 85:0:N5/3[64] 128:0:N4[65] 256:0:N4/3[67] "
                                "341:0:R4/3 426:0:N4/3[71]";
    EXPECT_EQ(describe(f.at(1, 0)), written);

    // Saved and read back, and undone and redone, the triplets stay.
    vl::test::TempDir folder;
    const std::string path = folder.file("triplets.zar");
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*f.score(), path.c_str(), message)) << message.c_str();
    CVelmora4Doc other;
    std::unique_ptr<CScore> loaded = vl::readScoreFile(path.c_str(), &other, message);
    ASSERT_TRUE(loaded) << message.c_str();
    EXPECT_EQ(describe(loaded->GetPart(0)->GetSystemManager().GetSystem(0)->GetMeasureAt(1)), written);
    ASSERT_TRUE(f.document.GetUndoList().Undo());
    ASSERT_TRUE(f.document.GetUndoList().Redo());
    EXPECT_EQ(describe(f.at(1, 0)), written);

    // The notation plays the file's times.
    const std::multiset<std::tuple<int, int, int>> heard = heardNotes(f.renderScoreSong());
    const std::multiset<std::tuple<int, int, int>> expected = {{0, 60, 40},    {40, 62, 40},  {80, 64, 40},
                                                               {120, 65, 120}, {240, 67, 80}, {400, 71, 80}};
    EXPECT_EQ(heard, expected);
}

TEST(MidiToScoreConverter, TempoMarkPositionsAndDamagedLengths)
{
    struct Case
    {
        long long time;
        int beat, measure, denominator;
        std::uint32_t position;
    };
    const Case cases[] = {
        {0, 120, 480, 4, 0},      {240, 120, 480, 4, 16384}, {120, 120, 360, 4, 10922},
        {100, 120, 480, 4, 6784}, {60, 240, 720, 2, 2730},   {10, 0, 480, 4, 0},
        {10, 120, 0, 4, 0},       {-5, 120, 480, 4, 0},      {1LL << 40, 120, 480, 4, 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TempoMarkPosition(c.time, c.beat, c.measure, c.denominator), c.position)
            << c.time << ' ' << c.beat << ' ' << c.measure;
}

namespace {

// A progress whose user presses Cancel after the given number of steps.
class CancellingProgress final : public IProgressSink
{
public:
    explicit CancellingProgress(int steps) : m_left(steps) {}
    void BeginStage(int) override {}
    void Step(int) override { --m_left; }
    void EndStage() override {}
    void SetStatusText(const CString&) override {}
    void SetStatusTextId(UINT) override {}
    CString GetStatusText() const override { return CString(); }
    BOOL IsCancelled() const override { return m_left <= 0; }

private:
    int m_left;
};

} // namespace

TEST(MidiToScoreConverter, AFormatZeroSongSplitsByChannelAndItsDrumsGetAPercussionStaff)
{
    TrackWriter all;
    all.tempo(0, 120).at(0, {0xC0, 0}).note(0, 0, 480, 76).note(0, 480, 480, 77);
    for (int beat = 0; beat < 8; ++beat)
        all.note(9, beat * 120, 60, beat % 2 ? 38 : 36).note(9, beat * 120, 60, 42);
    MidiToScoreConverterBytes bytes = midiFile({all});
    bytes[9] = 0; // format 0
    Conversion f(bytes);
    ASSERT_TRUE(f.read);
    ASSERT_FALSE(f.song.AreTracksSplit());
    MidiConversionOptions options;
    options.maxVoiceIndex = 1;
    options.measuresPerSystem = 0;
    ASSERT_TRUE(ConvertMidiSong(&f.song, f.score(), f.document.GetTransaction(), options, nullptr));
    EXPECT_TRUE(f.song.AreTracksSplit());

    std::array<bool, 256> used{};
    used[36] = used[38] = used[42] = true;
    CDrumSetMap map;
    const int lines = map.AssignUsedDrums(used);
    int percussion = 0, melodic = 0;
    CSystemManager& grid = f.grid();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        CMeasure* first = grid.GetStaff(s)->GetMeasureAt(0);
        const bool shown = first->IsShown();
        const CClefChunk* clef = first->GetStartClef();
        if (!shown || !clef)
            continue;
        if (clef->GetKind() == CClefChunk::kPercussion) {
            ++percussion;
            EXPECT_EQ(first->GetParam(4), lines);
            EXPECT_EQ(grid.GetStaff(s)->GetDrumSetMap(), map);
            for (int voice = 0; voice < 4; ++voice)
                EXPECT_EQ(grid.GetStaff(s)->GetVoiceInstrument(voice)->GetChannel(), 9) << voice;
        } else {
            ++melodic;
            EXPECT_EQ(clef->GetKind(), CClefChunk::kTreble);
            EXPECT_EQ(describe(first), "0:0:N2[76]");
        }
    }
    EXPECT_EQ(percussion, 1);
    EXPECT_EQ(melodic, 1);
}

TEST(MidiToScoreConverter, ACancelledConversionFailsAndKeepsWhatItMadeAsOneUndoStep)
{
    Conversion f(melodyAndBass());
    ASSERT_TRUE(f.read);
    CancellingProgress progress(2);
    CMidiToScoreConverter converter(&f.song);
    EXPECT_EQ(CMidiToScoreConverter::GetCurrent(), &converter);
    EXPECT_FALSE(converter.ConvertSong(f.score(), f.document.GetTransaction(), &progress));
    EXPECT_TRUE(MidiTwinsEnabled);
    ASSERT_EQ(f.score()->GetPartCount(), 1);
    ASSERT_TRUE(f.document.GetUndoList().Undo());
    EXPECT_EQ(f.score()->GetPartCount(), 0);
}

TEST(MidiToScoreConverter, DamagedFilesConvertWithoutCrashOrHang)
{
    const MidiToScoreConverterBytes good = melodyAndBass();
    for (size_t cut = 14; cut < good.size(); cut += 5)
        for (int flip = 0; flip < 2; ++flip) {
            MidiToScoreConverterBytes bytes(good.begin(), good.begin() + long(cut));
            if (flip)
                for (size_t i = 22; i < bytes.size(); i += 9)
                    bytes[i] = BYTE(bytes[i] ^ 0x5A);
            Conversion f(bytes);
            if (!f.read)
                continue;
            MidiConversionOptions options;
            options.maxVoiceIndex = 3;
            EXPECT_TRUE(ConvertMidiSong(&f.song, f.score(), f.document.GetTransaction(), options, nullptr))
                << cut;
            EXPECT_EQ(f.score()->GetPartCount(), f.song.GetPartCount());
        }
}

TEST(MidiToScoreConverter, TheClefFollowsTheAverageKey)
{
    struct Case
    {
        std::vector<int> keys;
        std::int32_t clef;
    };
    const Case cases[] = {
        {{59, 60, 60, 60, 60, 60, 60, 60, 60, 60}, CClefChunk::kBass}, // 59.9
        {{60, 60, 60, 60}, CClefChunk::kTreble},
        {{40, 80}, CClefChunk::kTreble},
        {{40, 79}, CClefChunk::kBass},
    };
    for (const Case& c : cases) {
        TrackWriter track;
        for (size_t i = 0; i < c.keys.size(); ++i)
            track.note(0, int(i) * 120, 120, c.keys[i]);
        Conversion f(midiFile({track}));
        ASSERT_TRUE(f.read);
        ASSERT_TRUE(f.convert());
        const CClefChunk* clef = f.at(0, 0)->GetStartClef();
        ASSERT_NE(clef, nullptr);
        EXPECT_EQ(clef->GetKind(), c.clef) << c.keys.size();
    }
}

TEST(CollectTieChainMeasures, EveryMeasureOfTheChainOnceBySystemThenTrackDownward)
{
    // A note over three bars of 4/4 in the second track, and a note of the third track in bar 2.
    TrackWriter conductor;
    conductor.tempo(0, 120);
    TrackWriter upper;
    upper.note(0, 240, 480 * 2 + 120, 67);
    TrackWriter lower;
    lower.note(1, 480, 240, 48);
    Conversion f(midiFile({conductor, upper, lower}));
    ASSERT_TRUE(f.read);
    CMidiTrack* track = f.song.GetPart(0)->GetTrack(1);
    std::vector<CMidiNote*> pieces;
    for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e))
        if (auto* n = dynamic_cast<CMidiNote*>(e))
            pieces.push_back(n);
    ASSERT_EQ(pieces.size(), 3u);

    CMidiTrackEvent* other = f.song.GetPart(0)->GetTrack(2)->GetMeasureByIndex(1)->GetEvents().front();
    std::vector<CMidiMeasure*> measures;
    CollectTieChainMeasures(dynamic_cast<CMidiNote*>(other), measures);
    CollectTieChainMeasures(pieces[1], measures);
    CollectTieChainMeasures(pieces[2], measures); // nothing new
    CollectTieChainMeasures(nullptr, measures);
    std::vector<std::pair<int, int>> order;
    for (const CMidiMeasure* m : measures)
        order.emplace_back(m->GetSystem()->GetIndex(), m->GetTrack()->GetIndex());
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {1, 2}, {1, 1}, {2, 1}};
    EXPECT_EQ(order, expected);
}

TEST(MidiToScoreConverter, MeasuresPerSystemPutsThatManyMeasuresOnEveryLine)
{
    TrackWriter track;
    for (int bar = 0; bar < 12; ++bar)
        track.note(0, bar * 480, 480, 60 + bar);
    Conversion f(midiFile({track}));
    ASSERT_TRUE(f.read);
    SetMeasuresPerSystemChoice(4);
    ASSERT_TRUE(f.convert());
    CPart* part = f.score()->GetPart(0);
    std::vector<int> perLine;
    for (int y = 0; y < f.grid().GetSystemCount(); ++y) {
        const CLayoutLine* line = nullptr;
        for (int p = 0; p < part->GetPageCount() && !line; ++p)
            line = part->GetPage(p)->FindLineBySystem(f.grid().GetSystem(y));
        ASSERT_NE(line, nullptr) << y;
        if (line->GetSystemAt(0) == f.grid().GetSystem(y))
            perLine.push_back(line->GetSystemCount());
    }
    ASSERT_GE(perLine.size(), 3u);
    for (size_t i = 0; i + 1 < perLine.size(); ++i)
        EXPECT_EQ(perLine[i], 4) << i;
}

TEST(MidiToScoreConverter, ASixEightSongKeepsItsQuarterTempoAndTwoTemposInABarMakeTwoMarks)
{
    TrackWriter conductor;
    conductor.tempo(0, 100).at(0, {0xFF, 0x58, 4, 6, 3, 24, 8}).tempo(240, 50);
    TrackWriter melody;
    melody.note(0, 0, 720, 69);
    Conversion f(midiFile({conductor, melody}));
    ASSERT_TRUE(f.read);
    ASSERT_TRUE(f.convert());
    std::uint16_t beat = 0, bpm = 0;
    std::uint8_t dots = 9;
    f.score()->GetDefaultTempo(beat, dots, bpm);
    EXPECT_EQ(std::make_tuple(beat, dots, bpm),
              std::make_tuple(std::uint16_t(4), std::uint8_t(0), std::uint16_t(100)));
    std::vector<std::pair<std::uint32_t, int>> marks;
    for (CMeasureChunk* element : firstShownMeasureOf(f))
        if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(element)) {
            std::int32_t b = 0, d = 0, t = 0;
            mark->GetData(b, d, t);
            EXPECT_EQ(b, 4);
            marks.emplace_back(mark->GetPosition(), t);
        }
    // Tick 240 of a bar of six eighths (360 ticks) is two thirds into it.
    const std::vector<std::pair<std::uint32_t, int>> expected = {{0u, 100}, {21845u, 50}};
    EXPECT_EQ(marks, expected);
}

namespace {

// The score as its file's bytes, its spanners laid out as the view lays them out before it draws.
std::string scoreFileBytes(CScore& score)
{
    for (int p = 0; p < score.GetPartCount(); ++p)
        for (int k = 0; k < score.GetPart(p)->GetSystemManager().GetStaffCount(); ++k)
            score.GetPart(p)->GetSystemManager().GetStaff(k)->RebuildSpanners();
    vl::test::TempDir folder;
    const std::string path = folder.file("score.zar");
    CString message;
    EXPECT_TRUE(vl::writeScoreFile(score, path.c_str(), message)) << message.c_str();
    return vl::test::readFile(path);
}

// (measure, tick, key, velocity, length, linked to a head) of every note of a track.
std::vector<std::tuple<int, int, int, int, int, bool>> notesOf(CMidiTrack* track)
{
    std::vector<std::tuple<int, int, int, int, int, bool>> out;
    int index = 0;
    for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = track->GetNextMeasure(m), ++index)
        for (const CMidiTrackEvent* e : m->GetEvents())
            if (const auto* n = dynamic_cast<const CMidiNote*>(e))
                out.emplace_back(index, n->GetTime(), n->GetKey(), n->GetVelocity(), n->GetDuration(),
                                 n->GetPeer() != nullptr);
    return out;
}

} // namespace

TEST(MidiMeasureRebuild, MovingATieChainRebuildsItsMeasuresAndTheirEventsInOneUndoStep)
{
    // Four bars of 4/4: a quarter, a note held from beat 2 of bar 1 to beat 2 of bar 3, quarters after it.
    TrackWriter track;
    track.note(0, 0, 120, 60).note(0, 120, 480 * 2, 67).note(0, 1080, 120, 64).note(0, 1200, 240, 62);
    track.note(0, 1440, 480, 60);
    Conversion f(midiFile({track}));
    ASSERT_TRUE(f.read);
    ASSERT_TRUE(f.convert());
    CMidi* song = f.renderScoreSong();
    CUndoTransaction& transaction = f.document.GetTransaction();

    // A verse on the held note's column and on the first column of bar 2.
    CVerticalEventChunk* held = f.at(0, 0)->FindVerticalEventAtTime(336 * 128, false);
    CVerticalEventChunk* bar2 = f.at(0, 1)->GetVerticalEvents().front();
    ASSERT_NE(held, nullptr);
    transaction.Begin(0);
    held->ChangeLyric(&transaction, 0, "la", ' ');
    bar2->ChangeLyric(&transaction, 0, "lu", ' ');
    transaction.End();

    CMidiTrack* midiTrack = song->GetPart(0)->GetTrack(1);
    ASSERT_NE(midiTrack, nullptr);
    ASSERT_EQ(midiTrack->GetStaff(), f.grid().GetStaff(0));
    std::vector<CMidiNote*> chain;
    for (CMidiTrackEvent* e = midiTrack->GetEventAfter(nullptr); e; e = midiTrack->GetEventAfter(e))
        if (auto* n = dynamic_cast<CMidiNote*>(e); n && n->GetKey() == 67)
            chain.push_back(n);
    ASSERT_EQ(chain.size(), 3u);
    const std::string bytesBefore = scoreFileBytes(*f.score());
    const auto notesBefore = notesOf(midiTrack);
    std::vector<std::string> before;
    for (int y = 0; y < 4; ++y)
        before.push_back(describe(f.at(0, y)));
    EXPECT_EQ(before[0], "0:0:N4[60] 128:0:N3.[67~]");

    // The editor moves the chain up a tone; its notes also take a velocity of their own.
    transaction.Begin(0);
    for (CMidiNote* piece : chain) {
        std::unique_ptr<CMidiTrackEvent> state(piece->Clone());
        auto* moved = static_cast<CMidiNote*>(state.get());
        moved->SetKey(69);
        moved->SetVelocity(5);
        piece->ChangeData(&transaction, *state);
    }
    std::vector<CMidiMeasure*> measures;
    CollectTieChainMeasures(chain[1], measures);
    ASSERT_EQ(measures.size(), 3u);
    // A list naming a measure twice writes it once.
    measures.push_back(measures.front());
    ConvertMidiMeasuresToScore(measures, transaction);
    transaction.End();

    EXPECT_TRUE(MidiTwinsEnabled);
    std::vector<std::string> after;
    for (int y = 0; y < 4; ++y)
        after.push_back(describe(f.at(0, y)));
    EXPECT_EQ(after[0], "0:0:N4[60] 128:0:N3.[69~]");
    EXPECT_EQ(after[1], "0:0:N2[69~]");
    EXPECT_EQ(after[2], "0:0:N4[69] 128:0:N4[64] 256:0:N3[62]");
    EXPECT_EQ(after[3], before[3]);
    // The lyrics stay with the columns that start at the same times.
    EXPECT_EQ(f.at(0, 0)->FindVerticalEventAtTime(336 * 128, false)->GetLyric(0).m_text, CString("la"));
    EXPECT_EQ(f.at(0, 1)->GetVerticalEvents().front()->GetLyric(0).m_text, CString("lu"));
    // The notes of the rebuilt measures are those the new notation renders: linked, at its velocity.
    const auto notesAfter = notesOf(midiTrack);
    ASSERT_EQ(notesAfter.size(), notesBefore.size());
    for (size_t i = 0; i < notesAfter.size(); ++i) {
        const auto& [measure, tick, key, velocity, length, linked] = notesAfter[i];
        EXPECT_TRUE(linked) << i;
        EXPECT_EQ(velocity, std::get<3>(notesBefore[i])) << i;
        EXPECT_EQ(key, std::get<2>(notesBefore[i]) == 67 ? 69 : std::get<2>(notesBefore[i])) << i;
        EXPECT_EQ(std::make_tuple(measure, tick, length),
                  std::make_tuple(std::get<0>(notesBefore[i]), std::get<1>(notesBefore[i]),
                                  std::get<4>(notesBefore[i])))
            << i;
    }

    // One undo brings back the old notation and the old events; redo the new ones.
    ASSERT_TRUE(f.document.GetUndoList().Undo());
    EXPECT_EQ(scoreFileBytes(*f.score()), bytesBefore);
    EXPECT_EQ(notesOf(midiTrack), notesBefore);
    ASSERT_TRUE(f.document.GetUndoList().Redo());
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(describe(f.at(0, y)), after[size_t(y)]) << y;
    EXPECT_EQ(notesOf(midiTrack), notesAfter);
}

TEST(MidiMeasureRebuild, APartRebuildsEveryStaffFromItsOwnOldMeasures)
{
    // Two staves of two bars; nothing edited, so the rebuild writes the same notation again.
    TrackWriter upper;
    upper.note(0, 0, 240, 72).note(0, 240, 240, 74).note(0, 480, 240, 76).note(0, 720, 240, 77);
    TrackWriter lower;
    lower.note(1, 0, 480, 48).note(1, 480, 240, 43).note(1, 720, 240, 45);
    Conversion f(midiFile({upper, lower}));
    ASSERT_TRUE(f.read);
    ASSERT_TRUE(f.convert());
    CMidi* song = f.renderScoreSong();
    CUndoTransaction& transaction = f.document.GetTransaction();
    ASSERT_EQ(f.grid().GetStaffCount(), 2);

    // A verse under the second column of each staff's second bar.
    transaction.Begin(0);
    f.at(0, 1)->FindVerticalEventAtTime(336 * 256, false)->ChangeLyric(&transaction, 0, "up", ' ');
    f.at(1, 1)->FindVerticalEventAtTime(336 * 256, false)->ChangeLyric(&transaction, 0, "low", ' ');
    transaction.End();
    std::vector<std::string> before;
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < 2; ++y)
            before.push_back(describe(f.at(k, y)));
    const std::string bytesBefore = scoreFileBytes(*f.score());
    const auto upperBefore = notesOf(song->GetPart(0)->GetTrack(1));
    const auto lowerBefore = notesOf(song->GetPart(0)->GetTrack(2));

    // A MIDI part without a score part and a null one change nothing.
    CMidiPart loose(1, nullptr);
    ConvertPartToScore(&loose, transaction);
    ConvertPartToScore(nullptr, transaction);
    ConvertTrackToScore(nullptr, transaction);
    EXPECT_FALSE(f.document.GetUndoList().CanRedo());

    transaction.Begin(0);
    ConvertPartToScore(song->GetPart(0), transaction);
    transaction.End();
    std::vector<std::string> after;
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < 2; ++y)
            after.push_back(describe(f.at(k, y)));
    EXPECT_EQ(after, before);
    EXPECT_EQ(f.at(0, 1)->FindVerticalEventAtTime(336 * 256, false)->GetLyric(0).m_text, CString("up"));
    EXPECT_EQ(f.at(1, 1)->FindVerticalEventAtTime(336 * 256, false)->GetLyric(0).m_text, CString("low"));
    EXPECT_EQ(notesOf(song->GetPart(0)->GetTrack(1)), upperBefore);
    EXPECT_EQ(notesOf(song->GetPart(0)->GetTrack(2)), lowerBefore);

    ASSERT_TRUE(f.document.GetUndoList().Undo());
    EXPECT_EQ(scoreFileBytes(*f.score()), bytesBefore);
    EXPECT_EQ(notesOf(song->GetPart(0)->GetTrack(2)), lowerBefore);
}

namespace {

// The song converted, played from the notation, and its staff that holds notes made a six-string
// tablature staff written again from the song: that staff's index, -1 when a step fails.
int convertOntoTablature(Conversion& f)
{
    if (!f.read || !f.convert())
        return -1;
    CMidi* song = f.renderScoreSong();
    CUndoTransaction& transaction = f.document.GetTransaction();
    int index = -1;
    for (int k = 0; k < f.grid().GetStaffCount() && index < 0; ++k)
        for (const CVerticalEventChunk* column : f.at(k, 0)->GetVerticalEvents())
            if (dynamic_cast<const CStemChunk*>(column->GetVoiceElement(0)))
                index = k;
    if (index < 0)
        return -1;
    transaction.Begin(0);
    const bool made = f.grid().GetStaff(index)->MakeTablatureStaff(&transaction, 6);
    transaction.End();
    if (!made)
        return -1;
    transaction.Begin(0);
    ConvertPartToScore(song->GetPart(0), transaction);
    transaction.End();
    return index;
}

} // namespace

TEST(MidiMeasureRebuild, AFretTypedIntoATablatureNoteReachesItsTwinAndSavedPitchAtOnce)
{
    // One bar of 4/4, 120 ticks a quarter: four quarters, the lower staff made tablature and rebuilt from
    // the song, so that its notes have twins.
    const TrackWriter conductor = conductorAt60(4, 2);
    TrackWriter melody;
    melody.note(0, 0, 120, 60).note(0, 120, 120, 62).note(0, 240, 120, 64).note(0, 360, 120, 65);
    Conversion f(midiFile({conductor, melody}));
    ASSERT_EQ(convertOntoTablature(f), 1);
    CUndoTransaction& transaction = f.document.GetTransaction();
    // The strings are written an octave above the keys they play.
    EXPECT_EQ(describe(f.at(1, 0)), "0:0:T4[72] 128:0:T4[74] 256:0:T4[76] 384:0:T4[77]");

    // A fret typed into a note, undone and redone: the note's twin and the pitch it saves follow each step
    // (a redo saved the old pitch until a later move).
    auto* stem =
        dynamic_cast<CTabulatureStemChunk*>(f.at(1, 0)->GetVerticalEvents().front()->GetVoiceElement(0));
    ASSERT_TRUE(stem && !stem->GetNotes().empty());
    CTabulatureNoteChunk* note = stem->GetNotes().front();
    ASSERT_TRUE(note->GetMidiNote());
    const int before = note->GetMidiPitch(false);
    note->SetEntryState(1);
    note->TypeFretDigit(&transaction, note->GetFret() == 9 ? 7 : 9);
    const int typed = note->GetMidiPitch(false);
    ASSERT_NE(typed, before);
    const auto expectPitch = [&](int expected, const char* step) {
        EXPECT_EQ(note->GetMidiPitch(false), expected) << step;
        EXPECT_EQ(note->GetMidiNote()->GetKey(), expected - 12) << step;
        EXPECT_EQ(note->RefreshMidiPitch(), expected) << step << ": the pitch the note saves";
    };
    expectPitch(typed, "typed");
    ASSERT_TRUE(f.document.GetUndoList().Undo());
    expectPitch(before, "undone");
    ASSERT_TRUE(f.document.GetUndoList().Redo());
    expectPitch(typed, "redone");
}

namespace {

std::vector<std::pair<int, int>> stringsAndFretsOf(const CMeasure* measure)
{
    std::vector<std::pair<int, int>> placed;
    for (CVerticalEventChunk* column : measure->GetVerticalEvents())
        if (auto* stem = dynamic_cast<CTabulatureStemChunk*>(column->GetVoiceElement(0)))
            for (const CTabulatureNoteChunk* note : stem->GetNotes())
                placed.emplace_back(note->GetString(), note->GetFret());
    return placed;
}

std::multiset<int> keysOf(CMidi* song)
{
    std::multiset<int> keys;
    for (const auto& [start, key, length] : heardNotes(song))
        keys.insert(key);
    return keys;
}

} // namespace

// A guitar line read from a Standard MIDI File onto a six-string tablature staff: the keys of the open
// strings (E2 A2 D3 G3 B3 E4) land on the open strings, the score plays those keys again, and a saved and
// reopened score keeps the strings and frets and plays the same keys.
TEST(MidiMeasureRebuild, TablatureFromMidiKeysPlaysWhereAGuitarSounds)
{
    const TrackWriter conductor = conductorAt60(4, 2);
    TrackWriter guitar;
    const int open[] = {40, 45, 50, 55, 59, 64};
    for (int k = 0; k < 6; ++k)
        guitar.note(0, k * 60, 60, open[k]);
    guitar.note(0, 360, 120, 52); // fret 2 on the D string, or 7 on the A string
    Conversion f(midiFile({conductor, guitar}));
    const int index = convertOntoTablature(f);
    ASSERT_GE(index, 0);
    CMidi* song = f.document.GetMidi();

    const std::vector<std::pair<int, int>> placed = stringsAndFretsOf(f.at(index, 0));
    ASSERT_EQ(placed.size(), 7u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(placed[size_t(k)], std::make_pair(k, 0)) << open[k];
    EXPECT_EQ(f.at(index, 0)->GetTabPitch(placed[6].first, placed[6].second), 64) << "E3 written as E4";
    const std::multiset<int> expected = {40, 45, 50, 55, 59, 64, 52};
    EXPECT_EQ(keysOf(song), expected);

    vl::test::TempDir folder;
    const std::string path = folder.file("guitar.zar");
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*f.score(), path.c_str(), message)) << message.c_str();
    CVelmora4Doc other;
    std::unique_ptr<CScore> loaded = vl::readScoreFile(path.c_str(), &other, message);
    ASSERT_TRUE(loaded) << message.c_str();
    EXPECT_EQ(stringsAndFretsOf(loaded->GetPart(0)->GetSystemManager().GetSystem(0)->GetMeasureAt(index)),
              placed);
    CMidi* replayed = other.GetMidi();
    replayed->SetDocument(&other);
    loaded->LinkMidi(replayed);
    replayed->RenderAllParts();
    EXPECT_EQ(keysOf(replayed), expected);
}

// Triplet quarters and a quarter in three-four written onto strings: the triplet's third note keeps a
// column of its own (timed by the triplet, not by its plain value, it does not meet the last beat) and the
// strings play the file's times.
TEST(MidiMeasureRebuild, ATripletOnStringsKeepsItsColumnsAndTimes)
{
    const TrackWriter conductor = conductorAt60(3, 2);
    TrackWriter guitar;
    guitar.note(0, 0, 80, 52).note(0, 80, 80, 55).note(0, 160, 80, 59).note(0, 240, 120, 64);
    Conversion f(midiFile({conductor, guitar}));
    const int index = convertOntoTablature(f);
    ASSERT_GE(index, 0);
    CMidi* song = f.document.GetMidi();
    EXPECT_EQ(f.at(index, 0)->GetVerticalEvents().size(), 4u);
    EXPECT_EQ(stringsAndFretsOf(f.at(index, 0)).size(), 4u);
    const std::multiset<std::tuple<int, int, int>> expected = {
        {0, 52, 80}, {80, 55, 80}, {160, 59, 80}, {240, 64, 120}};
    EXPECT_EQ(heardNotes(song), expected);
}

// A measure written again from its MIDI measure takes the tuplets its new notes need and keeps none of
// the old ones: the old would take the new notes into their time as well.
TEST(MidiMeasureRebuild, RebuiltMeasuresKeepNoOldTuplets)
{
    const TrackWriter conductor = conductorAt60(4, 2);
    TrackWriter melody;
    melody.note(0, 0, 40, 60).note(0, 40, 40, 62).note(0, 80, 40, 64).note(0, 120, 120, 65);
    melody.note(0, 240, 80, 67).note(0, 400, 80, 71);
    Conversion f(midiFile({conductor, melody}));
    ASSERT_TRUE(f.read);
    ASSERT_TRUE(f.convert());
    CMidi* song = f.renderScoreSong();
    const auto tuplets = [&] {
        int count = 0;
        for (const CLongChunkData* data : f.grid().GetStaff(1)->GetSpanners())
            count += data->GetTag() == vl::makeTag("tup-");
        return count;
    };
    ASSERT_EQ(tuplets(), 2);
    const std::string written = describe(f.at(1, 0));
    const auto heard = heardNotes(song);
    for (int round = 0; round < 2; ++round) {
        CUndoTransaction& transaction = f.document.GetTransaction();
        transaction.Begin(0);
        ConvertPartToScore(song->GetPart(0), transaction);
        transaction.End();
        EXPECT_EQ(tuplets(), 2) << round;
        EXPECT_EQ(describe(f.at(1, 0)), written) << round;
        EXPECT_EQ(heardNotes(song), heard) << round;
    }
    ASSERT_TRUE(f.document.GetUndoList().Undo());
    EXPECT_EQ(tuplets(), 2);
    EXPECT_EQ(describe(f.at(1, 0)), written);
}

// Two quarters of one key on a string tied: the second's twin continues the first's, so the string sounds
// once for the two; the tie undone, it sounds twice again.
TEST(MidiMeasureRebuild, TiedTablatureNotesSoundOnce)
{
    const TrackWriter conductor = conductorAt60(4, 2);
    TrackWriter guitar;
    guitar.note(0, 0, 120, 57).note(0, 120, 120, 57).note(0, 240, 240, 60);
    Conversion f(midiFile({conductor, guitar}));
    const int index = convertOntoTablature(f);
    ASSERT_GE(index, 0);
    CMidi* song = f.document.GetMidi();
    const std::multiset<std::tuple<int, int, int>> apart = {{0, 57, 120}, {120, 57, 120}, {240, 60, 240}};
    ASSERT_EQ(heardNotes(song), apart);

    const auto* stem =
        dynamic_cast<CTabulatureStemChunk*>(f.at(index, 0)->GetVerticalEvents().front()->GetVoiceElement(0));
    ASSERT_TRUE(stem && stem->GetNotes().size() == 1);
    CTabulatureNoteChunk* first = stem->GetNotes().front();
    CUndoTransaction& transaction = f.document.GetTransaction();
    transaction.Begin(0);
    ASSERT_NE(first->CreateTieToNext(&transaction, false, false), nullptr);
    transaction.End();
    const std::multiset<std::tuple<int, int, int>> tied = {{0, 57, 240}, {240, 60, 240}};
    EXPECT_EQ(heardNotes(song), tied);
    const auto* next = dynamic_cast<const CTabulatureNoteChunk*>(first->GetTiedHead(1));
    ASSERT_TRUE(next && next->GetMidiNote());
    EXPECT_EQ(next->GetMidiNote()->GetTiePrev(), first->GetMidiNote());
    // Played from the notation again, the tie holds.
    song->RenderAllParts();
    EXPECT_EQ(heardNotes(song), tied);

    ASSERT_TRUE(f.document.GetUndoList().Undo());
    EXPECT_EQ(heardNotes(song), apart);
}
