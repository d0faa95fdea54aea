/*
 * Builds meta event objects from a type number, fills them from file bytes, writes them back, and
 * shows and edits their values by column. A class's ReadData and GetData must mirror one another,
 * because the shared base code writes, copies and compares events through those bytes alone. A
 * field edit runs from CreateFieldEditor to ApplyFieldEdit, which lets applyToCopy change a copy
 * and then hands that copy to ChangeData inside an undo step. Time signatures leave this path:
 * their values live in the measure's system, so the event must sit in a measure before it is read
 * or edited.
 */
#include "midi/MetaEvent.h"

#include "elements/UndoTransaction.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiHexDataParam.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiNumericBoundParams.h"
#include "midi/MidiStringParam.h"
#include "midi/MidiStrings.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/OpMidiEvent.h"
#include "platform/core/TextCodec.h"

#include <algorithm>

using namespace vl::midi;

namespace {

// The index of a meta type's name among the names from kStrMetaNumber on; 18 is "Undefined".
UINT metaTypeNameIndex(int type)
{
    // Types 0 to 9 have their names in the same order, so the type is its own index; the types
    // above lie scattered and are mapped one by one.
    if (type >= 0 && type <= 9)
        return static_cast<UINT>(type);
    switch (type) {
    case kMetaChannelPrefix:
        return 10;
    case kMetaPortPrefix:
        return 11;
    case kMetaEndOfTrack:
        return 12;
    case kMetaTempo:
        return 13;
    case kMetaSmpte:
        return 14;
    case kMetaTimeSignature:
        return 15;
    case kMetaKeySignature:
        return 16;
    case 127:
        return 17;
    default:
        return 18;
    }
}

// The exponent a time signature stores for its denominator: 8 is halved to 4, 2 and 1, which gives
// 3. A value that is no power of two is rounded down (6 gives 2), and 1 or less gives 0.
int log2Denominator(int denominator)
{
    int exponent = 0;
    while (denominator >= 2) {
        denominator /= 2;
        ++exponent;
    }
    return exponent;
}

} // namespace

// The returned event is newly allocated and holds default values until ReadData or SetData fills
// it. A type without a case becomes CMidiMetaData, so its bytes survive reading and writing.
CMidiMetaEvent* CMidiMetaEvent::Create(std::uint32_t id, int type)
{
    switch (type) {
    case kMetaSequenceNumber:
        return new CMidiMetaNumber(id, 2, type);
    case kMetaChannelPrefix:
    case kMetaPortPrefix:
        return new CMidiMetaNumber(id, 1, type);
    case kMetaText:
    case kMetaCopyright:
    // These types differ only in their number, so the plain text class serves them; the two name
    // types below have classes of their own.
    case kMetaLyric:
    case 6:
    case 7:
    case 8:
    case 9:
        return new CMidiMetaText(id, type);
    case kMetaTrackName:
        return new CMidiTrackNameText(id);
    case kMetaInstrumentName:
        return new CMidiInstrumentNameText(id);
    case kMetaEndOfTrack:
        return new CMidiMetaEOT(id);
    case kMetaTempo:
        return new CMidiTempo(id);
    case kMetaSmpte:
        return new CMidiMetaSMPTE(id);
    case kMetaTimeSignature:
        return new CMidiTimeSignature(id);
    case kMetaKeySignature:
        return new CMidiMetaKeySignature(id);
    default:
        return new CMidiMetaData(id, type);
    }
}

// The base class keeps no data, so it only moves the cursor past the bytes to the start of what
// follows. A refused length leaves the cursor where it was.
bool CMidiMetaEvent::ReadData(int length, CMidiByteBuffer& buffer)
{
    if (length < 0 || buffer.GetRemaining() < length)
        return false;
    buffer.SetOffset(buffer.GetOffset() + length);
    return true;
}

// Wraps the bytes in a buffer of their own and sends them through the virtual ReadData, so data
// from an edit or a copy passes the same length checks as data from a file.
bool CMidiMetaEvent::SetData(const std::vector<BYTE>& data)
{
    CMidiByteBuffer buffer(static_cast<int>(data.size()), data.data());
    return ReadData(static_cast<int>(data.size()), buffer);
}

// An event of another meta type is ignored, since its bytes would mean something else here. Values
// that are not part of GetData must be copied by an override, as CMidiInstrumentNameText does.
void CMidiMetaEvent::AssignData(const CMidiTrackEvent& other)
{
    if (auto* meta = dynamic_cast<const CMidiMetaEvent*>(&other); meta && meta->m_type == m_type)
        SetData(meta->GetData());
}

