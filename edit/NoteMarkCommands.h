#pragma once
// Commands on the marks of notes and rests: dots, accidentals, articulations, fermatas, ties and
// two-note tremolos. Each runs in one undo step.

#include "edit/EditContext.h"

#include <cstdint>
#include <vector>

class CDurationChunk;
class CNoteChunk;
class CStemChunk;

namespace vl::edit {

/// `count` dots more (fewer when negative) on a note or rest.
void changeDotsBy(const CEditContext& context, CDurationChunk* element, int count);
/// The head's accidental, as the note codes it.
void insertAccidental(const CEditContext& context, CNoteChunk* note, std::uint8_t accidental);
/// The head's accidental goes; the measure keeps its beams and spacing.
void deleteAccidental(const CEditContext& context, CNoteChunk& note);

/// Each stem takes the articulation `kind` (as CStemChunk::ChangeArticulation numbers them), above or
/// below its head; one step for them all, none for no stems.
void changeArticulation(const CEditContext& context, const std::vector<CStemChunk*>& stems, int kind,
                        bool above);
/// The stem's articulation at `index` of its articulation set goes; an index below 0 takes none.
void deleteArticulation(const CEditContext& context, CStemChunk* stem, int index);

void setFermata(const CEditContext& context, CDurationChunk* element, bool below);
void clearFermata(const CEditContext& context, CDurationChunk* element);

/// The head tied to its target on its own side (the other side with `invert`); nothing without undo.
void tieNoteToNext(const CEditContext& context, CNoteChunk* note, bool hidden, bool invert);
/// Every head of the stem tied to the next stem's, the ties turned with `flip`.
void tieAllNotesOfStem(const CEditContext& context, CStemChunk* stem, bool flip);

/// The stem's tremolo takes `strokes`; a stem without one gets one with its partner stem, and nothing
/// happens (no step) when it has no partner.
void insertTremolo(const CEditContext& context, CStemChunk* stem, int strokes);
void deleteTremolo(const CEditContext& context, CStemChunk* stem);

} // namespace vl::edit
