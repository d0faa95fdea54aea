/*
 * Checks track events from three sides: the file bytes they read and write, the texts and editors
 * of their columns, and their edits under undo. The byte tests pass a message through readOne into
 * an event and back out through writtenBytes. The edit tests build a song in
 * TrackEventSongFixture, put a value into a CMidiParam, hand it to ApplyFieldEdit with the
 * fixture's transaction, and then step the shared undo list back and forward. Several of them look
 * events up again by id after such a step, so their expectations do not rest on an object keeping
 * its address.
 */
#include "midi/TrackEvent.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiParam.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/SysExEvent.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using vl::test::FakeSongHost;
using namespace vl::midi;

namespace {

using TrackEventBytes = std::vector<BYTE>;

// Returns a copy of the bytes, because the buffer dies with this call. The layer matters for
// notes, which can carry a separate velocity for layer 1.
TrackEventBytes writtenBytes(const CMidiTrackEvent& event, int layer = 0)
{
    // Zero size and no data give an empty buffer for WriteBytes to fill.
    CMidiByteBuffer buffer(0, nullptr);
    EXPECT_TRUE(event.WriteBytes(buffer, layer));
    return TrackEventBytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Reads one event as the file reader does: status (and meta type), then the event's own data reader.
std::unique_ptr<CMidiTrackEvent> readOne(const TrackEventBytes& bytes)
{
    CMidiByteBuffer buffer(static_cast<int>(bytes.size()), bytes.data());
    BYTE status = 0;
    buffer.ReadByte(&status);
    // Below 0xf0 the low nibble is the channel, and the factory wants it cleared: 0x94 asks for
    // 0x90 and then sets channel 4. These messages carry no length, so the event's own reader
    // takes as many bytes as its kind needs.
    if (status < 0xf0) {
        std::unique_ptr<CMidiTrackEvent> event(CMidiTrackEvent::CreateEvent(1, status & 0xf0, 0));
        auto* channel = dynamic_cast<CMidiEvent*>(event.get());
        // A status the factory refuses gives null, and dynamic_cast of null is null again, so this
        // one test covers a refused status and an event of another class.
        if (!channel)
            return nullptr;
        channel->SetChannel(status & 15);
        // Leftover bytes count as a failure just like missing ones. The move is spelled out
        // because the conditional expression would otherwise try to copy the unique_ptr.
        return channel->ReadData(buffer) && buffer.GetRemaining() == 0 ? std::move(event) : nullptr;
    }
    // The type stays 0 for 0xf0 and 0xf7, where the length follows the status directly. For 0xff
    // the type byte has to be taken first, or it would be read as the length.
    BYTE type = 0;
    if (status == kMeta)
        buffer.ReadByte(&type);
    std::uint32_t length = 0;
    if (!buffer.ReadVarLen(&length))
        return nullptr;
    std::unique_ptr<CMidiTrackEvent> event(CMidiTrackEvent::CreateEvent(1, status, type));
    // Stays false when the factory gave null or the event is of neither class below, so these
    // cases also end in a null result.
    bool read = false;
    if (auto* meta = dynamic_cast<CMidiMetaEvent*>(event.get()))
        read = meta->ReadData(static_cast<int>(length), buffer);
    else if (auto* sysex = dynamic_cast<CMidiSysExEvent*>(event.get()))
        read = sysex->ReadData(static_cast<int>(length), buffer);
    return read && buffer.GetRemaining() == 0 ? std::move(event) : nullptr;
}

// A song with one part and four systems, plus an undo list and a transaction for edits. Members
// are destroyed in reverse order: the transaction goes before the undo list and the counter it
// points to, and the song before the host it was given. Keep the declarations in this order.
struct TrackEventSongFixture
{
    FakeSongHost host;
    CMidi song;
    // Borrowed pointers into the song, set by the constructor; the fixture does not delete them.
    CMidiPart* part;
    CMidiTrack* track;
    CUndoList undo;
    CUndoTransaction transaction{nullptr, &undo, &host.counter};

    TrackEventSongFixture()
    {
        song.SetDocument(&host);
        part = song.CreatePart(0);
        // Systems in the default metre are 480 ticks long, which puts bar lines at 480, 960 and
        // 1440. The timing tests rely on these positions.
        for (int i = 0; i < 4; ++i)
            part->AppendSystem(true);
        track = part->GetFirstTrack();
    }
    CMidiMeasure* measure(int system) const { return track->GetMeasureByIndex(system); }
    // Returns the event in its own type, so a test can create it, add it and keep a typed pointer
    // in one statement.
    template <class T> T* add(int system, T* event)
    {
        measure(system)->AddEvent(event);
        return event;
    }
    // Counts stored events, not notes: a note tied over a bar line counts once for each piece, and
    // its note-off counts too. Passing null asks for the first event, and a null result ends the
    // walk.
    int eventCount() const
    {
        int count = 0;
        for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e))
            ++count;
        return count;
    }
};

} // namespace

