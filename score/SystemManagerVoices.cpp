// The grid's voice table: which voices of its staves have instruments, kept across a change of the grid
// so that only the voices without one are given a new instrument afterwards; and which voices show.

#include "elements/MidiChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

#include <algorithm>

namespace {

// visit(staff index, staff, voice) for every voice of the staves the tables reach.
template <class Visit> void forTableVoices(const CSystemManager& grid, Visit visit)
{
    // The lower of the two counts bounds the walk, so s is a valid index into both the grid and a
    // table. Staves from kVoiceTableStaves on are neither recorded nor changed.
    const int count = std::min(grid.GetStaffCount(), CSystemManager::kVoiceTableStaves);
    for (int s = 0; s < count; ++s)
        if (CStaff* staff = grid.GetStaff(s))
            for (int voice = 0; voice < CStaff::kVoices; ++voice)
                visit(static_cast<size_t>(s), *staff, voice);
}

} // namespace

void CSystemManager::GetVoiceTable(VoiceTable& table) const
{
    // The walk does not reach rows past the last staff, so without this clearing they would keep
    // whatever the caller's table held before.
    for (auto& voices : table)
        voices.fill(nullptr);
    forTableVoices(*this, [&](size_t s, const CStaff& staff, int voice) {
        table[s][static_cast<size_t>(voice)] = staff.GetVoiceSlot(voice);
    });
}

// Entries are matched to staves by index alone. A row that had no staff when GetVoiceTable ran is
// all null, so a staff now standing at that index has the instrument of each of its voices
// requested.
void CSystemManager::FillMissingVoices(CUndoTransaction*, const VoiceTable& table)
{
    forTableVoices(*this, [&](size_t s, CStaff& staff, int voice) {
        if (!table[s][static_cast<size_t>(voice)])
            staff.GetVoiceInstrument(voice, true);
    });
}

void CSystemManager::GetVoiceVisibility(VoiceFlags& shown) const
{
    for (auto& voices : shown)
        voices.fill(false);
    forTableVoices(*this, [&](size_t s, const CStaff& staff, int voice) {
        shown[s][static_cast<size_t>(voice)] = staff.IsVoiceShown(voice, 0, GetSystemCount() - 1);
    });
}

// Acts on the false entries only: a voice marked as shown is left as it is, not made visible.
void CSystemManager::HideVoices(CUndoTransaction* transaction, const VoiceFlags& shown)
{
    forTableVoices(*this, [&](size_t s, CStaff& staff, int voice) {
        if (!shown[s][static_cast<size_t>(voice)])
            staff.HideVoice(transaction, voice, 0, GetSystemCount() - 1);
    });
}

void CSystemManager::SetPianoPan(CUndoTransaction* transaction, CStaff* upper, CStaff* lower)
{
    constexpr UINT kChangeControllerText = 44147;
    constexpr std::uint32_t kPanController = 10;
    // The seven-bit pan sits in the upper half of a 14-bit value, hence the factor 128: 14 gives
    // 1792 and 114 gives 14592, each 50 steps from the centre, 64.
    const std::pair<CStaff*, std::uint32_t> sides[] = {{upper, 14 * 128}, {lower, 114 * 128}};
    for (const auto& [staff, value] : sides) {
        // A missing staff or first measure is passed over before Begin, which keeps Begin and End
        // paired.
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
