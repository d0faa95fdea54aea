#pragma once
// Playback tests: the real timing library bound through the program's binding (its buffers hold what the
// scheduler writes; no timer runs unless a test starts one), MIDI songs built in code and the records of
// a play buffer read back without taking them.

#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "playback/TimerLibrary.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vl::test {

// The records of a buffer in the order the library would take them in its direction.
inline std::vector<TimerEventRecord> pendingRecords(const TimerRingBuffer* b)
{
    std::vector<TimerEventRecord> out;
    if (!b)
        return out;
    const auto* records =
        reinterpret_cast<const TimerEventRecord*>(reinterpret_cast<const BYTE*>(b) + sizeof(TimerRingBuffer));
    if (b->direction > 0) {
        std::uint32_t slot = b->cursor == kTimerNoSlot ? b->backwardHead : b->cursor;
        for (std::uint32_t i = 0; i < b->ahead; ++i) {
            slot = slot + 1 >= b->end ? b->base : slot + 1;
            out.push_back(records[slot]);
        }
    } else {
        std::uint32_t slot = b->cursor == kTimerNoSlot ? b->forwardHead : b->cursor;
        for (std::uint32_t i = 0; i < b->behind; ++i) {
            slot = slot <= b->base ? b->end - 1 : slot - 1;
            out.push_back(records[slot]);
        }
    }
    return out;
}

// A word as text: "on60 p1 c0", "off60 p0 c2", "cmd137", "marker", "ctl7=84" ...
inline std::string describeWord(DWORD word, DWORD user)
{
    char text[64];
    if (word == 0)
        return user ? "marker" : "start";
    if (word & 0x80000000u) {
        std::snprintf(text, sizeof text, "cmd%u", unsigned(word >> 24));
        return text;
    }
    const unsigned status = word & 0xF0, channel = word & 0x0F, d1 = word >> 8 & 0x7F, d2 = word >> 16 & 0x7F;
    const unsigned port = word >> 24 & 0x7F;
    if (status == 0x90)
        std::snprintf(text, sizeof text, "on%u p%u c%u", d1, port, channel);
    else if (status == 0x80)
        std::snprintf(text, sizeof text, "off%u p%u c%u", d1, port, channel);
    else if (status == 0xB0)
        std::snprintf(text, sizeof text, "ctl%u=%u", d1, d2);
    else
        std::snprintf(text, sizeof text, "%02x %u %u", status | channel, d1, d2);
    return text;
}

// "time:word" for every record, skipping the start marker and command words unless asked.
inline std::vector<std::string> describe(const std::vector<TimerEventRecord>& records, bool all = false)
{
    std::vector<std::string> out;
    for (const TimerEventRecord& r : records) {
        const std::string word = describeWord(r.forwardWord, r.forwardUser);
        if (!all && (word == "start" || word.rfind("cmd", 0) == 0))
            continue;
        out.push_back(std::to_string(r.time) + ":" + word);
    }
    return out;
}

// A song of one part in 4/4 systems (1920 ticks at 480 a quarter) with the given number of tracks.
struct PlaySong
{
    FakeSongHost host;
    CMidi song;
    CMidiPart* part = nullptr;

    PlaySong(int systems, int tracks = 1)
    {
        song.SetDocument(&host);
        song.ApplyTicksPerQuarter(480);
        part = song.CreatePart(0);
        for (int t = 1; t < tracks; ++t)
            part->AppendTrack(new CMidiTrack(song.AllocateObjectId(), part, false));
        for (int s = 0; s < systems; ++s)
            part->AppendSystem(true);
    }
    CMidiMeasure* measureAt(int track, int tick) const
    {
        return part->FindSystemAt(tick, false)->GetMeasure(part->GetTrack(track));
    }
    CMidiInstrument* instrument(int port, int channel)
    {
        CMidiInstrument* instrument = host.instruments.CreateInstrument();
        instrument->SetPort(std::uint32_t(port));
        instrument->SetChannel(std::uint8_t(channel));
        instrument->SetChannelFixed(true);
        return instrument;
    }
    CMidiNote* note(int tick, int duration, int key, CMidiInstrument* instrument = nullptr, int track = 0)
    {
        CMidiMeasure* measure = measureAt(track, tick);
        auto* n =
            new CMidiNote(song.AllocateObjectId(), key, 100, tick - measure->GetSystem()->GetStartTick(),
                          duration, instrument ? instrument->GetChannel() : 0);
        measure->AddEvent(n);
        if (instrument)
            n->SetInstrument(instrument);
        return n;
    }
    CMidiControlEvent* controller(int tick, int controller, int value, int track = 0)
    {
        CMidiMeasure* measure = measureAt(track, tick);
        auto* e = new CMidiControlEvent(song.AllocateObjectId(), controller, value);
        e->SetTimes(tick - measure->GetSystem()->GetStartTick());
        measure->AddEvent(e);
        return e;
    }
};

// The real library, bound as the program binds it (no window: nothing is posted).
class TimerLibraryScope
{
public:
    explicit TimerLibraryScope(HWND window = nullptr) { m_loaded = CTimerLibrary::Load(window); }
    ~TimerLibraryScope() { CTimerLibrary::Unload(); }
    bool loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};

} // namespace vl::test