// A sample must be consumed whole and written back unchanged, first by the event and then by its
// clone. The samples carry no delta time, and their data is shorter than 128 bytes, so a length
// takes one byte.
TEST(CMidiTrackEvent, FileBytesOfEveryEventKindRoundTrip)
{
    struct Case
    {
        const char* what;
        TrackEventBytes bytes;
    };
    // Several samples sit on an edge. The key byte 0xfd is -3 when signed, hence three flats; 07
    // a1 20 is 500000; a bend stores its low seven bits first, so 00 40 is the centre; and the end
    // of track, the undefined meta type and the empty escape have no data at all.
    const std::vector<Case> cases = {
        {"tempo 500000", {0xff, 0x51, 0x03, 0x07, 0xa1, 0x20}},
        {"sequence number", {0xff, 0x00, 0x02, 0x12, 0x34}},
        {"channel prefix", {0xff, 0x20, 0x01, 0x05}},
        {"text", {0xff, 0x01, 0x05, 'H', 0xe9, 'l', 'l', 'o'}},
        {"lyric", {0xff, 0x05, 0x02, 'l', 'a'}},
        {"track name", {0xff, 0x03, 0x04, 'L', 'e', 'a', 'd'}},
        {"end of track", {0xff, 0x2f, 0x00}},
        {"SMPTE offset", {0xff, 0x54, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05}},
        {"A minor", {0xff, 0x59, 0x02, 0x00, 0x01}},
        {"E flat major", {0xff, 0x59, 0x02, 0xfd, 0x00}},
        {"sequencer data", {0xff, 0x7f, 0x03, 0x00, 0x00, 0x41}},
        {"undefined meta type", {0xff, 0x60, 0x00}},
        {"system exclusive", {0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7}},
        {"escaped song position", {0xf7, 0x03, 0xf2, 0x10, 0x20}},
        {"escaped plain bytes", {0xf7, 0x02, 0x43, 0x12}},
        {"empty escape", {0xf7, 0x00}},
        {"pitch bend centre", {0xe3, 0x00, 0x40}},
        {"pitch bend lowest", {0xe0, 0x00, 0x00}},
        {"pitch bend highest", {0xe0, 0x7f, 0x7f}},
        {"controller", {0xb2, 0x40, 0x7f}},
        {"program change", {0xc9, 0x19}},
        {"channel pressure", {0xd0, 0x33}},
        {"key pressure", {0xa1, 0x3c, 0x22}},
        {"note on", {0x94, 0x3c, 0x64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CMidiTrackEvent> event = readOne(c.bytes);
        // Has to stop the test on null, because the following lines dereference the event.
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(writtenBytes(*event), c.bytes);
        std::unique_ptr<CMidiTrackEvent> copy(event->Clone());
        ASSERT_NE(copy, nullptr);
        // Equal data is not enough: a Clone inherited from a base class could copy the shared
        // fields and still return the wrong type.
        EXPECT_EQ(typeid(*copy), typeid(*event));
        EXPECT_TRUE(copy->HasSameData(*event));
        EXPECT_EQ(writtenBytes(*copy), c.bytes);
    }
}

// Looks at the decoded values, which a round trip cannot judge: two mirrored mistakes in reading
// and writing would still give back the same bytes.
TEST(CMidiTrackEvent, ValuesBehindTheBytes)
{
    // 0xf6 is 246 unsigned and -10 as a signed byte, beyond the seven flats a key signature can
    // have.
    auto key = readOne({0xff, 0x59, 0x02, 0xf6, 0x01});
    auto* signature = static_cast<CMidiMetaKeySignature*>(key.get());
    EXPECT_EQ(signature->GetKey(), -7); // -10 limited
    EXPECT_EQ(signature->GetMode(), 1); // minor kept

    // The first data byte of an escape decides the name shown. 0xf2 is a system status, so it is
    // named and left out of the value text, which keeps 10 20. In the later sample 0x43 is below
    // 0x80, no status, and gives Simple.
    auto escape = readOne({0xf7, 0x03, 0xf2, 0x10, 0x20});
    EXPECT_EQ(static_cast<CMidiSysExEvent*>(escape.get())->GetSystemStatus(), 0xf2);
    EXPECT_EQ(escape->GetColumnText(kColumnStatus, 0), CString("Song Position"));
    EXPECT_EQ(escape->GetColumnText(kColumnValue, 0), CString("10 20"));
    EXPECT_EQ(readOne({0xf7, 0x02, 0x43, 0x12})->GetColumnText(kColumnStatus, 0), CString("Simple"));

    // The temporary unique_ptr lives to the end of the full expression, so the raw pointer is
    // still valid for GetBend. The value is 0x40 * 128 + 0 - 8192 = 0.
    EXPECT_EQ(static_cast<CMidiPitchBend*>(readOne({0xe0, 0x00, 0x40}).get())->GetBend(), 0);
    // The lowest bend is sent as -8192 + 8192 = 0, so both data bytes are zero and only the status
    // remains in the message.
    CMidiPitchBend bend(1, -8192);
    EXPECT_EQ(bend.GetMessage(1), 0xe0u);
    // 9000 is limited to 8191, which is sent as 16383: both seven-bit halves are then 127.
    bend.SetBend(9000);
    EXPECT_EQ(bend.GetMessage(1), 0xe0u | 127u << 8 | 127u << 16);

    // Short data is refused; a time-signature exponent of 8 gives no denominator.
    EXPECT_EQ(readOne({0xff, 0x51, 0x02, 0x07, 0xa1}), nullptr);
    EXPECT_EQ(readOne({0xff, 0x58, 0x04, 0x04, 0x08, 0x18, 0x08}), nullptr);
    // Four data bytes, where an SMPTE offset needs five.
    EXPECT_EQ(readOne({0xff, 0x54, 0x04, 1, 2, 3, 4}), nullptr);
    // A program change without its program number.
    EXPECT_EQ(readOne({0xc0}), nullptr);

    // A new tempo starts at 500000 microseconds a quarter, and 60000000 / 500000 = 120 beats a
    // minute. The message carries the microseconds in its low 24 bits, with 137 in the byte above.
    CMidiTempo tempo(1);
    EXPECT_EQ(tempo.GetColumnText(kColumnValue, 0), CString("120"));
    EXPECT_EQ(tempo.GetMessage(1), 137u << 24 | 500000u);

    CMidiMetaData sequencer(1, 0x7f);
    EXPECT_EQ(sequencer.GetColumnText(kColumnStatus, 0), CString("# Sequencer Specyfic"));
    EXPECT_EQ(CMidiMetaData(1, 0x60).GetColumnText(kColumnStatus, 0), CString("# Undefined"));
}

TEST(CMidiTrackEvent, InstrumentNameWritesItsChannelPrefix)
{
    CMidiInstrumentNameText name(1);
    name.SetText("Flute");
    name.SetChannel(3);
    // Two events come out of one: the channel prefix ff 20 01 03, then 00 as the delta time of the
    // second event, then the name. Without that zero a reader would take the second 0xff for part
    // of a delta time.
    EXPECT_EQ(writtenBytes(name),
              (TrackEventBytes{0xff, 0x20, 0x01, 0x03, 0x00, 0xff, 0x04, 0x05, 'F', 'l', 'u', 't', 'e'}));
    // Channel -1 stands for no channel, so the prefix disappears together with its delta time.
    name.SetChannel(-1);
    EXPECT_EQ(writtenBytes(name), (TrackEventBytes{0xff, 0x04, 0x05, 'F', 'l', 'u', 't', 'e'}));
}

TEST(CMidiTrackEvent, TimeSignatureWritesItsSystemsValues)
{
    TrackEventSongFixture f;
    CMidiSystem* system = f.part->GetSystem(1);
    // The values are set on the system and not on the event, which shows that the event takes them
    // from there when it writes.
    system->SetTimeSignature(6, 8, 120, 8);
    CMidiTimeSignature* signature = system->GetTimeSignatureEvent();
    ASSERT_NE(signature, nullptr);
    // The denominator is written as a power of two: 8 is 2 to the 3rd, so the byte is 0x03, while
    // 120 is 0x78. The message below packs just the numerator and this exponent, under 147 in the
    // top byte.
    EXPECT_EQ(writtenBytes(*signature), (TrackEventBytes{0xff, 0x58, 0x04, 0x06, 0x03, 0x78, 0x08}));
    EXPECT_EQ(signature->GetMessage(1), 147u << 24 | 6u << 16 | 3u << 8);
    EXPECT_EQ(signature->GetColumnText(6, 0), CString("8"));
}

TEST(CMidiTrackEvent, NotesWriteTheirOnAndOffBytes)
{
    // Key 60, velocity 100, time 0, length 240, channel 2.
    CMidiNote note(1, 60, 100, 0, 240, 2);
    note.SetReleaseVelocity(30);
    // The two velocities belong to layers 0 and 1. Setting them must leave the release velocity of
    // 30 alone, as the note-off bytes show.
    note.SetVelocities(100, 90);
    EXPECT_EQ(writtenBytes(note, 0), (TrackEventBytes{0x92, 60, 100}));
    EXPECT_EQ(writtenBytes(note, 1), (TrackEventBytes{0x92, 60, 90}));
    CMidiByteBuffer end(0, nullptr);
    ASSERT_TRUE(note.WriteEndBytes(end, 0));
    EXPECT_EQ(TrackEventBytes(end.GetData(), end.GetData() + end.GetSize()), (TrackEventBytes{0x82, 60, 30}));
    // A negative argument asks for the note-off: status 0x82, then the key and the release
    // velocity in the next two bytes.
    EXPECT_EQ(note.GetMessage(-1), 0x82u | 60u << 8 | 30u << 16);
    // The octave is key / 12 and the name follows from key % 12, so 60 is C-5. Keys 4 and 5 check
    // the step from E to F, which has no sharp between, and 11 is the last name of its octave.
    EXPECT_EQ(note.GetDisplayText(), CString("C-5"));
    EXPECT_EQ(GetPitchName(61), CString("C#-5"));
    EXPECT_EQ(GetPitchName(4), CString("E-0"));
    EXPECT_EQ(GetPitchName(5), CString("F-0"));
    EXPECT_EQ(GetPitchName(11), CString("B-0"));
}

TEST(CMidiTrackEvent, FourteenBitControllersShowAndWriteBothHalves)
{
    CMidiControlEvent volume(1, 7, 0);
    // 0x2a05 is 10757 = 84 * 128 + 5, which gives a coarse half of 84 and a fine half of 5.
    volume.SetValue(0x2a05);
    // The seventh column holds the fine half; controller 64 below has none and shows six.
    EXPECT_EQ(volume.GetColumnCount(), 7);
    EXPECT_EQ(volume.GetColumnCaption(kColumnValue), CString("MSB"));
    EXPECT_EQ(volume.GetColumnText(kColumnValue, 0), CString("84"));
    EXPECT_EQ(volume.GetColumnText(kColumnValue2, 0), CString("5"));
    EXPECT_EQ(volume.GetColumnText(kColumnStatus, 0), CString("@ Volume"));
    // The message has room for the coarse half alone. The written bytes add the fine half on
    // controller 39 = 7 + 32, after a zero delta time.
    EXPECT_EQ(volume.GetMessage(1), 0xb0u | 7u << 8 | 84u << 16);
    // The fine half follows at once, as a file carries it.
    EXPECT_EQ(writtenBytes(volume), (TrackEventBytes{0xb0, 7, 84, 0x00, 0xb0, 39, 5}));

    CMidiControlEvent sustain(1, 64, 0);
    EXPECT_EQ(sustain.GetColumnCount(), 6);
    EXPECT_EQ(sustain.GetColumnCaption(kColumnValue), CString("Value"));
    // Controller 64 has a single seven-bit value, so both setters write that same value. Treated
    // as a coarse half, 100 would read back as 12800.
    sustain.SetMsb(100);
    EXPECT_EQ(sustain.GetValue(), 100);
    sustain.SetLsb(90);
    EXPECT_EQ(sustain.GetValue(), 90);
}

TEST(CMidiTrackEvent, FactoryMakesTheClassOfAStatus)
{
    // Null is the answer to a note-off, to a note-on with its channel still in the status, to 0xf1
    // and to a plain data byte. Callers therefore clear the channel first, as readOne does.
    for (BYTE status : {BYTE(0x80), BYTE(0x95), BYTE(0xf1), BYTE(0x00)})
        EXPECT_EQ(CMidiTrackEvent::CreateEvent(1, status, 0), nullptr) << int(status);
    // 81 is 0x51, the tempo type, which has a class of its own; 127 is 0x7f and comes as raw data.
    std::unique_ptr<CMidiTrackEvent> tempo(CMidiTrackEvent::CreateEvent(7, 0xff, 81));
    EXPECT_NE(dynamic_cast<CMidiTempo*>(tempo.get()), nullptr);
    std::unique_ptr<CMidiTrackEvent> raw(CMidiTrackEvent::CreateEvent(7, 0xff, 127));
    EXPECT_NE(dynamic_cast<CMidiMetaData*>(raw.get()), nullptr);
    EXPECT_EQ(raw->GetId(), 7u);
    EXPECT_EQ(raw->GetTime(), 0);
    EXPECT_EQ(raw->GetTime2(), 0);
}

TEST(CMidiTrackEvent, CloneKeepsIdTimesAndData)
{
    TrackEventSongFixture f;
    auto* note = f.add(0, new CMidiNote(f.song.AllocateObjectId(), 64, 80, 30, 100, 3));
    note->SetTime2(25);
    note->SetReleaseVelocity(12);
    auto* program = f.add(0, new CMidiProgramChange(f.song.AllocateObjectId(), 40, 1));
    program->SetAutomatic(true);
    auto* key = f.add(1, new CMidiMetaKeySignature(f.song.AllocateObjectId()));
    key->SetKey(-3, 1);
    // The casts give the braced list one element type; three different pointer types could not be
    // deduced.
    for (CMidiTrackEvent* original :
         {static_cast<CMidiTrackEvent*>(note), static_cast<CMidiTrackEvent*>(program),
          static_cast<CMidiTrackEvent*>(key)}) {
        std::unique_ptr<CMidiTrackEvent> copy(original->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetId(), original->GetId());
        EXPECT_EQ(copy->GetTime(), original->GetTime());
        EXPECT_EQ(copy->GetTime2(), original->GetTime2());
        // The original sits in a measure, but its clone is attached to none.
        EXPECT_EQ(copy->GetMeasure(), nullptr);
        EXPECT_TRUE(copy->HasSameData(*original));
        // Asked from both sides, because the comparison is a method of one event and could be
        // lopsided.
        EXPECT_TRUE(original->HasSameData(*copy));
    }
    // Held by a raw pointer and attached to no measure, so the test has to delete this clone
    // itself.
    auto* copy = static_cast<CMidiNote*>(note->Clone());
    EXPECT_EQ(copy->GetDuration(), 100);
    EXPECT_EQ(copy->GetReleaseVelocity(), 12);
    EXPECT_EQ(copy->GetTieNext(), nullptr);
    copy->SetKey(65);
    EXPECT_FALSE(copy->HasSameData(*note));
    delete copy;
}

TEST(CMidiTrackEvent, FieldEditorsCheckWhatIsTyped)
{
    TrackEventSongFixture f;
    auto* note = f.add(0, new CMidiNote(f.song.AllocateObjectId(), 60, 100, 0, 240));
    std::unique_ptr<CMidiParam> pitch = note->CreateFieldEditor(kColumnPitch);
    ASSERT_NE(pitch, nullptr);
    EXPECT_EQ(pitch->Format(), CString("C-5"));
    // Lower case is accepted: F sharp is 6 above C, so the key is 4 * 12 + 6 = 54.
    EXPECT_TRUE(pitch->Parse("f#-4"));
    EXPECT_EQ(pitch->GetValue(), 54);
    EXPECT_TRUE(pitch->Parse("72"));
    // A refused text leaves the value alone, so the 72 parsed just before still stands.
    EXPECT_FALSE(pitch->Parse("H-4"));
    EXPECT_EQ(pitch->GetValue(), 72);
    // A number beyond a field's range takes the nearer bound; a text the field cannot read is refused.
    EXPECT_TRUE(pitch->Parse("128"));
    EXPECT_EQ(pitch->GetValue(), 127);

    std::unique_ptr<CMidiParam> velocity = note->CreateFieldEditor(kColumnValue);
    EXPECT_TRUE(velocity->Parse("-1"));
    EXPECT_EQ(velocity->GetValue(), 0);
    EXPECT_FALSE(velocity->Parse("12x"));
    EXPECT_EQ(velocity->GetValue(), 0);
    EXPECT_TRUE(velocity->Parse(" 127 "));

    std::unique_ptr<CMidiParam> channel = note->CreateFieldEditor(kColumnChannel);
    // Channels are stored from 0 and shown from 1. Typed numbers follow the shown form, so 17 is
    // limited to 16 and 0 to 1.
    EXPECT_EQ(channel->Format(), CString("1"));
    EXPECT_TRUE(channel->Parse("17"));
    EXPECT_EQ(channel->Format(), CString("16"));
    EXPECT_TRUE(channel->Parse("0"));
    EXPECT_EQ(channel->Format(), CString("1"));

    std::unique_ptr<CMidiParam> duration = note->CreateFieldEditor(kColumnDuration);
    // The text is bars, beats and ticks: 240 ticks are no bar and two quarters of 120. Typing
    // 1:0:0 means one bar of 4/4, which is 4 * 120 = 480 ticks.
    EXPECT_EQ(duration->Format(), CString("0:2:0000"));
    EXPECT_TRUE(duration->Parse("1:0:0"));
    EXPECT_EQ(duration->GetValue(), 480);

    // No editor for the time of a detached event or the value of an end of track.
    CMidiNote loose(1, 60, 100, 0, 10);
    EXPECT_EQ(loose.CreateFieldEditor(kColumnTime), nullptr);
    EXPECT_EQ(CMidiMetaEOT(1).CreateFieldEditor(kColumnValue), nullptr);

    CMidiSysExEvent sysex(1);
    std::unique_ptr<CMidiParam> data = sysex.CreateFieldEditor(kColumnValue);
    // Bytes are typed as pairs of hex digits in either case. The lone 7 in the next text is
    // refused, not read as 07.
    EXPECT_TRUE(data->Parse("7e 7F 09"));
    EXPECT_EQ(data->GetBytes(), (TrackEventBytes{0x7e, 0x7f, 0x09}));
    EXPECT_FALSE(data->Parse("7e 7"));
    EXPECT_FALSE(data->Parse("zz"));
}

TEST(CMidiTrackEvent, EditsUndoAndRedo)
{
    TrackEventSongFixture f;
    auto* note = f.add(0, new CMidiNote(f.song.AllocateObjectId(), 60, 100, 0, 240));
    auto* control = f.add(0, new CMidiControlEvent(f.song.AllocateObjectId(), 7, 84));
    auto* tempo = f.add(1, new CMidiTempo(f.song.AllocateObjectId()));
    auto* text = f.add(1, new CMidiMetaText(f.song.AllocateObjectId(), kMetaText));
    text->SetText("verse");
    auto* key = f.add(1, new CMidiMetaKeySignature(f.song.AllocateObjectId()));
    const std::uint32_t keyId = key->GetId();
    const std::uint32_t noteId = note->GetId(), controlId = control->GetId();
    const std::uint32_t tempoId = tempo->GetId(), textId = text->GetId();
    // Walks the track anew on each call, so it finds whichever object carries the id after an undo
    // or redo. The cast on the last return gives both returns the same type, which the lambda
    // needs to deduce its result.
    auto find = [&](std::uint32_t id) {
        for (CMidiTrackEvent* e = f.track->GetEventAfter(nullptr); e; e = f.track->GetEventAfter(e))
            if (e->GetId() == id)
                return e;
        return static_cast<CMidiTrackEvent*>(nullptr);
    };

    struct Edit
    {
        std::uint32_t id;
        int field;
        const char* typed;
        const char* before;
        const char* after;
    };
    // The rows run in order and end in the redone state, so later rows build on earlier ones. The
    // controller gets its fine half 9 first and its coarse half 3 second, and the second edit must
    // keep the 9.
    const std::vector<Edit> edits = {
        {noteId, kColumnPitch, "E-5", "C-5", "E-5"},         {noteId, kColumnValue, "64", "100", "64"},
        {noteId, kColumnChannel, "10", "1", "10"},           {controlId, kColumnValue2, "9", "0", "9"},
        {controlId, kColumnValue, "3", "84", "3"},           {tempoId, kColumnValue, "60", "120", "60"},
        {textId, kColumnValue, "chorus", "verse", "chorus"}, {keyId, 5, "3 b", "C", "3 b"},
        {keyId, 6, "Minor", "Major", "Minor"},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.typed);
        CMidiTrackEvent* event = find(e.id);
        ASSERT_NE(event, nullptr);
        std::unique_ptr<CMidiParam> editor = event->CreateFieldEditor(e.field);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->Parse(e.typed));
        ASSERT_TRUE(event->ApplyFieldEdit(&f.transaction, *editor));
        EXPECT_EQ(find(e.id)->GetColumnText(e.field, 0), CString(e.after));
        ASSERT_TRUE(f.undo.Undo());
        EXPECT_EQ(find(e.id)->GetColumnText(e.field, 0), CString(e.before));
        ASSERT_TRUE(f.undo.Redo());
        EXPECT_EQ(find(e.id)->GetColumnText(e.field, 0), CString(e.after));
    }
    // 3 * 128 + 9 = 393 shows that both halves survived. A tempo of 60 beats gives 60000000 / 60 =
    // 1000000 microseconds a quarter.
    EXPECT_EQ(static_cast<CMidiControlEvent*>(find(controlId))->GetValue(), 3 * 128 + 9);
    EXPECT_EQ(static_cast<CMidiTempo*>(find(tempoId))->GetMicrosecondsPerQuarter(), 1000000u);

    // A tempo of 0 takes the slowest the field allows: never a zero tempo.
    const int steps = f.undo.GetUndoCount();
    std::unique_ptr<CMidiParam> zero = find(tempoId)->CreateFieldEditor(kColumnValue);
    EXPECT_TRUE(zero->Parse("0"));
    EXPECT_EQ(zero->GetValue(), 1);
    // An unchanged value records nothing either.
    std::unique_ptr<CMidiParam> same = find(textId)->CreateFieldEditor(kColumnValue);
    // Applying an unchanged value still reports success; only the undo count shows that nothing
    // was recorded.
    ASSERT_TRUE(find(textId)->ApplyFieldEdit(&f.transaction, *same));
    EXPECT_EQ(f.undo.GetUndoCount(), steps);
}

