// The page result's cursor slots and the geometry that maps page pixels to columns, measures and
// positions.
#include "elements/BarlineChunk.h"
#include "elements/VerticalEventChunk.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <algorithm>

namespace {

// A slot outside the range makes the resets and the copy do nothing and the two index getters give
// -1.
bool validSlot(int slot)
{
    return slot >= 0 && slot < CRecogPageResult::kSlots;
}

} // namespace

void CRecogPageResult::ResetCursor(int slot)
{
    if (validSlot(slot))
        m_cursors[std::size_t(slot)] = Cursor();
}

// Keeps the line, so the next kNext in SelectStaveInSystem starts at its first stave.
void CRecogPageResult::ResetStave(int slot)
{
    if (validSlot(slot))
        m_cursors[std::size_t(slot)].stave = -1;
}

void CRecogPageResult::CopyCursor(int from, int to)
{
    if (validSlot(from) && validSlot(to))
        m_cursors[std::size_t(to)] = m_cursors[std::size_t(from)];
}

int CRecogPageResult::GetLineIndex(int slot) const
{
    return validSlot(slot) ? m_cursors[std::size_t(slot)].line : -1;
}

int CRecogPageResult::GetStaveIndex(int slot) const
{
    return validSlot(slot) ? m_cursors[std::size_t(slot)].stave : -1;
}

// Selecting a line clears the stave. An index out of range, such as kNext after the last line,
// puts the whole cursor back to its fresh state and gives false.
bool CRecogPageResult::SelectSystem(int slot, int index)
{
    if (!validSlot(slot))
        return false;
    Cursor& cursor = m_cursors[std::size_t(slot)];
    if (index == kNext)
        index = cursor.line + 1;
    // A line needs both its layout group and its column in m_lines, so the smaller count is the
    // limit.
    const int lines = m_layout ? std::min(m_layout->GetLineCount(), GetLineCount()) : 0;
    if (index >= 0 && index < lines) {
        cursor.line = index;
        cursor.stave = -1;
        return true;
    }
    cursor = Cursor();
    return false;
}

// kNext steps forward and -1 steps back from the current stave. Running off either end leaves the
// line selected with stave -1: from stave 0, a step back gives index -1, which fails.
bool CRecogPageResult::SelectStaveInSystem(int slot, int index)
{
    if (!validSlot(slot))
        return false;
    Cursor& cursor = m_cursors[std::size_t(slot)];
    if (index == kNext)
        index = cursor.stave + 1;
    else if (index == -1)
        index = cursor.stave - 1;
    const TRecogLineGroup* group = GetLineGroup(slot);
    if (group && index >= 0 && index < group->Count()) {
        cursor.stave = index;
        return true;
    }
    cursor.stave = -1;
    return false;
}

bool CRecogPageResult::SelectStave(int slot, int n)
{
    if (!validSlot(slot) || !m_layout || n < 0)
        return false;
    for (int l = 0; l < m_layout->GetLineCount() && l < GetLineCount(); ++l) {
        const int count = m_layout->GetLine(l)->Count();
        if (n < count) {
            m_cursors[std::size_t(slot)] = Cursor{l, n};
            return true;
        }
        n -= count;
    }
    return false;
}

int CRecogPageResult::GetLineStaveCount(int slot) const
{
    const TRecogLineGroup* group = GetLineGroup(slot);
    return group ? group->Count() : 0;
}

TRecogLineGroup* CRecogPageResult::GetLineGroup(int slot) const
{
    if (!m_layout || GetLineIndex(slot) >= GetLineCount())
        return nullptr;
    return m_layout->GetLine(GetLineIndex(slot));
}

TRecogStaveEntry* CRecogPageResult::GetStaveEntry(int slot) const
{
    const TRecogLineGroup* group = GetLineGroup(slot);
    return group ? group->At(GetStaveIndex(slot)) : nullptr;
}

int CRecogPageResult::GetStaveNumber(int slot) const
{
    if (!GetStaveEntry(slot))
        return -1;
    int n = GetStaveIndex(slot);
    for (int l = 0; l < GetLineIndex(slot); ++l)
        n += m_layout->GetLine(l)->Count();
    return n;
}

