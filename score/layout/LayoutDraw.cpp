// Drawing of layout pages, lines and staff rows: the geometry they register with the drawing context
// before any drawing or hit test, the page furniture, brackets and part names of a line, and each row's
// staff lines and laid-out elements.

#include "elements/HitAreaPool.h"
#include "elements/VisitingVe.h"
#include "host/LayoutCursor.h"
#include "host/ScoreHost.h"
#include "host/settings/PropertiesOwner.h"
#include "render/ScoreDrawContext.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "score/records/TextLines.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr UINT kShowMarginsPref = 66;
constexpr UINT kPrintColoursPref = 1539;
constexpr UINT kPartNamesSetting = 8240;
constexpr UINT kPageNumbersSetting = 8244;
constexpr UINT kPageNumberHorizontalSetting = 8245;
constexpr UINT kPageNumberVerticalSetting = 8246;
constexpr UINT kLyricAppearanceSetting = 8247;
// These bits stay clear of 1, 2 and 16, which drawListed adds for an owner's selected, highlighted
// and hidden states.
constexpr DWORD kActiveRow = 8, kBlack = 128, kDisplayMode1 = 4096, kDisplayMode2 = 8192;

// The stretches of an ossia row's spanners, where its staff exists, in layout units from the row's x.
std::vector<std::pair<int, int>> ossiaColumns(const CLineStaff& row)
{
    std::vector<std::pair<int, int>> columns;
    for (const CLineStaff::OssiaRange& range : row.GetOssiaRanges())
        columns.emplace_back(range.start, range.end);
    return columns;
}

// Null when a link from part to score to host to settings is missing, or when the settings carry
// no preferences, so callers need a single test.
const IPropertiesOwner* documentSettings(const CPart* part)
{
    const CScore* score = part ? part->GetScore() : nullptr;
    IScoreHost* host = score ? score->GetDocument() : nullptr;
    const IPropertiesOwner* owner = host ? host->GetDocumentSettings() : nullptr;
    return owner && owner->GetPreferences() ? owner : nullptr;
}

// The fallback stands in when no settings can be reached; otherwise the result is whatever
// GetPrefInt returns for the id.
int documentSetting(const CPart* part, UINT id, int fallback)
{
    const IPropertiesOwner* owner = documentSettings(part);
    return owner ? owner->GetPrefInt(id) : fallback;
}

int programSetting(UINT id, int fallback)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    return program && program->GetPreferences() ? program->GetPrefInt(id) : fallback;
}

const CPart* partOfLine(const CLayoutLine& line)
{
    return line.GetPage() ? line.GetPage()->GetPart() : nullptr;
}

} // namespace

// ---- Geometry ----

void CLayoutPage::RegisterGeometry(CScoreDrawContext& context)
{
    // The page is added before its lines, and each line adds its rows from the top down, so the
    // context receives the geometry in reading order.
    context.AddPage(this, m_width, m_height, m_left, m_top, m_right, m_bottom, m_titleHeight,
                    m_composerHeight, EndsFacingRow());
    for (const auto& line : m_lines)
        line->RegisterGeometry(context);
}

void CLayoutLine::RegisterGeometry(CScoreDrawContext& context)
{
    // The inner margin is counted twice, here above the first row and again below the last, while
    // the top space is counted once.
    context.AdvanceRunningY(m_topSpace + m_innerMargin);
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r]->RegisterGeometry(context, static_cast<int>(r));
    context.AdvanceRunningY(m_innerMargin);
    // The boxes follow the rows as they stand now; they are built when something asks for them.
    ReleaseStaffBoxes();
    m_staffBoxesOwed = true;
}

