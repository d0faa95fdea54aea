#include "midi/MidiFileReader.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/SysExEvent.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiInstrumentCheck.h"
#include "tests/midi/MidiLinkCheck.h"
#include "tests/midi/MidiTestSupport.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using vl::test::FakeSongHost;
using namespace vl::midi;

namespace {

using MidiFileReaderBytes = std::vector<BYTE>;

void append(MidiFileReaderBytes& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<BYTE>(b));
}

void appendBE32(MidiFileReaderBytes& out, std::uint32_t v)
{
    append(out, {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)});
}

MidiFileReaderBytes track(const MidiFileReaderBytes& events)
{
    MidiFileReaderBytes out = {'M', 'T', 'r', 'k'};
    appendBE32(out, static_cast<std::uint32_t>(events.size()));
    out.insert(out.end(), events.begin(), events.end());
    return out;
}

MidiFileReaderBytes smf(int format, int division, const std::vector<MidiFileReaderBytes>& tracks)
{
    MidiFileReaderBytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    append(out,
           {0, format, int(tracks.size()) >> 8, int(tracks.size()) & 255, division >> 8, division & 255});
    for (const MidiFileReaderBytes& t : tracks) {
        MidiFileReaderBytes chunk = track(t);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

struct Loaded
{
    FakeSongHost host;
    CMidi song;
    bool ok = false;
    CString error;
    int position = 0;

    explicit Loaded(const MidiFileReaderBytes& bytes)
    {
        song.SetDocument(&host);
        CMidiFileReader reader(bytes.data(), static_cast<int>(bytes.size()));
        ok = reader.Read(&song);
        error = reader.GetErrorText();
        position = reader.GetErrorPosition();
    }

    // Every note head of a track as (absolute time, key, tied duration).
    std::vector<std::tuple<int, int, int>> notes(int part, int trackIndex)
    {
        std::vector<std::tuple<int, int, int>> out;
        CMidiTrack* t = song.GetPart(part)->GetTrack(trackIndex);
        for (CMidiTrackEvent* e = t->GetEventAfter(nullptr); e; e = t->GetEventAfter(e))
            if (auto* n = dynamic_cast<CMidiNote*>(e); n && !n->GetTiePrev())
                out.emplace_back(n->GetAbsoluteTime(), n->GetKey(), n->GetTiedDuration(0));
        return out;
    }
    template <class T> std::vector<T*> events(int part, int trackIndex)
    {
        std::vector<T*> out;
        CMidiTrack* t = song.GetPart(part)->GetTrack(trackIndex);
        for (CMidiTrackEvent* e = t->GetEventAfter(nullptr); e; e = t->GetEventAfter(e))
            if (auto* typed = dynamic_cast<T*>(e))
                out.push_back(typed);
        return out;
    }
};

using MidiFileReaderNote = std::tuple<int, int, int>;

// A melody on channel 0: C (one quarter), E (a dotted half, across the bar line), with running status and
// a note-on of velocity 0 for the second note-off, and a tempo of 500000 microseconds.
const MidiFileReaderBytes kMelody = {0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, // tempo
                                     0x00, 0x90, 60,   100,                    // C on
                                     0x83, 0x60, 0x80, 60,   40,               // 480: C off
                                     0x00, 0x90, 64,   90,                     // E on
                                     0x96, 0x40, 64,   0, // +2880 (running status): E off
                                     0x00, 0xff, 0x2f, 0x00};

} // namespace

TEST(CMidiFileReader, ReadsAMelodyWithRunningStatusAndTies)
{
    Loaded f(smf(0, 480, {kMelody}));
    ASSERT_TRUE(f.ok) << f.error.c_str();
    EXPECT_EQ(f.song.GetTicksPerQuarter(), 480);
    EXPECT_FALSE(f.song.AreTracksSplit()); // format 0: split by channel later
    EXPECT_EQ(f.notes(0, 0), (std::vector<MidiFileReaderNote>{{0, 60, 480}, {480, 64, 2880}}));
    // The E crosses the bar line at 1920: two tied pieces.
    auto pieces = f.events<CMidiNote>(0, 0);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1]->GetDuration(), 1440);
    EXPECT_EQ(pieces[2]->GetAbsoluteTime(), 1920);
    EXPECT_EQ(pieces[2]->GetDuration(), 1440);
    EXPECT_EQ(pieces[0]->GetReleaseVelocity(), 40);
    EXPECT_EQ(pieces[1]->GetReleaseVelocity(), 64);
    ASSERT_NE(f.song.FindTempoAt(1), nullptr);
    EXPECT_EQ(f.song.FindTempoAt(1)->GetMicrosecondsPerQuarter(), 500000u);
    ASSERT_NE(f.song.GetFirstTrack()->GetEndOfTrack(), nullptr);
    EXPECT_EQ(f.song.GetFirstTrack()->GetEndOfTrack()->GetAbsoluteTime(), 3360);
}