bool CMidiMetaEvent::HasSameData(const CMidiTrackEvent& other) const
{
    auto* meta = dynamic_cast<const CMidiMetaEvent*>(&other);
    return meta && meta->m_type == m_type && meta->GetData() == GetData();
}

// The order is fixed by the file format: status, type, length, data. On false, part of the event
// may already stand in the buffer. The time before the event is not written here.
bool CMidiMetaEvent::WriteBytes(CMidiByteBuffer& buffer, int) const
{
    const std::vector<BYTE> data = GetData();
    if (!put(buffer, kMeta) || !put(buffer, m_type) ||
        !buffer.WriteVarLen(static_cast<std::int32_t>(data.size())))
        return false;
    for (BYTE b : data)
        if (!put(buffer, b))
            return false;
    return true;
}

CString CMidiMetaEvent::GetColumnCaption(int column) const
{
    if (column == kColumnValue)
        return loaded(kStrCaptionValue);
    return CMidiTrackEvent::GetColumnCaption(column);
}

CString CMidiMetaEvent::GetColumnText(int column, int layer) const
{
    if (column == kColumnStatus)
        return loaded(kStrMetaNumber + metaTypeNameIndex(m_type));
    if (column == kColumnValue)
        return valueText();
    return CMidiTrackEvent::GetColumnText(column, layer);
}

UINT CMidiMetaEvent::editStepName() const
{
    return kStrUndoMidiEvent;
}

bool CMidiMetaEvent::ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor)
{
    // Columns before the value column belong to every track event and are left to the base class.
    if (editor.GetField() < kColumnValue)
        return CMidiTrackEvent::ApplyFieldEdit(transaction, editor);
    // The value is tried on a copy first, so a refused edit leaves this event unchanged and opens
    // no undo step. The overrides of applyToCopy cast the copy to their own class and rely on it
    // being a clone of this event.
    std::unique_ptr<CMidiTrackEvent> copy = cloneWithData();
    if (!copy || !applyToCopy(static_cast<CMidiMetaEvent&>(*copy), editor))
        return false;
    runStep(transaction, editStepName(), [&] { ChangeData(transaction, *copy); });
    return true;
}

// ---- CMidiMetaData

bool CMidiMetaData::ReadData(int length, CMidiByteBuffer& buffer)
{
    if (length < 0 || buffer.GetRemaining() < length)
        return false;
    // The length is checked above before the resize, so a wrong length from a file neither
    // allocates that much nor discards the old data.
    m_data.resize(static_cast<size_t>(length));
    return buffer.Read(length, m_data.data());
}

std::unique_ptr<CMidiParam> CMidiMetaData::CreateFieldEditor(int column) const
{
    if (column == kColumnValue)
        return std::make_unique<CMidiHexDataParam>(m_data, this, kColumnValue);
    return CMidiMetaEvent::CreateFieldEditor(column);
}

bool CMidiMetaData::applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const
{
    if (editor.GetField() != kColumnValue || editor.GetKind() != CMidiParam::Kind::Bytes)
        return false;
    return copy.SetData(editor.GetBytes());
}

CString CMidiMetaData::valueText() const
{
    // The text comes from the same parameter class that edits the bytes, so the shown and the
    // edited form agree.
    return CMidiHexDataParam(m_data, this, kColumnValue).Format();
}

// ---- CMidiMetaNumber

CMidiMetaNumber::CMidiMetaNumber(std::uint32_t id, int byteCount, int type) : CMidiMetaEvent(id, type)
{
    // A count below 1 means that the type decides: 2 bytes for a sequence number, 1 for the
    // prefixes, 4 for others. More than 4 is cut to 4, the size of m_value.
    if (byteCount < 1)
        byteCount =
            type == kMetaSequenceNumber ? 2 : (type == kMetaChannelPrefix || type == kMetaPortPrefix ? 1 : 4);
    m_byteCount = std::min(byteCount, 4);
}

bool CMidiMetaNumber::ReadData(int length, CMidiByteBuffer& buffer)
{
    // Both checks come before the loop, so no ReadByte runs out of data and m_value is replaced
    // only by a complete number. Bytes beyond m_byteCount stay unread at the cursor.
    if (length < m_byteCount || buffer.GetRemaining() < m_byteCount)
        return false;
    std::uint32_t value = 0;
    for (int i = 0; i < m_byteCount; ++i) {
        BYTE b = 0;
        buffer.ReadByte(&b);
        // The highest byte comes first: 01 02 gives 1 * 256 + 2 = 258.
        value = value << 8 | b;
    }
    m_value = value;
    return true;
}

