#pragma once
// Commands on notes: a note put into a column or at a measure position, a head added to a chord or taken
// out, a note deleted, its value changed or its stem flipped, and the same for tablature notes. Each runs
// in one undo step and follows it with the edit modes' beaming and spacing; the staff's spanners are
// linked again after a note comes or changes.

#include "edit/EditContext.h"
#include "edit/EditValues.h"

#include <cstdint>

class CChunk;
class CDurationChunk;
class CMeasure;
class CNoteChunk;
class CStemChunk;
class CSystemManager;
class CTabulatureNoteChunk;
class CTabulatureStemChunk;
class CUndoTransaction;
class CVerticalEventChunk;

namespace vl::edit {

/// The beam a new or changed note of an eighth or shorter takes, as the palette's beam tools set it.
enum class BeamTool { none, toNext, toPrevious, toBoth };

/// What a click enters as a note: its value, the head's step, dots, whether it is hidden, and the look
/// the palette's tools give it (a head type of 0 keeps the normal head).
struct NoteEntry
{
    NoteValue value;
    StaffStep step;
    int dots = 0;
    bool hidden = false;
    int headType = 0;
    BeamTool beam = BeamTool::none;
};

/// What a note command made: the stem, the head it added, and the beam tool the stem took (an eighth or
/// shorter whose value was set takes the entry's), after which the palette moves its beam-to-next tool on.
struct EnteredNote
{
    CStemChunk* stem = nullptr;
    CNoteChunk* head = nullptr;
    BeamTool beamTaken = BeamTool::none;
};

/// Whether the event times that a new note's column rebuild computed still stand at its respace: not
/// when a beam tool or automatic beaming changed the measure since, nor on tablature, whose rebuild
/// computes none.
EventTimes timesAfterEntry(const CEditContext& context, const CMeasure& measure, BeamTool taken);

/// The note in the column's first free voice, its stem up or down by `stemUp`, turned by the rule for
/// heads above the middle line and by the flip-new-stems mode. Nothing (and no step) when the column
/// has no free voice.
EnteredNote insertNote(const CEditContext& context, CVerticalEventChunk* event, const NoteEntry& entry,
                       bool stemUp);

/// The note in a new column at `time` of the measure (a grace column when asked); the measure is
/// shown and loses its repeat-last sign and its system's multi-measure rest. Without a measure the step
/// stays empty.
EnteredNote insertNoteAt(const CEditContext& context, CMeasure* measure, MeasureTime time,
                         const NoteEntry& entry, bool stemUp, bool grace);

/// A head at the step in the stem, in the head type asked for (0 keeps the normal head).
CNoteChunk* addNotehead(const CEditContext& context, CStemChunk* stem, StaffStep step, int headType);

/// A tablature note on the string (0 the lowest) in the column's upper or lower voice; a note of
/// another kind held there gives way to a new tablature stem of the value.
CTabulatureNoteChunk* insertTabNote(const CEditContext& context, CVerticalEventChunk* event, NoteValue value,
                                    int dots, int string, bool upper);
CTabulatureNoteChunk* addTabNotehead(const CEditContext& context, CTabulatureStemChunk* stem, int string);
/// The tablature note in a new column at `time` of the measure, in the same step a note at a click
/// takes; the measure is prepared as for insertNoteAt. Nothing without a measure.
CTabulatureNoteChunk* insertTabNoteAt(const CEditContext& context, CMeasure* measure, MeasureTime time,
                                      NoteValue value, int dots, int string, bool upper);

/// The head goes; a stem left without heads goes too.
void deleteNotehead(const CEditContext& context, CNoteChunk* note);
/// The stem goes, with its column when the column is left empty; the measure's columns are rebuilt.
void deleteNote(const CEditContext& context, CStemChunk* stem);
/// As deleteNote for a stem of any kind, without rebuilding the columns (a tablature measure respaces).
void deleteNoteOnly(const CEditContext& context, CDurationChunk* stem);

/// A note or rest goes in a step of that name, with its column when the column is left empty; with
/// `rebuildColumns` the measure's columns and beams are rebuilt (for the rest commands too).
void deleteVoiceElement(const CEditContext& context, CDurationChunk* element, UINT stepName,
                        bool rebuildColumns, Respace respace);
/// A measure about to take a note or rest at a click is shown and loses its repeat-last sign and its
/// system's multi-measure rest (for the rest commands too).
void prepareMeasureForEntry(CUndoTransaction* transaction, CMeasure& measure);

/// The value and dots of a note of any kind; no step when both stay.
void changeNoteDuration(const CEditContext& context, CDurationChunk* stem, NoteValue value, int dots);

/// The element takes the voice slot (0 the first voice); a note or rest keeps it as the user's choice
/// through later rebuilds of its measure's voices. The grid's columns are timed again after the step.
void changeVoice(const CEditContext& context, CSystemManager& grid, CChunk& element, int slot);

/// What a note click on a stem does: with `flip` the stem turns (a beam's first stem turns the beam);
/// the same value at a step without a head adds a chord note; else the stem takes the value, leaves its
/// beam and takes the beam tool. A stemless note gets a stem up exactly when it lies above the middle
/// line.
EnteredNote changeNote(const CEditContext& context, CStemChunk* stem, const NoteEntry& entry, bool flip);

} // namespace vl::edit
