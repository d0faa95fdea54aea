/*
 * Moves the values of typed settings between memory, the program's settings store and the item
 * records of a score file. On the store side, LoadFromRegistry of the shared template calls
 * readStored here and puts the result into the edit copy or the value, while SaveToRegistry writes
 * the value alone. On the file side, WriteTo emits a type letter and then the value, and ReadFrom
 * takes both back in the form that the file's version calls for. The factory at the end builds
 * spare items with which CPropertySet::Read steps over records that it cannot place.
 */
#include "host/settings/PropertyItem.h"

#include "platform/settings/ProfileStore.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

vl::ProfileStore& store()
{
    return vl::ProfileStore::application();
}

} // namespace

CPropertyItem::~CPropertyItem() = default;

void CPropertyItem::AddControl(std::unique_ptr<CPropertyControl> control)
{
    // The control that carries the item's own id is its editor; if several do, the one added last
    // decides the kind.
    if (control->m_controlId == static_cast<int>(m_id))
        m_editorKind = control->m_kind;
    // The move leaves control null, so the test above has to come first.
    m_controls.push_back(std::move(control));
}

// Lower-case hex without prefix or padding: id 26 gives "1a". Another format would no longer find
// the values stored under the old names.
CString CPropertyItem::GetRegistryName() const
{
    CString name;
    name.Format("%x", m_id);
    return name;
}

// The default is reduced to 0 or 1 before it becomes a BYTE; a plain narrowing would turn a BOOL
// of 256 into 0.
CPropertyItem_bool::CPropertyItem_bool(UINT id, CPropertyGroup* group, BOOL defaultValue)
    : CPropertyValueItem(id, group, kPropertyBool, defaultValue ? 1 : 0)
{
}

void CPropertyItem_bool::SaveToRegistry() const
{
    store().WriteProfileInt(vl::kSettingsSection, GetRegistryName(), m_value ? 1 : 0);
}

BYTE CPropertyItem_bool::readStored() const
{
    return store().GetProfileInt(vl::kSettingsSection, GetRegistryName(), m_default) != 0 ? 1 : 0;
}

CPropertyItem_int::CPropertyItem_int(UINT id, CPropertyGroup* group, std::int32_t defaultValue)
    : CPropertyValueItem(id, group, kPropertyInt, defaultValue)
{
}

void CPropertyItem_int::SaveToRegistry() const
{
    store().WriteProfileInt(vl::kSettingsSection, GetRegistryName(), m_value);
}

std::int32_t CPropertyItem_int::readStored() const
{
    // The cast restores the sign of a number handed over as unsigned: 0xFFFFFFFB becomes -5.
    return static_cast<std::int32_t>(
        store().GetProfileInt(vl::kSettingsSection, GetRegistryName(), m_default));
}

CPropertyItem_dword::CPropertyItem_dword(UINT id, CPropertyGroup* group, std::uint32_t defaultValue)
    : CPropertyValueItem(id, group, kPropertyDword, defaultValue)
{
}

void CPropertyItem_dword::SaveToRegistry() const
{
    // Only the bit pattern matters here: 0xFFFFFFFF goes out as -1 and readStored converts it back
    // to 0xFFFFFFFF.
    store().WriteProfileInt(vl::kSettingsSection, GetRegistryName(), static_cast<int>(m_value));
}

std::uint32_t CPropertyItem_dword::readStored() const
{
    return store().GetProfileInt(vl::kSettingsSection, GetRegistryName(), static_cast<int>(m_default));
}

CPropertyItem_double::CPropertyItem_double(UINT id, CPropertyGroup* group, double defaultValue)
    : CPropertyValueItem(id, group, kPropertyDouble, defaultValue)
{
}

// Truncation drops further decimals on both sides of zero: 1.239 gives 123 and -1.239 gives -123.
std::int32_t CPropertyItem_double::toHundredths(double value)
{
    const double scaled = std::trunc(value * 100.0);
    // NaN has to be caught before the limits, because it compares false with both and would reach
    // the cast, which is undefined for it.
    if (std::isnan(scaled))
        return 0;
    // Converting a double outside the 32-bit range is undefined, hence the clamp: 30000000.0
    // scales to 3000000000 and yields 2147483647.
    if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(scaled);
}

void CPropertyItem_double::SaveToRegistry() const
{
    store().WriteProfileInt(vl::kSettingsSection, GetRegistryName(), toHundredths(m_value));
}

