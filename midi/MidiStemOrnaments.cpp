/*
 * Turns the last note of a stem into an ornament. Render is shared: it asks the subclass's
 * figure() for keys, offsets and lengths, shortens the written note to the first entry and places
 * generated notes for the rest, linked in sequence. An empty figure leaves the written note
 * unchanged. A written tie is cut before the figure is built and joined again behind its last
 * note.
 */
#include "midi/MidiStemOrnaments.h"

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceRender.h"

#include <cmath>

namespace {
// Bytes 13 and 14 of the articulation record: the upper and the lower ornament accidental.
constexpr int kUpperAccidental = 13;
constexpr int kLowerAccidental = 14;
} // namespace

// Each stroke sounds for two thirds of its unit: 480 ticks per quarter and 2 strokes give a unit
// of 120 and a length of 80. The unit stays fractional so that callers can add it up without
// drift.
bool TremoloUnit(int ticksPerQuarter, int strokes, double& unit, int& length)
{
    if (strokes < 1 || strokes > 4 || ticksPerQuarter < 1)
        return false;
    unit = static_cast<double>(ticksPerQuarter) / (1 << strokes);
    length = static_cast<int>(unit - unit / 3 + 0.5);
    return unit >= 1 && length >= 1;
}

int CMidiStemOrnament::auxiliaryKey(const CMidiNote& note, int direction) const
{
    const auto* head = dynamic_cast<const CNoteChunk*>(note.GetPeer());
    const CStemChunk* stem = GetChunk();
    // Without a score head there is no staff position to step from, so a whole tone stands in: key
    // 60 gives 62 or 58.
    if (!head || !stem)
        return vl::perf::clamp7(note.GetKey() + 2 * direction);
    const std::uint8_t accidental =
        stem->GetArticulations().Get(direction > 0 ? kUpperAccidental : kLowerAccidental);
    // For direction -1 the unsigned cast wraps around, and the addition still yields the position
    // one lower.
    return vl::perf::clamp7(
        head->ComputeMidiPitch(head->GetPosition() + static_cast<std::uint32_t>(direction), accidental));
}

void CMidiStemOrnament::Render(CMidiMeasure* measure)
{
    CStemChunk* stem = GetChunk();
    if (!stem || stem->GetNotes().empty()) {
        Generated().DeleteAll();
        return;
    }
    Generated().BeginRun(measure);
    CMidiNote* note = vl::perf::twinOf(stem->GetNotes().back());
    // A note tied on to a note of the score plays its figure over its own length and goes on into that
    // note; one that a group split keeps its chain.
    const bool plays = vl::perf::qualifies(note, measure, this) && note->GetTrack();
    CMidiNote* continuation = plays ? vl::perf::cutWrittenContinuation(*note) : nullptr;
    // A tie that is still there after the cut is not a written one, so the note is left alone.
    if (plays && !note->GetTieNext()) {
        // The length is read before setPlayedLength shortens the note, as the figure divides the
        // full value.
        const int d = note->GetDuration();
        const std::vector<Figure> notes = figure(*note, d);
        CMidiNote* previous = note;
        if (!notes.empty()) {
            const int s = note->GetAbsoluteTime();
            CMidiTrack* track = note->GetTrack();
            vl::perf::setPlayedLength(note, notes.front().length, nullptr);
            for (size_t i = 1; i < notes.size(); ++i) {
                CMidiNote* added = vl::perf::takeGeneratedNote(Generated(), *note);
                if (!added)
                    break;
                added->SetKey(notes[i].key);
                vl::perf::placeNote(track, added, s + notes[i].offset, notes[i].length, &Generated());
                previous->SetSequenceNext(added);
                previous = added;
            }
        }
        // If no figure was made, previous is still the written note and simply gets its
        // continuation back.
        vl::perf::joinWrittenContinuation(*previous, continuation);
    }
    Generated().EndRun();
    Generated().DeleteUncovered();
}

std::vector<CMidiStemOrnament::Figure> CMidiMordent::figure(const CMidiNote& note, int d) const
{
    // For d = 480 the first two notes take 60 each and the main key holds the remaining 360; below
    // 8 ticks there is no figure.
    const int s = d / 8;
    if (s < 1 || d - 2 * s < 1)
        return {};
    const int key = note.GetKey();
    return {{key, 0, s}, {auxiliaryKey(note, m_inverted ? -1 : 1), s, s}, {key, 2 * s, d - 2 * s}};
}

std::vector<CMidiStemOrnament::Figure> CMidiTurn::figure(const CMidiNote& note, int d) const
{
    // Five equal notes, lower neighbour first: d = 480 gives 96 each. A remainder of up to 4 ticks
    // stays silent at the end.
    const int u = d / 5;
    if (u < 1)
        return {};
    const int key = note.GetKey();
    return {{key, 0, u},
            {auxiliaryKey(note, -1), u, u},
            {key, 2 * u, u},
            {auxiliaryKey(note, 1), 3 * u, u},
            {key, 4 * u, u}};
}

std::vector<CMidiStemOrnament::Figure> CMidiTremolo::figure(const CMidiNote& note, int d) const
{
    const CStemChunk* stem = GetChunk();
    const CMidi* song = note.GetSong();
    double unit = 0;
    int length = 0;
    if (!stem || !song ||
        !TremoloUnit(song->GetTicksPerQuarter(), stem->GetArticulations().Get(7), unit, length) || d <= unit)
        return {};
    std::vector<Figure> out{{note.GetKey(), 0, length}};
    // Only whole units fit: d = 480 with unit 120 starts strokes at 0, 120, 240 and 360. Rounding
    // each offset, not the running sum, keeps a unit of 12.5 at 13, 25, 38.
    for (double t = unit; t <= d - unit; t += unit)
        out.push_back({note.GetKey(), static_cast<int>(t + 0.5), length});
    return out;
}
