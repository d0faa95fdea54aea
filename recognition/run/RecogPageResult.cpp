/*
 * Builds the score grid of a page from its recognized staves: joined stave records become one
 * measure column, and their pixel geometry becomes indents, spacing, staff line counts and
 * grouping flags. The calls run BeginPart, BeginPage, AddStaves, EndPage. AddLine appends each
 * column to m_lines and a matching group to m_layout; SetVerticalDistances then walks both in
 * parallel, so their indices have to agree. Until EndPage, indents and the outermost distances
 * count from the page edges; EndPage moves the shared part into the page template's margins and
 * leaves each line the remainder.
 */
#include "recognition/run/RecogPageResult.h"

#include "elements/BarlineChunk.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageJob.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/records/GuchLibrary.h"

#include <algorithm>
#include <cstdlib>

// The page score's document: the page's own id counter, the real document's settings (read only while
// the run lasts), no palette and no MIDI song.
class CRecogPageResult::PageHost final : public IScoreHost
{
public:
    // Both pointers are borrowed. The score is set later through SetScore, so GetScore returns
    // null until then.
    PageHost(IScoreHost* document, std::uint32_t* counter) : m_document(document), m_counter(counter) {}
    CScore* GetScore() const override { return m_score; }
    std::uint32_t* GetIdCounter() override { return m_counter; }
    IPropertiesOwner* GetDocumentSettings() override
    {
        return m_document ? m_document->GetDocumentSettings() : nullptr;
    }
    CPaletteStateRecord* GetPaletteStateRecord() override { return nullptr; }
    IMidiSongHost* GetMidiSongHost() override { return nullptr; }
    void SetScore(CScore* score) { m_score = score; }

private:
    IScoreHost* m_document;
    std::uint32_t* m_counter;
    CScore* m_score = nullptr;
};

// The host gets only the address of m_idCounter, which is declared after m_host and not yet
// initialized here, so the PageHost constructor must not read through it.
CRecogPageResult::CRecogPageResult(IScoreHost* document, std::uint32_t runOption)
    : m_host(std::make_unique<PageHost>(document, &m_idCounter)), m_score(std::make_unique<CScore>()),
      m_runOption(runOption)
{
    m_score->SetDocument(m_host.get());
    m_host->SetScore(m_score.get());
    // The transaction shares the id counter with the host and NewId, and stays open until the
    // destructor ends it.
    m_transaction = std::make_unique<CUndoTransaction>(m_host.get(), nullptr, &m_idCounter);
    m_transaction->SetScoreOverride(m_score.get());
    m_transaction->Begin(0);
    m_partLinking = Setting(kPartLinkingSetting);
}

// The order matters: the transaction refers to the score and the host, so it is ended and
// destroyed while both exist. The score goes next, and m_host, which the score points to, is
// destroyed after this body.
CRecogPageResult::~CRecogPageResult()
{
    if (m_transaction->IsOpen())
        m_transaction->End();
    m_transaction.reset();
    m_layout.reset();
    m_score.reset();
}

// Gives -1 when there are no program settings. For part linking that counts as non-zero, so staves
// then pair from the top.
int CRecogPageResult::Setting(UINT id) const
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    return settings ? settings->GetSettingInt(id) : -1;
}

std::uint32_t CRecogPageResult::NewId()
{
    // The first id is 1. When the counter wraps round, 0 is skipped, so 0 is never handed out.
    if (++m_idCounter == 0)
        ++m_idCounter;
    return m_idCounter;
}

std::int32_t CRecogPageResult::ToUnits(int pixels) const
{
    // The product is formed in 64 bits because pixels x 9144 can exceed 32 bits. At 300 dpi, 100
    // pixels give 3048 units; fractions are cut off toward zero.
    return std::int32_t(std::int64_t(pixels) * 9144 / std::max(m_dpi, 1));
}

// --- Life cycle -----------------------------------------------------------------------------------

