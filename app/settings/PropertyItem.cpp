/*
 * Moves typed settings between their items and the settings store. An entry lies in the settings
 * section under the item's id, and each read hands the item's default to the store or falls back
 * on it. Booleans, both integer types and doubles share the store's integer entries, doubles as
 * hundredths, while strings and fonts have entry kinds of their own. The readStored methods return
 * the value and leave m_value alone. The stored form of a type is fixed by its save and read pair,
 * so the two must change together.
 */
#include "app/settings/PropertyItem.h"

#include "platform/settings/ProfileStore.h"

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
    // The control that carries the item's own id decides the editor kind. This must be read before
    // the move, which leaves the pointer empty.
    if (control->m_controlId == static_cast<int>(m_id))
        m_editorKind = control->m_kind;
    m_controls.push_back(std::move(control));
}

CString CPropertyItem::GetRegistryName() const
{
    CString name;
    // Lower-case hexadecimal without a prefix: id 1000 is stored as "3e8". Another format would no
    // longer find values already saved.
    name.Format("%x", m_id);
    return name;
}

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
    // A stored number other than zero counts as true and is brought down to 1.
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
    // The store returns an unsigned number; the cast brings the sign back, so 0xFFFFFFFF reads as
    // -1.
    return static_cast<std::int32_t>(
        store().GetProfileInt(vl::kSettingsSection, GetRegistryName(), m_default));
}

CPropertyItem_dword::CPropertyItem_dword(UINT id, CPropertyGroup* group, std::uint32_t defaultValue)
    : CPropertyValueItem(id, group, kPropertyDword, defaultValue)
{
}

void CPropertyItem_dword::SaveToRegistry() const
{
    // The cast keeps the bits: 0xFFFFFFFF is written as -1 and comes back unchanged when read.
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

std::int32_t CPropertyItem_double::toHundredths(double value)
{
    // Cuts towards zero and does not round: 1.239 gives 123 and -1.239 gives -123.
    const double scaled = std::trunc(value * 100.0);
    // NaN needs its own test, since it fails both comparisons below and would reach the integer
    // cast, which is undefined for it. Values beyond the integer range are held at its ends for
    // the same reason.
    if (std::isnan(scaled))
        return 0;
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
    // The default passes through hundredths too, so a missing entry gives the default cut to two
    // decimals: 0.125 goes in as 12.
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
    const auto record = vl::logFontToRecord(m_value);
    store().WriteProfileBinary(vl::kSettingsSection, GetRegistryName(), record.data(),
                               static_cast<UINT>(record.size()));
}

// Anything but a whole record is not a font of ours: the default stands.
LOGFONT CPropertyItem_font::readStored() const
{
    // The store allocates the buffer and the caller must free it. It gets its owner before the
    // size is checked, so both ways out release it.
    BYTE* data = nullptr;
    UINT size = 0;
    if (!store().GetProfileBinary(vl::kSettingsSection, GetRegistryName(), &data, &size))
        return m_default;
    const std::unique_ptr<BYTE[]> owned(data);
    if (size != vl::kLogFontRecordSize)
        return m_default;
    return vl::logFontFromRecord(data, size);
}