void CLineStaff::RegisterGeometry(CScoreDrawContext& context, int index)
{
    // A row without a line registers as a line of one: with index 0 it is both first and last. In
    // a line of three rows, count - index gives 3, 2 and 1, the rows from this one down.
    const int count = m_line ? m_line->GetRowCount() : 1;
    // A row joins the barline from the row above unless it starts its barline group, and lets it pass
    // to the row below unless it ends it.
    const bool member = (m_groupFlags & CStaff::kBracket) != 0;
    const bool join = member && !(m_groupFlags & CStaff::kBracketBegin);
    const bool pass = member && !(m_groupFlags & CStaff::kBracketEnd);
    // An ossia row exists only over its ossia stretches: barlines and repeat dots leave it out elsewhere.
    const bool partial = IsOssia();
    // The stretches are read in the call below, so an ossia row has to be laid out by now. Other
    // rows pass an empty list and can wait until they are drawn.
    if (partial && !m_laidOut)
        Layout();
    context.AddStaff(GetStaffIndex(), this, m_line ? m_line->GetLeftIndent() : 0, m_sizes.spaceAbove,
                     m_sizes.lineSpacing, m_sizes.spaceBelow, count - index, join, pass, index == 0,
                     index + 1 == count, partial,
                     partial ? ossiaColumns(*this) : std::vector<std::pair<int, int>>{}, m_sizes.topStep,
                     m_sizes.bottomStep);
}

void CLayoutPage::UpdateGeometry(CScoreDrawContext& context)
{
    for (const auto& line : m_lines)
        line->UpdateGeometry(context);
}

void CLayoutLine::UpdateGeometry(CScoreDrawContext& context)
{
    for (const auto& row : m_rows)
        row->UpdateGeometry(context);
}

void CLineStaff::UpdateGeometry(CScoreDrawContext& context)
{
    // CurrentStaff answers for the selected staff, so the selection and the update have to come
    // before the record is read.
    context.SelectStaff(this);
    context.UpdateStaffGeometry();
    const CScoreDrawContext::StaffRecord* record = context.CurrentStaff();
    // The standard spacing at this zoom; a zoom that truncates it to nothing keeps the full size.
    const int standard = static_cast<int>(CMeasure::kDefaultSpacing * context.GetZoom() * 0.01);
    // Whole percent of the standard spacing: a recorded space of 6 against a standard of 8 gives
    // 600 / 8 = 75. Without a record the row counts as full size, and the test on standard also
    // keeps the division from dividing by zero.
    m_geometry.sizePercent = record && standard > 0 ? record->space * 100 / standard : 100;
    // The row starts with no width; Draw moves rightX on as it passes each measure.
    m_geometry.leftX = m_geometry.rightX = context.GetCurrentX();
    // Dividing by 200 applies the zoom percentage and the halving together: a height of 80 at zoom
    // 50 gives 20, half of the scaled 40. The zoom loses its fraction here.
    m_geometry.middleY =
        record ? record->topY + GetStaffHeight() * static_cast<int>(context.GetZoom()) / 200 : 0;
}

// ---- Pages ----

