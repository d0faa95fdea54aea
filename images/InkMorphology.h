#pragma once
// Repairs of a bilevel page's strokes before recognition: thinning every stroke by whole pixels where a
// scan or copy spread the ink (thick staff lines, filled-in strokes), and smoothing away the single
// flipped pixels of impulse noise. `ink` is the bit value of ink pixels: 1 in files, 0 in the page
// holder. Outside the page counts as paper.

#include "images/RasterImage.h"

// Takes `pixels` layers of ink off every edge (each layer keeps an ink pixel only where its four
// neighbours are ink too). -1 for an image that is not bilevel, else 0.
int ErodeInk(RasterImage* bilevel, int ink, int pixels);

// Each pixel becomes what most of its 3 x 3 neighbourhood is. -1 for an image that is not bilevel.
int SmoothInkByMajority(RasterImage* bilevel, int ink);

// Each ink pixel stays where at least `keepAt` pixels of its 3 x 3 neighbourhood (itself among them) are
// ink, and each paper pixel becomes ink where at least `fillAt` are. -1 for an image that is not bilevel.
int SmoothInk(RasterImage* bilevel, int ink, int keepAt, int fillAt);

// The share of the page's pixels that stand alone: ink with no ink among its eight neighbours, and
// paper with ink all around. Impulse noise leaves many; print and its specks of dirt leave almost none.
double LonePixelShare(const RasterImage* bilevel, int ink);

// Specks of ink standing clear of all other ink: components (pixels touching at sides or corners) at most
// `largest` pixels across whose box, widened by `clearance` on every side, holds no other ink. Print
// leaves few (a dot stands by its head or letter); a page strewn with dirt many. 0 for an image that is not
// bilevel.
int CountClearSpecks(const RasterImage* bilevel, int ink, int largest, int clearance);

// Fills the pinholes of solid ink: paper components (pixels touching at sides) clear of the page's edge, at
// most `largest` pixels across and about as tall as wide, with ink at least `wall` pixels deep right, left,
// above and below their middle (a speck of white dust on a filled head). A hollow head's ring, an
// accidental's, clef's or digit's loop is thinner on some side. A hole with thinner walls above and below is
// filled too where ink runs on at least `reach` pixels right and left of its middle (a speck inside a
// beam; 0 for none): a head's ring and the strokes of signs and letters end sooner. The holes filled, or -1
// for an image that is not bilevel.
int FillPinholes(RasterImage* bilevel, int ink, int largest, int wall, int reach);

// Fills the paper components (pixels touching at sides) that lie wholly in the box from (`left`, `top`) up
// to (`right`, `bottom`), not including them, and span fewer than `largest` pixels across and down: the holes
// a speck pierced in a filled shape the box holds. The components filled, or -1 for an image that is not
// bilevel.
int FillEnclosedPaper(RasterImage* bilevel, int ink, int left, int top, int right, int bottom, int largest);
