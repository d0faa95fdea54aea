/*
 * Gives access by id to the values of two property sets, each of which may be absent. Reads and
 * writes go through shared helpers that look an item up by id and type and settle what a failed
 * lookup yields. Creating a set also redirects the builder to it, so a set is created first and
 * filled next. The registered program settings are a separate, process-wide pointer that the owner
 * does not share ownership of.
 */
#include "host/settings/PropertiesOwner.h"

#include "host/settings/PropertySet.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <atomic>

namespace {

template <class Item> Item* findTyped(const CPropertySet* set, UINT id, int type)
{
    // The cast is unchecked: it relies on Find returning an item of the asked type, so `Item` and
    // `type` must be changed together.
    return set ? static_cast<Item*>(set->Find(id, type)) : nullptr;
}

bool getBool(const CPropertySet* set, UINT id)
{
    const auto* item = findTyped<CPropertyItem_bool>(set, id, kPropertyBool);
    return item && item->GetValue() != 0;
}

int getInt(const CPropertySet* set, UINT id)
{
    // Tested ahead of the lookup because findTyped returns null both for a missing set and for a
    // missing item, and the two give different results.
    if (!set)
        return 0;
    const auto* item = findTyped<CPropertyItem_int>(set, id, kPropertyInt);
    return item ? item->GetValue() : -1;
}

DWORD getDword(const CPropertySet* set, UINT id)
{
    const auto* item = findTyped<CPropertyItem_dword>(set, id, kPropertyDword);
    return item ? item->GetValue() : 0;
}

CString getString(const CPropertySet* set, UINT id)
{
    if (!set)
        return CString();
    const auto* item = findTyped<CPropertyItem_string>(set, id, kPropertyString);
    return item ? item->GetValue() : CString("error");
}

// Writing never creates an item: an id that is absent or registered with another type is ignored.
// Whether the value is stored depends on the persist flag of the set, not on one of the item.
template <class Item, class Value> void setValue(CPropertySet* set, UINT id, int type, const Value& value)
{
    auto* item = findTyped<Item>(set, id, type);
    if (!item)
        return;
    item->SetValue(value);
    if (set->GetPersist() == 1)
        item->SaveToRegistry();
}

// Registered on the main thread at start-up; recognition threads read it.
std::atomic<const IPropertiesOwner*> programSettings{nullptr};

} // namespace

IPropertiesOwner::IPropertiesOwner() = default;

IPropertiesOwner::~IPropertiesOwner()
{
    // An owner that dies while registered takes itself out.
    const IPropertiesOwner* self = this;
    // The exchange succeeds only while this owner is the registered one, so the death of another
    // owner leaves the registration alone. It needs a local variable because a failed exchange
    // overwrites `self`.
    programSettings.compare_exchange_strong(self, nullptr);
}

const IPropertiesOwner* IPropertiesOwner::GetProgramSettings()
{
    return programSettings.load();
}

void IPropertiesOwner::SetProgramSettings(const IPropertiesOwner* owner)
{
    // Only the pointer is atomic; the owner must stay alive for as long as a thread may use what
    // GetProgramSettings returned.
    programSettings.store(owner);
}

void IPropertiesOwner::createSet(std::unique_ptr<CPropertySet>& slot, BYTE persist)
{
    // The builder must not keep pointing into the set that goes.
    m_builder.Reset(nullptr);
    // The assignment destroys the old set, so pointers obtained earlier from GetPreferences or
    // GetSettings are no longer valid.
    slot = std::make_unique<CPropertySet>(persist);
    // The builder serves one set at a time: the items of this set must be added before the other
    // one is created.
    m_builder.Reset(slot.get());
}

void IPropertiesOwner::CreatePreferencesSet(BYTE persist)
{
    createSet(m_preferences, persist);
}
void IPropertiesOwner::CreateSettingsSet(BYTE persist)
{
    createSet(m_settings, persist);
}

void IPropertiesOwner::SetPreferencesTitle(LPCTSTR title)
{
    // The title belongs to the set, so it must be given after CreatePreferencesSet, and again when
    // the set is replaced.
    if (m_preferences)
        m_preferences->SetTitle(CString(title));
}

