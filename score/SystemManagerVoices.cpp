// The grid's voice table: which voices of its staves have instruments, kept across a change of the grid
// so that only the voices without one are given a new instrument afterwards.

#include "elements/MidiChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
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

void CSystemManager::SetPianoPan(CUndoTransaction* transaction, CStaff* upper, CStaff* lower)
{
    constexpr UINT kChangeControllerText = 44147;
    constexpr std::uint32_t kPanController = 10;
    const std::pair<CStaff*, std::uint32_t> sides[] = {{upper, 14 * 128}, {lower, 114 * 128}};
    for (const auto& [staff, value] : sides) {
        CMeasure* first = staff ? staff->GetMeasureAt(0) : nullptr;
        if (!first)
            continue;
        if (transaction)
            transaction->Begin(kChangeControllerText);
        for (int voice = 0; voice < CStaff::kVoices; ++voice)
            CControlEvChunk::Create(transaction, first, transaction ? transaction->NewObjectId() : NewId(), 0,
                                    voice, kPanController, value);
        if (transaction)
            transaction->End();
    }
}

void CSystemManager::RefreshPedals()
{
    for (int i = 0; i < GetStaffCount(); ++i)
        GetStaff(i)->RefreshPedals();
}
