#pragma once
// The engraver's rule for stems whose direction nobody chose. A stem points down when its note, or the
// note of its chord or beamed group farthest from the middle line, stands above that line, and up when it
// stands below; when the extremes are as far above as below, the notes above and below are counted, and an
// even count points down. Where more than one voice sounds in a measure the voice decides instead: the
// first and third voice up, the second and fourth down.

#include <vector>

class CStemChunk;
class CUndoTransaction;

namespace vl {

// +1 up or -1 down by the middle-line rule for the heads of the stems on their own staff; 0 when none
// of them has a head there.
int stemDirectionByRule(const std::vector<const CStemChunk*>& stems);

// Turns each stem that carries a stem (not a whole note, not a grace note) to its direction by the rule,
// keeping its length; a beamed stem goes with its beam, which follows only when every stem under it is
// in the list (a direction chosen for one of them stands for the whole group).
void applyStemDirectionRule(CUndoTransaction* transaction, const std::vector<CStemChunk*>& stems);

} // namespace vl
