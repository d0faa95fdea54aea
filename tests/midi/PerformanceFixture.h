#pragma once
// A score of one staff (or more) over a few systems linked to the document's song, where each stem put in
// gets a MIDI note in its staff's track, linked to its head by hand: its key, times and length are the
// test's, not the score's. So the fixture keeps the score's twins switched off for its life: no edit makes
// or changes a note, and each render starts a note from what the test wrote into it (with twins on a
// render takes every note from its head again). Measures render through their own refresh, and their
// events read back as "tick:bytes" lines.

#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTwinBuilder.h"
#include "tests/elements/SpannerFixture.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vl::test {

struct PerformanceScore : SpannerFixture
{
    struct TwinsOff
    {
        TwinsOff() : was(MidiTwinsEnabled) { MidiTwinsEnabled = false; }
        ~TwinsOff() { MidiTwinsEnabled = was; }
        TwinsOff(const TwinsOff&) = delete;
        TwinsOff& operator=(const TwinsOff&) = delete;
        bool was;
    };

    explicit PerformanceScore(int staffCount = 1, int systemCount = 3)
        : SpannerFixture(staffCount, systemCount)
    {
        song()->SetDocument(&document);
        document.GetScore()->LinkMidi(song());
        // Linking the song switches the twins on: off they go after it.
        m_twinsOff.emplace();
    }

    CMidi* song() { return document.GetMidi(); }
    CMidiTrack* track(int staff = 0) { return song()->GetPart(0)->GetTrack(staff + 1); }
    CMidiMeasure* midiMeasure(int system, int staff = 0) { return track(staff)->GetMeasureByIndex(system); }

    // A stem of the code in the system's measure at a column position, its head's twin a note of the
    // key starting at the tick (from the system's start) with the length.
    CStemChunk* note(int system, std::uint32_t position, int key, int tick, int length, int velocity = 80,
                     int staff = 0, int code = 4, std::uint32_t head = kMiddleLine)
    {
        CStemChunk* stem = AddStem(at(staff, system), position, head, 0, code);
        twin(Head(stem), system, key, tick, length, velocity, staff);
        return stem;
    }
    CMidiNote* twin(CNoteChunk* head, int system, int key, int tick, int length, int velocity = 80,
                    int staff = 0)
    {
        auto* midi = new CMidiNote(song()->AllocateObjectId(), key, velocity, tick, length);
        EXPECT_TRUE(midiMeasure(system, staff)->AddEvent(midi));
        midi->LinkPeer(head);
        head->SetVelocity(velocity);
        return midi;
    }
    static CMidiNote* midiOf(CStemChunk* stem, int index = 0)
    {
        return stem->GetNotes()[index]->GetMidiNote();
    }

    void render(int system, int staff = 0) { midiMeasure(system, staff)->Refresh(true); }

    // "tick:hex bytes" per event, in the measure's order, absolute ticks.
    static std::vector<std::string> bytes(const CMidiMeasure* measure)
    {
        std::vector<std::string> out;
        for (const CMidiTrackEvent* event : measure->GetEvents()) {
            CMidiByteBuffer buffer(0, nullptr);
            event->WriteBytes(buffer, 0);
            std::string line = std::to_string(event->GetAbsoluteTime()) + ":";
            for (int i = 0; i < buffer.GetSize(); ++i) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02x", buffer.GetData()[i]);
                line += hex;
            }
            out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> bytes(int system, int staff = 0) { return bytes(midiMeasure(system, staff)); }

    // (absolute start, key, length, velocity) of the notes of a measure, in its order.
    struct Played
    {
        int start, key, length, velocity;
        bool operator==(const Played&) const = default;
    };
    std::vector<Played> played(int system, int staff = 0)
    {
        std::vector<Played> out;
        for (const CMidiTrackEvent* event : midiMeasure(system, staff)->GetEvents())
            if (auto* n = dynamic_cast<const CMidiNote*>(event))
                out.push_back({n->GetAbsoluteTime(), n->GetKey(), n->GetDuration(), n->GetVelocity()});
        return out;
    }

private:
    std::optional<TwinsOff> m_twinsOff;
};

inline std::ostream& operator<<(std::ostream& os, const PerformanceScore::Played& p)
{
    return os << "{" << p.start << "," << p.key << "," << p.length << "," << p.velocity << "}";
}

} // namespace vl::test
