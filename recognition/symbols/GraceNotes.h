#pragma once
// Grace notes: a small note with a short stem of its own just left of a note group. A region beside the
// group is narrowed to the grace stem and the head at its foot by run lookups (most regions end there)
// before it is cut from the page and classified (the member CLocStem::FindGraceNote lives in
// GraceNotes.cpp).

#include "recognition/driver/Rect16.h"

class CLocStem;
class CLocStemStore;
struct TStaveContext;
struct TStaveRecord;
namespace vl {
struct TThreeClassModel;
}

// The staff position code (128 the bottom line of five, one more per half space upward) of the
// rectangle's centre, from the stave's lines at the centre's x: the nearest line or space on the stave,
// or beyond it the nearest of the half spaces counted from its outer space. 0 when the stave has no lines
// there or spaces under 2 pixels.
int StaffPositionOfRect(const TStaveRecord& stave, const TRect32& rect);

// 1 when the region holds a grace-note shape: enough ink, a stem 1.5 to 3.1 spaces long, and with the
// head below it no taller than 3.5 spaces; the region is then the stem's column with half a hollow-head
// width on either side, from the stem's top to the head's bottom. 0 otherwise (the region may have
// changed). The page is the stem owner's.
int TestGraceShape(const CLocStem& stem, TRect32& region, const TStaveContext& context);

// True when the grace note's stem is a stem of the stave's store whose head at the grace's foot is as wide
// as the stave's filled heads (7/8 of their running width): that stem and head are a note of their own,
// such as a beamed neighbour's, and the grace note would commit the same ink twice. A grace note's smaller
// head does not count.
bool IsLocatedNote(CLocStemStore& store, const TRect32& grace);

// A grace note whose stem the stem search found is a note group of its own: one head, its stem up with a
// flag, no beam.
bool IsOwnGraceGroup(const CLocStem& held);

// The grace note just left of `main` when it is the held note group `held` (IsOwnGraceGroup), standing
// left of the main group and reaching into the columns of the region beside it with its box or its flag
// (at any row): its stem may stand outside that region, which then reaches left over the held group's
// columns and up over its rows. The shape test and the classifier decide as for any region; the rectangle
// and code as FindGraceNote gives them.
bool FindGraceGroup(const CLocStem& main, const CLocStem& held, const TStaveContext& context, TRect32& rect,
                    int& code, const vl::TThreeClassModel* model = nullptr);
