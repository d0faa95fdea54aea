#include "score/LongChunk.h"

#include "elements/LongChunkEnd.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

CLongChunk::CLongChunk(std::uint32_t tag, std::uint32_t id) : CMeasureChunk(tag, id)
{
    SetPosition(32767);
}

BOOL CLongChunk::IsHidden() const
{
    const CLongChunkData* data = GetData();
    return data ? data->IsHidden() : CMeasureChunk::IsHidden();
}

void CLongChunk::SetHidden(BOOL hidden)
{
    if (CLongChunkData* data = GetData())
        data->SetHidden(hidden);
}

std::uint32_t CLongChunk::GetReferenceId() const
{
    const CLongChunkData* data = GetData();
    return data ? data->GetId() : GetId();
}

void CLongChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    CLongChunkData* data = GetOffsetsData();
    const int spacing = area.GetRowLineSpacing();
    const auto place = [&](LONG x, std::int32_t handle, int offset) {
        const int index = pool.Allocate();
        CLayoutNode* node = pool.Get(index);
        node->Place(x, static_cast<LONG>(GetVerticalPosition()), 3, this, handle);
        node->m_words[0] = static_cast<std::uint32_t>(offset);
        node->m_words[2] += CLayoutNode::kOwnerMoves;
        row.AddHandle(index);
    };
    if (IsBegin())
        place(area.m_rect.left, kBeginHandle, data ? data->GetBeginOffset(spacing) : 0);
    if (IsEnd())
        place(area.m_rect.right, kEndHandle, data ? data->GetEndOffset(spacing) : 0);
}

int CLongChunk::GetBeginOffset(int size) const
{
    const CLongChunkData* data = GetOffsetsData();
    return data && IsBegin() ? data->GetBeginOffset(size) : 0;
}

int CLongChunk::GetEndOffset(int size) const
{
    const CLongChunkData* data = GetOffsetsData();
    return data && IsEnd() ? data->GetEndOffset(size) : 0;
}

LONG CLongChunk::GetBeginX(int size) const
{
    const CLongChunkData* data = GetOffsetsData();
    return IsBegin() || !data ? m_beginX : m_beginX - data->GetBeginOffset(size);
}

LONG CLongChunk::GetEndX(int size) const
{
    const CLongChunkData* data = GetOffsetsData();
    return IsEnd() || !data ? m_endX : m_endX + data->GetEndOffset(size);
}

CLongChunkData::CLongChunkData(std::uint32_t tag, std::uint32_t id) : CScoreObject(tag, id) {}

CLongChunkData::~CLongChunkData()
{
    SetStaff(nullptr);
    if (m_begin)
        m_begin->SetData(nullptr);
    if (m_end)
        m_end->SetData(nullptr);
}

BOOL CLongChunkData::SetShownSelected(BOOL shown)
{
    CScoreObject::SetShownSelected(shown);
    if (m_begin)
        m_begin->SetShownSelected(shown);
    if (m_end)
        m_end->SetShownSelected(shown);
    return IsShownSelected();
}

BOOL CLongChunkData::UpdateShownSelected()
{
    CScoreObject::SetShownSelected(FALSE);
    bool shown = IsSelected();
    for (const CLongChunkEnd* anchor : {m_begin, m_end}) {
        if (anchor && ((anchor->GetMeasure() && anchor->GetMeasure()->IsSelected()) || anchor->IsShownSelected()))
            shown = true;
    }
    if (shown)
        SetShownSelected(TRUE);
    return IsShownSelected();
}

void CLongChunkData::ResetLinkLists()
{
    m_linkIds.reset(3);
    m_linkIds.assign(0, 1, 0);
    m_linkIds.assign(1, 2, 0);
}

void CLongChunkData::Read(CScoreReadStream& stream)
{
    ResetLinkLists();
    m_linkIds.set(0, 0, stream.ReadU32());
    m_linkIds.set(1, 0, stream.ReadU32());
    m_linkIds.set(1, 1, stream.ReadU32());
    m_hidden = stream.ReadBool() ? 1 : 0;
}

void CLongChunkData::ResolveLinks(CScoreObject* object)
{
    const auto staffId = m_linkIds.get(0);
    if (object->GetTag() == vl::makeTag("staf") && !staffId.empty() && object->GetId() == staffId[0])
        if (auto* staff = dynamic_cast<CStaff*>(object))
            SetStaff(staff);
}

void CLongChunkData::SetAnchor(CLongChunkEnd* anchor)
{
    // Only anchors of this kind: the same three-letter stem.
    if (!anchor || (anchor->GetTag() >> 8) != (GetTag() >> 8))
        return;
    CLongChunkEnd*& slot = anchor->IsBeginTag() ? m_begin : m_end;
    if (slot == anchor)
        return;
    if (slot)
        slot->SetData(nullptr);
    if (CLongChunkData* old = anchor->GetData(); old && old != this)
        old->ClearAnchor(anchor);
    slot = anchor;
    anchor->SetData(this);
}

void CLongChunkData::ClearAnchor(CLongChunkEnd* anchor)
{
    if (!anchor)
        return;
    for (CLongChunkEnd** slot : {&m_begin, &m_end}) {
        if (*slot == anchor) {
            *slot = nullptr;
            anchor->SetData(nullptr);
        }
    }
}

bool CLongChunkData::WriteRecord(CScoreWriteStream& stream)
{
    stream.BeginRecord(GetTag(), GetId());
    WriteBody(stream, false);
    return stream.EndRecord();
}

void CLongChunkData::WriteBody(CScoreWriteStream& stream, bool) const
{
    stream.Write(m_staff ? m_staff->GetId() : 0u);
    stream.Write(m_begin ? m_begin->GetId() : 0u);
    stream.Write(m_end ? m_end->GetId() : 0u);
    stream.Write(std::uint8_t(m_hidden));
}

void CLongChunkData::ShowSelectedForVoices(const int* voices, int count)
{
    for (int i = 0; i < count; ++i) {
        if (GetVoice() == -1 || GetVoice() == voices[i])
            SetShownSelected(TRUE);
    }
}

void CLongChunkData::SetStaff(CStaff* staff)
{
    if (m_staff == staff)
        return;
    CStaff* old = m_staff;
    m_staff = staff;
    if (old)
        old->RemoveSpanner(this);
    if (staff)
        staff->AddSpanner(this);
}