void CRecogPageResult::BeginPart()
{
    m_part = new CPart(NewId());
    // Pages are laid out on the templates of the recognized pages, so lines break where they were printed.
    m_part->GetPageTemplates().SetLayoutMode(0);
    m_score->AddPart(m_part);
    // One measure column and no staves: the first line uses the column, its staves make the rows.
    const std::uint32_t systemId = NewId();
    // The system id is drawn in a statement of its own because C++ leaves the evaluation order of
    // arguments open; two NewId calls in one argument list could swap their ids.
    m_part->GetSystemManager().InsertSystem(systemId, NewId(), 0, false);
    m_state = 1;
    // The first BeginPage raises this to 0. m_pageCounter, which the statistics use, is not reset
    // here and runs on across parts.
    m_pageIndex = -1;
}

// Only forgets the pointers; nothing is deleted. Without a part, AddLine does nothing and
// GetStaveCount gives 0.
void CRecogPageResult::ReleasePart()
{
    m_part = nullptr;
    m_currentStem = nullptr;
    m_state = 0;
}

void CRecogPageResult::BeginPage(const TRecogPageJob* job, int pageNumber, const CPageTemplate& page, int dpi)
{
    m_state = 2;
    // The lines of the previous page stay readable after its EndPage and are dropped only here.
    m_lines.clear();
    m_placedTexts.clear();
    ++m_pageCounter;
    ++m_pageIndex;
    m_layout = std::make_unique<CRecogStaveLayout>();
    for (auto& cursor : m_cursors)
        cursor = Cursor();
    if (job && m_part)
        m_part->GetImages().SetImage(m_pageIndex, job->path, pageNumber - 1);
    m_pageTemplate = page;
    m_dpi = dpi > 0 ? dpi : 300;
}

void CRecogPageResult::AddStaves(const TStaveBlock& block)
{
    int i = 0;
    const int count = block.ValidCount();
    while (i < count)
        i = AddLine(block, i);
    // Has to wait for all lines, since the space between two staves is split between them and the
    // last stave takes what is left down to the page's foot.
    SetVerticalDistances();
    m_state = 3;
}

namespace {

int recordLines(const TStaveRecord& record)
{
    // The first slice stands for the whole stave; a stave whose first slice has no valid lines
    // counts as 0 lines, and its top and bottom rows are then 0.
    return TStaveRecord::ValidLineCount(record.slices[0]);
}

int topRow(const TStaveRecord& record)
{
    return recordLines(record) > 0 ? record.slices[0].lineY[0] : 0;
}

int bottomRow(const TStaveRecord& record)
{
    const int n = recordLines(record);
    return n > 0 ? record.slices[0].lineY[n - 1] : 0;
}

std::int16_t clamp16(int v)
{
    return std::int16_t(std::clamp(v, -32768, 32767));
}

} // namespace

