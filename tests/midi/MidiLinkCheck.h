#pragma once
// Checks the links of a song's notes: every tie chain has exactly one end event, held by its last note,
// in that note's measure at its end; tie, sequence and group links are symmetric; every end event in a
// measure belongs to a note that holds it. Answers the first fault found, empty when there is none.

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"

#include <algorithm>
#include <string>

namespace vl::test {

inline std::string checkNoteLinks(const CMidiNote* note)
{
    const std::string at = " (note " + std::to_string(note->GetId()) + ")";
    if (note->GetTieNext() && note->GetTieNext()->GetTiePrev() != note)
        return "tie not symmetric" + at;
    if (note->GetTiePrev() && note->GetTiePrev()->GetTieNext() != note)
        return "tie back not symmetric" + at;
    if (note->GetSequenceNext() && note->GetSequenceNext()->GetSequencePrev() != note)
        return "sequence not symmetric" + at;
    if (note->GetSequencePrev() && note->GetSequencePrev()->GetSequenceNext() != note)
        return "sequence back not symmetric" + at;
    for (const CMidiNoteGroup* group : note->GetGroups()) {
        const auto& notes = group->GetNotes();
        if (std::find(notes.begin(), notes.end(), note) == notes.end())
            return "group does not list its note" + at;
        if (note->GetMeasure()) {
            const auto& measures = group->GetRegisteredMeasures();
            if (std::find(measures.begin(), measures.end(), note->GetMeasure()) == measures.end())
                return "group not registered with its note's measure" + at;
        }
    }
    const CMidiDurationEndEvent* end = note->GetEndEvent();
    if (note->GetTieNext()) {
        if (end)
            return "end event before the chain's end" + at;
        return {};
    }
    if (!end)
        return "chain without end event" + at;
    if (end->GetStart() != note)
        return "end event names another start" + at;
    if (end->GetMeasure() != note->GetMeasure())
        return "end event outside its note's measure" + at;
    if (end->GetTime() != note->GetTime() + note->GetDuration())
        return "end event not at its note's end" + at;
    return {};
}

inline std::string checkSongLinks(const CMidi& song)
{
    for (int p = 0; p < song.GetPartCount(); ++p) {
        CMidiPart* part = song.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e)) {
                if (auto* note = dynamic_cast<const CMidiNote*>(e)) {
                    std::string fault = checkNoteLinks(note);
                    if (!fault.empty())
                        return fault;
                } else if (auto* end = dynamic_cast<const CMidiDurationEndEvent*>(e)) {
                    if (!end->GetStart() || end->GetStart()->GetEndEvent() != end)
                        return "end event of no note (" + std::to_string(end->GetId()) + ")";
                }
            }
        }
    }
    return {};
}

} // namespace vl::test
