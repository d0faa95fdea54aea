/*
 * Walks a song's tracks, measures and events once, building tallies that start afresh for each
 * track and one that runs across the whole song. The per-track tallies are compared as soon as
 * that track's events are read. The instruments' own totals have to wait until the last track is
 * done, because an instrument can play on several tracks.
 */
#pragma once
// Recounts the instruments of a song's channel events and compares the recount with what each track and
// each instrument keeps; answers a description of every difference (empty when they agree).

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"

#include <map>
#include <string>
#include <vector>

namespace vl::test {

inline std::vector<std::string> checkInstrumentCounts(CMidi& song)
{
    std::vector<std::string> problems;
    std::map<const CMidiInstrument*, int> songUses;
    for (CMidiTrack* track = song.GetNextTrack(nullptr); track; track = song.GetNextTrack(track)) {
        std::map<const CMidiInstrument*, int> uses;
        std::map<const CMidiInstrument*, int> notes;
        for (CMidiMeasure* measure = track->GetFirstMeasure(); measure; measure = measure->GetNext())
            for (CMidiTrackEvent* event : measure->GetEvents())
                if (auto* channelEvent = dynamic_cast<CMidiEvent*>(event);
                    channelEvent && channelEvent->GetInstrument()) {
                    // Events of other kinds, and channel events without an instrument, never get
                    // here, so they add nothing to either tally.
                    ++uses[channelEvent->GetInstrument()];
                    ++songUses[channelEvent->GetInstrument()];
                    // 144 is 0x90, the MIDI note-on status with a zero channel nibble.
                    if (event->GetStatus() == 144)
                        ++notes[channelEvent->GetInstrument()];
                }
        // Looking up a missing instrument with [] enters it with 0, so a count the track keeps
        // without matching events is reported, not skipped.
        for (const auto& [instrument, count] : track->GetInstrumentUses())
            if (uses[instrument] != count)
                problems.push_back("track " + std::to_string(track->GetSongNumber()) + " counts " +
                                   std::to_string(count) + " uses, the events " +
                                   std::to_string(uses[instrument]));
        // The opposite direction catches instruments that have events here but are absent from the
        // track's own table.
        for (const auto& [instrument, count] : uses)
            if (track->GetInstrumentUseCount(instrument) != count)
                problems.push_back("track " + std::to_string(track->GetSongNumber()) + " misses uses");
        for (const auto& [instrument, count] : notes)
            if (track->GetNoteInstrumentCount(instrument) != count)
                problems.push_back("track " + std::to_string(track->GetSongNumber()) + " misses notes");
    }
    // An instrument that no event uses reads 0 from songUses and must therefore report 0 uses
    // itself.
    if (CMidiInstrumentList* list = song.GetInstrumentList())
        for (const CMidiInstrument* instrument : list->GetInstruments())
            if (instrument->GetUseCount() != songUses[instrument])
                problems.push_back("instrument " + std::to_string(instrument->GetId()) + " counts " +
                                   std::to_string(instrument->GetUseCount()) + ", the events " +
                                   std::to_string(songUses[instrument]));
    return problems;
}

} // namespace vl::test
