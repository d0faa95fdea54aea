#include "elements/OpLongChunk.h"

#include "score/ChunkFactory.h"
#include "score/LongChunk.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace vl {

void SpannerDataOperation::SetTargetFromData(CStaff* staff, std::uint32_t dataId)
{
    SetTargetFromStaff(staff);
    TargetIds()[kElementLevel] = dataId;
    SetDepth(0);
}

void SpannerDataOperation::SetTargetFromData(CLongChunkData* data)
{
    SetTargetFromData(data ? data->GetStaff() : nullptr, data ? data->GetId() : 0);
}

CLongChunkData* SpannerDataOperation::FindData() const
{
    const CStaff* staff = Target<CStaff>(kStaffLevel);
    return staff ? staff->FindSpannerById(GetDataId()) : nullptr;
}

} // namespace vl

COpLongChunkCreate::COpLongChunkCreate(CStaff* staff, std::uint32_t tag, std::uint32_t id,
                                       std::int32_t variant)
    : m_tag(tag), m_variant(variant)
{
    SetTargetFromData(staff, id);
    // The id the staff's counter handed out last is held by no object yet.
    const CSystemManager* grid = staff ? staff->GetSystemManager() : nullptr;
    m_newId = grid && id != 0 && *grid->GetIdCounter() == id;
}

bool COpLongChunkCreate::Apply(CStaff* staff, std::uint32_t tag, std::uint32_t id, std::int32_t variant,
                               bool newId)
{
    if (!staff || id == 0 || !CLongChunkData::IsDataTag(tag))
        return false;
    // A new id is searched for only where a caller just made a spanner under it (the newest at the back).
    const std::vector<CLongChunkData*>& spanners = staff->GetSpanners();
    if ((!newId || (!spanners.empty() && spanners.back()->GetId() == id)) && staff->FindSpannerById(id))
        return false;
    std::unique_ptr<CScoreObject> made(CChunkFactory::Standard().Create(tag, id));
    auto* data = dynamic_cast<CLongChunkData*>(made.get());
    if (!data)
        return false;
    made.release();
    data->SetVariant(variant);
    data->SetStaff(staff);
    return true;
}

bool COpLongChunkCreate::Execute()
{
    // Only the first run knows its id new: a redo, or a run after a failed first one, searches the staff.
    const bool newId = std::exchange(m_newId, false);
    if (!ResolveMainTarget())
        return false;
    CStaff* staff = Target<CStaff>(kStaffLevel);
    if (!Apply(staff, m_tag, GetDataId(), m_variant, newId))
        return false;
    // The data came in last: the ones that stood after its old place go behind it again, in order. Only an
    // undone deletion has an old place; a new spanner leaves the list as it is.
    if (m_index < 0 || static_cast<size_t>(m_index) + 1 >= staff->GetSpanners().size())
        return true;
    const std::vector<CLongChunkData*> spanners = staff->GetSpanners();
    for (auto it = spanners.begin() + m_index; it + 1 != spanners.end(); ++it) {
        staff->RemoveSpanner(*it);
        staff->AddSpanner(*it);
    }
    return true;
}

COperation* COpLongChunkCreate::CreateInverse() const
{
    auto* inverse = new COpLongChunkDel();
    CopyTargetTo(*inverse);
    inverse->m_tag = m_tag;
    inverse->m_variant = m_variant;
    inverse->Reset();
    return inverse;
}

COpLongChunkDel::COpLongChunkDel(CLongChunkData* data)
    : m_tag(data ? data->GetTag() : 0), m_variant(data ? data->GetVariant() : 0)
{
    SetTargetFromData(data);
}

bool COpLongChunkDel::Apply(CLongChunkData* data)
{
    if (data)
        data->Destroy(nullptr);
    return true;
}

bool COpLongChunkDel::Execute()
{
    if (!ResolveMainTarget())
        return false;
    CLongChunkData* data = FindData();
    if (const CStaff* staff = Target<CStaff>(kStaffLevel); data && staff) {
        const auto& spanners = staff->GetSpanners();
        m_index = static_cast<int>(std::find(spanners.begin(), spanners.end(), data) - spanners.begin());
    }
    return Apply(data);
}

COperation* COpLongChunkDel::CreateInverse() const
{
    auto* inverse = new COpLongChunkCreate();
    CopyTargetTo(*inverse);
    inverse->m_tag = m_tag;
    inverse->m_variant = m_variant;
    inverse->m_index = m_index;
    inverse->Reset();
    return inverse;
}
