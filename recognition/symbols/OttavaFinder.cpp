#include "recognition/symbols/OttavaFinder.h"

#include "host/ProgressSink.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageResult.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The stave's top and bottom line at column x; false when the stave has no lines there.
bool linesAt(const TStaveRecord& record, int x, int& top, int& bottom)
{
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, record);
    const int n = TStaveRecord::ValidLineCount(slice);
    if (n < 2)
        return false;
    top = slice.lineY[0];
    bottom = slice.lineY[n - 1];
    return true;
}

bool firstOfSystem(const TStaveBlock& staves, int s)
{
    return s == 0 || !(staves.records[s].systemFlags & kStaveJoinedAbove);
}

} // namespace

COttavaFinder::COttavaFinder(const CRunLengthImage& runs) : m_runs(runs) {}

std::vector<TRect32> COttavaFinder::Components(const TRect32& rect) const
{
    // The rectangle's black runs row by row; runs of neighbouring rows that touch, corners included, join.
    // A piece is named by its first run in reading order, so the pieces come in the order of their first
    // pixel.
    struct TRun
    {
        int start, end, row;
    };
    std::vector<TRun> runs;
    std::vector<std::size_t> rowStart;
    for (int y = rect.top; y < rect.bottom; ++y) {
        rowStart.push_back(runs.size());
        for (int x = rect.left; x < rect.right;) {
            int start = 0, end = 0;
            const bool black = m_runs.FindRunInRow(x, y, start, end) == 0;
            end = std::min(end, rect.right);
            if (black && end > std::max(start, rect.left))
                runs.push_back({std::max(start, rect.left), end, y});
            x = std::max(end, x + 1);
        }
    }
    rowStart.push_back(runs.size());
    std::vector<std::size_t> parent(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r)
        parent[r] = r;
    const auto root = [&](std::size_t r) {
        while (parent[r] != r)
            r = parent[r] = parent[parent[r]];
        return r;
    };
    for (std::size_t row = 1; row + 1 < rowStart.size(); ++row) {
        std::size_t above = rowStart[row - 1];
        for (std::size_t r = rowStart[row]; r < rowStart[row + 1]; ++r) {
            while (above < rowStart[row] && runs[above].end < runs[r].start)
                ++above;
            for (std::size_t a = above; a < rowStart[row] && runs[a].start <= runs[r].end; ++a) {
                const std::size_t x = root(a), y = root(r);
                parent[std::max(x, y)] = std::min(x, y);
            }
        }
    }
    std::vector<TRect32> boxes;
    std::vector<std::size_t> box(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TRun& run = runs[r];
        const std::size_t first = root(r);
        if (first == r) {
            box[r] = boxes.size();
            boxes.push_back(TRect32{run.start, run.row, run.end, run.row + 1});
            continue;
        }
        TRect32& b = boxes[box[first]];
        b.left = std::min(b.left, run.start);
        b.right = std::max(b.right, run.end);
        b.bottom = run.row + 1;
    }
    return boxes;
}

std::vector<TRect32> COttavaFinder::ExtractDashes(const TRect32& zoneIn, int interline) const
{
    std::vector<TRect32> dashes;
    TRect32 zone = zoneIn;
    m_runs.ClampRect32ToPage(zone);
    // The zone's last column is left out.
    --zone.right;
    if (zone.right <= zone.left || zone.bottom <= zone.top)
        return dashes;
    for (const TRect32& c : Components(zone))
        if (c.bottom - c.top <= interline / 2 && c.top > zone.top && c.bottom < zone.bottom - 1)
            dashes.push_back(c);
    std::stable_sort(dashes.begin(), dashes.end(),
                     [](const TRect32& a, const TRect32& b) { return a.left < b.left; });
    return dashes;
}