void CLayoutPage::Draw(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD flags)
{
    // The record comes from the context's registered pages; without one there is no place to draw
    // at, and the page is left out.
    const int index = context.IndexOfPage(this);
    const CScoreDrawContext::PageRecord* record = context.GetPage(index);
    if (!record)
        return;
    // The title and the composer are drawn on the current page: this one, whatever row was selected last.
    context.BeginPage(this);
    // Drawing without a cursor counts as printing, so the frame and the margins are left out then
    // too.
    const bool printing = !cursor || cursor->IsPrinting();
    if (!printing)
        context.RenderPageFrame(this, false);
    // The margin preference decides outside the view state. Within it the preference is ignored
    // and the part's parameter 0 has to be 5.
    if (cursor && !printing &&
        ((!cursor->IsViewState() && programSetting(kShowMarginsPref, 0) != 0) ||
         (cursor->IsViewState() && m_part && m_part->GetParam(0) == 5)))
        context.RenderPageMargins(this, m_top, m_bottom, m_left, m_right);

    // A setting of 2 leaves numbers out, 1 leaves them out on the part's first page, and other
    // values, the fallback 0 included, show them on every page.
    const int numbers = documentSetting(m_part, kPageNumbersSetting, 0);
    const bool firstPage = m_part && m_part->IsFirstPage(this);
    if (numbers != 2 && !(numbers == 1 && firstPage)) {
        const bool atTop = documentSetting(m_part, kPageNumberVerticalSetting, 1) == 0;
        const int horizontal = documentSetting(m_part, kPageNumberHorizontalSetting, 2);
        // Inside and outside mirror each other by slot: inside gives 1 in slot 2 and -1 elsewhere,
        // outside the reverse. The fallback 2 has no case of its own and keeps 0.
        int alignment = 0;
        switch (horizontal) {
        case 0:
            alignment = -1;
            break;
        case 1:
            alignment = 1;
            break;
        case 3: // inside
            alignment = m_slot == 2 ? 1 : -1;
            break;
        case 4: // outside
            alignment = m_slot == 2 ? -1 : 1;
            break;
        default:
            break;
        }
        // The number stands half the margin away: a top margin of 100 gives a distance of 50. The
        // stored page number counts from zero, hence the + 1 in the call.
        const int distance = atTop ? m_top / 2 : m_bottom / 2;
        context.RenderPageNumber(this, atTop, distance, m_left, m_right, alignment, m_pageNumber + 1);
    }

    // A non-null score was reached through m_part, so the title and composer code below uses
    // m_part without testing it again.
    const CScore* score = m_part ? m_part->GetScore() : nullptr;
    if (score && m_titleHeight > 0) {
        CString title = score->GetTitle();
        // The part's name is added when the score has several parts and this one is named, so that
        // their pages can be told apart.
        if (score->GetPartCount() > 1 && !m_part->GetName().IsEmpty())
            title += " - " + m_part->GetName();
        context.RenderPageTitle(m_titleHeight + static_cast<int>(m_part->GetParam(2)), CTextLines(title, 2));
    }
    // The title's height is included so that the composer comes below it: heights of 60 and 20
    // with a zero parameter 3 give 80.
    if (score && m_composerHeight > 0)
        context.RenderPageHeaderRight(m_titleHeight + m_composerHeight +
                                          static_cast<int>(m_part->GetParam(3)),
                                      CTextLines(score->GetComposer(), 3));

    // Rows take their left edge from the current x when they update their geometry, so it has to
    // be set before the lines are drawn.
    context.SetCurrentX(record->rect.left + m_left);
    // The band is drawn before the lines so that they are painted over it. An empty line has no
    // first and last row to span.
    if (cursor && cursor->GetCursorPage() == this && cursor->GetCursorLine() && cursor->GetLineBand()) {
        const CLayoutLine* line = cursor->GetCursorLine();
        if (line->GetRowCount() > 0)
            context.RenderSystemBackground(line->GetFirstStaffRow(), line->GetLastStaffRow());
    }
    for (const auto& line : m_lines)
        line->Draw(context, cursor, flags);
}

// ---- Lines ----