TEST(CMidiTrackEvent, MovesAndLengthsUndo)
{
    TrackEventSongFixture f;
    auto* note = f.add(0, new CMidiNote(f.song.AllocateObjectId(), 60, 100, 100, 240));
    const std::uint32_t id = note->GetId();
    auto head = [&] {
        for (CMidiTrackEvent* e = f.track->GetEventAfter(nullptr); e; e = f.track->GetEventAfter(e))
            if (e->GetId() == id)
                return static_cast<CMidiNote*>(e);
        return static_cast<CMidiNote*>(nullptr);
    };
    std::unique_ptr<CMidiParam> time = note->CreateFieldEditor(kColumnTime);
    // The time field takes the position in the song. 700 lies 220 ticks into measure 1, so the
    // edit also moves the note out of measure 0.
    ASSERT_TRUE(time->SetValue(700));
    ASSERT_TRUE(note->ApplyFieldEdit(&f.transaction, *time));
    EXPECT_EQ(head()->GetAbsoluteTime(), 700);
    EXPECT_EQ(head()->GetMeasure(), f.measure(1));
    std::unique_ptr<CMidiParam> length = head()->CreateFieldEditor(kColumnDuration);
    // From 700 the note now reaches 1700 and is split into pieces of 260, 480 and 260 ticks,
    // linked by ties.
    ASSERT_TRUE(length->SetValue(1000));
    ASSERT_TRUE(head()->ApplyFieldEdit(&f.transaction, *length));
    EXPECT_EQ(head()->GetTiedDuration(0), 1000);
    EXPECT_NE(head()->GetTieNext(), nullptr); // across the bar lines at 960 and 1440

    // Steps come back newest first: the length, then the move. At 700 a length of 240 ends at 940,
    // before the bar line at 960, so no tie may remain.
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(head()->GetTiedDuration(0), 240);
    EXPECT_EQ(head()->GetTieNext(), nullptr);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(head()->GetAbsoluteTime(), 100);
    ASSERT_TRUE(f.undo.Redo());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(head()->GetAbsoluteTime(), 700);
    EXPECT_EQ(head()->GetTiedDuration(0), 1000);
}