std::vector<std::vector<TRect32>> COttavaFinder::ChainDashes(const std::vector<TRect32>& dashes, int interline)
{
    std::vector<std::vector<TRect32>> chains;
    // The chains that may still grow, in the order they were started: dashes come by their left edges, so a
    // chain whose last dash ends 2i or more before a dash's left takes no later dash either (a page of
    // specks makes thousands of one-dash chains).
    std::vector<std::size_t> open;
    for (const TRect32& d : dashes) {
        const int dh = d.bottom - d.top, dw = d.right - d.left;
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](std::size_t c) { return d.left - chains[c].back().right >= 2 * interline; }),
                   open.end());
        bool taken = false;
        for (const std::size_t c : open) {
            std::vector<TRect32>& chain = chains[c];
            const TRect32& l = chain.back();
            const int lh = l.bottom - l.top, lw = l.right - l.left, gap = d.left - l.right;
            if (2 * (lh + 2) > dh + 2 && 2 * (lw + 2) > dw + 2 && lh + 2 < 2 * dh + 4 && lw + 2 < 2 * dw + 4 &&
                std::abs(l.top - d.top) < lh && gap >= 1 && gap < 2 * interline && gap < 3 * dw) {
                chain.push_back(d);
                taken = true;
                break;
            }
        }
        if (!taken) {
            open.push_back(chains.size());
            chains.push_back({d});
        }
    }
    chains.erase(std::remove_if(chains.begin(), chains.end(), [](const auto& c) { return c.size() < 2; }),
                 chains.end());
    return chains;
}

int COttavaFinder::DecideDirection(const std::vector<TRect32>& chain, int interline) const
{
    if (chain.size() < 2)
        return 0;
    // The hook stands a gap after the last flat dash, or at the end of one more dash that it joins (that
    // piece is no flat dash, so it ends no chain): the band reaches one dash and gap further.
    const TRect32& e = chain.back();
    const int gap = std::max(e.left - chain[chain.size() - 2].right, 0);
    const int period = gap + e.right - e.left;
    const auto largest = [&](TRect32 region, int& height) {
        m_runs.ClampRect32ToPage(region);
        height = region.bottom - region.top;
        const int width = region.right - region.left;
        if (height <= 0 || width <= 0)
            return 0;
        std::vector<std::int16_t> counts(static_cast<std::size_t>(width));
        TRect16 r;
        SetRect16(r, region.left, region.top, region.right, region.bottom);
        int minimum = 0, maximum = 0, mean = 0;
        m_runs.ProjectColumns(r, minimum, maximum, mean, counts.data());
        return maximum;
    };
    const int left = e.right - interline / 2, right = e.right + gap + period + interline / 2;
    int belowHeight = 0, aboveHeight = 0;
    const int below = largest(TRect32{left, e.bottom, right, e.bottom + 2 * interline}, belowHeight);
    const int above = largest(TRect32{left, e.top - 2 * interline, right, e.top}, aboveHeight);
    const bool hookBelow = 3 * below > belowHeight && belowHeight > 0;
    const bool hookAbove = 3 * above > aboveHeight && aboveHeight > 0;
    if (hookBelow && hookAbove)
        return above > below ? -1 : 1;
    return hookBelow ? 1 : hookAbove ? -1 : 0;
}

void COttavaFinder::SearchZone(const TRect32& zone, const TStaveRecord& record, int stave,
                               const TGlyphReader& reader)
{
    const int i = record.lineDistance, t = record.lineThickness;
    if (i <= 0 || zone.bottom <= zone.top)
        return;
    for (const std::vector<TRect32>& chain : ChainDashes(ExtractDashes(zone, i), i)) {
        const TRect32& first = chain.front();
        // The label stands before the first dash, its middle at the dashes' height; a printed "8va" is some
        // three spaces wide and one and a half tall, more than lines' thicknesses measure.
        const int across = std::max(6 * t, 4 * i), up = std::max(3 * t, i);
        TRect32 window{first.left - across, first.top - up, first.left + 3 * t, first.bottom + up};
        m_runs.ClampRect32ToPage(window);
        if (!reader || window.right <= window.left || window.bottom <= window.top)
            continue;
        // Only a window holding a character-sized piece of ink (not cut by its left, top or bottom edge) is
        // read: on a speckled page most chains are specks, and a read costs a text recognizer.
        const std::vector<TRect32> pieces = Components(window);
        if (std::none_of(pieces.begin(), pieces.end(), [&](const TRect32& c) {
                return 2 * (c.bottom - c.top) > i && c.bottom - c.top <= 2 * i && c.right - c.left <= 3 * i &&
                       c.left > window.left && c.top > window.top && c.bottom < window.bottom;
            }))
            continue;
        const std::vector<TReadGlyph> read = reader(window);
        const auto label = std::find_if(read.begin(), read.end(), [](const TReadGlyph& g) {
            return !g.text.IsEmpty() && (g.text[0] == '8' || g.text[0] == 'g');
        });
        if (label == read.end())
            continue;
        TRecord record;
        record.dashes = chain;
        record.rect = TRect32{label->rect.left, label->rect.top, chain.back().right - i, label->rect.bottom};
        record.stave = stave;
        record.direction = DecideDirection(chain, i);
        m_records.push_back(std::move(record));
    }
}