std::vector<BYTE> CMidiMetaNumber::GetData() const
{
    std::vector<BYTE> data;
    // Counts down from the highest byte, the reverse of ReadData: 258 in two bytes is written as
    // 01 02.
    for (int i = m_byteCount - 1; i >= 0; --i)
        data.push_back(static_cast<BYTE>(m_value >> (8 * i)));
    return data;
}

std::unique_ptr<CMidiParam> CMidiMetaNumber::CreateFieldEditor(int column) const
{
    // The editor works with int while a four-byte number can be larger, so value and limit are
    // capped at INT32_MAX. For two bytes the range is 0 to 65535.
    if (column == kColumnValue)
        return std::make_unique<CMidiNumericBoundParam>(
            static_cast<int>(std::min<std::uint32_t>(m_value, INT32_MAX)), 0,
            static_cast<int>(std::min<std::uint32_t>(mask(), INT32_MAX)), this, kColumnValue);
    return CMidiMetaEvent::CreateFieldEditor(column);
}

bool CMidiMetaNumber::applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const
{
    // A negative value is refused here because the cast to unsigned below would turn it into a
    // huge number.
    if (editor.GetField() != kColumnValue || !editor.IsNumeric() || editor.GetValue() < 0)
        return false;
    static_cast<CMidiMetaNumber&>(copy).SetValue(static_cast<std::uint32_t>(editor.GetValue()));
    return true;
}

CString CMidiMetaNumber::valueText() const
{
    return number(m_value);
}

// ---- CMidiMetaText

CString CMidiMetaText::GetText() const
{
    return CString(vl::windows1252ToUtf8(m_bytes));
}

void CMidiMetaText::SetText(const CString& text)
{
    m_bytes = vl::utf8ToWindows1252(text.c_str());
}

bool CMidiMetaText::ReadData(int length, CMidiByteBuffer& buffer)
{
    if (length < 0 || buffer.GetRemaining() < length)
        return false;
    // The bytes are taken without conversion, so a text that nobody edits is written back exactly
    // as it was read. The copy bypasses the buffer's read calls, hence the cursor is moved by hand
    // afterwards.
    m_bytes.assign(reinterpret_cast<const char*>(buffer.GetData() + buffer.GetOffset()),
                   static_cast<size_t>(length));
    buffer.SetOffset(buffer.GetOffset() + length);
    return true;
}

std::unique_ptr<CMidiParam> CMidiMetaText::CreateFieldEditor(int column) const
{
    if (column == kColumnValue)
        return std::make_unique<CMidiStringParam>(GetText(), this, kColumnValue);
    return CMidiMetaEvent::CreateFieldEditor(column);
}

bool CMidiMetaText::applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const
{
    if (editor.GetField() != kColumnValue || editor.GetKind() != CMidiParam::Kind::Text)
        return false;
    static_cast<CMidiMetaText&>(copy).SetText(editor.GetText());
    return true;
}

UINT CMidiMetaText::editStepName() const
{
    return kStrUndoText;
}

// Changes the text as an undoable step from code that has no field editor. SetText is called on a
// copy of the event.
void CMidiMetaText::ChangeText(CUndoTransaction* transaction, const CString& text)
{
    changeCopy<CMidiMetaText>(transaction, [&](CMidiMetaText& event) { event.SetText(text); });
}

// ---- CMidiInstrumentNameText

void CMidiInstrumentNameText::AssignData(const CMidiTrackEvent& other)
{
    // The base class copies only the text bytes. Channel and prefix flag are not part of them and
    // would be lost in copies without the lines below.
    CMidiMetaText::AssignData(other);
    if (auto* name = dynamic_cast<const CMidiInstrumentNameText*>(&other)) {
        m_channel = name->m_channel;
        m_writesPrefix = name->m_writesPrefix;
    }
}

bool CMidiInstrumentNameText::HasSameData(const CMidiTrackEvent& other) const
{
    auto* name = dynamic_cast<const CMidiInstrumentNameText*>(&other);
    // Two names with equal text still differ when they name different channels or only one writes
    // a prefix, since their file bytes would differ.
    return name && name->m_channel == m_channel && name->m_writesPrefix == m_writesPrefix &&
           CMidiMetaText::HasSameData(other);
}