TEST(CMidiTrackEvent, DeletedEventsComeBackWithTheirData)
{
    TrackEventSongFixture f;
    std::vector<CMidiTrackEvent*> events = {
        f.add(0, new CMidiChannelPressure(f.song.AllocateObjectId(), 77, 2)),
        f.add(0, new CMidiKeyPressure(f.song.AllocateObjectId(), 61, 55, 2)),
        f.add(0, new CMidiControlEvent(f.song.AllocateObjectId(), 1, 99, 4)),
        f.add(1, new CMidiPitchBend(f.song.AllocateObjectId(), -1234, 5)),
        f.add(1, new CMidiProgramChange(f.song.AllocateObjectId(), 40, 6)),
        f.add(1, new CMidiNote(f.song.AllocateObjectId(), 67, 88, 300, 0, 7)),
    };
    // From tick 300 of a 480-tick bar, 1500 ticks split into 180 + 480 + 480 + 360, which is where
    // the four tied pieces come from.
    f.track->SetNoteSpan(static_cast<CMidiNote*>(events.back()), 1500);
    // Clones taken beforehand serve as the reference, since the original pointers are not used
    // once the events are deleted.
    std::vector<std::pair<std::uint32_t, std::unique_ptr<CMidiTrackEvent>>> before;
    for (CMidiTrackEvent* e : events)
        before.emplace_back(e->GetId(), std::unique_ptr<CMidiTrackEvent>(e->Clone()));
    const int count = f.eventCount();
    const int noteLength = static_cast<CMidiNote*>(events.back())->GetTiedDuration(0);
    ASSERT_EQ(noteLength, 1500);

    // No transaction is opened around the loop, so each Delete is its own undo step, and six undos
    // are needed below. Deleting the note's first piece also removes its other pieces and the
    // note-off, otherwise the count would not reach 0.
    for (CMidiTrackEvent* e : events)
        e->Delete(&f.transaction);
    EXPECT_EQ(f.eventCount(), 0);
    for (size_t i = 0; i < events.size(); ++i)
        ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.eventCount(), count);
    for (auto& [id, copy] : before) {
        CMidiTrackEvent* back = nullptr;
        for (CMidiTrackEvent* e = f.track->GetEventAfter(nullptr); e; e = f.track->GetEventAfter(e))
            if (e->GetId() == id)
                back = e;
        ASSERT_NE(back, nullptr) << id;
        EXPECT_TRUE(back->HasSameData(*copy)) << id;
        EXPECT_EQ(back->GetTime(), copy->GetTime()) << id;
        // HasSameData was asked of the first piece; the full length proves that the tied pieces
        // were linked again as well.
        if (auto* note = dynamic_cast<CMidiNote*>(back)) {
            EXPECT_EQ(note->GetTiedDuration(0), noteLength);
        }
    }
    for (size_t i = 0; i < events.size(); ++i)
        ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(f.eventCount(), 0);
    EXPECT_EQ(count, 10); // the note is four tied pieces and their note-off
}

