/*
 * Inserts, deletes and changes clefs undoably, and brings the staff up to date after each. Every
 * Execute resolves its target from ids, edits the clef and then refreshes the clef links and
 * pitches. Insert and delete build each other as inverse, passing on position and id, and a
 * deletion also hands over which chunk followed the clef.
 */
#include "elements/OpClef.h"

#include "elements/ClefChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"

#include <algorithm>

namespace {

CClefChunk* clefAt(CScoreObject* object)
{
    return dynamic_cast<CClefChunk*>(object);
}

void updateClefLinks(CMeasure* measure)
{
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!staff)
        return;
    // The links come first because the pitch pass reads the clefs in force. The whole staff is
    // walked, since a clef can rule measures beyond its own.
    staff->UpdateClefLinks();
    // Columns keep the clef in force from the last pitch pass: one that named a clef now gone would read
    // freed memory.
    for (int i = 0; i < staff->GetMeasureCount(); ++i)
        if (CMeasure* other = staff->GetMeasureAt(i))
            other->RecomputePitches();
}

} // namespace

COpClefIns::COpClefIns(CMeasure* measure, std::uint32_t position, std::uint32_t id)
    : m_position(std::min(position, CMeasureChunk::kMeasureEnd))
{
    SetTargetFromMeasure(measure);
    TargetIds()[kElementLevel] = id;
}

bool COpClefIns::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* measure = Target<CMeasure>(kMeasureLevel);
    const std::uint32_t id = GetTargetIds()[kElementLevel];
    // An id already present in the measure is refused, so running the insertion twice cannot make
    // two clefs with one id.
    if (!measure || id == 0 || measure->FindChunkById(id))
        return false;
    auto* clef = new CClefChunk(id);
    clef->SetPosition(m_position);
    clef->AttachToMeasure(measure);
    // Position alone does not settle the order among chunks at the same place, so the clef is put
    // before its former follower.
    measure->PlaceBefore(id, m_follower);
    updateClefLinks(measure);
    return true;
}

COperation* COpClefIns::CreateInverse() const
{
    auto* inverse = new COpClefDel();
    CopyTargetTo(*inverse);
    inverse->SetDepth(1);
    inverse->Reset();
    inverse->m_position = m_position;
    return inverse;
}

COpClefDel::COpClefDel(CClefChunk* clef) : m_position(clef->GetPosition())
{
    SetTargetFromMeasure(clef->GetMeasure());
    SetTargetLevel(kElementLevel, clef);
    SetDepth(1);
}

bool COpClefDel::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* measure = Target<CMeasure>(kMeasureLevel);
    CClefChunk* clef = clefAt(Target<CScoreObject>(kElementLevel));
    if (!clef || clef->GetMeasure() != measure)
        return false;
    // The measure re-derives the staff's clefs as the clef leaves.
    m_follower = measure->GetFollowerId(clef);
    clef->DetachFromMeasure(measure, true, nullptr);
    updateClefLinks(measure);
    return true;
}

COperation* COpClefDel::CreateInverse() const
{
    auto* inverse = new COpClefIns();
    CopyTargetTo(*inverse);
    inverse->SetDepth(0);
    inverse->Reset();
    inverse->m_position = m_position;
    // Execute records the follower just before the clef leaves, so an inverse made earlier would
    // not carry it.
    inverse->m_follower = m_follower;
    return inverse;
}

COpClefChg::COpClefChg(CClefChunk* clef, std::int32_t kind) : m_kind(kind), m_oldKind(clef->GetKind())
{
    SetTargetFromMeasure(clef->GetMeasure());
    SetTargetLevel(kElementLevel, clef);
    SetDepth(1);
}

// Not a plain copy: the two kinds trade places, so copying a change from 1 to 3 gives one from 3
// to 1. CreateInverse depends on this.
COpClefChg::COpClefChg(const COpClefChg& other) : CScoreAtomOperation(), m_kind(other.m_oldKind), m_oldKind(other.m_kind)
{
    other.CopyTargetTo(*this);
}

bool COpClefChg::Execute()
{
    if (!ResolveMainTarget())
        return false;
    CClefChunk* clef = clefAt(Target<CScoreObject>(kElementLevel));
    if (!clef)
        return false;
    clef->SetKind(m_kind);
    updateClefLinks(clef->GetMeasure());
    return true;
}

COperation* COpClefChg::CreateInverse() const
{
    return new COpClefChg(*this);
}
