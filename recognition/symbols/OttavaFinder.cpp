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

bool meets(const TRect32& a, const TRect32& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool firstOfSystem(const TStaveBlock& staves, int s)
{
    return s == 0 || !(staves.records[s].systemFlags & kStaveJoinedAbove);
}

} // namespace

COttavaFinder::COttavaFinder(const CRunLengthImage& runs) : m_runs(runs) {}

std::vector<TRect32> COttavaFinder::ExtractDashes(const TRect32& zoneIn, int interline)
{
    std::vector<TRect32> dashes;
    TRect32 zone = zoneIn;
    m_runs.ClampRect32ToPage(zone);
    const int w = zone.right - zone.left - 1, h = zone.bottom - zone.top;
    if (w <= 0 || h <= 0)
        return dashes;
    // The zone's ink, one byte a pixel, its last column left out.
    m_bits.assign(std::size_t(w) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = zone.left; x < zone.left + w;) {
            int start = 0, end = 0;
            const bool black = m_runs.FindRunInRow(x, zone.top + y, start, end) == 0;
            end = std::min(end, zone.left + w);
            if (black)
                for (int c = std::max(start, zone.left); c < end; ++c)
                    m_bits[std::size_t(y) * std::size_t(w) + std::size_t(c - zone.left)] = 1;
            x = std::max(end, x + 1);
        }
    // Eight-connected components, traced with a stack of their own (a long line would overflow the
    // thread's stack by recursion).
    std::vector<std::pair<int, int>> stack;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (!m_bits[std::size_t(y0) * std::size_t(w) + std::size_t(x0)])
                continue;
            int left = x0, right = x0, top = y0, bottom = y0;
            m_bits[std::size_t(y0) * std::size_t(w) + std::size_t(x0)] = 0;
            stack.assign(1, {x0, y0});
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        unsigned char& bit = m_bits[std::size_t(ny) * std::size_t(w) + std::size_t(nx)];
                        if (bit) {
                            bit = 0;
                            stack.emplace_back(nx, ny);
                        }
                    }
            }
            if (bottom - top + 1 <= interline / 2 && top > 0 && bottom < h - 2)
                dashes.push_back(TRect32{zone.left + left, zone.top + top, zone.left + right + 1, zone.top + bottom + 1});
        }
    std::stable_sort(dashes.begin(), dashes.end(),
                     [](const TRect32& a, const TRect32& b) { return a.left < b.left; });
    return dashes;
}

std::vector<std::vector<TRect32>> COttavaFinder::ChainDashes(const std::vector<TRect32>& dashes, int interline)
{
    std::vector<std::vector<TRect32>> chains;
    for (const TRect32& d : dashes) {
        const int dh = d.bottom - d.top, dw = d.right - d.left;
        bool taken = false;
        for (std::vector<TRect32>& chain : chains) {
            const TRect32& l = chain.back();
            const int lh = l.bottom - l.top, lw = l.right - l.left, gap = d.left - l.right;
            if (2 * (lh + 2) > dh + 2 && 2 * (lw + 2) > dw + 2 && lh + 2 < 2 * dh + 4 && lw + 2 < 2 * dw + 4 &&
                std::abs(l.top - d.top) < lh && gap >= 1 && gap < 2 * interline && gap < 3 * dw) {
                chain.push_back(d);
                taken = true;
                break;
            }
        }
        if (!taken)
            chains.push_back({d});
    }
    chains.erase(std::remove_if(chains.begin(), chains.end(), [](const auto& c) { return c.size() < 2; }),
                 chains.end());
    return chains;
}

int COttavaFinder::DecideDirection(const std::vector<TRect32>& chain, int interline) const
{
    if (chain.size() < 2)
        return 0;
    // The hook stands after the last dash, about one gap further on.
    const TRect32& e = chain.back();
    const int gap = std::max(e.left - chain[chain.size() - 2].right, 0);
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
    const int left = e.right - interline / 2, right = e.right + gap + interline / 2;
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
            int above = 0;
            if (firstOfSystem(staves, s)) {
                above = std::max(topL - 2 * H, 0);
            } else {
                int t = 0, b = 0;
                above = linesAt(staves.records[s - 1], left, t, b) ? b : std::max(topL - 2 * H, 0);
            }
            if (topC > above)
                SearchZone(TRect32{left, above, right, topC}, record, s, reader);
            int below = std::min(bottomL + 2 * H, pageHeight);
            if (s + 1 < n && !firstOfSystem(staves, s + 1)) {
                int t = 0, b = 0;
                if (linesAt(staves.records[s + 1], left, t, b))
                    below = t;
            }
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
            if (m_records[a].stave == m_records[b].stave || !meets(m_records[a].rect, m_records[b].rect)) {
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
    return std::any_of(m_records.begin(), m_records.end(), [&](const TRecord& r) { return meets(r.rect, rect); });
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
