#pragma once
// The signature and spacing tidying of a part that a recognized score usually needs, where the printed
// page restated key signatures, time signatures and clefs at every line and spaced its lines unevenly.
// Each runs within the undo step the caller has open.

class CPart;
class CSystem;
class CUndoTransaction;

namespace vl::unify {

// Key signatures (clefs at a measure's start) that restate the one in force go, staff by staff.
void RemoveRedundantKeySignatures(CPart& part, CUndoTransaction& transaction);
void RemoveRedundantClefs(CPart& part, CUndoTransaction& transaction);
// Each staff keeps one key signature, in its first measure, with the key of its first shown measure.
void KeySignaturesByFirstMeasure(CPart& part, CUndoTransaction& transaction);
// In each system the key signature that begins in the topmost shown staff goes to every staff.
void KeySignaturesByTopStaff(CPart& part, CUndoTransaction& transaction);
// The first system's time signature governs the part (4/4 made there when it has none).
void TimeSignatures(CPart& part, CUndoTransaction& transaction);
// Each staff keeps one clef, at the start of its first measure, of its first shown measure's kind.
void Clefs(CPart& part, CUndoTransaction& transaction, bool parseForChanges);
// Every other system takes the reference's spacing (parameter 0), and each staff laid out in the
// reference its measure's sizes (parameters 0 to 3).
void Spacing(CPart& part, CUndoTransaction& transaction, const CSystem& reference);

} // namespace vl::unify