// Turns the joined records from `first` on into one line and returns the index of the record after
// them. It returns the block's count when there is no part or `first` is out of range, which ends
// the loop in AddStaves.
int CRecogPageResult::AddLine(const TStaveBlock& block, int first)
{
    const int count = block.ValidCount();
    if (!m_part || first < 0 || first >= count)
        return count;
    int n = 1;
    // The join flag of a record ties it to the next one. With five records and the flag on records
    // 0 and 1, n becomes 3 and the next line starts at record 3. The block's last record is not
    // asked, as nothing follows it.
    while (first + n - 1 < count - 1 && (block.records[first + n - 1].systemFlags & kStaveJoinedBelow))
        ++n;
    const TStaveRecord& last = block.records[first + n - 1];
    const std::int32_t width = ToUnits(last.LastSlice().x - last.slices[0].x);

    CSystemManager& grid = m_part->GetSystemManager();
    // The grid grows to the largest line met so far. With part linking 0 new staves go in on top,
    // so the older ones keep their pairing from the bottom; otherwise they go in at the end. Each
    // column already there gets a measure on the new staff to keep the grid full.
    while (grid.GetMainStaffCount() < n) {
        CStaff* staff = grid.InsertStaff(NewId(), 0, m_partLinking == 0 ? 0 : grid.GetStaffCount());
        for (int c = 0; c < grid.GetSystemCount(); ++c) {
            auto* measure = new CMeasure(NewId());
            measure->AttachToGrid(grid.GetSystem(c), staff);
            measure->SetParam(0, 0);
            measure->SetParam(1, 0);
        }
    }
    CSystem* column = nullptr;
    // A lone column is reused for the page's first line; otherwise a new column is appended, with
    // a measure on every staff, including those the line will not show.
    if (m_lines.empty() && grid.GetSystemCount() == 1) {
        column = grid.GetSystem(0);
    } else {
        const std::uint32_t systemId = NewId();
        column = grid.InsertSystem(systemId, NewId(), grid.GetSystemCount(), false);
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            (new CMeasure(NewId()))->AttachToGrid(column, grid.GetStaff(s));
    }
    m_lines.push_back(column);
    SetShownStaves(column, n);
    column->SetWidth(width);

    TRecogLineGroup* group = m_layout ? m_layout->AddLineGroup() : nullptr;
    int leftmost = 0x7fffffff;
    for (int k = 0; k < n; ++k) {
        const TStaveRecord& record = block.records[first + k];
        const int lines = recordLines(record);
        int top = topRow(record), bottom = bottomRow(record);
        // Staves of fewer than four lines get the band of a five-line staff, so that page
        // positions around them still find it. One line with a line distance of 20 grows by 40
        // each way, to 80 in all. Only the layout entry is widened; the measure's own rectangle
        // below keeps the printed rows.
        if (lines < 4) {
            const int grow = ((5 - lines) * record.lineDistance) / 2;
            top -= grow;
            bottom += grow;
        }
        if (group)
            group->AddStaveEntry(clamp16(record.slices[0].x), clamp16(top), clamp16(record.LastSlice().x),
                                 clamp16(bottom), first + k, 0, lines, record.lineDistance);
        leftmost = std::min(leftmost, record.slices[0].x);
    }

    ++m_statistics.systems;
    const int page = std::max(m_pageCounter, 0);
    // The starting value 0x7fffffff makes the first line always the narrowest. The page kept is
    // that of the first line with the count; equal lines only raise the number.
    if (n < m_statistics.narrowestStaves) {
        m_statistics.narrowestStaves = n, m_statistics.narrowestCount = 1, m_statistics.narrowestPage = page;
    } else if (n == m_statistics.narrowestStaves) {
        ++m_statistics.narrowestCount;
    }
    if (n > m_statistics.widestStaves) {
        m_statistics.widestStaves = n, m_statistics.widestCount = 1, m_statistics.widestPage = page;
    } else if (n == m_statistics.widestStaves) {
        ++m_statistics.widestCount;
    }

    const std::int32_t indent = ToUnits(leftmost);
    column->SetParam(1, indent);
    // What is left to the right of the line on the page. Both side values are still measured from
    // the page edges until EndPage takes out the margins.
    column->SetParam(2, m_pageTemplate.m_width - indent - width - 1);

    const int columnIndex = grid.IndexOfSystem(column);
    int r = first;
    // Pairs the shown, non-ossia measures with the line's records from top to bottom; r moves on
    // only when a measure takes a record, so hidden staves use none up.
    for (int s = 0; s < column->GetMeasureCount() && r < first + n; ++s) {
        CMeasure* measure = column->GetMeasureAt(s);
        if (!measure || !measure->IsShown())
            continue;
        CStaff* staff = measure->GetStaff();
        if (!staff || staff->GetOssiaKind() != 0)
            continue;
        const TStaveRecord& record = block.records[r++];
        std::uint32_t flags = staff->GetGroupingFlags();
        // A join on one side clears only that side's bit and leaves the other as earlier lines set
        // it: flags 6 with only `below` become 2. No join sets both bits, joins on both sides
        // clear both.
        const bool below = record.rightEndFlags & 4, above = record.rightEndFlags & 8;
        if (below && !above)
            flags &= ~4u;
        else if (above && !below)
            flags &= ~2u;
        else if (!above && !below)
            flags |= 2u | 4u;
        else
            flags &= ~(2u | 4u);
        // These bits are only ever added, so they gather over the lines of a staff. For the first
        // word, 4 alone adds 16 and 32, 8 alone adds 16 and 64, and both together add just 16.
        const auto link = [&flags](std::int32_t word, std::uint32_t both, std::uint32_t four,
                                   std::uint32_t eight) {
            if (word & (4 | 8))
                flags |= both;
            if ((word & 4) && !(word & 8))
                flags |= four;
            if ((word & 8) && !(word & 4))
                flags |= eight;
        };
        link(record.firstLinkFlags, 16, 32, 64);
        link(record.secondLinkFlags, 0x100, 0x200, 0x400);
        staff->SetGroupingFlags(flags);

        const int lines = recordLines(record);
        CRecogRect area;
        area.m_page = std::int16_t(m_pageIndex);
        area.m_left = std::uint32_t(record.slices[0].x);
        area.m_top = std::uint32_t(topRow(record));
        area.m_right = std::uint32_t(record.LastSlice().x);
        area.m_bottom = std::uint32_t(bottomRow(record));
        measure->SetRecogRect(area);
        // The mean distance between staff lines: rows 100 to 180 with five lines give 20. A stave
        // with fewer than two lines has no gap to measure and takes the record's value.
        const int distance =
            lines > 1 ? (bottomRow(record) - topRow(record)) / (lines - 1) : record.lineDistance;
        measure->SetParam(2, ToUnits(distance));
        int staffLines = lines;
        // When no lines were read, the count comes from the same staff in the column before, which
        // is already filled in, or is 5 in the first column.
        if (staffLines == 0) {
            const CMeasure* previous =
                columnIndex > 0 ? grid.GetSystem(columnIndex - 1)->GetMeasureAt(s) : nullptr;
            staffLines = previous ? previous->GetParam(4) : 5;
        }
        measure->SetStaffLines(staffLines);
    }
    return first + n;
}

