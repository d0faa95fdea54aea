#include "midi/InstrumentNames.h"

#include "platform/core/Types.h"

#include <array>

namespace {

struct NameSet
{
    UINT displayName;
    UINT firstString; // 0: the set has no strings
    int firstIndex;
    int count;
};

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

} // namespace

CString GetInstrumentName(int index, int set)
{
    if (set == kNameSetCustomInstruments && inRange(index))
        return customNames().instruments[static_cast<size_t>(index)];
    CString text;
    if (set >= 0 && set < kNameSetCount) {
        const NameSet& names = kNameSets[static_cast<size_t>(set)];
        if (names.firstString && index >= names.firstIndex && index < names.firstIndex + names.count)
            text.LoadString(names.firstString + static_cast<UINT>(index - names.firstIndex));
    }
    if (text.IsEmpty())
        text.Format(" - %u - ", static_cast<unsigned>(index + 1));
    return text;
}

CString GetDrumName(int index, int set)
{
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
