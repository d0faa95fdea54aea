#pragma once
// The locator shapes of the operations on chords: a rest or stem sits at level 5 inside its vertical
// event (level 4), a note head at level 6 inside its stem.

#include "elements/ScoreAtomOperation.h"

class CDurationChunk;
class CNoteBaseChunk;

namespace vl {

class ChordOperation : public CScoreAtomOperation
{
protected:
    // The element in its vertical event and measure; depth 2.
    void SetTargetFromElement(CDurationChunk* element);
    // The head in its element; depth 3.
    void SetTargetFromHead(CNoteBaseChunk* head);
    // The same locator shape into other arrays (a destination), always resolved when used.
    static void FillElementTarget(CDurationChunk* element, Ids& ids);
};

} // namespace vl
