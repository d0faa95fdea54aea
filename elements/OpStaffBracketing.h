#pragma once
// COpStaffBracketing: sets the grouping flags of a staff, found again by the ids of its part and staff each
// time it runs, so that it still finds the staff of a part that undo took out and redo made anew.

#include "elements/ScoreValueOperation.h"

#include <cstdint>

class COpStaffBracketing
    : public CScoreValueOperation<COpStaffBracketing, CStaff, CScoreAtomOperation::kStaffLevel, std::uint32_t>
{
public:
    COpStaffBracketing(CStaff* staff, std::uint32_t flags);
    static bool Apply(CStaff* staff, int, std::uint32_t flags);

private:
    friend Base;
    COpStaffBracketing() = default;
};
