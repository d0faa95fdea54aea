/*
 * Supplies the reading and writing of single spanner values for the undoable value operations, and
 * moves a spanner between staves. The value classes merely forward to the data's getters and
 * setters, while lookup, old value and merging come from their base. The move works with two
 * locators, one for the data where it stands and one for the staff it goes to, and its inverse
 * swaps them.
 */
#include "elements/OpLongChunkValues.h"

#include "score/LongChunk.h"
#include "score/Staff.h"

bool COpLongChunkProperty::Apply(CLongChunkData* data, int index, std::int32_t value)
{
    // Here the key matters: it is the property index, and operations with different indexes do not
    // merge.
    data->SetProperty(index, value);
    return true;
}

std::int32_t COpLongChunkProperty::Read(const CLongChunkData& data, int index)
{
    return data.GetProperty(index);
}

bool COpLongChunkBasePitchEx::Apply(CLongChunkData* data, int, std::uint32_t value)
{
    data->SetBasePitchEx(value);
    return true;
}

std::uint32_t COpLongChunkBasePitchEx::Read(const CLongChunkData& data, int)
{
    return data.GetBasePitchEx();
}

bool COpLongChunkVoice::Apply(CLongChunkData* data, int, std::int32_t voice)
{
    data->SetVoice(voice);
    // The notification must follow the setter, so that it finds the new voice in place.
    data->OnVoiceChanged();
    return true;
}

std::int32_t COpLongChunkVoice::Read(const CLongChunkData& data, int)
{
    return data.GetVoice();
}

bool COpLongChunkUncommonName::Apply(CLongChunkData* data, int, const CString& text)
{
    data->SetUncommonName(text);
    return true;
}

CString COpLongChunkUncommonName::Read(const CLongChunkData& data, int)
{
    return data.GetUncommonName();
}

bool COpHideLongChunk::Apply(CLongChunkData* data, int, BYTE hidden)
{
    data->SetHidden(hidden);
    return true;
}

BYTE COpHideLongChunk::Read(const CLongChunkData& data, int)
{
    return data.IsHidden() ? 1 : 0;
}

COpLongChunkChangeStaff::COpLongChunkChangeStaff(CLongChunkData* data, CStaff* staff)
{
    SetTargetFromData(data);
    SetTargetFromStaff(staff, m_newIds, m_newPointers);
    m_newResolved = staff != nullptr;
}

void COpLongChunkChangeStaff::Reset()
{
    // The destination's ids survive a reset; just its pointers count as stale, and the next
    // Execute looks them up again.
    SpannerDataOperation::Reset();
    m_newResolved = false;
}

bool COpLongChunkChangeStaff::Execute()
{
    CLongChunkData* data = ResolveData();
    if (!data)
        return false;
    if (!m_newResolved) {
        m_newPointers = {};
        m_newResolved = ResolveTarget(GetScore(), m_newIds, m_newPointers, 0);
    }
    auto* staff = static_cast<CStaff*>(m_newPointers[kStaffLevel]);
    // An id already present in the destination is refused, which also covers a move to the staff
    // the data is in.
    if (!m_newResolved || !staff || staff->FindSpannerById(data->GetId()))
        return false;
    data->SetStaff(staff);
    return true;
}

COperation* COpLongChunkChangeStaff::CreateInverse() const
{
    auto* inverse = new COpLongChunkChangeStaff();
    CopyTargetTo(*inverse);
    const std::uint32_t dataId = GetDataId();
    // Source and destination change places. If data 42 went from staff A to staff B, the inverse
    // looks for 42 in B and has A as its destination, with element id 0 because that locator names
    // just a staff.
    inverse->m_newIds = GetTargetIds();
    inverse->m_newIds[kElementLevel] = 0;
    inverse->TargetIds() = m_newIds;
    inverse->TargetIds()[kElementLevel] = dataId;
    // The copied pointers led to the old staff, while the ids now name the new one.
    inverse->TargetPointers() = {};
    inverse->Reset();
    return inverse;
}
