#pragma once
// Ledger lines beside a stem: the short lines above and below its stave that its heads sit on or between.
// Which of two copies of a stem between two staves survives depends on them, and a tenuto stroke found
// on one is only the line.

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/StaffPositions.h"

#include <cstdint>

class CLocStem;
class CRunLengthImage;
struct TStaveContext;

// Both boxes (right and bottom exclusive) hold pixels and share some.
bool BoxesMeet(const TRect32& a, const TRect32& b);

// Both sides of the stem, each a head and a quarter wide, reaching an eighth of the stave height beyond
// its ends; the side with more ledger lines gives the stem's count and box (the left one on a tie, unless
// it holds more staff positions), and its staff positions go to `kept`.
void MeasureStemLedgers(const CRunLengthImage& runs, CLocStem& stem, const TStaveContext& context,
                        TStaffPositions* kept = nullptr);

// The tenuto bits (0x100 above, 0x200 below) whose mark zone meets `ledgers` grown up and down by a tenth
// of the stave height `height` are cleared; true when any was.
bool DropTenutoOnLedgers(CLocStem& stem, const TRect32& ledgers, int height);