bool CMidiInstrumentNameText::WriteBytes(CMidiByteBuffer& buffer, int layer) const
{
    // Puts a complete channel prefix event before the name: status, type, length 1, channel. The
    // closing 0 is the delta time between the prefix and the name, needed because both are written
    // in one call.
    if (m_channel >= 0 && m_writesPrefix &&
        !(put(buffer, kMeta) && put(buffer, kMetaChannelPrefix) && put(buffer, 1) && put(buffer, m_channel) &&
          put(buffer, 0)))
        return false;
    return CMidiMetaText::WriteBytes(buffer, layer);
}

// ---- CMidiMetaEOT and CMidiTempo

bool CMidiMetaEOT::DetachFromMeasure(CMidiMeasure* measure, bool destroy)
{
    // The track is told before the base class detaches the event, while GetMeasure still leads to
    // it. This happens only when the event is destroyed and really belongs to the given measure.
    if (destroy && measure && GetMeasure() == measure && measure->GetTrack())
        measure->GetTrack()->ForgetEndOfTrack(this);
    return CMidiMetaEvent::DetachFromMeasure(measure, destroy);
}

bool CMidiTempo::DetachFromMeasure(CMidiMeasure* measure, bool destroy)
{
    // As with the end of track, but here the song keeps the reference, and it has to drop it
    // before the event is gone.
    if (destroy && measure && GetMeasure() == measure && measure->GetSong())
        measure->GetSong()->ForgetTempoEvent(this);
    return CMidiMetaEvent::DetachFromMeasure(measure, destroy);
}

DWORD CMidiTempo::GetMessage(int index) const
{
    // The command sits in the top byte and the tempo in the lower 24 bits: 500000 (07A120 in hex)
    // gives 8907A120. Indexes other than 1 give 0.
    return index == 1 ? kTempoCommand << 24 | (m_microseconds & 0xFFFFFF) : 0;
}

bool CMidiTempo::ReadData(int length, CMidiByteBuffer& buffer)
{
    BYTE data[3];
    if (length < 3 || !buffer.Read(3, data))
        return false;
    // Three bytes, highest first: 07 A1 20 is 500000 microseconds per quarter, which is 120 beats
    // per minute. Further bytes are ignored.
    m_microseconds = static_cast<std::uint32_t>(data[0]) << 16 | data[1] << 8 | data[2];
    return true;
}

std::vector<BYTE> CMidiTempo::GetData() const
{
    return {static_cast<BYTE>(m_microseconds >> 16), static_cast<BYTE>(m_microseconds >> 8),
            static_cast<BYTE>(m_microseconds)};
}

CString CMidiTempo::GetColumnCaption(int column) const
{
    return column == kColumnValue ? loaded(kStrCaptionTempo) : CMidiMetaEvent::GetColumnCaption(column);
}

CString CMidiTempo::valueText() const
{
    // Whole beats only, with the fraction cut off: 700000 microseconds per quarter shows as 85.
    // The stored microseconds keep their exact value until the tempo is edited.
    return number(GetBeatsPerMinute());
}

std::unique_ptr<CMidiParam> CMidiTempo::CreateFieldEditor(int column) const
{
    if (column == kColumnValue)
        return std::make_unique<CMidiNumericBoundParam>(GetBeatsPerMinute(), 1, 16777215, this, kColumnValue);
    return CMidiMetaEvent::CreateFieldEditor(column);
}

bool CMidiTempo::applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const
{
    // A tempo that gives no whole microsecond per quarter is refused.
    if (editor.GetField() != kColumnValue || !editor.IsNumeric() || ConvertMidiTempo(editor.GetValue()) < 1)
        return false;
    static_cast<CMidiTempo&>(copy).SetBeatsPerMinute(editor.GetValue());
    return true;
}

UINT CMidiTempo::editStepName() const
{
    return kStrUndoTempo;
}

// ---- CMidiMetaSMPTE

namespace {
// The largest value of each byte in the order of m_values. The limits bind the editors and
// applyToCopy, while ReadData takes the file's bytes as they are.
constexpr int kSmpteMaximum[5] = {127, 59, 59, 29, 99};
}

bool CMidiMetaSMPTE::ReadData(int length, CMidiByteBuffer& buffer)
{
    return length >= 5 && buffer.Read(5, m_values.data());
}

CString CMidiMetaSMPTE::GetColumnCaption(int column) const
{
    if (column >= 5 && column <= 9)
        return loaded(kStrCaptionSmpte + static_cast<UINT>(column - 5));
    return CMidiMetaEvent::GetColumnCaption(column);
}