CMeasure* CRecogPageResult::ShownMeasure(const CSystem* column, int n)
{
    if (!column || n < 0)
        return nullptr;
    for (int i = 0; i < column->GetMeasureCount(); ++i) {
        CMeasure* measure = column->GetMeasureAt(i);
        // n goes down only at shown measures, since && stops at a hidden one first: with the
        // second of three hidden, n = 1 gives the third.
        if (measure && measure->IsShown() && n-- == 0)
            return measure;
    }
    return nullptr;
}

// Looks in the line's first column only; later columns are reached through GetMeasureAtX or
// CollectLineElements.
CMeasure* CRecogPageResult::GetCurrentMeasure(int slot) const
{
    if (!GetStaveEntry(slot))
        return nullptr;
    return ShownMeasure(m_lines[std::size_t(GetLineIndex(slot))], GetStaveIndex(slot));
}

CStaff* CRecogPageResult::GetCurrentStaff(int slot) const
{
    const CMeasure* measure = GetCurrentMeasure(slot);
    return measure ? measure->GetStaff() : nullptr;
}

bool CRecogPageResult::SelectStaveNearestY(int slot, int y)
{
    return m_layout && m_layout->CountEntries() > 0 && SelectStave(slot, m_layout->NearestStaveNumber(y));
}

bool CRecogPageResult::SelectStaveBelowY(int slot, int y)
{
    return m_layout && m_layout->CountEntries() > 0 && SelectStave(slot, m_layout->StaveNumberBelow(y));
}

bool CRecogPageResult::SelectFirstStaveBelowY(int slot, int y)
{
    return m_layout && SelectStave(slot, m_layout->FirstStaveNumberBelow(y));
}

// --- Columns and positions -------------------------------------------------------------------------

int CRecogPageResult::LineOfColumn(const CSystem* column) const
{
    for (int l = 0; l < GetLineCount(); ++l)
        if (m_lines[std::size_t(l)] == column)
            return l;
    return -1;
}

// m_lines holds the first column of each line, so a line ends where the next system is found
// there.
CSystem* CRecogPageResult::NextColumn(const CSystem* column) const
{
    CSystem* next = column ? column->GetNextSystem() : nullptr;
    return next && LineOfColumn(next) < 0 ? next : nullptr;
}

// Takes column widths off d until it falls inside a column: with widths 100 and 150, d = 120 gives
// the second column and offset 20. The last column takes whatever is left, so offset can exceed
// its width, and a negative d stays in the first column. When null is returned, offset is not
// written.
CSystem* CRecogPageResult::FindColumnAt(int slot, std::int32_t d, std::int32_t& offset) const
{
    const int line = GetLineIndex(slot);
    if (line < 0 || line >= GetLineCount())
        return nullptr;
    CSystem* column = m_lines[std::size_t(line)];
    while (d >= column->GetNominalWidth()) {
        CSystem* next = NextColumn(column);
        if (!next)
            break;
        d -= column->GetNominalWidth();
        column = next;
    }
    offset = d;
    return column;
}

CMeasure* CRecogPageResult::GetMeasureAtX(int slot, std::int32_t x, std::int32_t& offset) const
{
    const TRecogLineGroup* group = GetLineGroup(slot);
    if (!group || !GetStaveEntry(slot))
        return nullptr;
    // x is already in the units of the column widths; only the group's left edge has to be
    // converted.
    const std::int32_t d = x - ToUnits(group->left);
    CSystem* column = d < 0 ? nullptr : FindColumnAt(slot, d, offset);
    // Beyond either end of the line there is no measure.
    if (!column || offset > column->GetNominalWidth())
        return nullptr;
    return ShownMeasure(column, GetStaveIndex(slot));
}

std::int32_t CRecogPageResult::GetContentStart(const CMeasure* measure) const
{
    const auto found = m_contentStart.find(measure);
    return found == m_contentStart.end() ? 0 : found->second;
}

// The start only moves right: an offset smaller than the stored one changes nothing.
void CRecogPageResult::WidenContentStart(CMeasure* measure, std::int32_t offset)
{
    if (measure)
        m_contentStart[measure] = std::max(GetContentStart(measure), offset);
}