// The stored number is signed, so that negative values survive (the first stores read it as unsigned).
double CPropertyItem_double::readStored() const
{
    // The default is passed in hundredths as well, since whatever comes back is divided by 100. A
    // default of 0.125 therefore returns as 0.12 when nothing is stored.
    const UINT stored =
        store().GetProfileInt(vl::kSettingsSection, GetRegistryName(), toHundredths(m_default));
    return fromHundredths(static_cast<std::int32_t>(stored));
}

CPropertyItem_string::CPropertyItem_string(UINT id, CPropertyGroup* group, const CString& defaultValue)
    : CPropertyValueItem(id, group, kPropertyString, defaultValue)
{
}

void CPropertyItem_string::SaveToRegistry() const
{
    store().WriteProfileString(vl::kSettingsSection, GetRegistryName(), m_value);
}

CString CPropertyItem_string::readStored() const
{
    return store().GetProfileString(vl::kSettingsSection, GetRegistryName(), m_default);
}

CPropertyItem_filepath::CPropertyItem_filepath(UINT id, CPropertyGroup* group, const CString& defaultValue)
    : CPropertyItem_string(id, group, kPropertyFilePath, defaultValue)
{
}

CPropertyItem_font::CPropertyItem_font(UINT id, CPropertyGroup* group, const LOGFONT& defaultValue)
    : CPropertyValueItem(id, group, kPropertyFont, defaultValue)
{
}

void CPropertyItem_font::SaveToRegistry() const
{
    // readStored accepts only kLogFontRecordSize bytes, so changing the record's length makes it
    // return the default for fonts stored earlier.
    const auto record = vl::logFontToRecord(m_value);
    store().WriteProfileBinary(vl::kSettingsSection, GetRegistryName(), record.data(),
                               static_cast<UINT>(record.size()));
}

// Anything but a whole record is not a font of ours: the default stands.
LOGFONT CPropertyItem_font::readStored() const
{
    BYTE* data = nullptr;
    UINT size = 0;
    if (!store().GetProfileBinary(vl::kSettingsSection, GetRegistryName(), &data, &size))
        return m_default;
    // The buffer is the caller's to free with delete[]. Taking ownership before the size test
    // frees it on both returns below, and only after logFontFromRecord has read it.
    const std::unique_ptr<BYTE[]> owned(data);
    if (size != vl::kLogFontRecordSize)
        return m_default;
    return vl::logFontFromRecord(data, size);
}

namespace {

// The forms that files before these versions hold: one-byte ints and doubles, fonts as memory images.
constexpr std::uint16_t kLongNumbersVersion = 528;
// The two limits differ: a file of version 526 or 527 holds its fonts field by field but its ints
// and doubles still in one byte.
constexpr std::uint16_t kLongFontVersion = 526;

// The cast makes the letter a single byte, the width that CPropertySet::Read peeks at and the
// readers below skip.
void writeLetter(CScoreWriteStream& s, int type)
{
    s.Write(static_cast<std::uint8_t>(type));
}

} // namespace

// These empty bodies serve items without a record, such as commands, which CPropertySet passes
// over itself when it reads and writes.
void CPropertyItem::ReadFrom(CScoreReadStream&) {}
void CPropertyItem::WriteTo(CScoreWriteStream&) const {}

// Every reader keeps the value when the record runs past the end of its data.
void CPropertyItem_bool::ReadFrom(CScoreReadStream& s)
{
    // The set has rewound to the letter after looking at it, so it must be consumed here.
    // Otherwise 'b' (98) would be taken for the value and give 1.
    s.ReadU8();
    const BYTE value = s.ReadU8() != 0 ? 1 : 0;
    if (!s.HasFailed())
        m_value = value;
}

void CPropertyItem_bool::WriteTo(CScoreWriteStream& s) const
{
    writeLetter(s, kPropertyBool);
    s.Write(static_cast<std::uint8_t>(m_value));
}

void CPropertyItem_int::ReadFrom(CScoreReadStream& s)
{
    s.ReadU8();
    // The width must match the file, or the next id would be read three bytes off. The old form
    // holds only 0 to 255.
    const auto value = s.GetVersion() >= kLongNumbersVersion ? static_cast<std::int32_t>(s.ReadU32())
                                                             : static_cast<std::int32_t>(s.ReadU8());
    if (!s.HasFailed())
        m_value = value;
}

void CPropertyItem_int::WriteTo(CScoreWriteStream& s) const
{
    writeLetter(s, kPropertyInt);
    s.Write(m_value);
}

void CPropertyItem_dword::ReadFrom(CScoreReadStream& s)
{
    s.ReadU8();
    // Unlike ints and doubles, a dword takes four bytes in every file version.
    const std::uint32_t value = s.ReadU32();
    if (!s.HasFailed())
        m_value = value;
}

