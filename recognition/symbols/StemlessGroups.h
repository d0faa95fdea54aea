#pragma once
// Note heads found without a stem (whole notes and the like), grouped as stems of their own: the ledger
// lines between such a head and its stave, and the duplicate heads of a second that one group may hold.

#include "recognition/driver/Rect16.h"

class CLocStem;
class CRunLengthImage;
struct TStaveContext;

// The ledger lines between a head at staff position `position` (128 the bottom line, 136 the top line)
// and its stave, at most two more than the position asks for and never more than 20; 0 inside the
// stave, or without a stave.
int SearchLedgerHeads(const CRunLengthImage& runs, const TStaveContext& context, int position,
                      const TRect32& head);
// The ledger lines crossing the rectangle left of a head: groups of rows whose black run through the
// rectangle's left column is at least `length` long, counted down to `maximum`.
int SearchHeadsOnLedgers(const CRunLengthImage& runs, const TRect32& rect, int length, int maximum);
// Of two heads a step apart that stand at one x (less than a quarter of a head's width apart), the one
// on the line goes.
void DropDuplicateHeads(CLocStem& stem);
