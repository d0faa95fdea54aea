#pragma once
// Steps the performance groups share while they render a measure: which notes a group plays, and moving,
// resizing and copying notes through the song tree so that the written (alt) values stay as they were.

class CDurationChunk;
class CGeneratedEvents;
class CMidiMeasure;
class CMidiNote;
class CMidiNoteGroup;
class CMidiTrack;
class CNoteBaseChunk;

namespace vl::perf {

inline int clamp7(int value)
{
    return value < 0 ? 0 : (value > 127 ? 127 : value);
}

// The note lies in the measure and the group's kind acts on it.
bool qualifies(const CMidiNote* note, const CMidiMeasure* measure, const CMidiNoteGroup* group);
// The MIDI measure of a duration element (its score measure's twin), or null.
CMidiMeasure* midiMeasureOf(const CDurationChunk* element);
CMidiNote* twinOf(const CNoteBaseChunk* head);
// The absolute tick of the element's start and its length in ticks, cut at its measure's end; false
// when the element has no MIDI measure.
bool elementTickSpan(const CDurationChunk* element, int& start, int& length);

// Gives the note a played length through its track (split into tied pieces at bar lines); its alt time
// and alt length stay. New tie continuations become entries of `generated` when given.
void setPlayedLength(CMidiNote* note, int length, CGeneratedEvents* generated);
// Moves the note (in the track or not yet in any measure) to an absolute tick of the track with a played
// length, alt values kept.
void placeNote(CMidiTrack* track, CMidiNote* note, int tick, int length, CGeneratedEvents* generated);
// The next generated note of the run, or a new one, as a copy of the written note (key, velocities,
// voice, instrument) in no sequence; null when the song gives no id.
CMidiNote* takeGeneratedNote(CGeneratedEvents& generated, CMidiNote& written);

// An ornament that replaces a written note by a figure plays the figure over the note's own length and then
// goes on into the note the score ties it to. The continuation is cut from the note (and returned) only
// when the note's forward tie leads straight to a note of the score; null otherwise, nothing cut.
CMidiNote* cutWrittenContinuation(CMidiNote& note);
// Joins the figure's last note to the continuation: by a tie when it has the continuation's key and ends
// where it starts, else through the sequence links.
void joinWrittenContinuation(CMidiNote& last, CMidiNote* continuation);

} // namespace vl::perf