TEST(CMidiFileReader, FormatsGiveTracksOrParts)
{
    const MidiFileReaderBytes empty = {0x00, 0xff, 0x2f, 0x00};
    Loaded one(smf(1, 96, {empty, empty, empty}));
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.song.GetPartCount(), 1);
    EXPECT_EQ(one.song.GetPart(0)->GetTrackCount(), 3);
    EXPECT_EQ(one.song.GetTicksPerQuarter(), 96);
    EXPECT_TRUE(one.song.AreTracksSplit());

    Loaded two(smf(2, 0xe728, {empty, empty, empty}));
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(two.song.GetPartCount(), 3);
    EXPECT_EQ(two.song.GetPart(2)->GetTrackCount(), 1);
    EXPECT_EQ(two.song.GetTicksPerQuarter(), 59176);

    Loaded none(smf(1, 96, {}));
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.song.GetPartCount(), 0);
}

TEST(CMidiFileReader, RiffWrapperAndLongHeader)
{
    MidiFileReaderBytes inner = smf(0, 120, {kMelody});
    // A header of 10 bytes: the last 4 are skipped.
    inner[7] = 10;
    inner.insert(inner.begin() + 14, {9, 9, 9, 9});
    MidiFileReaderBytes riff = {'R', 'I', 'F', 'F', 0, 0, 0,   0,   'R', 'M', 'I', 'D', 'L', 'I',
                                'S', 'T', 3,   0,   0, 0, 'x', 'y', 'z', 'd', 'a', 't', 'a'};
    const auto size = static_cast<std::uint32_t>(inner.size());
    append(riff, {int(size & 255), int(size >> 8 & 255), 0, 0});
    riff.insert(riff.end(), inner.begin(), inner.end());
    Loaded f(riff);
    ASSERT_TRUE(f.ok) << f.error.c_str();
    EXPECT_EQ(f.notes(0, 0).size(), 2u);

    MidiFileReaderBytes wave = riff;
    wave[8] = 'W';
    Loaded w(wave);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.error, CString());
    EXPECT_EQ(w.song.GetPartCount(), 0);
}

TEST(CMidiFileReader, NotesPairLastInFirstOutAndControllersMerge)
{
    const MidiFileReaderBytes events = {
        0x00, 0x91, 60,   100, 0x0a, 0x91, 60, 90, // two C on channel 1 at 0 and 10
        0x0a, 0x81, 60,   0,   0x0a, 0x81, 60, 0,  // offs at 20 and 30
        0x00, 0xb1, 7,    100, 0x00, 0xb1, 39, 5,  // volume at 30, fine part at 30
        0x00, 0xb1, 10,   64,  0x01, 0xb1, 42, 3,  // pan at 30, fine part at 31
        0x00, 0x91, 62,   80,                      // D never ended before the end of track
        0x00, 0xff, 0x2f, 0x00};
    Loaded f(smf(1, 120, {events}));
    ASSERT_TRUE(f.ok) << f.error.c_str();
    EXPECT_EQ(f.notes(0, 0), (std::vector<MidiFileReaderNote>{{0, 60, 30}, {10, 60, 10}, {31, 62, 0}}));
    auto controls = f.events<CMidiControlEvent>(0, 0);
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0]->GetTypeValue(), 7);
    EXPECT_EQ(controls[0]->GetValue(), 100 * 128 + 5);
    EXPECT_TRUE(controls[0]->HasLsb());
    EXPECT_EQ(controls[1]->GetTypeValue(), 10);
    EXPECT_EQ(controls[1]->GetValue(), 64 * 128);
    EXPECT_FALSE(controls[1]->HasLsb());
    EXPECT_EQ(controls[2]->GetTypeValue(), 42);
    for (CMidiControlEvent* c : controls)
        EXPECT_EQ(c->GetChannel(), 1);
}

TEST(CMidiFileReader, NotesInAnyOrderGiveOneEndEventPerChain)
{
    // At 120 ticks a quarter a 4/4 bar is 480: overlapping notes of one key, an off before any on, an off
    // and an on of one key at one tick, a note of no length, notes across bar lines and one never ended.
    const MidiFileReaderBytes events = {0x00, 0x80, 64,   30, // an off with nothing to end
                                        0x00, 0x90, 60,   100,  0x00, 0x90, 60, 90, // two C at 0
                                        0x00, 0x90, 67,   80,   0x00, 0x80, 67, 10, // G of no length
                                        0x83, 0x60, 0x80, 60,   20,                 // 480: the later C ends
                                        0x00, 0x90, 60,   70,      // and a C starts at that tick
                                        0x87, 0x40, 0x80, 60,   0, // 1440: the first C ends, across two bars
                                        0x00, 0x80, 60,   0,       // 1440: the last C ends
                                        0x00, 0x90, 72,   50,      // a high C left open
                                        0x81, 0x70, 0xff, 0x2f, 0x00}; // end of track at 1680
    Loaded f(smf(1, 120, {events}));
    ASSERT_TRUE(f.ok) << f.error.c_str();
    EXPECT_EQ(vl::test::checkSongLinks(f.song), "");
    EXPECT_EQ(f.notes(0, 0), (std::vector<MidiFileReaderNote>{
                                 {0, 60, 1440}, {0, 60, 480}, {0, 67, 0}, {480, 60, 960}, {1440, 72, 240}}));
    EXPECT_EQ(f.events<CMidiDurationEndEvent>(0, 0).size(), 5u);
    for (CMidiDurationEndEvent* end : f.events<CMidiDurationEndEvent>(0, 0)) {
        auto* last = static_cast<CMidiNote*>(end->GetStart());
        EXPECT_EQ(static_cast<long long>(end->GetAbsoluteTime()),
                  static_cast<long long>(last->GetTieStart()->GetAbsoluteTime()) + last->GetTiedDuration(0));
    }
}

