/*
 * Adds a staff row to a part's grid or removes one. A removal takes the row's records before
 * deleting its contents, and its inverse restores the row from them; an insertion without records
 * makes an empty row. Since records and index are taken during the removal, its inverse must be
 * created after Execute.
 */
#include "elements/OpStaffIns.h"

#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

COpStaffIns::COpStaffIns(CPart* part, int index, std::uint32_t staffId, std::int32_t ossiaKind)
    : m_index(index), m_staffId(staffId), m_ossiaKind(ossiaKind)
{
    SetTargetFromPart(part, TargetIds(), TargetPointers());
}

bool COpStaffIns::Apply(CPart* part, int index, std::uint32_t staffId, std::int32_t ossiaKind)
{
    CSystemManager& grid = part->GetSystemManager();
    // Id 0 is refused because it marks a target that names no staff.
    if (staffId == 0 || grid.FindStaffById(staffId))
        return false;
    grid.InsertStaff(staffId, ossiaKind, index);
    return true;
}

bool COpStaffIns::Execute()
{
    if (!ResolveMainTarget())
        return false;
    CPart* part = Target<CPart>(kPartLevel);
    if (m_records.IsEmpty())
        return Apply(part, m_index, m_staffId, m_ossiaKind);
    CScore* score = GetScore();
    return m_records.Restore(part->GetSystemManager(), m_index, score ? score->GetDocument() : nullptr) != nullptr;
}

COperation* COpStaffIns::CreateInverse() const
{
    auto* inverse = new COpStaffDel();
    CopyTargetTo(*inverse);
    // The insertion's target ends at the part, while the deletion has to find the row itself.
    inverse->TargetIds()[kStaffLevel] = m_staffId;
    inverse->Reset();
    inverse->m_index = m_index;
    inverse->m_ossiaKind = m_ossiaKind;
    return inverse;
}

COpStaffDel::COpStaffDel(CStaff* staff) : m_index(staff->GetIndex()), m_ossiaKind(staff->GetOssiaKind())
{
    SetTargetFromStaff(staff);
}

bool COpStaffDel::Execute()
{
    if (!ResolveMainTarget())
        return false;
    CStaff* staff = Target<CStaff>(kStaffLevel);
    // Must come before DeleteContents: the inverse has only these records to restore from, so
    // without them nothing is deleted.
    if (!m_records.Take(*staff))
        return false;
    m_index = staff->GetIndex();
    staff->DeleteContents(nullptr);
    return true;
}

COperation* COpStaffDel::CreateInverse() const
{
    auto* inverse = new COpStaffIns();
    CopyTargetTo(*inverse);
    inverse->m_staffId = GetTargetIds()[kStaffLevel];
    // The row is gone when the insertion runs, so the target must end at the part; the id travels
    // in m_staffId instead.
    inverse->TargetIds()[kStaffLevel] = 0;
    inverse->TargetPointers()[kStaffLevel] = nullptr;
    inverse->Reset();
    inverse->m_index = m_index;
    inverse->m_ossiaKind = m_ossiaKind;
    inverse->m_records = m_records;
    return inverse;
}
