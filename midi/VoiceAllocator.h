#pragma once
// Distributing a MIDI measure's notes over up to four voices before they are written as notation: notes
// that start together and end together form a chord in one voice; notes that start together but end
// apart, and unison doublings, take further voices while any is free; the notes of a chord spread over
// voices that the measure uses elsewhere and that are silent for the chord's whole length.

class CMidiMeasure;
class CMidiTrack;

// The largest voice index the conversion may use (0-3, so one to four voices); shared by the
// conversion's threads.
int GetMaxVoiceIndex();
void SetMaxVoiceIndex(int index);

// Gives every note of each measure of the track a voice, or none (-1) when no voice is free.
void AssignVoicesInTrack(CMidiTrack* track);
// The same for one measure; inUse holds the voices held by sounding notes and is cleared by the caller at
// the measure's start. The measure's voice-used marks are brought up to date.
void AssignVoicesInMeasure(CMidiMeasure* measure, bool inUse[4]);
