#include "interchange/niff/NiffScoreBuilder.h"

#include "elements/BarlineChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::int32_t clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

CNiffScoreBuilder::CNiffScoreBuilder(CPart* part, CUndoTransaction& transaction)
    : m_score(part->GetScore()), m_transaction(transaction), m_part(part), m_grid(&part->GetSystemManager())
{
    m_transaction.Begin(0);
}

std::uint32_t CNiffScoreBuilder::newId()
{
    return m_transaction.NewObjectId();
}

CSystem* CNiffScoreBuilder::AppendSystem()
{
    CSystem* system = nullptr;
    if (m_systems.empty() && m_grid->GetSystemCount() > 0) {
        system = m_grid->GetSystem(0);
    } else {
        const std::uint32_t systemId = newId();
        system = m_grid->InsertSystem(systemId, newId(), m_grid->GetSystemCount(), false);
    }
    for (int s = 0; s < m_grid->GetStaffCount(); ++s) {
        if (system->GetMeasureAt(s))
            continue;
        auto* measure = new CMeasure(newId());
        measure->AttachToGrid(system, m_grid->GetStaff(s));
        measure->SetShown(false);
    }
    m_systems.push_back(system);
    m_staffRects.emplace_back();
    m_currentSystem = static_cast<int>(m_systems.size()) - 1;
    return system;
}

CStaff* CNiffScoreBuilder::GetStaff(int index)
{
    while (m_grid->GetStaffCount() <= index) {
        CStaff* staff = m_grid->InsertStaff(newId(), 0, m_grid->GetStaffCount());
        for (int c = 0; c < m_grid->GetSystemCount(); ++c) {
            auto* measure = new CMeasure(newId());
            measure->AttachToGrid(m_grid->GetSystem(c), staff);
            measure->SetShown(false);
        }
    }
    return m_grid->GetStaff(index);
}

void CNiffScoreBuilder::SetMeasureGeometry(int staffIndex, const NiffRect& rect)
{
    if (m_currentSystem < 0 || staffIndex < 0)
        return;
    GetStaff(staffIndex);
    CSystem* system = m_systems[static_cast<size_t>(m_currentSystem)];
    if (CMeasure* measure = system->GetMeasureAt(staffIndex)) {
        measure->SetShown(true);
        measure->SetParam(2, clamp32((std::int64_t(rect.bottom) - rect.top) / 4));
    }
    // A column takes the width of its widest staff (a new column's default width does not count).
    const std::int64_t width = std::int64_t(rect.right) - rect.left;
    if (m_staffRects[static_cast<size_t>(m_currentSystem)].empty() || width > system->GetNominalWidth())
        system->SetWidth(clamp32(width));
    m_staffRects[static_cast<size_t>(m_currentSystem)].push_back(rect);
}

bool CNiffScoreBuilder::NextSystem()
{
    if (m_currentSystem + 1 >= static_cast<int>(m_systems.size()))
        return false;
    ++m_currentSystem;
    m_currentStaff = -1;
    return true;
}

bool CNiffScoreBuilder::NextStaff()
{
    if (m_currentSystem < 0)
        return false;
    const CSystem* system = m_systems[static_cast<size_t>(m_currentSystem)];
    for (int s = m_currentStaff + 1; s < m_grid->GetStaffCount(); ++s) {
        const CMeasure* measure = system->GetMeasureAt(s);
        if (measure && measure->IsShown()) {
            m_currentStaff = s;
            return true;
        }
    }
    m_currentStaff = m_grid->GetStaffCount();
    return false;
}

const NiffRect* CNiffScoreBuilder::GetStaffRect(int index) const
{
    if (m_currentSystem < 0 || index < 0)
        return nullptr;
    const auto& rects = m_staffRects[static_cast<size_t>(m_currentSystem)];
    return index < static_cast<int>(rects.size()) ? &rects[static_cast<size_t>(index)] : nullptr;
}

CSystem* CNiffScoreBuilder::FindSystemAt(std::int64_t x, std::int64_t& inside) const
{
    inside = x;
    if (m_currentSystem < 0)
        return nullptr;
    CSystem* current = m_systems[static_cast<size_t>(m_currentSystem)];
    if (x < 0)
        return current;
    std::int64_t start = 0;
    for (int i = m_grid->IndexOfSystem(current); i >= 0 && i < m_grid->GetSystemCount(); ++i) {
        CSystem* system = m_grid->GetSystem(i);
        const std::int64_t width = system->GetNominalWidth();
        if (start <= x && x < start + width) {
            inside = x - start;
            return system;
        }
        start += width;
    }
    return nullptr;
}

CBarlineChunk* CNiffScoreBuilder::SplitAtBarline(std::int64_t x)
{
    if (m_currentSystem < 0)
        return nullptr;
    std::int64_t start = 0;
    for (int i = m_grid->IndexOfSystem(m_systems[static_cast<size_t>(m_currentSystem)]);
         i >= 0 && i < m_grid->GetSystemCount(); ++i) {
        CSystem* system = m_grid->GetSystem(i);
        const std::int64_t width = system->GetNominalWidth();
        const CMeasure* first = system->GetMeasureAt(0);
        // The spacing unit is a position inside the measure (0..32768); in score units it is this.
        const std::int64_t tolerance = first ? std::int64_t(first->GetSpacingUnitPos()) * width / 32768 : 0;
        if (std::llabs(start - x) <= tolerance)
            return system->GetStartBarline();
        if (std::llabs(start + width - x) <= tolerance)
            return system->GetEndBarline();
        if (start < x && x < start + width) {
            // The new column keeps the layout of the old one; the old one ends at the barline.
            CSystem* next = system->Split(&m_transaction, clamp32(x - start));
            if (!next)
                return nullptr;
            next->CopyLayoutParams(&m_transaction, *system, true, true);
            return system->GetEndBarline();
        }
        start += width;
    }
    return nullptr;
}

CMeasure* CNiffScoreBuilder::PositionAt(std::int64_t x, std::int32_t& position) const
{
    position = 0;
    std::int64_t inside = 0;
    CSystem* system = FindSystemAt(x, inside);
    if (!system || m_currentStaff < 0)
        return nullptr;
    CMeasure* measure = system->GetMeasureAt(m_currentStaff);
    if (!measure)
        return nullptr;
    // Positions outside the measure or from a column without room after its lead-in are held to its ends.
    const std::int64_t leadIn = system->GetLeadingPart();
    const std::int64_t room = std::int64_t(system->GetNominalWidth()) - leadIn;
    if (room <= 0) {
        position = 0;
        return measure;
    }
    const double p = std::trunc(double(inside - leadIn) * 32768.0 / double(room));
    position = static_cast<std::int32_t>(std::clamp(p, 0.0, 32768.0));
    return measure;
}

void CNiffScoreBuilder::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    for (int s = 0; s < m_grid->GetStaffCount(); ++s) {
        m_grid->GetStaff(s)->UpdateClefLinks();
        m_grid->GetStaff(s)->RelinkKeySignatures();
    }
    m_grid->Renumber();
    if (m_score)
        for (int p = 0; p < m_score->GetPartCount(); ++p)
            m_score->Repaginate(m_score->GetPart(p));
    m_transaction.End();
    m_systems.clear();
    m_staffRects.clear();
}
