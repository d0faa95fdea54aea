/*
 * Inserts a measure column with its barline into a part's grid, or removes one, as two operations
 * that produce each other as inverses. The insertion targets the part and carries the column's id
 * as plain data; the deletion targets the column itself. Each CreateInverse moves the id between
 * those two places.
 */
#include "elements/OpSystemIns.h"

#include "elements/BarlineChunk.h"
#include "score/Part.h"
#include "score/ScoreObjectList.h"
#include "score/System.h"
#include "score/SystemManager.h"

COpSystemIns::COpSystemIns(CPart* part, std::uint32_t systemId, std::uint32_t barlineId, int index, bool side)
    : m_systemId(systemId), m_barlineId(barlineId), m_index(index), m_side(side)
{
    SetTargetFromPart(part, TargetIds(), TargetPointers());
}

// Both ids are checked before the grid is touched, so a clash with either an existing column or an
// existing barline changes nothing.
bool COpSystemIns::Apply(CPart* part, std::uint32_t systemId, std::uint32_t barlineId, int index, bool side)
{
    CSystemManager& grid = part->GetSystemManager();
    if (grid.FindSystemById(systemId) || grid.FindBarlineById(barlineId))
        return false;
    grid.InsertSystem(systemId, barlineId, index, side);
    return true;
}

bool COpSystemIns::Execute()
{
    return ResolveMainTarget() && Apply(Target<CPart>(kPartLevel), m_systemId, m_barlineId, m_index, m_side);
}

// The side is adjusted for the front position: index 0 with side false yields true, while index 3
// with side false stays false.
COperation* COpSystemIns::CreateInverse() const
{
    auto* inverse = new COpSystemDel();
    CopyTargetTo(*inverse);
    inverse->TargetIds()[kSystemLevel] = m_systemId;
    inverse->Reset();
    inverse->m_barlineId = m_barlineId;
    inverse->m_index = m_index;
    // In front of the first column the new barline always stands on the left: that is the one to take.
    inverse->m_side = m_side || m_index <= 0;
    return inverse;
}

// The barline id and index can be read only while the column is still in its grid. Without a grid
// both stay 0, and Apply then fails.
COpSystemDel::COpSystemDel(CSystem* system, bool side) : m_side(side)
{
    SetTargetFromSystem(system, true);
    if (const CSystemManager* grid = system->GetManager()) {
        if (const CBarlineChunk* barline = grid->BarlineRemovedWith(*system, side))
            m_barlineId = barline->GetId();
        m_index = grid->IndexOfSystem(system);
    }
}

bool COpSystemDel::Apply(CSystem* system, bool side)
{
    CSystemManager* grid = system->GetManager();
    if (!grid)
        return false;
    // Collects the objects that the removal lets go, which are deleted here; the column itself
    // dies with the unique_ptr on return.
    CScoreObjectList released;
    std::unique_ptr<CSystem> removed = grid->RemoveSystem(system, side, &released);
    released.DeleteAll();
    return removed != nullptr;
}

bool COpSystemDel::Execute()
{
    return ResolveMainTarget() && Apply(Target<CSystem>(kSystemLevel), m_side);
}

// The column will be gone when the insertion runs, so its id and pointer are cleared from the
// locator, which then ends at the part.
COperation* COpSystemDel::CreateInverse() const
{
    auto* inverse = new COpSystemIns();
    CopyTargetTo(*inverse);
    inverse->m_systemId = GetTargetIds()[kSystemLevel];
    inverse->TargetIds()[kSystemLevel] = 0;
    inverse->TargetPointers()[kSystemLevel] = nullptr;
    inverse->Reset();
    inverse->m_barlineId = m_barlineId;
    inverse->m_index = m_index;
    inverse->m_side = m_side;
    return inverse;
}
