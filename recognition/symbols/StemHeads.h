#pragma once
// The kinds of note head a stem carries: a filled head (quarter and shorter) and a hollow one (half); a
// whole head is the stemless groups' (a group without a stem of its own).

enum : int { kHeadFilled = 1, kHeadHollow = 2, kHeadWhole = 3 };