// Shows n main staves of a column and hides the rest, counting from the bottom with part linking
// 0, as AddLine inserts them. With three staves and n = 2 the top one is then hidden. Ossia staves
// are always hidden and do not count.
void CRecogPageResult::SetShownStaves(CSystem* column, int n)
{
    if (!column)
        return;
    const int count = column->GetMeasureCount();
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        CMeasure* measure = column->GetMeasureAt(m_partLinking == 0 ? count - 1 - i : i);
        if (!measure)
            continue;
        const bool ossia = measure->GetStaff() && measure->GetStaff()->GetOssiaKind() != 0;
        const bool show = !ossia && shown < n;
        if (show)
            ++shown;
        measure->SetShown(show);
    }
}

void CRecogPageResult::SetVerticalDistances()
{
    if (!m_layout)
        return;
    CMeasure* previous = nullptr;
    const TRecogStaveEntry* previousEntry = nullptr;
    const CStaff* staff = nullptr;
    // Runs through the staves of all lines as one sequence, so the last stave of a line is the
    // neighbour above the first stave of the next.
    for (int l = 0; l < m_layout->GetLineCount() && l < GetLineCount(); ++l) {
        const TRecogLineGroup* group = m_layout->GetLine(l);
        for (int k = 0; k < group->Count(); ++k) {
            const TRecogStaveEntry* entry = group->At(k);
            CMeasure* measure = ShownMeasure(m_lines[std::size_t(l)], k);
            if (!measure)
                continue;
            const int gap = previousEntry ? entry->top - previousEntry->bottom : entry->top;
            std::int32_t distance = ToUnits(gap);
            // Arriving at another staff drops the overlap noted for it earlier.
            if (measure->GetStaff() != staff) {
                staff = measure->GetStaff();
                m_overlap.erase(staff);
            }
            // Staves whose bands overlap get distance 0; the overlap is kept apart as a negative
            // length for GetStaffOverlap.
            if (distance < 0) {
                m_overlap[staff] = distance;
                distance = 0;
            }
            // The space is halved between the stave above and this one: 300 units give 150 each.
            // The first stave has none above and keeps its whole distance from the page's top.
            if (previous) {
                distance /= 2;
                previous->SetParam(1, distance);
            }
            measure->SetParam(0, distance);
            previous = measure;
            previousEntry = entry;
        }
    }
    if (previous && previousEntry)
        previous->SetParam(1, m_pageTemplate.m_height - ToUnits(previousEntry->bottom));
}