void COttavaFinder::Find(const TStaveBlock& staves, const TGlyphReader& reader, IProgressSink* progress)
{
    // Without a reader no chain gets its label: the zones are not even cut.
    const int n = reader ? std::min(staves.ValidCount(), kMaxStaves) : 0;
    const int pageHeight = m_runs.GetInfo().height;
    if (progress)
        progress->BeginStage(n);
    for (int s = 0; s < n; ++s) {
        const TStaveRecord& record = staves.records[s];
        const int left = record.left, right = record.right, centre = (left + right) / 2;
        int topC = 0, bottomC = 0, topL = 0, bottomL = 0;
        if (linesAt(record, centre, topC, bottomC) && linesAt(record, left, topL, bottomL)) {
            const int H = bottomL - topL;
            // A system's inner gap is shared up to the neighbour's lines; between systems the zone reaches
            // two stave heights, but never into the stave beside it (a tablature line broken by its fret
            // numbers is a row of dashes after an 8).
            int above = std::max(topL - 2 * H, 0), below = std::min(bottomL + 2 * H, pageHeight);
            int t = 0, b = 0;
            if (s > 0 && linesAt(staves.records[s - 1], left, t, b) && b < topL)
                above = firstOfSystem(staves, s) ? std::max(above, b) : b;
            if (s + 1 < n && linesAt(staves.records[s + 1], left, t, b) && t > bottomL)
                below = firstOfSystem(staves, s + 1) ? std::min(below, t) : t;
            if (topC > above)
                SearchZone(TRect32{left, above, right, topC}, record, s, reader);
            if (below > bottomC)
                SearchZone(TRect32{left, bottomC, right, below}, record, s, reader);
        }
        if (progress) {
            progress->Step(1);
            if (progress->IsCancelled())
                break;
        }
    }
    FilterRecords(staves);
    if (progress)
        progress->EndStage();
}

void COttavaFinder::FilterRecords(const TStaveBlock& staves)
{
    const int n = std::min(staves.ValidCount(), kMaxStaves);
    const auto staveOf = [&](const TRecord& r) -> const TStaveRecord* {
        return r.stave >= 0 && r.stave < n ? &staves.records[r.stave] : nullptr;
    };
    // A line lies wholly outside its staff, on the side its hook tells.
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [&](const TRecord& r) {
                                       const TStaveRecord* record = staveOf(r);
                                       int top = 0, bottom = 0;
                                       if (!record || !linesAt(*record, r.rect.left, top, bottom))
                                           return true;
                                       return (r.direction == -1 && bottom > r.rect.top) ||
                                              (r.direction == 1 && top < r.rect.bottom);
                                   }),
                    m_records.end());
    // A line found for two staves stays with the one whose middle is nearer.
    const auto distance = [&](const TRecord& r) {
        int top = 0, bottom = 0;
        linesAt(*staveOf(r), r.rect.left, top, bottom);
        return std::abs((r.rect.top + r.rect.bottom) / 2 - (top + bottom) / 2);
    };
    for (std::size_t a = 0; a < m_records.size(); ++a)
        for (std::size_t b = a + 1; b < m_records.size();) {
            if (m_records[a].stave == m_records[b].stave ||
                !Rect32Meets(m_records[a].rect, m_records[b].rect)) {
                ++b;
                continue;
            }
            if (distance(m_records[b]) > distance(m_records[a])) {
                m_records.erase(m_records.begin() + std::ptrdiff_t(b));
                continue;
            }
            m_records.erase(m_records.begin() + std::ptrdiff_t(a));
            b = a + 1;
        }
}

bool COttavaFinder::IsClaimed(const TRect32& rect) const
{
    return std::any_of(m_records.begin(), m_records.end(),
                       [&](const TRecord& r) { return Rect32Meets(r.rect, rect); });
}

int COttavaFinder::Commit(CRecogPageResult& result, int cursor) const
{
    int committed = 0;
    for (const TRecord& r : m_records)
        if (result.SelectStave(cursor, r.stave) &&
            result.AddOttavaLine(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom))
            ++committed;
    return committed;
}

void COttavaFinder::Reset()
{
    m_records.clear();
}
