#pragma once
// Writing score measures again from their MIDI measures after an edit of MIDI notes: the notation of each
// listed measure is transcribed anew from its events, inside the caller's transaction, and the measure's
// MIDI events are then rendered again from the new notation, so that one edit is one undo step of both
// models. A scratch copy of the part keeps the old notation while the measures are rewritten: the new
// heads take over the look of the heads their notes came from, and new columns the lyrics of the old
// columns at their times.

#include <vector>

class CMeasure;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiTrack;
class CUndoTransaction;

// Rebuilds the score twins of the listed MIDI measures (those without a twin are skipped).
void ConvertMidiMeasuresToScore(const std::vector<CMidiMeasure*>& measures, CUndoTransaction& transaction);
// Every measure of a track that belongs to a staff; nothing for a track without one.
void ConvertTrackToScore(CMidiTrack* track, CUndoTransaction& transaction);
// Every track of a MIDI part linked to a score part.
void ConvertPartToScore(CMidiPart* part, CUndoTransaction& transaction);

// Adds the measure of every note of the note's tie chain to the list, which stays sorted by system index
// and, within a system, by descending track index, without duplicates.
void CollectTieChainMeasures(CMidiNote* note, std::vector<CMidiMeasure*>& measures);

// Links each note-on of the MIDI measure that has a score twin to the head of its key in its voice at its
// time in the given measure (a copy of its twin's measure); a note whose head is not there stays unlinked.
void RelinkMidiNotesToScore(CMidiMeasure* midiMeasure, CMeasure* measure);

// A note linked to a score head (its source) gives each head written for it into the measure (the first
// up to its last, along its ties) the source's look: head shape, stem height, voice number, fermata and
// fermata share.
void CopyNoteLookFromSource(CMidiNote* note, CMeasure* measure, CUndoTransaction* transaction);