void CPropertyItem_dword::WriteTo(CScoreWriteStream& s) const
{
    writeLetter(s, kPropertyDword);
    s.Write(m_value);
}

// Hundredths are signed, so that negative values survive (the first readers took them as unsigned).
void CPropertyItem_double::ReadFrom(CScoreReadStream& s)
{
    s.ReadU8();
    // An old byte of 150 gives 1.5 and can reach 2.55 at most; in the long form 0xFFFFFF6A is -150
    // and gives -1.5.
    const double value = s.GetVersion() >= kLongNumbersVersion
                             ? fromHundredths(static_cast<std::int32_t>(s.ReadU32()))
                             : fromHundredths(s.ReadU8());
    if (!s.HasFailed())
        m_value = value;
}

void CPropertyItem_double::WriteTo(CScoreWriteStream& s) const
{
    writeLetter(s, kPropertyDouble);
    s.Write(toHundredths(m_value));
}

void CPropertyItem_string::ReadFrom(CScoreReadStream& s)
{
    s.ReadU8();
    CString value = s.ReadString();
    if (!s.HasFailed())
        m_value = std::move(value);
}

void CPropertyItem_string::WriteTo(CScoreWriteStream& s) const
{
    // The letter comes from the item because file paths inherit this method and must write 'p',
    // not 's'. CPropertySet::Read treats the two as one form, so either record fits either item.
    writeLetter(s, GetType());
    s.WriteString(m_value);
}

// A face name or an old memory image longer than its field is skipped to its end.
void CPropertyItem_font::ReadFrom(CScoreReadStream& s)
{
    s.ReadU8();
    LOGFONT font{};
    if (s.GetVersion() >= kLongFontVersion) {
        // The order of the fields is the file format and must match WriteTo: five four-byte
        // numbers, then eight single bytes, 28 in all before the face name.
        for (LONG* field :
             {&font.lfHeight, &font.lfWidth, &font.lfEscapement, &font.lfOrientation, &font.lfWeight})
            *field = static_cast<LONG>(s.ReadU32());
        for (BYTE* field :
             {&font.lfItalic, &font.lfUnderline, &font.lfStrikeOut, &font.lfCharSet, &font.lfOutPrecision,
              &font.lfClipPrecision, &font.lfQuality, &font.lfPitchAndFamily})
            *field = s.ReadU8();
        s.ReadFixedText(font.lfFaceName, LF_FACESIZE);
    } else {
        BYTE record[vl::kLogFontRecordSize] = {};
        const int copied = s.ReadBytes(record, sizeof record);
        // The count actually read is passed on, not the buffer's size, so the decoder can tell a
        // short image from a whole one.
        font = vl::logFontFromRecord(record, static_cast<size_t>(copied));
    }
    if (!s.HasFailed())
        m_value = font;
}

void CPropertyItem_font::WriteTo(CScoreWriteStream& s) const
{
    writeLetter(s, kPropertyFont);
    const LOGFONT& f = m_value;
    // The cast fixes each number at four bytes, whatever type LONG is on the platform.
    for (LONG field : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight})
        s.Write(static_cast<std::int32_t>(field));
    for (BYTE field : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                       f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
        s.Write(field);
    s.WriteString(vl::logFontFace(f));
}

namespace vl {

// The group is null because these items belong to no set; CPropertySet::Read uses one only to run
// its ReadFrom over a record and then drops it.
std::unique_ptr<CPropertyItem> createPropertyItemOfType(int type, UINT id)
{
    switch (type) {
    case kPropertyBool:
        return std::make_unique<CPropertyItem_bool>(id, nullptr, FALSE);
    case kPropertyInt:
        return std::make_unique<CPropertyItem_int>(id, nullptr, 0);
    case kPropertyDword:
        return std::make_unique<CPropertyItem_dword>(id, nullptr, 0u);
    case kPropertyDouble:
        return std::make_unique<CPropertyItem_double>(id, nullptr, 0.0);
    case kPropertyString:
        return std::make_unique<CPropertyItem_string>(id, nullptr, CString());
    case kPropertyFilePath:
        return std::make_unique<CPropertyItem_filepath>(id, nullptr, CString());
    case kPropertyFont:
        return std::make_unique<CPropertyItem_font>(id, nullptr, LOGFONT{});
    }
    // 'c' and 'u' end here too. The set takes null as a sign of damage and marks the stream as
    // failed.
    return nullptr;
}

} // namespace vl
