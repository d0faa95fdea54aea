#pragma once
// Ledger lines beside a stem: the short lines above and below its stave that its heads sit on or between.
// Which of two copies of a stem between two staves survives depends on them, and a tenuto stroke found
// on one is only the line.

#include "recognition/driver/Rect16.h"

class CLocStem;
class CRunLengthImage;
struct TStaveContext;
struct TStaveSlice;

// Both boxes (right and bottom exclusive) hold pixels and share some.
bool BoxesMeet(const TRect32& a, const TRect32& b);

// The rows of one side's region (right and bottom exclusive) that continue the stave's line spacing above
// and below its lines as lines of ink; `thickness` is the stave's line thickness, rows inside `beams` never
// count. Returns the ledger lines found, their box in `ledgers` (the region's columns), and every line
// position walked (stave lines and ledger positions, found or expected) in `positions`.
int FindLedgerLines(const CRunLengthImage& runs, const TRect32& region, const TStaveSlice& slice,
                    int thickness, const TRect32& beams, TRect32& ledgers, int& positions);

// Both sides of the stem, each a head and a quarter wide; the side with more ledger lines gives the stem's
// count and box (the left one on a tie, unless it walked more positions).
void MeasureStemLedgers(const CRunLengthImage& runs, CLocStem& stem, const TStaveContext& context);

// The tenuto bits (0x100 above, 0x200 below) whose mark zone meets `ledgers` grown up and down by a tenth
// of the stave height `height` are cleared; true when any was.
bool DropTenutoOnLedgers(CLocStem& stem, const TRect32& ledgers, int height);
