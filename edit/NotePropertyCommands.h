#pragma once
// The command behind a note's or rest's properties dialog: its value and dots, its half beam, the head
// of the clicked note (and of notes like it), and how its articulations play, in one undo step.

#include "edit/EditContext.h"
#include "edit/EditValues.h"

#include <cstdint>
#include <optional>
#include <vector>

class CDurationChunk;
class CNoteChunk;
class CStemChunk;

namespace vl::edit {

/// How one articulation plays: the mark that shows it (-1: the fermata, which rests carry too), the
/// element parameter holding its byte, and the byte chosen, for this element or every one in the score.
struct ArticulationPlay
{
    int mark = -1;
    int param = 0;
    bool carried = false;
    std::uint8_t value = 0;
    bool applyAll = false;
};

struct NoteProperties
{
    NoteValue value{4};
    int dots = 0;
    int halfBeam = 0;
    // A head for the clicked note; none for a rest, a breve or a whole note.
    std::optional<std::int32_t> headType;
    // The head goes to every note of the staff with the stem's value and dots.
    bool headToSimilar = false;
    // Stems whose heads take it as well (the selection's).
    std::vector<CStemChunk*> headToStems;
    // Applied in order; the fermata's first.
    std::vector<ArticulationPlay> articulations;
    // The ornament's upper and lower accidental codes.
    std::uint8_t ornamentUp = 0, ornamentDown = 0;
};

/// The note or rest takes the properties; `note` is the clicked head, if any. The measure's beams and
/// system follow under auto beaming and auto spacing.
void changeNoteProperties(const CEditContext& context, CDurationChunk& element, CNoteChunk* note,
                          const NoteProperties& properties);

} // namespace vl::edit
