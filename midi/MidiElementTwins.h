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
class CMidiMetaEvent;
class CVerticalEventChunk;
class CMidiControlEvent;
class IControlChange;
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
class CMeasure;
class CScore;
class CScoreSyncObject;
class CUndoTransaction;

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
// The controller events of a pedal, pedal step or controller element, one per value, held by the element
// in value order. With an event given only that one is brought up to date (deleted when its value is gone);
// else the held events take the values in order, surplus ones are deleted and missing ones made. Returns
// the last event brought up to date or made.
CMidiControlEvent* MakeMidiControlEvents(IControlChange* source, CMidiMeasure* measure,
                                         CMidiControlEvent* existing);
// The controller events of an element that leaves its measure leave theirs (and are deleted when asked).
void DetachControlChangeEvents(CMeasureChunk* element, bool deleteThem);
// By the element's tag; null for elements without a twin of their own.
CMidiSyncObject* MakeMidiTwin(CMeasureChunk* element, CMidiMeasure* measure, CMidiSyncObject* existing);
// The lyric event (meta text of type 5) of a column's first-verse syllable: "_" sings nothing, the
// separator follows unless it is "-" or "_"; a column without one loses its event (null).
CMidiMetaEvent* MakeMidiLyric(CVerticalEventChunk* column, CMidiMeasure* measure, CMidiMetaEvent* existing);
// The performance group of a slur, trill, glissando, tempo line or hairpin, made when missing and given the
// twins of the notes the spanner covers; null for other spanners.
CMidiNoteGroup* MakeMidiSpannerGroup(CLongChunkData* data);
// The group's notes become the twins of the heads, and its measures render again.
void RefillMidiGroup(CMidiNoteGroup* group, const std::vector<CNoteBaseChunk*>& heads);

// Head b was tied from head a: both get twins, linked when they continue each other with one key.
void LinkMidiTie(CNoteBaseChunk* a, CNoteBaseChunk* b);
// The tie that ended on the head went: its twin is no longer tied from the one before.
void ClearMidiTieBackward(CNoteBaseChunk* note);

// Brings an event of the score (not generated) up to date from its score element; nothing while twins are
// switched off or when the element or measure is missing.
void RefreshMidiEvent(CMidiTrackEvent* event);

// A note brings itself up to date from its head (key, velocity, spans, ties, measure), the pieces a group
// tied on gone; false (nothing done) while twins are switched off or when the head is in no measure with a
// MIDI twin.
bool RefreshMidiNoteFromScore(CMidiNote& note);

// MIDI edits of a note whose head is in the score go to the head through its undoable setters (the key
// respelled in the measure's key, the velocity, the deletion of the head); the note follows when its
// measure renders. False, nothing done, for other notes and while twins are switched off.
bool RouteMidiNoteChange(CMidiNote& note, CUndoTransaction* transaction, int key, int velocity);
bool RouteMidiNoteDelete(CMidiNote& note, CUndoTransaction* transaction);
// A length edit of such a note: its stem (a chord with it) takes the note value, up to two dots under its
// tuplets, of the new written length; for a tied chain the last tied head's stem takes the value that
// makes up the new total. A length no single note value makes up changes nothing. True when the note is
// a score note (then the caller leaves the MIDI note alone).
bool RouteMidiNoteLength(CMidiNote& note, CUndoTransaction* transaction, int duration);
// Whether the note plays a head of the score (twins switched on); the score's columns place such a note
// in time, so a MIDI time edit leaves it where it is.
bool IsMidiNoteOfTheScore(CMidiNote& note);
// A voice change of such a note: the head joins the stem of the voice in its column, or one made there with
// its stem's length; a stem of one head changes voice as a whole. True when the note is a score note.
bool RouteMidiNoteVoice(CMidiNote& note, CUndoTransaction* transaction, int voice);

// Twins of the elements of a measure in their order: the heads of each column's stems first, then every
// element's own twin; existing twins are brought up to date (a head's twin in another MIDI measure moves
// here).
void MakeMidiTwinsOfElements(const std::vector<CMeasureChunk*>& elements, CMidiMeasure& midiMeasure);

// Score edits. Each does nothing while twins are switched off or where the score has no song.
// The MIDI measure of a score measure; null without one.
CMidiMeasure* GetMidiTwinOfMeasure(const CMeasure* measure);
// After the measure's times changed: every twin of the measure from the score again, and the MIDI measure
// renders at the next commit.
void RefreshMidiTwinsOfMeasure(CMeasure& measure);
// An element put into a measure gets its twins (a column those of its heads).
void MakeMidiTwinsOfElement(CMeasureChunk* element);
// An element taken out of its measure loses its twins (a column those of its heads).
void DropMidiTwinsOfElement(CMeasureChunk* element);
// A head made on a duration element of a measure gets its twin at once.
void MakeMidiTwinOfNote(CNoteBaseChunk* head);
// A head's sounding velocity goes to its twin.
void UpdateMidiVelocityOfNote(CNoteBaseChunk* head);
// The column's heads play at a new dynamics level (another mark in force, or its volume changed).
void UpdateMidiVelocitiesOfColumn(CVerticalEventChunk* column);
// The twin of a score object that leaves the score is detached from its MIDI measure and deleted (a
// note with the pieces a group tied on), and the measure renders again.
void DropMidiTwin(CScoreSyncObject* object);
// What waits in the pending updates of the score's song is rendered: after an edit, an undo or a redo.
void CommitMidiTwinOf(const CScore* score);
