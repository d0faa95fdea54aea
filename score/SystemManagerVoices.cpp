// The grid's voice table: which voices of its staves have instruments, kept across a change of the grid
// so that only the voices without one are given a new instrument afterwards.

#include "score/Staff.h"
#include "score/SystemManager.h"

#include <algorithm>

void CSystemManager::GetVoiceTable(VoiceTable& table) const
{
    for (auto& voices : table)
        voices.fill(nullptr);
    const int count = std::min(GetStaffCount(), kVoiceTableStaves);
    for (int s = 0; s < count; ++s)
        if (const CStaff* staff = GetStaff(s))
            for (int voice = 0; voice < CStaff::kVoices; ++voice)
                table[static_cast<size_t>(s)][static_cast<size_t>(voice)] = staff->GetVoiceSlot(voice);
}

void CSystemManager::FillMissingVoices(CUndoTransaction*, const VoiceTable& table)
{
    const int count = std::min(GetStaffCount(), kVoiceTableStaves);
    for (int s = 0; s < count; ++s)
        if (CStaff* staff = GetStaff(s))
            for (int voice = 0; voice < CStaff::kVoices; ++voice)
                if (!table[static_cast<size_t>(s)][static_cast<size_t>(voice)])
                    staff->GetVoiceInstrument(voice, true);
}