TEST(CMidiFileReader, TimeSignaturesLateInABarMoveToTheNext)
{
    // 6/8 at 0; 4/4 at 500, early in the first bar: it stays there; 3/4 at 1000, late in that 4/4 bar of
    // 1920: it starts the second bar.
    const MidiFileReaderBytes events = {0x00, 0xff, 0x58, 0x04, 6,    3,    24,   8,    0x83, 0x74,
                                        0xff, 0x58, 0x04, 4,    2,    24,   8,    0x00, 0x90, 60,
                                        100,  0x83, 0x74, 0xff, 0x58, 0x04, 3,    2,    24,   8,
                                        0x00, 0x80, 60,   0,    0x00, 0xff, 0x2f, 0x00};
    Loaded f(smf(1, 480, {events}));
    ASSERT_TRUE(f.ok) << f.error.c_str();
    CMidiPart* part = f.song.GetPart(0);
    ASSERT_GE(part->GetSystemCount(), 2);
    EXPECT_EQ(part->GetSystem(0)->GetNumerator(), 4);
    EXPECT_EQ(part->GetSystem(0)->GetDuration(), 1920);
    EXPECT_EQ(part->GetSystem(1)->GetNumerator(), 3);
    EXPECT_EQ(part->GetSystem(1)->GetStartTick(), 1920);
    ASSERT_NE(part->GetSystem(1)->GetTimeSignatureEvent(), nullptr);
    EXPECT_EQ(part->GetSystem(1)->GetTimeSignatureEvent()->GetTime(), 0);
    EXPECT_EQ(f.notes(0, 0), (std::vector<MidiFileReaderNote>{{500, 60, 500}}));
}

TEST(CMidiFileReader, DamagedFilesAreRefusedWithTheirError)
{
    const struct
    {
        MidiFileReaderBytes bytes;
        UINT error;
    } cases[] = {
        {{'M', 'T', 'h', 'd', 0, 0, 0}, 24668},
        {{'R', 'I', 'F', 'X', 0, 0, 0, 6, 0, 0}, 24674},
        {smf(1, 0, {}), 24674},
        {smf(1, 120, {{0x00, 0x3c, 0x40}}), 311},                 // data byte without running status
        {smf(1, 120, {{0x00, 0xf1, 0x00}}), 311},                 // system common status inside a track
        {smf(1, 120, {{0x00, 0xff, 0x01, 0x40, 'a', 'b'}}), 312}, // text longer than the file
        {smf(1, 120, {{0x00, 0x90, 60}}), 312},                   // note cut short
        {smf(1, 120, {{0x88, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 1}}), 312}, // five-byte delta
    };
    for (const auto& c : cases) {
        Loaded f(c.bytes);
        EXPECT_FALSE(f.ok);
        CString expected;
        expected.LoadString(c.error);
        EXPECT_EQ(f.error, expected) << c.error;
        EXPECT_EQ(f.song.GetPartCount(), 0);
    }
    // A header that promises more tracks than the file holds.
    MidiFileReaderBytes claims = smf(1, 120, {kMelody});
    claims[11] = 200;
    Loaded many(claims);
    EXPECT_FALSE(many.ok);
    EXPECT_EQ(many.song.GetPartCount(), 0);

    // A time-signature denominator of 2^8 cannot be stored: refused without a text.
    Loaded bad(smf(1, 120, {{0x00, 0xff, 0x58, 0x04, 4, 8, 24, 8}}));
    EXPECT_FALSE(bad.ok);
}

namespace {

// A variable-length delta time.
MidiFileReaderBytes delta(std::uint32_t ticks)
{
    MidiFileReaderBytes out{static_cast<BYTE>(ticks & 0x7f)};
    while (ticks >>= 7)
        out.insert(out.begin(), static_cast<BYTE>(0x80 | (ticks & 0x7f)));
    return out;
}

} // namespace

