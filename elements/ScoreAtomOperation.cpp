/*
 * Turns a chain of object ids, part down to grandchild chunk, into live pointers, and fills that
 * chain from a live object when an operation is set up. The setters climb from a measure to its
 * system, staff and part, while ResolveTarget walks the other way, starting at the score. Ids and
 * pointers are parallel arrays indexed by level, and id 0 means the level is not named. A
 * successful lookup is kept until the operation is reset, so the score has to be set before the
 * first lookup.
 */
#include "elements/ScoreAtomOperation.h"

#include "host/ScoreHost.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"

namespace {

CMeasure* FindMeasureInSystem(const CSystem& system, std::uint32_t id)
{
    for (int i = 0; i < system.GetMeasureCount(); ++i)
        if (CMeasure* measure = system.GetMeasureAt(i); measure && measure->GetId() == id)
            return measure;
    return nullptr;
}

CPart* PartOfManager(const CSystemManager* manager)
{
    return manager ? manager->GetPart() : nullptr;
}

} // namespace

void CScoreAtomOperation::SetDocument(IScoreHost* document)
{
    // Without a document the operation keeps the score its target was taken from.
    if (document)
        m_score = document->GetScore();
}

void CScoreAtomOperation::BindToTransaction(IScoreHost* document, CScore* scoreOverride)
{
    // The override comes second so that it wins over the document's score.
    SetDocument(document);
    if (scoreOverride)
        m_score = scoreOverride;
}

bool CScoreAtomOperation::IsSameTarget(const CAtomOperation& other) const
{
    // Ids are compared, not pointers, which may be stale after a reset.
    const auto* score = dynamic_cast<const CScoreAtomOperation*>(&other);
    return CAtomOperation::IsSameTarget(other) && score && score->m_ids == m_ids;
}

std::uint64_t CScoreAtomOperation::GetMergeKey() const
{
    std::uint64_t key = CAtomOperation::GetMergeKey();
    // Multiplying before each xor makes the order count, so the same id at another level changes
    // the key. Different targets can still collide; IsSameTarget is the exact test.
    for (std::uint32_t id : m_ids)
        key = key * 0x100000001b3ull ^ id;
    return key;
}

bool CScoreAtomOperation::ResolveTarget(CScore* score, const Ids& ids, Pointers& pointers, int depth)
{
    if (!score)
        return false;
    // A chain without a part names nothing, which counts as resolved with no pointer filled.
    if (ids[kPartLevel] == 0)
        return true;
    CPart* part = score->FindPartById(ids[kPartLevel]);
    if (!part)
        return false;
    pointers[kPartLevel] = part;

    CStaff* staff = nullptr;
    CSystem* system = nullptr;
    if (ids[kSystemLevel] != 0) {
        system = part->FindSystemById(ids[kSystemLevel]);
        if (!system)
            return false;
        pointers[kSystemLevel] = system;
    }
    if (ids[kStaffLevel] != 0) {
        staff = part->FindStaffById(ids[kStaffLevel]);
        if (!staff)
            return false;
        pointers[kStaffLevel] = staff;
    }

    if (ids[kMeasureLevel] == 0)
        return true;
    // A named system takes precedence over a named staff; with neither, the measure cannot be
    // found and the lookup fails.
    CMeasure* measure = system ? FindMeasureInSystem(*system, ids[kMeasureLevel])
                               : staff ? staff->FindMeasureById(ids[kMeasureLevel]) : nullptr;
    if (!measure)
        return false;
    pointers[kMeasureLevel] = measure;

    if (ids[kElementLevel] == 0 || depth == 0)
        return true;
    CScoreObject* element = measure->FindChunkById(ids[kElementLevel]);
    if (!element)
        return false;
    pointers[kElementLevel] = element;

    // The child level needs a depth of 2 and the grandchild level 3, as level minus kMeasureLevel
    // gives.
    for (int level = kChildLevel; level <= kGrandChildLevel && depth >= level - kMeasureLevel; ++level) {
        if (ids[level] == 0)
            return true;
        auto* holder = dynamic_cast<CChunk*>(pointers[level - 1]);
        CChunk* child = holder ? holder->FindChildById(ids[level]) : nullptr;
        if (!child)
            return false;
        pointers[level] = child;
    }
    return true;
}

bool CScoreAtomOperation::ResolveMainTarget()
{
    // A failure is not remembered, so the next call looks the target up again.
    if (!m_resolved)
        m_resolved = ResolveTarget(m_score, m_ids, m_pointers, m_depth);
    return m_resolved;
}

void CScoreAtomOperation::SetTargetLevel(int level, CScoreObject* object)
{
    if (level < 0 || level >= kLevelCount)
        return;
    m_ids[level] = object ? object->GetId() : 0;
    m_pointers[level] = object;
}

void CScoreAtomOperation::SetTargetFromPart(CPart* part, Ids& ids, Pointers& pointers)
{
    ids[kPartLevel] = part ? part->GetId() : 0;
    pointers[kPartLevel] = part;
    // The address tells the main locator from a second one a derived class passes in; only the
    // main one may change the score and the resolved flag. Its pointers come from live objects, so
    // no lookup is needed.
    if (&ids == &m_ids) {
        m_resolved = true;
        if (part && part->GetScore())
            m_score = part->GetScore();
    }
}

void CScoreAtomOperation::SetTargetFromStaff(CStaff* staff, Ids& ids, Pointers& pointers)
{
    ids[kStaffLevel] = staff ? staff->GetId() : 0;
    pointers[kStaffLevel] = staff;
    SetTargetFromPart(staff ? PartOfManager(staff->GetSystemManager()) : nullptr, ids, pointers);
}

void CScoreAtomOperation::SetTargetFromSystem(CSystem* system, Ids& ids, Pointers& pointers, bool withPart)
{
    ids[kSystemLevel] = system ? system->GetId() : 0;
    pointers[kSystemLevel] = system;
    if (withPart)
        SetTargetFromPart(system ? PartOfManager(system->GetManager()) : nullptr, ids, pointers);
}

void CScoreAtomOperation::SetTargetFromMeasure(CMeasure* measure, Ids& ids, Pointers& pointers)
{
    ids[kMeasureLevel] = measure ? measure->GetId() : 0;
    pointers[kMeasureLevel] = measure;
    // The part is left out here because the staff call below sets it.
    SetTargetFromSystem(measure ? measure->GetSystem() : nullptr, ids, pointers, false);
    SetTargetFromStaff(measure ? measure->GetStaff() : nullptr, ids, pointers);
}

void CScoreAtomOperation::CopyTargetTo(CScoreAtomOperation& other) const
{
    other.m_ids = m_ids;
    other.m_pointers = m_pointers;
    // The flag travels with the pointers it vouches for.
    other.m_resolved = m_resolved;
    other.m_score = m_score;
    other.m_depth = m_depth;
}
