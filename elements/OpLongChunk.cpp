#include "elements/OpLongChunk.h"

#include "score/ChunkFactory.h"
#include "score/LongChunk.h"
#include "score/Staff.h"

#include <memory>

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

COpLongChunkCreate::COpLongChunkCreate(CStaff* staff, std::uint32_t tag, std::uint32_t id, std::int32_t variant)
    : m_tag(tag), m_variant(variant)
{
    SetTargetFromData(staff, id);
}

bool COpLongChunkCreate::Apply(CStaff* staff, std::uint32_t tag, std::uint32_t id, std::int32_t variant)
{
    if (!staff || id == 0 || !CLongChunkData::IsDataTag(tag) || staff->FindSpannerById(id))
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
    return ResolveMainTarget() && Apply(Target<CStaff>(kStaffLevel), m_tag, GetDataId(), m_variant);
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
    return ResolveMainTarget() && Apply(FindData());
}

COperation* COpLongChunkDel::CreateInverse() const
{
    auto* inverse = new COpLongChunkCreate();
    CopyTargetTo(*inverse);
    inverse->m_tag = m_tag;
    inverse->m_variant = m_variant;
    inverse->Reset();
    return inverse;
}