// A few bytes make no more bars than a file of their size could hold: a note held for 125 million
// ticks is refused, while a note held over a thousand bars of a small file still reads.
TEST(CMidiFileReader, ALongHeldNoteInAFewBytesMakesBoundedBars)
{
    const auto held = [](std::uint32_t ticks) {
        MidiFileReaderBytes events = {0x00, 0x90, 60, 100};
        const MidiFileReaderBytes d = delta(ticks);
        events.insert(events.end(), d.begin(), d.end());
        append(events, {0x80, 60, 0, 0x00, 0xff, 0x2f, 0x00});
        return smf(1, 960, {events});
    };
    const MidiFileReaderBytes huge = held(125000000);
    ASSERT_LT(huge.size(), 1024u);
    Loaded refused(huge);
    EXPECT_FALSE(refused.ok);
    CString tooBig;
    tooBig.LoadString(kStrTimeTooBig);
    EXPECT_EQ(refused.error, tooBig);
    EXPECT_EQ(refused.song.GetPartCount(), 0);

    // The fuzzer's file of 154 bytes whose second track waits 78 million ticks ran over 30 s.
    const std::string found =
        vl::test::readFile(vl::test::sourceDir() + "/tests/data/midi/regress/long-delta.mid");
    ASSERT_FALSE(found.empty());
    Loaded fuzzed(MidiFileReaderBytes(found.begin(), found.end()));
    EXPECT_FALSE(fuzzed.ok);
    EXPECT_EQ(fuzzed.error, tooBig);

    // A thousand 4/4 bars of 3840 ticks.
    Loaded read(held(1000 * 3840));
    ASSERT_TRUE(read.ok) << read.error.str();
    EXPECT_EQ(read.notes(0, 0), (std::vector<MidiFileReaderNote>{{0, 60, 1000 * 3840}}));
}

TEST(CMidiFileReader, EveryTruncationIsRefusedCleanly)
{
    MidiFileReaderBytes whole = smf(
        1, 480,
        {kMelody, {0x00, 0xc0, 5, 0x00, 0xe0, 0, 64, 0x00, 0xf0, 0x02, 0x7e, 0xf7, 0x00, 0xff, 0x2f, 0x00}});
    for (size_t n = 0; n < whole.size(); ++n) {
        MidiFileReaderBytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
        Loaded f(cut);
        if (!f.ok) {
            EXPECT_EQ(f.song.GetPartCount(), 0) << n;
        }
        EXPECT_LE(f.position, static_cast<int>(n));
    }
    Loaded f(whole);
    ASSERT_TRUE(f.ok);
    auto bends = f.events<CMidiPitchBend>(0, 1);
    ASSERT_EQ(bends.size(), 1u);
    EXPECT_EQ(bends[0]->GetBend(), 0);
    auto sysex = f.events<CMidiSysExEvent>(0, 1);
    ASSERT_EQ(sysex.size(), 1u);
    EXPECT_EQ(sysex[0]->GetData(), (MidiFileReaderBytes{0x7e, 0xf7}));
}

TEST(CMidiFileReader, OpensFilesAndReportsMissingOnes)
{
    vl::test::TempDir dir;
    const std::string path = dir.path() + "/melody.mid";
    const MidiFileReaderBytes bytes = smf(0, 480, {kMelody});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiFileReader reader{CString(path)};
    ASSERT_TRUE(reader.Read(&song));
    EXPECT_EQ(song.GetPart(0)->GetFirstTrack()->GetMeasureCount(), 2);

    CMidiFileReader missing{CString(dir.path() + "/none.mid")};
    EXPECT_FALSE(missing.Read(&song));
    EXPECT_EQ(missing.FormatErrorMessage(), CString("MIDI File does not exist. at position 0"));
}

TEST(CMidiFileReader, ReadsAFileWrittenByLilyPond)
{
    // tests/data/midi/lilypond-melody.ly, engraved to MIDI by LilyPond 2.24: 3/4, a quarter at 100.
    FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiFileReader reader{CString((vl::test::sourceDir() + "/tests/data/midi/lilypond-melody.mid").c_str())};
    ASSERT_TRUE(reader.Read(&song)) << reader.GetErrorText().c_str();
    EXPECT_EQ(song.GetTicksPerQuarter(), 384);
    CMidiPart* part = song.GetPart(0);
    ASSERT_EQ(part->GetTrackCount(), 2);
    EXPECT_EQ(part->GetFirstSystem()->GetNumerator(), 3);
    EXPECT_EQ(part->GetFirstSystem()->GetDenominator(), 4);
    ASSERT_NE(song.FindTempoAt(1), nullptr);
    EXPECT_EQ(song.FindTempoAt(1)->GetBeatsPerMinute(), 100);

    std::vector<MidiFileReaderNote> notes;
    CMidiTrack* melody = part->GetTrack(1);
    for (CMidiTrackEvent* e = melody->GetEventAfter(nullptr); e; e = melody->GetEventAfter(e))
        if (auto* n = dynamic_cast<CMidiNote*>(e); n && !n->GetTiePrev())
            notes.emplace_back(n->GetAbsoluteTime(), n->GetKey(), n->GetTiedDuration(0));
    // c'4 d'8 e'8 f'2~f'4 g'2. r4 a'4 b'4: the tied f' and the g' cross bar lines.
    EXPECT_EQ(notes, (std::vector<MidiFileReaderNote>{{0, 60, 384},
                                                      {384, 62, 192},
                                                      {576, 64, 192},
                                                      {768, 65, 1152},
                                                      {1920, 67, 1152},
                                                      {3456, 69, 384},
                                                      {3840, 71, 384}}));
    int measure = 0, beat = 0, inBeat = 0;
    part->SplitTime(1920, &measure, &beat, &inBeat);
    EXPECT_EQ(measure, 1);
    EXPECT_EQ(beat, 2);
}

