/*
 * Puts a spanner's anchor into a measure or takes it out, and rebuilds the spanner after either
 * change. Both operations keep the anchor's id, tag and position, so each can construct the other
 * without needing the anchor object itself. Deleting also notes which element followed the anchor,
 * and the creation that undoes it uses this to restore the order. That note is taken in Execute,
 * so a deletion has to run before its inverse is made.
 */
#include "elements/OpLongChunkEnd.h"

#include "elements/LongChunkEnd.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"

#include <algorithm>

COpLongChunkEndCreate::COpLongChunkEndCreate(CLongChunkData* data, CMeasure* measure, std::uint32_t tag,
                                             std::uint32_t id, std::uint32_t position)
    : m_tag(tag), m_position(position)
{
    // The anchor does not exist yet, so depth 0 lets the locator resolve no further than the
    // measure. The two lower levels merely carry ids: the anchor's own, and the spanner's in the
    // child slot.
    SetTargetFromMeasure(measure);
    TargetIds()[kElementLevel] = id;
    TargetIds()[kChildLevel] = data ? data->GetId() : 0;
    SetDepth(0);
}

bool COpLongChunkEndCreate::Apply(CLongChunkData* data, CMeasure* measure, std::uint32_t tag, std::uint32_t id,
                                  std::uint32_t position)
{
    // The low byte of the tag tells begin from end, and the other three must match the data's tag.
    // For example, 0x4142435B ends in '[' and fits data tagged 0x41424320, as both give 0x414243
    // when shifted by 8.
    const char sign = static_cast<char>(tag & 0xFF);
    if (!data || !measure || id == 0 || (sign != '[' && sign != ']') || (tag >> 8) != (data->GetTag() >> 8) ||
        measure->FindChunkById(id))
        return false;
    auto* anchor = new CLongChunkEnd(id, tag);
    // A position beyond the end of the measure is pulled back to kMeasureEnd.
    anchor->SetPosition(std::min(position, CMeasureChunk::kMeasureEnd));
    anchor->AttachToMeasure(measure);
    data->AttachAnchor(anchor);
    // Rebuild comes last, once the anchor has both its measure and its data.
    data->Rebuild();
    return true;
}

bool COpLongChunkEndCreate::Execute()
{
    if (!ResolveMainTarget())
        return false;
    const std::uint32_t dataId = GetTargetIds()[kChildLevel];
    auto* measure = Target<CMeasure>(kMeasureLevel);
    const CStaff* staff = measure ? measure->GetStaff() : nullptr;
    CLongChunkData* data = staff ? staff->FindSpannerById(dataId) : nullptr;
    if (const CPart* part = Target<CPart>(kPartLevel); !data && part)
        data = part->GetSystemManager().FindSpannerById(dataId);
    const std::uint32_t id = GetTargetIds()[kElementLevel];
    if (!Apply(data, measure, m_tag, id, m_position))
        return false;
    // The follower is 0 unless this operation was made as the inverse of a deletion.
    measure->PlaceBefore(id, m_follower);
    return true;
}

COperation* COpLongChunkEndCreate::CreateInverse() const
{
    auto* inverse = new COpLongChunkEndDel();
    CopyTargetTo(*inverse);
    // Unlike the creation, the deletion must resolve the anchor itself, one level below the
    // measure.
    inverse->SetDepth(1);
    inverse->m_tag = m_tag;
    inverse->m_position = m_position;
    inverse->Reset();
    return inverse;
}

// The anchor must not be null: its tag and position are read at once.
COpLongChunkEndDel::COpLongChunkEndDel(CLongChunkEnd* anchor)
    : m_tag(anchor->GetTag()), m_position(anchor->GetPosition())
{
    SetTargetFromMeasure(anchor->GetMeasure());
    SetTargetLevel(kElementLevel, anchor);
    TargetIds()[kChildLevel] = anchor->GetData() ? anchor->GetData()->GetId() : 0;
    SetDepth(1);
}

bool COpLongChunkEndDel::Apply(CLongChunkEnd* anchor)
{
    // Measure and data are fetched first, because the anchor is not touched again after it is
    // detached.
    CMeasure* measure = anchor->GetMeasure();
    CLongChunkData* data = anchor->GetData();
    if (!measure)
        return false;
    anchor->DetachFromMeasure(measure, true, nullptr);
    if (data)
        data->Rebuild();
    return true;
}

bool COpLongChunkEndDel::Execute()
{
    auto* anchor = ResolveMainTarget() ? dynamic_cast<CLongChunkEnd*>(Target<CScoreObject>(kElementLevel)) : nullptr;
    if (!anchor || !anchor->GetMeasure())
        return false;
    // The follower can only be found while the anchor still stands in the measure.
    m_follower = anchor->GetMeasure()->GetFollowerId(anchor);
    return Apply(anchor);
}

COperation* COpLongChunkEndDel::CreateInverse() const
{
    auto* inverse = new COpLongChunkEndCreate();
    CopyTargetTo(*inverse);
    inverse->SetDepth(0);
    // The removed anchor stays known by its id only, with no pointer to the old object.
    inverse->TargetPointers()[kElementLevel] = nullptr;
    inverse->m_tag = m_tag;
    inverse->m_position = m_position;
    inverse->m_follower = m_follower;
    inverse->Reset();
    return inverse;
}
