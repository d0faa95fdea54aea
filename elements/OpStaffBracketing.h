#pragma once
// COpStaffBracketing: sets the grouping flags of a staff, found by id in its part's grid each time it runs.

#include "elements/Operation.h"

#include <cstdint>

class CSystemManager;

class COpStaffBracketing : public COperation
{
public:
    COpStaffBracketing(CSystemManager* grid, std::uint32_t staffId, std::uint32_t flags,
                       std::uint32_t oldFlags)
        : m_grid(grid), m_staffId(staffId), m_flags(flags), m_oldFlags(oldFlags)
    {
    }

    bool Execute() override;
    COperation* CreateInverse() const override
    {
        return new COpStaffBracketing(m_grid, m_staffId, m_oldFlags, m_flags);
    }

private:
    CSystemManager* m_grid;
    std::uint32_t m_staffId;
    std::uint32_t m_flags;
    std::uint32_t m_oldFlags;
};
