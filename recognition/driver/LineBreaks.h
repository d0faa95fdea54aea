#pragma once
// Staff lines broken by a scan: a short white gap across a line, with the line going on at both sides, is
// inked again, and so is the stretch of a stem, head, beam or rest that the same gap cut where the stroke
// goes on just above and just below the line. Without it a gap splits a beam in two, cuts a rest apart and
// leaves a stem in pieces, and the symbol stages read what is left as something else.

#include "platform/core/Types.h"

struct TPageBitmapInfo;
struct TStaveBlock;

// Mends the gaps of every line of the staves found (not of tablature, whose lines stop around its fret
// numbers), in place on the page's rows (bottom row first, as the run-length image reads them); the number
// of gaps mended.
int MendLineBreaks(const TPageBitmapInfo& info, BYTE* bits, const TStaveBlock& staves);

// Draws every line of the staves, from their left to their right ends, a ninth of their distance thick, in
// place on the page's rows: the lines of staves found from the stubs alone, which a blur or a thinning wiped
// out, so that the symbol stages, which read signs against their lines, find them as printed. The number of
// lines drawn.
int DrawStaveLines(const TPageBitmapInfo& info, BYTE* bits, const TStaveBlock& staves);

// Draws the stems a thinning or a blur wiped out inside the staves, where their crossings with two
// neighbouring lines are left as dots (a blur's small crosses) one right above the other, from the one dot to
// the other and on to the head or beam within a distance and a half beyond, and where a stem crossed one line
// alone, from its dot to the head and the beam that stand within that reach above and below it; in place on
// the page's rows; the number of stretches drawn. Done before the lines are drawn again, which would hide
// the dots.
int DrawStemTraces(const TPageBitmapInfo& info, BYTE* bits, const TStaveBlock& staves);