namespace {

// One event of a file: its absolute time and its bytes with the status written out. A note-on of
// velocity 0 is the note-off of velocity 64 it stands for.
using TimedBytes = std::pair<long long, MidiFileReaderBytes>;

std::vector<TimedBytes> fileEvents(const MidiFileReaderBytes& track)
{
    std::vector<TimedBytes> out;
    size_t at = 0;
    long long time = 0;
    BYTE running = 0;
    auto varLen = [&] {
        long long v = 0;
        while (at < track.size()) {
            const BYTE b = track[at++];
            v = v << 7 | (b & 127);
            if (!(b & 128))
                break;
        }
        return v;
    };
    while (at < track.size()) {
        time += varLen();
        BYTE status = track[at];
        if (status & 0x80)
            ++at;
        else
            status = running;
        MidiFileReaderBytes event = {status};
        if (status < 0xf0) {
            running = status;
            const int count = (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2;
            event.insert(event.end(), track.begin() + static_cast<long>(at),
                         track.begin() + static_cast<long>(at + count));
            at += static_cast<size_t>(count);
            if ((status & 0xf0) == 0x90 && event[2] == 0)
                event = {static_cast<BYTE>(0x80 | (status & 15)), event[1], 64};
        } else {
            const size_t start = at;
            if (status == 0xff)
                ++at;
            const long long length = varLen();
            at += static_cast<size_t>(length);
            event.insert(event.end(), track.begin() + static_cast<long>(start),
                         track.begin() + static_cast<long>(at));
        }
        out.emplace_back(time, event);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// What the song's events of a track write: a note its note-on and its end event the note-off (a tied
// piece nothing), a 14-bit controller its two messages.
std::vector<TimedBytes> songEvents(CMidiTrack* track)
{
    std::vector<TimedBytes> out;
    for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e)) {
        auto* note = dynamic_cast<CMidiNote*>(e);
        if (note && note->GetTiePrev())
            continue;
        CMidiByteBuffer buffer(0, nullptr);
        EXPECT_TRUE(e->WriteBytes(buffer, 0));
        MidiFileReaderBytes bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
        const std::unique_ptr<CMidiTrackEvent> copy(e->Clone());
        EXPECT_TRUE(dynamic_cast<CMidiDurationEndEvent*>(e) || (copy && copy->HasSameData(*e))) << e->GetId();
        // Both write two events: a controller its fine half, an instrument name its channel prefix.
        if (dynamic_cast<CMidiInstrumentNameText*>(e) && bytes.size() > 5 && bytes[1] == kMetaChannelPrefix) {
            out.emplace_back(e->GetAbsoluteTime(), MidiFileReaderBytes(bytes.begin(), bytes.begin() + 4));
            bytes.erase(bytes.begin(), bytes.begin() + 5);
        }
        if (dynamic_cast<CMidiControlEvent*>(e) && bytes.size() == 7) {
            out.emplace_back(e->GetAbsoluteTime(), MidiFileReaderBytes(bytes.begin(), bytes.begin() + 3));
            bytes.erase(bytes.begin(), bytes.begin() + 4);
        }
        out.emplace_back(e->GetAbsoluteTime(), bytes);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(CMidiFileReader, EventsWriteBackTheBytesTheyWereReadFrom)
{
    const MidiFileReaderBytes conductor = {
        0x00, 0xff, 0x00, 0x00,                               // sequence number
        0x00, 0xff, 0x03, 0x05, 'S',  'o',  'n',  'g',  0xe9, // track name
        0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,             // tempo
        0x00, 0xff, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08,       // 6/8
        0x00, 0xff, 0x59, 0x02, 0x00, 0x01,                   // A minor
        0x00, 0xff, 0x54, 0x05, 0x60, 0x00, 0x03, 0x00, 0x00, // SMPTE
        0x00, 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7,       // sysex
        0x10, 0xf7, 0x03, 0xf2, 0x10, 0x20,                   // escape
        0x00, 0xff, 0x7f, 0x03, 0x00, 0x00, 0x41,             // sequencer
        0x00, 0xff, 0x20, 0x01, 0x02, 0x00, 0xff, 0x04, 0x04, 'O',
        'b',  'o',  'e',  0x83, 0x60, 0xff, 0x06, 0x01, 'A', // marker at 496
        0x00, 0xff, 0x2f, 0x00};
    const MidiFileReaderBytes music = {0x00, 0xc2, 0x44, // oboe
                                       0x00, 0xb2, 0x07, 0x64, 0x00,
                                       0x27, 0x05,                   // 14-bit volume, running status
                                       0x00, 0xe2, 0x00, 0x40,       // bend centre
                                       0x00, 0x92, 0x45, 0x50,       // A on
                                       0x50, 0xa2, 0x45, 0x20,       // key pressure at 80
                                       0x10, 0xd2, 0x30,             // channel pressure at 96
                                       0x81, 0x10, 0x82, 0x45, 0x50, // A off at 240
                                       0x00, 0x92, 0x47, 0x60,       // B on, held over the bar line at 720
                                       0x85, 0x20, 0x82, 0x47, 0x60, // B off at 912
                                       0x00, 0xff, 0x2f, 0x00};
    Loaded f(smf(1, 240, {conductor, music}));
    ASSERT_TRUE(f.ok) << f.error.c_str();
    CMidiPart* part = f.song.GetPart(0);
    EXPECT_EQ(songEvents(part->GetTrack(0)), fileEvents(conductor));
    EXPECT_EQ(songEvents(part->GetTrack(1)), fileEvents(music));
    // The prefix went into the instrument name it names.
    auto names = f.events<CMidiInstrumentNameText>(0, 0);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]->GetChannel(), 2);
    EXPECT_TRUE(f.events<CMidiMetaNumber>(0, 0).empty());
    CString name;
    part->GetTrack(0)->GetName(&name);
    EXPECT_EQ(name, CString("Song\xc3\xa9"));
    EXPECT_EQ(f.events<CMidiMetaKeySignature>(0, 0)[0]->GetMode(), 1);
}

MidiFileReaderBytes fileBytes(const char* name)
{
    std::FILE* file = std::fopen(((vl::test::sourceDir() + "/tests/data/midi/") + name).c_str(), "rb");
    MidiFileReaderBytes bytes(4096);
    bytes.resize(file ? std::fread(bytes.data(), 1, bytes.size(), file) : 0);
    if (file)
        std::fclose(file);
    return bytes;
}

// Every track of a format-1 file writes back the events it was read from (note-ons of velocity 0 come
// back as note-offs).
void expectTracksWriteBack(CMidi& song, const MidiFileReaderBytes& bytes)
{
    // The chunks after the 14-byte header: "MTrk", length, events.
    size_t at = 14;
    for (int t = 0; at + 8 <= bytes.size(); ++t) {
        const size_t length = static_cast<size_t>(bytes[at + 4]) << 24 | bytes[at + 5] << 16 |
                              bytes[at + 6] << 8 | bytes[at + 7];
        const MidiFileReaderBytes events(bytes.begin() + static_cast<long>(at + 8),
                                         bytes.begin() + static_cast<long>(at + 8 + length));
        EXPECT_EQ(songEvents(song.GetPart(0)->GetTrack(t)), fileEvents(events)) << t;
        at += 8 + length;
    }
}

TEST(CMidiFileReader, LilyPondFilesWriteBackTheirOwnEvents)
{
    for (const char* name : {"lilypond-melody.mid", "lilypond-oboe.mid"}) {
        SCOPED_TRACE(name);
        const MidiFileReaderBytes bytes = fileBytes(name);
        ASSERT_FALSE(bytes.empty());
        Loaded f(bytes);
        ASSERT_TRUE(f.ok) << f.error.c_str();
        EXPECT_EQ(vl::test::checkSongLinks(f.song), "");
        expectTracksWriteBack(f.song, bytes);
    }
}

TEST(CMidiFileReader, ReadsAnInstrumentKeyAndDottedTempoWrittenByLilyPond)
{
    // tests/data/midi/lilypond-oboe.ly, engraved to MIDI by LilyPond 2.24: an oboe in A minor, 6/8, a
    // dotted quarter at 60.
    Loaded f(fileBytes("lilypond-oboe.mid"));
    ASSERT_TRUE(f.ok) << f.error.c_str();
    CMidiPart* part = f.song.GetPart(0);
    EXPECT_EQ(part->GetFirstSystem()->GetNumerator(), 6);
    EXPECT_EQ(part->GetFirstSystem()->GetDenominator(), 8);
    ASSERT_NE(f.song.FindTempoAt(1), nullptr);
    EXPECT_EQ(f.song.FindTempoAt(1)->GetBeatsPerMinute(), 90);
    auto keys = f.events<CMidiMetaKeySignature>(0, 1);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->GetKey(), 0);
    EXPECT_EQ(keys[0]->GetMode(), 1);
    EXPECT_EQ(keys[0]->GetColumnText(6, 0), CString("Minor"));
    auto programs = f.events<CMidiProgramChange>(0, 1);
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs[0]->GetDisplayText(), CString("Oboe"));
    auto names = f.events<CMidiInstrumentNameText>(0, 1);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]->GetText(), CString("oboe"));
    // a'4. c''8 b' a' | e''2. ~ e''4.: the tied e'' is one note of a bar and a half.
    EXPECT_EQ(f.notes(0, 1),
              (std::vector<MidiFileReaderNote>{
                  {0, 69, 576}, {576, 72, 192}, {768, 71, 192}, {960, 69, 192}, {1152, 76, 1728}}));
}