void CRecogPageResult::EndPage()
{
    m_state = 1;
    m_layout.reset();
    m_placedTexts.clear();
    for (auto& cursor : m_cursors)
        cursor = Cursor();
    if (!m_lines.empty()) {
        // The smallest indent on each side becomes the page margin and each line keeps the excess:
        // indents of 1000 and 1500 give a margin of 1000 and leave 0 and 500.
        std::int32_t left = 0x7fffffff, right = 0x7fffffff;
        for (CSystem* line : m_lines) {
            left = std::min(left, line->GetParam(1));
            right = std::min(right, line->GetParam(2));
        }
        m_pageTemplate.m_left = left;
        m_pageTemplate.m_right = right;
        for (CSystem* line : m_lines) {
            line->SetParam(1, line->GetParam(1) - left);
            line->SetParam(3, 2286 - left);
            line->SetParam(2, line->GetParam(2) - right);
        }
        const auto edgeMeasure = [](const CSystem* column, bool top) -> CMeasure* {
            const int count = column->GetMeasureCount();
            for (int i = 0; i < count; ++i)
                if (CMeasure* measure = column->GetMeasureAt(top ? i : count - 1 - i);
                    measure && measure->IsShown())
                    return measure;
            return nullptr;
        };
        if (CMeasure* first = edgeMeasure(m_lines.front(), true)) {
            // The top margin is at most 6858 units, three quarters of an inch; the excess stays
            // above the first staff. A distance of 8000 splits into 6858 and 1142.
            const std::int32_t margin = std::min(first->GetParam(0), 6858);
            m_pageTemplate.m_top = margin;
            first->SetParam(0, first->GetParam(0) - margin);
        }
        if (CMeasure* last = edgeMeasure(m_lines.back(), false)) {
            // The last staff first keeps four line distances below it, then the margin takes up to
            // 6858. With a line distance of 600, a space of 10000 gives a margin of 6858, 5000
            // gives 2600 and 2000 gives 0.
            const std::int32_t four = 4 * last->GetParam(2);
            const std::int32_t margin = std::max(0, std::min(four + 6858, last->GetParam(1)) - four);
            m_pageTemplate.m_bottom = margin;
            last->SetParam(1, last->GetParam(1) - margin);
        }
    }
    // Comes after the margins are worked out, so the part receives the finished template. A page
    // without lines passes on the one given to BeginPage.
    if (m_part)
        m_part->GetPageTemplates().AddRecognizedPage(m_pageTemplate);
    ++m_statistics.pages;
    m_contentStart.clear();
}

int CRecogPageResult::GetStaveCount() const
{
    return m_part ? m_part->GetSystemManager().GetMainStaffCount() : 0;
}

std::int32_t CRecogPageResult::GetStaffOverlap(const CStaff* staff) const
{
    const auto found = m_overlap.find(staff);
    return found == m_overlap.end() ? 0 : found->second;
}

void CRecogPageResult::AddToSummary(TRecogSummary& summary) const
{
    const TRecogPageStatistics& s = m_statistics;
    summary.lines += s.systems;
    summary.pages += s.pages;
    // A page result counts its own pages from 0: the summary names the page's place in the run.
    if (s.narrowestStaves < summary.narrowestStaves) {
        summary.narrowestStaves = s.narrowestStaves;
        summary.narrowestCount = s.narrowestCount;
        summary.narrowestPage = m_runPage + s.narrowestPage;
    } else if (s.narrowestStaves == summary.narrowestStaves && s.narrowestCount) {
        summary.narrowestCount += s.narrowestCount;
    }
    // The same merge for the widest line. With run page 3, a line on the result's page 0 is
    // reported as page 3.
    if (s.widestStaves > summary.widestStaves) {
        summary.widestStaves = s.widestStaves;
        summary.widestCount = s.widestCount;
        summary.widestPage = m_runPage + s.widestPage;
    } else if (s.widestStaves == summary.widestStaves && s.widestCount) {
        summary.widestCount += s.widestCount;
    }
}