CString CMidiMetaSMPTE::GetColumnText(int column, int layer) const
{
    // Columns 5 to 9 stand for m_values[0] to m_values[4], so column 7 shows the seconds. The
    // captions, the editors and applyToCopy use the same offset of 5.
    if (column >= 5 && column <= 9)
        return number(m_values[static_cast<size_t>(column - 5)]);
    return CMidiMetaEvent::GetColumnText(column, layer);
}

std::unique_ptr<CMidiParam> CMidiMetaSMPTE::CreateFieldEditor(int column) const
{
    if (column >= 5 && column <= 9)
        return std::make_unique<CMidiNumericBoundParam>(m_values[static_cast<size_t>(column - 5)], 0,
                                                        kSmpteMaximum[column - 5], this, column);
    return CMidiMetaEvent::CreateFieldEditor(column);
}

bool CMidiMetaSMPTE::applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const
{
    const int field = editor.GetField();
    if (field < 5 || field > 9 || !editor.IsNumeric() || editor.GetValue() < 0 ||
        editor.GetValue() > kSmpteMaximum[field - 5])
        return false;
    static_cast<CMidiMetaSMPTE&>(copy).m_values[static_cast<size_t>(field - 5)] =
        static_cast<BYTE>(editor.GetValue());
    return true;
}

UINT CMidiMetaSMPTE::editStepName() const
{
    return kStrUndoSmpte;
}

// ---- CMidiTimeSignature

void CMidiTimeSignature::GetValues(int values[4]) const
{
    // The values are fetched from the system at every call, so a change to the system shows here
    // at once and no copy can go stale.
    if (GetMeasure() && GetMeasure()->GetSystem()) {
        GetMeasure()->GetSystem()->GetTimeSignature(values);
        return;
    }
    values[0] = 4;
    values[1] = 4;
    values[2] = 120;
    values[3] = 8;
}

DWORD CMidiTimeSignature::GetMessage(int index) const
{
    int values[4];
    GetValues(values);
    // The command goes in the top byte, then the numerator, then the denominator as an exponent:
    // 6/8 gives 93060300 in hex. The other two values are not sent.
    return index == 1 ? kMetrumCommand << 24 | static_cast<DWORD>(values[0] & 255) << 16 |
                            static_cast<DWORD>(log2Denominator(values[1])) << 8
                      : 0;
}

bool CMidiTimeSignature::ReadData(int length, CMidiByteBuffer& buffer)
{
    BYTE data[4];
    if (length < 4 || !buffer.Read(4, data))
        return false;
    // An exponent of 8 or more gives no denominator a bar can have.
    if (data[1] >= 8 || data[0] == 0)
        return false;
    // The file holds the denominator as an exponent, so 3 becomes 1 << 3 = 8. The values go
    // straight to the system without an undo step; an event outside a system has nowhere to keep
    // them, and the result is still true.
    if (CMidiSystem* system = GetMeasure() ? GetMeasure()->GetSystem() : nullptr)
        system->SetTimeSignature(data[0], 1 << data[1], data[2], data[3]);
    return true;
}

std::vector<BYTE> CMidiTimeSignature::GetData() const
{
    int values[4];
    GetValues(values);
    // The denominator goes back to its exponent: 6/8 with 24 and 8 is written as 6, 3, 24, 8.
    return {static_cast<BYTE>(values[0]), static_cast<BYTE>(log2Denominator(values[1])),
            static_cast<BYTE>(values[2]), static_cast<BYTE>(values[3])};
}

CString CMidiTimeSignature::GetColumnCaption(int column) const
{
    if (column >= 5 && column <= 8)
        return loaded(kStrCaptionNumerator + static_cast<UINT>(column - 5));
    return CMidiMetaEvent::GetColumnCaption(column);
}

CString CMidiTimeSignature::GetColumnText(int column, int layer) const
{
    if (column >= 5 && column <= 8) {
        int values[4];
        GetValues(values);
        return number(values[column - 5]);
    }
    return CMidiMetaEvent::GetColumnText(column, layer);
}

