/*
 * Looks up the display name of a MIDI program or drum key by set number. Fixed sets are computed
 * from a table that maps an index to a string resource, and a number stands in where that gives no
 * text. The two custom sets live in one shared pair of 128-entry lists, which the setters, the
 * file loader and the reset all write through the same range check. Saving reads through the
 * public getters, so either list in a file can come from a fixed set as well as a custom one.
 */
#include "midi/InstrumentNames.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/core/Types.h"
#include "platform/settings/PrivateProfile.h"

#include <array>

namespace {

struct NameSet
{
    UINT displayName;
    UINT firstString; // 0: the set has no strings
    int firstIndex;
    int count;
};

constexpr UINT kLastCustomNameFile = 147;
constexpr const char* kInstrumentSection = "InstrumentNames";
constexpr const char* kDrumSection = "DrumNames";

// Indexed by set number, so the row order must match the kNameSet constants. Sets 0, 2 and 3 share
// one block of strings, as do the drum sets 7, 8 and 9.
constexpr std::array<NameSet, kNameSetCount> kNameSets = {{
    {20756, 22001, 0, 128},
    {20757, 22129, 0, 128},
    {20758, 22001, 0, 128},
    {20759, 22001, 0, 128},
    {20760, 0, 0, 0},
    {20761, 0, 0, 128},
    {20762, 0, 0, 0},
    {20763, 22301, 35, 47},
    {20764, 22301, 35, 47},
    {20765, 22301, 35, 47},
    {20766, 0, 0, 0},
    {20767, 0, 0, 128},
}};

struct CustomNames
{
    std::array<CString, 128> instruments;
    std::array<CString, 128> drums;
};

// The lists live for the whole run; they start as the General MIDI names.
CustomNames& customNames()
{
    // Filled on first use. The sets read here must not be custom ones: GetInstrumentName would
    // then re-enter this function while the static is still being initialised.
    static CustomNames names = [] {
        CustomNames created;
        for (int i = 0; i < 128; ++i) {
            created.instruments[static_cast<size_t>(i)] = GetInstrumentName(i, kNameSetGeneralMidi);
            created.drums[static_cast<size_t>(i)] = GetInstrumentName(i, kNameSetGeneralMidiDrums);
        }
        return created;
    }();
    return names;
}

bool inRange(int index)
{
    return index >= 0 && index < 128;
}

void rememberCustomNameFile(const CString& path)
{
    if (const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings())
        const_cast<IPropertiesOwner*>(settings)->SetSettingString(kLastCustomNameFile, path.c_str());
}

CString keyOf(int i)
{
    CString key;
    key.Format("%d", i);
    return key;
}

} // namespace

CString GetInstrumentName(int index, int set)
{
    if (set == kNameSetCustomInstruments && inRange(index))
        return customNames().instruments[static_cast<size_t>(index)];
    CString text;
    if (set >= 0 && set < kNameSetCount) {
        const NameSet& names = kNameSets[static_cast<size_t>(set)];
        // For set 7, key 38 loads string 22301 + (38 - 35) = 22304; key 82 is past the last key,
        // 81, and becomes " - 83 - ".
        if (names.firstString && index >= names.firstIndex && index < names.firstIndex + names.count)
            text.LoadString(names.firstString + static_cast<UINT>(index - names.firstIndex));
    }
    if (text.IsEmpty())
        text.Format(" - %u - ", static_cast<unsigned>(index + 1));
    return text;
}

CString GetDrumName(int index, int set)
{
    // GetInstrumentName knows only the custom instrument list, so without this branch set 11 would
    // yield bare numbers.
    if (set == kNameSetCustomDrums && inRange(index))
        return customNames().drums[static_cast<size_t>(index)];
    return GetInstrumentName(index, set);
}

CString GetNameSetName(int set)
{
    CString text;
    if (set >= 0 && set < kNameSetCount)
        text.LoadString(kNameSets[static_cast<size_t>(set)].displayName);
    return text;
}

void SetCustomInstrumentName(int index, const CString& text)
{
    if (inRange(index))
        customNames().instruments[static_cast<size_t>(index)] = text;
}

void SetCustomDrumName(int index, const CString& text)
{
    if (inRange(index))
        customNames().drums[static_cast<size_t>(index)] = text;
}

void InitCustomNames()
{
    for (int i = 0; i < 128; ++i) {
        SetCustomInstrumentName(i, GetInstrumentName(i, kNameSetGeneralMidi));
        SetCustomDrumName(i, GetDrumName(i, kNameSetGeneralMidiDrums));
    }
}

bool SaveCustomNames(int instrumentSet, int drumSet, const CString& path)
{
    vl::PrivateProfile file;
    for (int i = 0; i < 128; ++i) {
        file.WriteString(kInstrumentSection, keyOf(i).c_str(), GetInstrumentName(i, instrumentSet).c_str());
        file.WriteString(kDrumSection, keyOf(i).c_str(), GetDrumName(i, drumSet).c_str());
    }
    if (path.IsEmpty() || !file.Save(path.c_str()))
        return false;
    // Reached only after a successful save, so a failed one leaves the remembered path as it was.
    rememberCustomNameFile(path);
    return true;
}

bool LoadCustomNames(const CString& path)
{
    vl::PrivateProfile file;
    if (path.IsEmpty() || !vl::IsWritableFile(path.c_str()) || !file.Load(path.c_str()))
        return false;
    for (int i = 0; i < 128; ++i) {
        CString instrument(file.GetString(kInstrumentSection, keyOf(i).c_str()).c_str());
        CString drum(file.GetString(kDrumSection, keyOf(i).c_str()).c_str());
        instrument.Trim();
        drum.Trim();
        // A name that is empty after trimming is stored empty, and the custom lookup returns it
        // without the numbered fallback.
        SetCustomInstrumentName(i, instrument);
        SetCustomDrumName(i, drum);
    }
    rememberCustomNameFile(path);
    return true;
}

void LoadCustomNamesAtStartup()
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // An empty remembered path makes LoadCustomNames return false, which leads to the General MIDI
    // names too.
    if (!settings || !LoadCustomNames(settings->GetSettingString(kLastCustomNameFile)))
        InitCustomNames();
}