TEST(CMidiFileReader, EventsAfterAMovedTimeSignatureKeepTheirBar)
{
    // 3/4 at 1000, late in the first 4/4 bar, starts the second bar at 1920; the volume at 1000 that
    // follows it in the same track still lies in the first bar.
    const MidiFileReaderBytes events = {0x87, 0x68, 0xff, 0x58, 0x04, 3,    2,    24,  8,
                                        0x00, 0xb0, 0x07, 0x64, 0x00, 0xff, 0x2f, 0x00};
    Loaded f(smf(1, 480, {events}));
    ASSERT_TRUE(f.ok) << f.error.c_str();
    auto controls = f.events<CMidiControlEvent>(0, 0);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0]->GetMeasure()->GetSystem(), f.song.GetPart(0)->GetSystem(0));
    EXPECT_EQ(controls[0]->GetTime(), 1000);
    EXPECT_EQ(f.song.GetPart(0)->GetSystem(1)->GetNumerator(), 3);
}

TEST(CMidiFileReader, ChannelsPlayInstrumentsAndADifferentProgramMakesANewOne)
{
    // Channel 2: program 5, a note, program 5 again, a note, program 7, a note; channel 9: a drum note.
    const MidiFileReaderBytes events = {
        0x00, 0xc2, 5,  0x00, 0x92, 60, 90,  0x60, 0x82, 60, 0,    0x00, 0xc2, 5,    0x00,
        0x92, 62,   90, 0x60, 0x82, 62, 0,   0x00, 0xc2, 7,  0x00, 0x92, 64,   90,   0x60,
        0x82, 64,   0,  0x00, 0x99, 36, 100, 0x60, 0x89, 36, 0,    0x00, 0xff, 0x2f, 0x00};
    Loaded file(smf(1, 96, {events}));
    ASSERT_TRUE(file.ok) << file.error.c_str();
    std::vector<CMidiNote*> notes = file.events<CMidiNote>(0, 0);
    ASSERT_EQ(notes.size(), 4u);
    CMidiInstrument* first = notes[0]->GetInstrument();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(notes[1]->GetInstrument(), first);
    EXPECT_EQ(first->GetProgram(), 5);
    CMidiInstrument* second = notes[2]->GetInstrument();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetProgram(), 7);
    EXPECT_EQ(second->GetChannel(), 2);
    EXPECT_TRUE(second->IsChannelFixed());
    CMidiInstrument* drums = notes[3]->GetInstrument();
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->GetChannel(), 9);
    EXPECT_TRUE(drums->IsPercussion());
    EXPECT_FALSE(first->IsPercussion());
    EXPECT_EQ(file.song.GetInstrumentList()->GetCount(), 3);
    EXPECT_EQ(file.song.GetPart(0)->GetTrack(0)->GetInstrumentUseCount(first), 4);
    EXPECT_TRUE(vl::test::checkInstrumentCounts(file.song).empty());
}