TEST(CMidiTrackEvent, TimeSignatureEditsUndo)
{
    TrackEventSongFixture f;
    CMidiSystem* second = f.part->GetSystem(1);
    // System 2 gets no signature of its own and follows system 1, while system 0 stays in 4/4.
    second->SetTimeSignature(3, 4, 24, 8);
    CMidiTimeSignature* signature = second->GetTimeSignatureEvent();
    ASSERT_NE(signature, nullptr);
    std::unique_ptr<CMidiParam> denominator = signature->CreateFieldEditor(6);
    // The editor accepts 3 as a number; the refusal comes from ApplyFieldEdit, which knows the
    // rule for denominators.
    ASSERT_TRUE(denominator->SetValue(3));
    EXPECT_FALSE(signature->ApplyFieldEdit(&f.transaction, *denominator)); // not a power of two
    ASSERT_TRUE(denominator->SetValue(8));
    ASSERT_TRUE(signature->ApplyFieldEdit(&f.transaction, *denominator));
    EXPECT_EQ(second->GetDenominator(), 8);
    EXPECT_EQ(f.part->GetSystem(2)->GetDenominator(), 8);
    EXPECT_EQ(f.part->GetSystem(0)->GetDenominator(), 4);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(second->GetDenominator(), 4);
    EXPECT_EQ(f.part->GetSystem(2)->GetNumerator(), 3);
}

