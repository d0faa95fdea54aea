#pragma once
// The MIDI twins of single score elements: a note head's MIDI note, a tempo element's tempo event, the
// events of the MIDI-data elements and the performance group of a spanner. Each maker brings an existing
// twin up to date in place or makes a new one in the MIDI measure, and links the pair. Score elements
// call them when they are attached to a measure, edited or tied; the measure fill calls them for every
// element.
//
// Times: a MIDI note's playing fields (time, duration) hold the span it sounds, its lead offset and extra
// length applied, so that a grace note sounds before the beat; its alt fields (time 2, duration 2) hold
// the span as written, which the performance groups restore after every move and transcription reads.

#include <vector>

class CDurationChunk;
class CLongChunkData;
class CMeasureChunk;
class CMidiMeasure;
class CMidiNote;
class CMidiNoteGroup;
class CMidiTempo;
class CMidiTrackEvent;
class CNoteBaseChunk;
class CNoteChunk;
class CMidiSyncObject;

struct MidiSpan
{
    int start = 0;
    int length = 0;
    bool operator==(const MidiSpan&) const = default;
};

// Start and length in ticks of a rest or stem in the measure, clipped to the measure: a span that starts
// at or beyond the end is of length 0 at the end.
MidiSpan GetMidiSpanOfDurationChunk(const CDurationChunk& element, const CMidiMeasure& measure);
// The written span of a note head: its element's.
MidiSpan GetMidiSpanOfNote(const CNoteBaseChunk& note, const CMidiMeasure& measure);
// The span the note sounds, clipped to the measure: its column's time and its element's length less the
// time corrections of the measure's timing (grace notes take their time from the element before them).
MidiSpan ApplyNoteLeadOffset(const CNoteBaseChunk& note, const CMidiMeasure& measure, MidiSpan written);
// Whether a span ending at `end` in measure a is continued by one starting at `start` in measure b: in
// one measure the times meet; across measures b follows a in its track, a's span reaches its end and b's
// starts at 0.
bool AreMidiSpansContiguous(int end, const CMidiMeasure* a, int start, const CMidiMeasure* b);
bool IsTiedContinuation(const CMidiNote* a, const CMidiNote* b);

// The note head's twin, made or brought up to date (key, velocity, spans, instrument, voice, ties); the
// existing twin unchanged while twins are switched off; null without a note or measure.
CMidiNote* MakeMidiNote(CNoteBaseChunk* note, CMidiMeasure* measure, CMidiNote* existing);
// The tempo event of a tempo mark or tempo symbol.
CMidiTempo* MakeMidiTempo(CMeasureChunk* element, CMidiMeasure* measure, CMidiTempo* existing);
// The event of a MIDI-data element (pressure, pitch bend, program change, meta, system exclusive).
CMidiTrackEvent* MakeMidiDataEvent(CMeasureChunk* element, CMidiMeasure* measure, CMidiTrackEvent* existing);
// By the element's tag; null for elements without a twin of their own.
CMidiSyncObject* MakeMidiTwin(CMeasureChunk* element, CMidiMeasure* measure, CMidiSyncObject* existing);
// The performance group of a slur, trill, glissando, tempo line or hairpin, made when missing and given the
// twins of the notes the spanner covers; null for other spanners.
CMidiNoteGroup* MakeMidiSpannerGroup(CLongChunkData* data);
// The group's notes become the twins of the heads, and its measures render again.
void RefillMidiGroup(CMidiNoteGroup* group, const std::vector<CNoteBaseChunk*>& heads);

// Head b was tied from head a: both get twins, linked when they continue each other with one key.
void LinkMidiTie(CNoteChunk* a, CNoteChunk* b);
// The tie that ended on the head went: its twin is no longer tied from the one before.
void ClearMidiTieBackward(CNoteChunk* note);

// Brings an event of the score (not generated) up to date from its score element; nothing while twins are
// switched off or when the element or measure is missing.
void RefreshMidiEvent(CMidiTrackEvent* event);
