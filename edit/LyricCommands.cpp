/*
 * Finds the columns a line of syllables passes through and changes the lyrics on them. The lookups
 * build on one filter, lyricColumnsOf, so stepping from column to column and finding the first one
 * agree on which columns count. The row lookups then tell where such a column stands on the page.
 * The changing commands go through the context's transaction; setSyllable opens no step and needs
 * the caller's, while the others open their own.
 */
#include "edit/LyricCommands.h"

#include "elements/HitAreaPool.h"
#include "elements/LyricEntry.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

namespace vl::edit {

namespace {

constexpr UINT kLyricStep = 44129;

} // namespace

std::vector<CVerticalEventChunk*> lyricColumnsOf(const CMeasure& measure)
{
    std::vector<CVerticalEventChunk*> columns;
    if (!measure.IsShown())
        return columns;
    for (CVerticalEventChunk* column : measure.GetVerticalEvents())
        if (!column->GetGrace() && !column->IsHidden())
            columns.push_back(column);
    return columns;
}

CVerticalEventChunk* firstLyricColumn(const std::vector<CMeasure*>& measures)
{
    for (const CMeasure* measure : measures)
        if (const auto columns = lyricColumnsOf(*measure); !columns.empty())
            return columns.front();
    return nullptr;
}

// Looks first in the column's own measure, then walks the staff's measures in the same direction,
// passing over those without lyric columns. From the last column of measure 4 with direction 1, an
// empty measure 5 is skipped and the first column of measure 6 is returned.
CVerticalEventChunk* neighbourLyricColumn(const CVerticalEventChunk& column, int direction)
{
    const CMeasure* measure = column.GetMeasure();
    const CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!staff)
        return nullptr;
    const std::vector<CVerticalEventChunk*> own = lyricColumnsOf(*measure);
    const auto at = std::find(own.begin(), own.end(), &column);
    // A grace or hidden column isn't in the filtered list; the search then goes straight on to the
    // neighbouring measures.
    if (at != own.end()) {
        const auto index = (at - own.begin()) + direction;
        if (index >= 0 && index < static_cast<std::ptrdiff_t>(own.size()))
            return own[static_cast<size_t>(index)];
    }
    for (int m = staff->IndexOfMeasure(measure) + direction; m >= 0 && m < staff->GetMeasureCount();
         m += direction) {
        const CMeasure* other = staff->GetMeasureAt(m);
        const std::vector<CVerticalEventChunk*> columns =
            other ? lyricColumnsOf(*other) : std::vector<CVerticalEventChunk*>{};
        // Going back enters a measure from its end, so its last column is the nearest one.
        if (!columns.empty())
            return direction > 0 ? columns.front() : columns.back();
    }
    return nullptr;
}

CLineStaff* rowOfMeasure(const CPart& part, const CMeasure* measure)
{
    for (int p = 0; p < part.GetPageCount(); ++p) {
        const CLayoutPage* page = part.GetPage(p);
        // A null page, like a null line below, ends its inner loop at once and the search goes on
        // with the next.
        for (int l = 0; page && l < page->GetLineCount(); ++l) {
            const CLayoutLine* line = page->GetLine(l);
            for (int r = 0; line && r < line->GetRowCount(); ++r) {
                CLineStaff* row = line->GetRow(r);
                const auto& measures = row->GetMeasures();
                if (std::find(measures.begin(), measures.end(), measure) != measures.end())
                    return row;
            }
        }
    }
    return nullptr;
}

std::optional<LONG> columnXInRow(CLineStaff& row, const CVerticalEventChunk* column)
{
    // The areas are read only after this, since their positions come from the layout.
    row.EnsureLaidOut();
    for (int index : row.GetAreas())
        if (const CLayoutArea* area = row.GetAreaPool()->Get(index); area && area->m_owner == column)
            return area->m_kind;
    return std::nullopt;
}

void setSyllable(const CEditContext& context, CVerticalEventChunk& column, int line, const CString& text,
                 char separator)
{
    column.ChangeLyric(context.transaction(), line, text, separator);
}

void insertLyricLine(const CEditContext& context, const std::vector<CMeasure*>& measures, int line)
{
    CEditStep step(context, kLyricStep);
    // With kLastLyricLine at 9 a measure holds at most ten lines: one with nine still opens a
    // tenth, one with ten is left as it is while the others shift.
    for (CMeasure* measure : measures)
        if (measure->GetLyricLineCount() < kLastLyricLine + 1)
            measure->InsertLyricLine(context.transaction(), line);
}

void unjoinSyllable(const CEditContext& context, CVerticalEventChunk& column, int line,
                    const std::vector<CMeasure*>& measures, bool dropEmptyLine)
{
    CEditStep step(context, kLyricStep);
    // A space is the separator that joins nothing, so a syllable already ending in one, or an
    // empty one, records no change.
    if (const CLyricEntry entry = column.GetLyric(line); !entry.IsEmpty() && entry.m_separator != ' ')
        column.ChangeLyric(context.transaction(), line, entry.m_text, ' ');
    // For an empty list of measures the test holds, but the loop then has nothing to delete.
    if (dropEmptyLine && std::all_of(measures.begin(), measures.end(),
                                     [&](const CMeasure* m) { return m->IsLyricLineEmpty(line); }))
        for (CMeasure* measure : measures)
            measure->DeleteLyricLine(context.transaction(), line);
}

void extendSyllableOver(const CEditContext& context, CVerticalEventChunk& next, int line)
{
    CEditStep step(context, kLyricStep);
    next.ChangeLyric(context.transaction(), line, "_", '_');
}

} // namespace vl::edit
