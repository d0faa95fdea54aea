/*
 * Reads, writes, compares and edits system exclusive events and escaped system messages. The base
 * class does this work through the virtual GetData and SetData, so the escaped kind only overrides
 * how its bytes split into a system status and the rest. The value column works on m_data alone,
 * without that status.
 */
#include "midi/SysExEvent.h"

#include "midi/MidiByteBuffer.h"
#include "midi/MidiHexDataParam.h"
#include "midi/MidiStrings.h"

using namespace vl::midi;

namespace {

// The index of a system status' name among the names from kStrSystemExclusive on; 12 is "Simple".
UINT systemStatusNameIndex(BYTE status)
{
    // The results are offsets from kStrSystemExclusive, so the string ids must be consecutive in
    // this order.
    switch (status) {
    case 0xF0:
        return 0;
    case 0xF1:
        return 1;
    case 0xF2:
        return 2;
    case 0xF3:
        return 3;
    case 0xF6:
        return 4;
    case 0xF7:
        return 5;
    case 0xF8:
        return 6;
    case 0xFA:
        return 7;
    case 0xFB:
        return 8;
    case 0xFC:
        return 9;
    case 0xFE:
        return 10;
    case 0xFF:
        return 11;
    default:
        return 12;
    }
}

} // namespace

bool CMidiSysExEvent::ReadData(int length, CMidiByteBuffer& buffer)
{
    // The length is checked before the vector is made, so a damaged length cannot cause a huge
    // allocation.
    if (length < 0 || buffer.GetRemaining() < length)
        return false;
    std::vector<BYTE> data(static_cast<size_t>(length));
    if (!buffer.Read(length, data.data()))
        return false;
    SetData(data);
    return true;
}

void CMidiSysExEvent::AssignData(const CMidiTrackEvent& other)
{
    // Only an event with the same file status is copied. Going through SetData carries an escaped
    // message's system status along.
    if (auto* event = dynamic_cast<const CMidiSysExEvent*>(&other);
        event && event->GetStatus() == GetStatus())
        SetData(event->GetData());
}

bool CMidiSysExEvent::HasSameData(const CMidiTrackEvent& other) const
{
    auto* event = dynamic_cast<const CMidiSysExEvent*>(&other);
    return event && event->GetStatus() == GetStatus() && event->GetData() == GetData();
}

bool CMidiSysExEvent::WriteBytes(CMidiByteBuffer& buffer, int) const
{
    // For an escaped message the written length includes the system status: status 0xF2 with two
    // more bytes gives a length of 3.
    const std::vector<BYTE> data = GetData();
    if (!put(buffer, GetStatus()) || !buffer.WriteVarLen(static_cast<std::int32_t>(data.size())))
        return false;
    for (BYTE b : data)
        if (!put(buffer, b))
            return false;
    return true;
}

CString CMidiSysExEvent::GetColumnCaption(int column) const
{
    return column == kColumnValue ? loaded(kStrCaptionSysExData) : CMidiTrackEvent::GetColumnCaption(column);
}

CString CMidiSysExEvent::GetColumnText(int column, int layer) const
{
    if (column == kColumnStatus)
        return loaded(kStrSystemExclusive + systemStatusNameIndex(m_systemStatus));
    if (column == kColumnValue)
        return CMidiHexDataParam(m_data, this, kColumnValue).Format();
    return CMidiTrackEvent::GetColumnText(column, layer);
}

std::unique_ptr<CMidiParam> CMidiSysExEvent::CreateFieldEditor(int column) const
{
    if (column == kColumnValue)
        return std::make_unique<CMidiHexDataParam>(m_data, this, kColumnValue);
    return CMidiTrackEvent::CreateFieldEditor(column);
}

bool CMidiSysExEvent::ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor)
{
    if (editor.GetField() != kColumnValue)
        return CMidiTrackEvent::ApplyFieldEdit(transaction, editor);
    if (editor.GetKind() != CMidiParam::Kind::Bytes)
        return false;
    // The edit is made on a copy, so this event stays as it is until ChangeData runs within the
    // undo step.
    std::unique_ptr<CMidiTrackEvent> copy = cloneWithData();
    auto& event = static_cast<CMidiSysExEvent&>(*copy);
    // The column shows the bytes after the system status; that stays.
    event.m_data = editor.GetBytes();
    runStep(transaction, kStrUndoMidiEvent, [&] { ChangeData(transaction, event); });
    return true;
}

std::vector<BYTE> CMidiSysCommon::GetData() const
{
    std::vector<BYTE> data;
    // An escape read with length 0 must give no bytes back; otherwise the system status would be
    // written as a byte the file never held.
    if (m_empty)
        return data;
    data.reserve(m_data.size() + 1);
    data.push_back(GetSystemStatus());
    data.insert(data.end(), m_data.begin(), m_data.end());
    return data;
}

void CMidiSysCommon::SetData(const std::vector<BYTE>& data)
{
    // Empty data leaves the old system status in place, and front() is not reached. Otherwise F2
    // 10 20 splits into status F2 and data 10 20, which GetData joins again.
    m_empty = data.empty();
    m_data.clear();
    if (m_empty)
        return;
    setSystemStatus(data.front());
    m_data.assign(data.begin() + 1, data.end());
}
