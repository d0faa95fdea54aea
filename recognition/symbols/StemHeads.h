#pragma once
// The kinds of note head a stem carries: a filled head (quarter and shorter) and a hollow one (half).

enum : int { kHeadFilled = 1, kHeadHollow = 2 };
