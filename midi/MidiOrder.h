#pragma once
// The orders of MIDI objects: predicates that answer whether the first object goes before the second.
// All are strict weak orders, so that sorting with them is defined.

class CMidiMeasure;
class CMidiNote;
class CMidiTrackEvent;

// Time, then at one tick: note-offs, program changes, the rest (sustain-pedal events by value), and the
// end-of-track event last. The note-off of a note of no length goes among the rest, so that it can follow
// its note-on.
bool EventLess(const CMidiTrackEvent* a, const CMidiTrackEvent* b);
// Whether the event goes among the note-offs of its tick: it sorts equal with none but them.
bool SortsAmongNoteOffs(const CMidiTrackEvent* event);
// The same on the second time, without the sustain-pedal rule.
bool EventLessBySecondTime(const CMidiTrackEvent* a, const CMidiTrackEvent* b);
// The index of each event's system first (null events last), then EventLess.
bool EventLessBySystem(const CMidiTrackEvent* a, const CMidiTrackEvent* b);
bool NoteLessByPitch(const CMidiNote* a, const CMidiNote* b);
// System index ascending; within a system the song-wide track number descending.
bool MeasureLess(const CMidiMeasure* a, const CMidiMeasure* b);