TEST(CMidiFileReader, AFormatZeroFileSplitsByChannelInChannelOrder)
{
    // Tempo, 3/4 and two sharps, then notes on channels 9, 0 and 3 in the first bar and one on 0 later.
    const MidiFileReaderBytes events = {
        0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00, 0xff, 0x58, 0x04, 3,    2,    24, 8,
        0x00, 0xff, 0x59, 0x02, 2,    0,    0x00, 0x99, 36,   100,  0x00, 0x90, 60,   90, 0x00,
        0x93, 48,   80,   0x60, 0x89, 36,   0,    0x00, 0x80, 60,   0,    0x00, 0x83, 48, 0,
        0x82, 0x40, 0x90, 62,   90,   0x60, 0x80, 62,   0,    0x00, 0xff, 0x2f, 0x00};
    Loaded file(smf(0, 96, {events}));
    ASSERT_TRUE(file.ok) << file.error.c_str();
    EXPECT_FALSE(file.song.AreTracksSplit());
    const std::vector<BYTE> before = [&] {
        CMidiByteBuffer bytes(0, nullptr);
        for (CMidiTrack* t = file.song.GetFirstTrack(); t; t = file.song.GetNextTrack(t))
            for (CMidiTrackEvent* e = t->GetEventAfter(nullptr); e; e = t->GetEventAfter(e))
                if (e->GetStatus() != kMeta)
                    e->WriteBytes(bytes, 0);
        return std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
    }();

    file.song.SplitTracksByChannel(true);
    EXPECT_TRUE(file.song.AreTracksSplit());
    CMidiPart* part = file.song.GetPart(0);
    ASSERT_EQ(part->GetTrackCount(), 4);
    const int channels[] = {0, 3, 9};
    for (int t = 1; t <= 3; ++t) {
        std::vector<CMidiNote*> notes = file.events<CMidiNote>(0, t);
        ASSERT_FALSE(notes.empty()) << t;
        for (CMidiNote* note : notes)
            EXPECT_EQ(note->GetChannel(), channels[t - 1]) << t;
        EXPECT_EQ(part->GetTrack(t)->GetMeasureCount(), part->GetSystemCount());
        // The key signature reaches every measure of its system.
        CMidiMetaKeySignature* key = part->GetFirstSystem()->GetKeySignatureEvent(t);
        ASSERT_NE(key, nullptr) << t;
        EXPECT_EQ(key->GetKey(), 2);
    }
    EXPECT_EQ(file.notes(0, 1), (std::vector<MidiFileReaderNote>{{0, 60, 96}, {416, 62, 96}}));
    EXPECT_TRUE(file.events<CMidiNote>(0, 0).empty());
    EXPECT_EQ(file.events<CMidiTempo>(0, 0).size(), 1u);
    EXPECT_EQ(file.events<CMidiTimeSignature>(0, 0).size(), 1u);
    for (int t = 1; t <= 3; ++t) {
        EXPECT_TRUE(file.events<CMidiTempo>(0, t).empty());
        EXPECT_TRUE(file.events<CMidiTimeSignature>(0, t).empty());
    }
    EXPECT_TRUE(vl::test::checkInstrumentCounts(file.song).empty());
    EXPECT_TRUE(vl::test::checkSongLinks(file.song).empty());

    // The channel events write the same bytes from their new tracks, in channel order.
    CMidiByteBuffer after(0, nullptr);
    for (CMidiTrack* t = file.song.GetFirstTrack(); t; t = file.song.GetNextTrack(t))
        for (CMidiTrackEvent* e = t->GetEventAfter(nullptr); e; e = t->GetEventAfter(e))
            if (e->GetStatus() != kMeta)
                e->WriteBytes(after, 0);
    EXPECT_EQ(after.GetSize(), static_cast<int>(before.size()));
}