void CLayoutLine::Draw(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD flags)
{
    // Besides saving work, this guards the m_rows.back() call further down, which needs at least
    // one row.
    if (m_rows.empty())
        return;
    const CPart* part = partOfLine(*this);

    // Brackets and braces of the staff groups; a brace beside a bracket moves out of its way.
    const CLineStaff* bracketStart = nullptr;
    // The kBrace flags open and close a bracket, the kGrand flags a brace. An end with no start in
    // the rows above it draws nothing.
    int braceStart = -1;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const CLineStaff* row = m_rows[r].get();
        const std::uint32_t group = row->GetGroupFlags();
        if (group & CStaff::kBraceBegin)
            bracketStart = row;
        if ((group & CStaff::kBraceEnd) && bracketStart)
            context.RenderStaffGroupBracket(bracketStart, row);
        if (group & CStaff::kGrandBegin)
            braceStart = static_cast<int>(r);
        if ((group & CStaff::kGrandEnd) && braceStart >= 0) {
            // One row with a bracket flag within the brace's span is enough: for a brace over rows
            // 1 and 2, a flag on row 2 alone makes it nested.
            bool nested = false;
            for (size_t j = static_cast<size_t>(braceStart); j <= r; ++j)
                nested = nested || (m_rows[j]->GetGroupFlags() &
                                    (CStaff::kBrace | CStaff::kBraceBegin | CStaff::kBraceEnd)) != 0;
            context.RenderStaffBrace(m_rows[static_cast<size_t>(braceStart)].get(), row, nested);
        }
    }

    // Part names before the rows of regular staves.
    const int names = documentSetting(part, kPartNamesSetting, 0);
    const bool firstLine = IsFirstLineOfPart();
    const CLayoutPage* page = GetPage();
    // A line that has no page counts its names offset from zero instead of from the left margin.
    const LONG namesX = (page ? page->m_left : 0) + m_namesOffset;
    CString previousName;
    for (const auto& row : m_rows) {
        const CStaff* staff = row->GetStaff();
        if (!staff || row->IsOssia())
            continue;
        CString text;
        bool shortName = false;
        // Value 0 gives full names on the part's first line and abbreviations after it, 1 full
        // names on the first line alone, 2 abbreviations on every line, 3 abbreviations on the
        // first line alone, 4 numbers. Text left empty draws no name.
        switch (names) {
        case 0:
            text = firstLine ? staff->GetName() : staff->GetAbbreviation();
            shortName = !firstLine;
            break;
        case 1:
            if (firstLine)
                text = staff->GetName();
            break;
        case 2:
            text = staff->GetAbbreviation();
            shortName = true;
            break;
        case 3:
            if (firstLine) {
                text = staff->GetAbbreviation();
                shortName = true;
            }
            break;
        case 4:
            // The staff's number among the part's regular staves, also where a staff above is hidden here.
            text.Format("%i.", staff->GetMainStaffIndex() + 1);
            break;
        default:
            break;
        }
        // A grand staff is one instrument: its name stands once, beside its first staff.
        const bool repeated =
            (staff->GetGroupingFlags() & (CStaff::kGrand | CStaff::kGrandBegin)) == CStaff::kGrand &&
            text == previousName;
        // Kept for suppressed names as well, so that in a grand staff of three equally named
        // staves the third is still found repeated. Numbers differ from staff to staff, so with
        // setting 4 each staff of the group shows its own.
        previousName = text;
        if (!text.IsEmpty() && !repeated)
            context.RenderPartName(row.get(), text, static_cast<int>(namesX), shortName);
    }

    // Every row draws its measures and staff lines before any row draws its areas, so an element
    // reaching onto a neighbouring row is painted over that row's lines.
    context.PushX();
    for (const auto& row : m_rows)
        row->Draw(context, cursor, flags);
    const bool lyrics = documentSetting(part, kLyricAppearanceSetting, 0) == 0;
    // The tempo curve is drawn once a line, on the first row that is not an ossia. With ossia rows
    // alone this stays null and no row matches it.
    const CLineStaff* tempoRow = nullptr;
    for (const auto& row : m_rows) {
        if (!row->IsOssia()) {
            tempoRow = row.get();
            break;
        }
    }
    for (const auto& row : m_rows) {
        row->DrawAreas(context, cursor, flags);
        if (lyrics)
            row->DrawLyrics(context, cursor, flags);
        if (cursor && cursor->IsVelocityMode())
            row->DrawVelocityBars(context);
        if (cursor && cursor->IsTempoMode() && row.get() == tempoRow)
            row->DrawTempoCurve(context, row->GetDrawGeometry(),
                                m_systems.empty() ? nullptr : m_systems.front().system);
    }
    // Areas that belong to the line as a whole are taken from its last row, once, after the areas
    // of all rows.
    m_rows.back()->DrawLineAreas(context, cursor, flags);
    // Handles come last so that nothing else in the line covers them, and they appear on the
    // cursor's row alone.
    if (cursor && !cursor->IsPrinting() && cursor->IsHandleMode() && cursor->GetCursorLine() == this) {
        for (const auto& row : m_rows) {
            if (row.get() == cursor->GetCursorRow())
                row->DrawHandles(context);
        }
    }
    context.PopX();
}

// ---- Rows ----

DWORD CLineStaff::ColourFlags(const CLineStaff* row, const ILayoutCursor* cursor)
{
    if (cursor && !cursor->IsPrinting() && !cursor->IsViewState()) {
        DWORD flags = cursor->IsRowActive(row) ? kActiveRow : 0;
        if (cursor->GetDisplayMode(0))
            flags |= kDisplayMode1;
        if (cursor->GetDisplayMode(1))
            flags |= kDisplayMode2;
        return flags;
    }
    // Printing, the view state and drawing without a cursor end here: the colour preference picks
    // the active row's colours or plain black, and the display modes do not count.
    return programSetting(kPrintColoursPref, 0) != 0 ? kActiveRow : kBlack;
}