std::unique_ptr<CMidiParam> CMidiTimeSignature::CreateFieldEditor(int column) const
{
    // The signature is its system's: it does not move on its own.
    if (column == kColumnTime)
        return nullptr;
    if (column >= 5 && column <= 8) {
        int values[4];
        GetValues(values);
        if (column == 5)
            return std::make_unique<CMidiMetrumNumerator>(values[0], this, column);
        if (column == 6)
            return std::make_unique<CMidiMetrumDenominator>(values[1], this, column);
        return std::make_unique<CMidiNumericBoundParam>(values[column - 5], 0, 255, this, column);
    }
    return CMidiMetaEvent::CreateFieldEditor(column);
}

bool CMidiTimeSignature::ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor)
{
    const int field = editor.GetField();
    // The columns before 5 take the usual way through a copy of the event. The four values cannot,
    // because a copy of this event holds none of them.
    if (field < 5)
        return field != kColumnTime && CMidiMetaEvent::ApplyFieldEdit(transaction, editor);
    CMidiSystem* system = GetMeasure() ? GetMeasure()->GetSystem() : nullptr;
    const int value = editor.GetValue();
    if (field > 8 || !editor.IsNumeric() || !system || value < 0 || value > 255)
        return false;
    // A denominator is a power of two; a bar needs a beat.
    if ((field == 6 && (value < 1 || (value & (value - 1)) != 0)) || (field == 5 && value < 1))
        return false;
    std::array<int, 4> values;
    GetValues(values.data());
    // An unchanged value counts as success but leaves no empty step in the undo history.
    if (values[static_cast<size_t>(field - 5)] == value)
        return true;
    values[static_cast<size_t>(field - 5)] = value;
    runStep(transaction, kStrUndoTimeSignature, [&] {
        // The operation gets all four values, the three unedited ones as read from the system
        // above.
        auto* op = new COpMidiTimeSignatureChg(GetSong(), system, values);
        // With a transaction the operation is handed over and must not be deleted here. Without
        // one it runs once and is deleted at once, so the change cannot be undone.
        if (transaction)
            transaction->Execute(op);
        else {
            op->Execute();
            delete op;
        }
    });
    return true;
}

// ---- CMidiMetaKeySignature

void CMidiMetaKeySignature::SetKey(int key, int mode)
{
    // A key outside seven flats to seven sharps is brought to the nearest end, and any mode other
    // than 0 counts as minor.
    m_key = std::clamp(key, -7, 7);
    m_mode = mode ? 1 : 0;
}

bool CMidiMetaKeySignature::ReadData(int length, CMidiByteBuffer& buffer)
{
    BYTE data[2];
    if (length < 2 || !buffer.Read(2, data))
        return false;
    // The mode is kept: a minor key stays minor when the song is written again.
    SetKey(static_cast<std::int8_t>(data[0]), data[1]);
    return true;
}

std::vector<BYTE> CMidiMetaKeySignature::GetData() const
{
    return {static_cast<BYTE>(static_cast<std::int8_t>(m_key)), static_cast<BYTE>(m_mode)};
}

CString CMidiMetaKeySignature::GetColumnCaption(int column) const
{
    if (column == 5)
        return loaded(kStrCaptionKey);
    if (column == 6)
        return loaded(kStrCaptionTonality);
    return CMidiMetaEvent::GetColumnCaption(column);
}

CString CMidiMetaKeySignature::GetColumnText(int column, int layer) const
{
    if (column == 5 || column == 6)
        return CreateFieldEditor(column)->Format();
    return CMidiMetaEvent::GetColumnText(column, layer);
}

std::unique_ptr<CMidiParam> CMidiMetaKeySignature::CreateFieldEditor(int column) const
{
    if (column == 5)
        return std::make_unique<CMidiKeySignatureParam>(m_key, this, 5);
    if (column == 6)
        return std::make_unique<CMidiTonalityParam>(m_mode, this, 6);
    return CMidiMetaEvent::CreateFieldEditor(column);
}

bool CMidiMetaKeySignature::applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const
{
    // Key and mode are separate columns but are set together, so the value not being edited is
    // passed on from this event. Values out of range are refused here rather than clamped by
    // SetKey.
    auto& key = static_cast<CMidiMetaKeySignature&>(copy);
    if (editor.GetField() == 5 && editor.IsNumeric() && editor.GetValue() >= -7 && editor.GetValue() <= 7) {
        key.SetKey(editor.GetValue(), m_mode);
        return true;
    }
    if (editor.GetField() == 6 && editor.IsNumeric() && (editor.GetValue() == 0 || editor.GetValue() == 1)) {
        key.SetKey(m_key, editor.GetValue());
        return true;
    }
    return false;
}

UINT CMidiMetaKeySignature::editStepName() const
{
    return kStrUndoKeySignature;
}