bool IPropertiesOwner::GetPrefBool(UINT id) const
{
    return getBool(m_preferences.get(), id);
}
bool IPropertiesOwner::GetSettingBool(UINT id) const
{
    return getBool(m_settings.get(), id);
}
int IPropertiesOwner::GetPrefInt(UINT id) const
{
    return getInt(m_preferences.get(), id);
}
int IPropertiesOwner::GetSettingInt(UINT id) const
{
    return getInt(m_settings.get(), id);
}
DWORD IPropertiesOwner::GetPrefDword(UINT id) const
{
    return getDword(m_preferences.get(), id);
}
DWORD IPropertiesOwner::GetSettingDword(UINT id) const
{
    return getDword(m_settings.get(), id);
}
CString IPropertiesOwner::GetPrefString(UINT id) const
{
    return getString(m_preferences.get(), id);
}
CString IPropertiesOwner::GetSettingString(UINT id) const
{
    return getString(m_settings.get(), id);
}

double IPropertiesOwner::GetPrefDouble(UINT id) const
{
    if (!m_preferences)
        return 0.0;
    const auto* item = findTyped<CPropertyItem_double>(m_preferences.get(), id, kPropertyDouble);
    return item ? item->GetValue() : -1.0;
}

void IPropertiesOwner::SetPrefBool(UINT id, bool value)
{
    // Bools are kept as a byte, written as 0 or 1; getBool takes any nonzero byte as true.
    setValue<CPropertyItem_bool>(m_preferences.get(), id, kPropertyBool, static_cast<BYTE>(value ? 1 : 0));
}

void IPropertiesOwner::SetSettingBool(UINT id, bool value)
{
    setValue<CPropertyItem_bool>(m_settings.get(), id, kPropertyBool, static_cast<BYTE>(value ? 1 : 0));
}

void IPropertiesOwner::SetPrefInt(UINT id, int value)
{
    setValue<CPropertyItem_int>(m_preferences.get(), id, kPropertyInt, static_cast<std::int32_t>(value));
}

void IPropertiesOwner::SetSettingInt(UINT id, int value)
{
    setValue<CPropertyItem_int>(m_settings.get(), id, kPropertyInt, static_cast<std::int32_t>(value));
}

void IPropertiesOwner::SetSettingDword(UINT id, DWORD value)
{
    setValue<CPropertyItem_dword>(m_settings.get(), id, kPropertyDword, static_cast<std::uint32_t>(value));
}

void IPropertiesOwner::SetSettingString(UINT id, LPCTSTR value)
{
    setValue<CPropertyItem_string>(m_settings.get(), id, kPropertyString, CString(value));
}

void IPropertiesOwner::ResetAllToDefaults()
{
    for (CPropertySet* set : {m_preferences.get(), m_settings.get()}) {
        if (!set)
            continue;
        // The edit copies are reset first, and the exchange then carries them into the values; in
        // the other order the values would miss the defaults.
        set->ResetAllEdits();
        set->ExchangeAll(TRUE);
    }
}

void IPropertiesOwner::LoadAllFromRegistry()
{
    for (CPropertySet* set : {m_preferences.get(), m_settings.get()}) {
        if (!set)
            continue;
        set->LoadAllEdits();
        set->ExchangeAll(TRUE);
    }
}

// A missing set is written empty and read into a throwaway set, so that what follows stays in step.
bool IPropertiesOwner::ReadProperties(CScoreReadStream& stream)
{
    for (CPropertySet* set : {m_preferences.get(), m_settings.get()}) {
        CPropertySet missing(0);
        // The sets must be read in the order WriteProperties wrote them. A failure in the
        // preferences returns at once, leaving the settings unread and the stream partway through.
        if (!(set ? set : &missing)->Read(stream))
            return false;
    }
    return true;
}

void IPropertiesOwner::WriteProperties(CScoreWriteStream& stream) const
{
    for (const CPropertySet* set : {m_preferences.get(), m_settings.get()}) {
        const CPropertySet missing(0);
        (set ? set : &missing)->Write(stream);
    }
}