void CLineStaff::Draw(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD)
{
    context.PushX();
    context.SelectStaff(this);
    if (!m_laidOut)
        Layout();
    UpdateGeometry(context);
    const DWORD colours = ColourFlags(this, cursor);
    // The low byte alone goes in, as a signed value: kActiveRow stays 8, kBlack turns from 128
    // into -128, and the display mode bits drop out. Measures still get the full flags.
    context.PushElementColors(static_cast<signed char>(colours & 0xFF), -1, 0);
    const LONG rowX = context.GetCurrentX();
    const int mode = cursor && !cursor->IsPrinting() ? 0 : -1;
    // An ossia row's staff lines stop where its ossia stretches end, also inside a measure.
    const bool partial = IsOssia();
    if (partial)
        context.ClipToColumns(ossiaColumns(*this));
    LONG x = 0;
    for (CMeasure* measure : m_measures) {
        measure->Draw(context, x, colours);
        if (measure->IsShown()) {
            context.SetCurrentX(rowX + x);
            measure->DrawStaffLines(context, mode, false);
            // Heads of the staves above and below that reach onto this staff take its ledger lines; their
            // x counts from the row's start, as in the rows they belong to.
            context.SetCurrentX(rowX);
            for (CMeasureChunk* element : measure->GetChunks())
                if (const auto* visitor = dynamic_cast<const CVisitingVe*>(element))
                    visitor->DrawLedgerLinesOnStaff(context, visitor->GetStaffOffset());
        }
        // A measure that is not shown still takes up its width, which keeps later ones in place.
        // With widths 300 and 250 the second measure starts at 300 and rightX ends at rowX + 550.
        x += measure->GetSystemWidth();
        m_geometry.rightX = rowX + x;
    }
    // Ended while the clip is still set, so that staff lines this call may draw also stay within
    // the ossia stretches.
    context.EndStaffLines();
    if (partial)
        context.ClearClip();
    context.PopElementColors(1);
    context.PopX();
}

namespace {

// Draws each listed area's owner once for the area, in the row's staff at the row's origin.
void drawListed(CScoreDrawContext& context, CLineStaff& row, const std::vector<int>& list,
                const ILayoutCursor* cursor, DWORD flags)
{
    CHitAreaPool* pool = row.GetAreaPool();
    if (!pool)
        return;
    // Without a cursor hidden owners are skipped, so they do not print in that case.
    const bool showHidden = cursor && (cursor->GetDisplayFlags() & ILayoutCursor::kShowHidden);
    for (int index : list) {
        const CLayoutArea* area = pool->Get(index);
        CChunk* owner = area ? area->m_owner : nullptr;
        if (!owner || (cursor && cursor->SkipsArea(area)) || (owner->IsHidden() && !showHidden))
            continue;
        // Selected again for each area, because the owner drawn before may have left another staff
        // selected.
        context.SelectStaff(&row);
        context.UpdateStaffGeometry();
        // A selected and highlighted owner on the active row gets 8 | 1 | 2 = 11.
        const DWORD state = flags | (owner->IsSelected() ? 1 : 0) | (owner->IsHighlighted() ? 2 : 0) |
                            (owner->IsHidden() ? 16 : 0);
        owner->Draw(context, area, state);
    }
}

} // namespace

void CLineStaff::DrawAreas(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD)
{
    context.PushX();
    drawListed(context, *this, m_areas, cursor, ColourFlags(this, cursor));
    context.PopX();
}

void CLineStaff::DrawLineAreas(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD)
{
    context.PushX();
    // These areas span the line, so neither the active row nor the colour preference matters: on
    // screen they use the active colours, in print black.
    drawListed(context, *this, m_lineAreas, cursor, cursor && !cursor->IsPrinting() ? kActiveRow : kBlack);
    context.PopX();
}

void CLineStaff::DrawLyrics(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD)
{
    context.PushX();
    drawListed(context, *this, m_lyricAreas, cursor, ColourFlags(this, cursor));
    context.PopX();
}

void CLineStaff::DrawHandles(CScoreDrawContext& context)
{
    CLayoutNodePool* pool = m_nodePool;
    if (!pool)
        return;
    // Handles are prepared when first drawn, and this has to happen before m_handles is walked
    // below.
    if (!m_handlesPrepared)
        PrepareHandles();
    context.SelectStaff(this);
    context.UpdateStaffGeometry();
    for (int index : m_handles) {
        if (CLayoutNode* node = pool->Get(index)) {
            CPoint point;
            context.RenderLayoutHandle(node->m_x, node->m_y, &point);
            // Where the user sees the handle is where a press picks it.
            node->m_drawn = point;
        }
    }
}
