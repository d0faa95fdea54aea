// CSystemManager: edits that reshape the whole grid at once.

#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <memory>
#include <vector>

namespace {

// Opens one level and closes it on every path.
class RestructureLevel
{
public:
    explicit RestructureLevel(CUndoTransaction* transaction) : m_transaction(transaction)
    {
        transaction->Begin(0);
    }
    RestructureLevel(const RestructureLevel&) = delete;
    RestructureLevel& operator=(const RestructureLevel&) = delete;
    ~RestructureLevel() { m_transaction->End(); }

private:
    CUndoTransaction* m_transaction;
};

} // namespace

void CSystemManager::DeleteSelectionAndEmptyColumns(CUndoTransaction* transaction)
{
    if (!transaction)
        return;
    RestructureLevel level(transaction);
    const std::vector<CSystem*> systems = [this] {
        std::vector<CSystem*> all;
        for (const auto& system : m_systems)
            all.push_back(system.get());
        return all;
    }();
    for (CSystem* system : systems) {
        for (int s = 0; s < system->GetMeasureCount(); ++s)
            if (CMeasure* measure = system->GetMeasureAt(s))
                measure->DeleteSelected(transaction);
        if (!system->AllMeasuresHidden())
            continue;
        // The last column of a part never goes: the grid is emptied instead.
        if (GetSystemCount() < 2) {
            DeleteAll(transaction);
            return;
        }
        const int count = GetSystemCount();
        system->Delete(transaction);
        if (GetSystemCount() == count)
            break;
    }
    if (CSystem* first = GetFirstSystem())
        for (int s = 0; s < first->GetMeasureCount(); ++s)
            if (CMeasure* measure = first->GetMeasureAt(s))
                measure->RebuildVerticalEvents(transaction, false, false);
}

void CSystemManager::DeleteEmptyOssiaStaves(CUndoTransaction* transaction)
{
    if (!transaction)
        return;
    RestructureLevel level(transaction);
    std::vector<CStaff*> ossias;
    for (const auto& staff : m_staves)
        if (staff->GetOssiaKind() != 0 && staff->IsEmpty())
            ossias.push_back(staff.get());
    // An ossia staff takes no other staff with it, so the ones gathered stay valid.
    for (CStaff* staff : ossias)
        staff->Delete(transaction);
}