TEST(CMidiFileReader, SplittingKeepsEachChannelsEventsInTheirOrder)
{
    // Over three bars of 4/4 at 96 ticks a quarter: chords on channel 0, notes on 1 ending where the next
    // ones start, controllers on 2 between them, some at the same ticks; then the end of the track.
    MidiFileReaderBytes events;
    for (int step = 0; step < 12; ++step) {
        const auto key = static_cast<BYTE>(40 + step);
        for (const BYTE k : {key, static_cast<BYTE>(key + 4), static_cast<BYTE>(key + 7)})
            events.insert(events.end(), {0x00, 0x90, k, 90});
        events.insert(events.end(), {0x00, 0x91, static_cast<BYTE>(key + 12), 80});
        events.insert(events.end(), {0x00, 0xb2, 7, static_cast<BYTE>(step * 9)});
        events.insert(events.end(), {0x30, 0xb2, 10, static_cast<BYTE>(step * 5)});
        events.insert(events.end(), {0x30, 0x81, static_cast<BYTE>(key + 12), 0});
        for (const BYTE k : {key, static_cast<BYTE>(key + 4), static_cast<BYTE>(key + 7)})
            events.insert(events.end(), {0x00, 0x80, k, 0});
    }
    events.insert(events.end(), {0x00, 0xff, 0x2f, 0x00});
    Loaded file(smf(0, 96, {events}));
    ASSERT_TRUE(file.ok) << file.error.c_str();

    // (absolute time, bytes) of a track's channel events, for one channel or all.
    using Event = std::pair<int, MidiFileReaderBytes>;
    auto channelEvents = [&](CMidiTrack* track, int channel) {
        std::vector<Event> out;
        for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e)) {
            if (e->GetStatus() == kMeta)
                continue;
            CMidiByteBuffer bytes(0, nullptr);
            e->WriteBytes(bytes, 0);
            MidiFileReaderBytes b(bytes.GetData(), bytes.GetData() + bytes.GetSize());
            if (channel < 0 || (b[0] & 15) == channel)
                out.emplace_back(e->GetAbsoluteTime(), b);
        }
        return out;
    };
    CMidiPart* part = file.song.GetPart(0);
    std::vector<std::vector<Event>> expected;
    for (int channel = 0; channel < 3; ++channel)
        expected.push_back(channelEvents(part->GetTrack(0), channel));
    ASSERT_EQ(expected[0].size(), 72u);
    auto* note = dynamic_cast<CMidiNote*>(part->GetTrack(0)->FindNextMatching(nullptr, kNoteOn, -1));
    ASSERT_NE(note, nullptr);
    const CMidiDurationEndEvent* end = note->GetEndEvent();
    ASSERT_NE(end, nullptr);

    file.song.SplitTracksByChannel(true);
    ASSERT_EQ(part->GetTrackCount(), 4);
    // A note takes its own end along.
    EXPECT_EQ(note->GetTrack(), part->GetTrack(1));
    EXPECT_EQ(note->GetEndEvent(), end);
    EXPECT_EQ(end->GetMeasure(), note->GetMeasure());
    EXPECT_TRUE(channelEvents(part->GetTrack(0), -1).empty());
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(channelEvents(part->GetTrack(channel + 1), -1), expected[static_cast<size_t>(channel)])
            << channel;
    EXPECT_TRUE(vl::test::checkInstrumentCounts(file.song).empty());
    EXPECT_TRUE(vl::test::checkSongLinks(file.song).empty());
}