// Maps the space after the content start to 0..32768. With a nominal width of 1000 and a start of
// 200, offset 600 gives 400 * 32768 / 800 = 16384. The result is not clamped, so an offset before
// the start comes out negative. The product needs 64 bits: it passes the 32-bit range from 65536
// units after the start.
std::int32_t CRecogPageResult::PageXToPosition(const CMeasure* measure, std::int32_t offset) const
{
    if (!measure)
        return 0;
    const std::int32_t start = GetContentStart(measure);
    // Signatures that fill the whole measure leave no room: everything stands at their end.
    const std::int64_t room = std::int64_t(measure->GetSystemNominalWidth()) - start;
    if (room <= 0)
        return offset >= start ? 32768 : 0;
    return std::int32_t((std::int64_t(offset) - start) * 32768 / room);
}

// Gives the barline at x, splitting the column there if need be. Closer than half the first
// stave's height to an edge, the column's own barline is returned, so that no sliver of a column
// is made; the start edge is tested first. Otherwise a new system after the column takes the
// right-hand part.
CBarlineChunk* CRecogPageResult::AddBarline(int slot, int x)
{
    const TRecogLineGroup* group = GetLineGroup(slot);
    if (!group || group->Count() < 1 || !m_part)
        return nullptr;
    std::int32_t offset = 0;
    CSystem* column = FindColumnAt(slot, ToUnits(x), offset);
    if (!column)
        return nullptr;
    const std::int32_t h = ToUnits(group->At(0)->Height()) / 2;
    const std::int32_t width = column->GetNominalWidth();
    if (offset < h)
        return column->GetStartBarline();
    if (width - offset < h)
        return column->GetEndBarline();
    CSystemManager& grid = m_part->GetSystemManager();
    const std::uint32_t systemId = NewId();
    CSystem* made = grid.InsertSystem(systemId, NewId(), grid.IndexOfSystem(column) + 1, true);
    // Goes by the grid's staves, not the shown ones: a hidden staff gets its measure in the new
    // column too.
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        auto* measure = new CMeasure(NewId());
        measure->AttachToGrid(made, grid.GetStaff(s));
        CMeasure* old = column->GetMeasureAt(s);
        if (!old)
            continue;
        for (int p : {0, 1, 2})
            measure->SetParam(p, old->GetParam(p));
        measure->SetStaffLines(old->GetParam(4));
        measure->SetShown(old->IsShown());
        CRecogRect area = old->GetRecogRect();
        if (area.HasPage() && width > 0) {
            // The page area is cut in proportion to the offset: left 100, right 500 and offset 300
            // of width 1200 give 100 + 400 * 300 / 1200 = 200.
            const std::uint32_t split =
                area.m_left + std::uint32_t(std::int64_t(area.m_right - area.m_left) * offset / width);
            CRecogRect left = area;
            left.m_right = split;
            old->SetRecogRect(left);
            area.m_left = split;
            measure->SetRecogRect(area);
        }
    }
    // The two widths add up to the old one, so the columns after them keep their place in the
    // line.
    made->SetWidth(width - offset);
    column->SetWidth(offset);
    return made->GetStartBarline();
}

// Appends to the list without clearing it, column by column from the line's first.
void CRecogPageResult::CollectLineElements(int slot, std::vector<CMeasureChunk*>& list) const
{
    const int line = GetLineIndex(slot);
    if (line < 0 || line >= GetLineCount() || !GetStaveEntry(slot))
        return;
    for (const CSystem* column = m_lines[std::size_t(line)]; column; column = NextColumn(column))
        if (const CMeasure* measure = ShownMeasure(column, GetStaveIndex(slot)))
            list.insert(list.end(), measure->GetChunks().begin(), measure->GetChunks().end());
}

// Asks for a line's first column and no other event earlier in the measure; one at the same
// position does not count against the element.
bool CRecogPageResult::IsAtLineStart(const CMeasureChunk* element) const
{
    const CMeasure* measure = element ? element->GetMeasure() : nullptr;
    if (!measure || LineOfColumn(measure->GetSystem()) < 0)
        return false;
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
        if (event != element && event->GetPosition() < element->GetPosition())
            return false;
    return true;
}

// The mirror of IsAtLineStart: the column must be the last of its line, with no other event at a
// later position.
bool CRecogPageResult::IsAtLineEnd(const CMeasureChunk* element) const
{
    const CMeasure* measure = element ? element->GetMeasure() : nullptr;
    if (!measure || !measure->GetSystem() || NextColumn(measure->GetSystem()))
        return false;
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
        if (event != element && event->GetPosition() > element->GetPosition())
            return false;
    return true;
}
