#pragma once
// Room for what stands above and below the staves of a laid-out part: each staff's spaces above and below
// widen, in every measure, to what its elements reach on any line of the part's pages, with a staff space
// to spare. Used where the program lays out a score it did not engrave itself (an imported file, a
// recognized page).

class CPart;
class CScore;

namespace vl {

// Lays out every row of the part's pages to measure it and widens the measures' spaces (parameters 0 and
// 1, never narrowed); true when any changed, so that the caller lays the part out again.
bool fitStaffSpacesToContent(CPart& part);
// The same for every part of a laid-out score, each part that changed laid out again.
void fitScoreStaffSpacesToContent(CScore& score);

} // namespace vl
