// CPart: lines appended at the end, spacing, system parameters and voice visibility set part-wide, the
// layout lines found by bar number or system, and the part's scanned page images.

#include "score/Part.h"

#include "elements/UndoTransaction.h"
#include "platform/gdi/Bitmap.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"

#include <algorithm>
#include <cstdint>

namespace {

// Asked of a new line's system so that the layout gives it the whole line.
constexpr LONG kWholeLineWidth = 429496729;

// A new column's measures are made hidden with five lines: each takes the staff lines (with the hidden
// ones) and spacing of the model's measure in its row and is shown where that one is, so that appended
// pages show the staves they continue.
void partCommandsContinueRows(CUndoTransaction& transaction, CSystem& system, const CSystem& model)
{
    system.CopyLayoutParams(&transaction, model, false, false);
    const int rows = std::min(system.GetMeasureCount(), model.GetMeasureCount());
    for (int s = 0; s < rows; ++s) {
        const CMeasure* above = model.GetMeasureAt(s);
        CMeasure* measure = system.GetMeasureAt(s);
        if (!above || !measure)
            continue;
        if (measure->GetParam(6) != above->GetParam(6))
            measure->ChangeParam(&transaction, 6, above->GetParam(6));
        if (above->IsShown() && !measure->IsShown())
            measure->ChangeVisibility(&transaction, false);
    }
}

} // namespace

CLayoutLine* CPart::FindLineByMeasureNumber(std::int32_t number) const
{
    for (const auto& page : m_pages)
        if (CLayoutLine* line = page->FindLineByMeasureNumber(number))
            return line;
    return nullptr;
}

CLayoutLine* CPart::FindLineBySystem(const CSystem* system) const
{
    for (const auto& page : m_pages)
        if (CLayoutLine* line = page->FindLineBySystem(system))
            return line;
    return nullptr;
}

void CPart::AppendLines(CUndoTransaction& transaction, int lines, int n)
{
    n = std::max(n, 1);
    for (int l = 0; l < lines; ++l) {
        CSystem* former = m_manager.GetLastSystem();
        CSystem* system = m_manager.CreateSystem(&transaction, m_manager.GetSystemCount(), false);
        if (!system)
            break;
        system->Resize(&transaction, kWholeLineWidth);
        if (former)
            partCommandsContinueRows(transaction, *system, *former);
        Repaginate();
        // The width the layout gave it, shared by the n systems of the line.
        const LONG width = std::max<LONG>(system->GetJustifiedWidth() / n, 1);
        system->Resize(&transaction, width);
        for (int k = 1; k < n; ++k) {
            CSystem* next = m_manager.CreateSystem(&transaction, m_manager.GetSystemCount(), false);
            if (!next)
                break;
            next->Resize(&transaction, width);
            partCommandsContinueRows(transaction, *next, *system);
        }
    }
    Repaginate();
}

void CPart::HideVoices(CUndoTransaction& transaction, const CSystemManager::VoiceFlags& shown)
{
    m_manager.HideVoices(&transaction, shown);
    Repaginate();
}

void CPart::ApplySpacingToAll(CUndoTransaction& transaction, std::int32_t systemSpacing,
                              std::int32_t spaceAbove, std::int32_t spaceBelow)
{
    for (int y = 0; y < m_manager.GetSystemCount(); ++y) {
        CSystem* system = m_manager.GetSystem(y);
        system->ChangeParam(&transaction, 0, systemSpacing);
        for (int s = 0; s < system->GetMeasureCount(); ++s)
            if (CMeasure* measure = system->GetMeasureAt(s)) {
                measure->ChangeParam(&transaction, 0, spaceAbove);
                measure->ChangeParam(&transaction, 1, spaceBelow);
            }
    }
    Repaginate();
}

void CPart::ResetSystemParams(CUndoTransaction& transaction, std::int32_t firstIndent)
{
    for (int y = 0; y < m_manager.GetSystemCount(); ++y) {
        CSystem* system = m_manager.GetSystem(y);
        system->ChangeParam(&transaction, 1, y == 0 ? firstIndent : 0);
        system->ChangeParam(&transaction, 2, 0);
    }
    Repaginate();
}

bool CPart::AddImage(int index, const CString& fileName, std::int32_t pageNumber)
{
    // The score file keeps the slot count and the page (less one) in 16 bits each.
    if (index < 0 || index >= 0xFFFF || pageNumber < 1 || pageNumber > 0x10000)
        return false;
    m_images.SetImage(index, fileName, pageNumber - 1);
    return true;
}

void CPart::GetImagesInfo(CPartImageSlots& slots) const
{
    slots.clear();
    slots.resize(static_cast<size_t>(m_images.GetCount()));
}