TEST(CMidiTrackEvent, InsertedEventsUndoAndRedo)
{
    TrackEventSongFixture f;
    // Begin and End bind the two inserts and the three changes into one undo step, so a single
    // Undo must clear the track.
    f.transaction.Begin(kStrUndoInsertEvent);
    auto* note =
        dynamic_cast<CMidiNote*>(CMidiTrackEvent::InsertEvent(&f.transaction, f.measure(1), 120, kNoteOn, 0));
    ASSERT_NE(note, nullptr);
    // The inserted note is changed within the same transaction, so Redo has to bring back the
    // final key, velocity and length, not the state at insertion.
    note->ChangeNote(&f.transaction, 62, 70);
    note->ChangeTiedDuration(&f.transaction, 600);
    auto* marker =
        dynamic_cast<CMidiMetaText*>(CMidiTrackEvent::InsertEvent(&f.transaction, f.measure(0), 0, kMeta, 6));
    ASSERT_NE(marker, nullptr);
    marker->ChangeText(&f.transaction, "Coda");
    f.transaction.End();
    // Kept before Undo, because the note is looked up by id afterwards instead of through the old
    // pointer.
    const std::uint32_t noteId = note->GetId();
    // Tick 120 of measure 1 is 480 + 120 = 600. With a length of 600 the note ends at 1200 and
    // splits at 960 into 360 and 240.
    EXPECT_EQ(note->GetAbsoluteTime(), 600);
    EXPECT_EQ(note->GetTiedDuration(0), 600);
    EXPECT_EQ(f.eventCount(), 4); // the note crosses the bar line at 960 and has its note-off
    EXPECT_EQ(f.undo.GetUndoCount(), 1);

    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.eventCount(), 0);
    ASSERT_TRUE(f.undo.Redo());
    ASSERT_EQ(f.eventCount(), 4);
    auto* back = static_cast<CMidiNote*>(f.measure(1)->FindEventById(noteId));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKey(), 62);
    EXPECT_EQ(back->GetVelocity(), 70);
    EXPECT_EQ(back->GetTiedDuration(0), 600);
    EXPECT_EQ(f.measure(0)->GetEvents().front()->GetColumnText(kColumnValue, 0), CString("Coda"));
    EXPECT_EQ(f.measure(0)->GetEvents().front()->GetColumnText(kColumnStatus, 0), CString("# Marker"));
}
