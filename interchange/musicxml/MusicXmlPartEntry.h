#pragma once
// CMusicXmlPartEntry: one MusicXML part of an exported score part: the staves it holds (a grand staff
// gives several), its identifier "P<n>" and the voice slots its first staff uses.

#include "platform/core/String.h"

#include <array>
#include <vector>

class CStaff;

class CMusicXmlPartEntry
{
public:
    std::vector<CStaff*> staves;
    CString id;
    std::vector<int> usedVoices; // ascending voice slots 0..3

    // The voice slots that some measure of staff uses.
    static std::array<bool, 4> StaffVoices(const CStaff* staff);
    // The voice slots, ascending, that the first staff uses.
    void CollectUsedVoices();
    // Sets table[k] for the MIDI key k of every note head on the entry's staves (keys 0..127 only).
    void MarkUsedKeys(std::array<bool, 128>& table) const;
};
