// The segment staff finder: the content area, the ink segments of the strips and the lines they chain
// into.
#include "recognition/driver/SegmentFinder.h"

#include "recognition/driver/RunLengthImage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

namespace {

bool ByLeft(const TInkSegment& a, const TInkSegment& b)
{
    return a.left < b.left;
}

// A column count that jumps against an earlier one: by more than 2 pixels and by a factor of 2.
bool Abrupt(int a, int b)
{
    const int lo = std::min(a, b), hi = std::max(a, b);
    return hi - lo > 2 && hi >= 2 * lo;
}

} // namespace

TInkSegment TStaffLineCandidate::Bounds() const
{
    if (segments.empty())
        return TInkSegment{0, 0, -1, -1};
    TInkSegment r = segments.front();
    for (const TInkSegment& s : segments) {
        r.left = std::min(r.left, s.left);
        r.top = std::min(r.top, s.top);
        r.right = std::max(r.right, s.right);
        r.bottom = std::max(r.bottom, s.bottom);
    }
    return r;
}

void TStaffLineCandidate::UpdateMeanRow()
{
    if (segments.empty()) {
        meanRow = 0;
        return;
    }
    double sum = 0;
    for (const TInkSegment& s : segments)
        sum += s.top + s.bottom;
    meanRow = sum / (2.0 * double(segments.size()));
}

TSegmentFinder::TSegmentFinder(const CRunLengthImage& runs, int width, int height)
    : m_runs(runs), m_width(width), m_height(height)
{
}

TSegmentFinder::~TSegmentFinder() = default;

std::int16_t* TSegmentFinder::Buffer(int index, int entries)
{
    std::vector<std::int16_t>& buffer = m_buffers[std::size_t(index)];
    if (int(buffer.size()) < entries) {
        try {
            // Replaced by a larger buffer, never shrunk: the page is then processed without allocation.
            std::vector<std::int16_t> larger(std::size_t(entries) + std::size_t(entries) / 4);
            buffer.swap(larger);
        } catch (const std::bad_alloc&) {
            m_outOfMemory = true;
            return nullptr;
        }
    }
    return buffer.data();
}

TInkSegment TSegmentFinder::Clamp(TInkSegment rect) const
{
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, m_width - 1);
    rect.bottom = std::min(rect.bottom, m_height - 1);
    return rect;
}

const std::int16_t* TSegmentFinder::ProjectRows(int index, const TInkSegment& rect, int& minimum,
                                                int& maximum, int& mean)
{
    minimum = maximum = mean = 0;
    const TInkSegment r = Clamp(rect);
    if (r.right < r.left || r.bottom < r.top)
        return nullptr;
    std::int16_t* counts = Buffer(index, r.Height());
    if (!counts)
        return nullptr;
    TRect16 box;
    SetRect16(box, r.left, r.top, r.right + 1, r.bottom + 1);
    m_runs.ProjectRows(box, minimum, maximum, mean, counts);
    return counts;
}

const std::int16_t* TSegmentFinder::ProjectColumns(int index, const TInkSegment& rect, int& minimum,
                                                   int& maximum, int& mean)
{
    minimum = maximum = mean = 0;
    const TInkSegment r = Clamp(rect);
    if (r.right < r.left || r.bottom < r.top)
        return nullptr;
    std::int16_t* counts = Buffer(index, r.Width());
    if (!counts)
        return nullptr;
    TRect16 box;
    SetRect16(box, r.left, r.top, r.right + 1, r.bottom + 1);
    m_runs.ProjectColumns(box, minimum, maximum, mean, counts);
    return counts;
}

bool TSegmentFinder::FindContentArea()
{
    m_content = TInkSegment{0, 0, -1, -1};
    if (m_width < 1 || m_height < 1)
        return false;
    int lo = 0, hi = 0, mean = 0;
    const TInkSegment page{0, 0, m_width - 1, m_height - 1};
    const std::int16_t* rows = ProjectRows(0, page, lo, hi, mean);
    if (!rows)
        return false;
    // Rows and columns more than half black are a border, not music.
    int top = -1, bottom = -1;
    for (int y = 0; y < m_height; ++y)
        if (rows[y] < m_width / 2) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    const std::int16_t* columns = ProjectColumns(1, page, lo, hi, mean);
    if (!columns || top < 0)
        return false;
    int left = -1, right = -1;
    for (int x = 0; x < m_width; ++x)
        if (columns[x] < m_height / 2) {
            if (left < 0)
                left = x;
            right = x;
        }
    if (left < 0)
        return false;
    TInkSegment area{left, top, right, bottom};
    rows = ProjectRows(0, area, lo, hi, mean);
    if (!rows)
        return false;
    const int rowLevel = std::max(3, m_height / 500);
    int t = -1, b = -1;
    for (int y = 0; y < area.Height(); ++y)
        if (rows[y] > rowLevel) {
            if (t < 0)
                t = y;
            b = y;
        }
    if (t < 0)
        return false;
    area.bottom = area.top + b;
    area.top += t;
    columns = ProjectColumns(1, area, lo, hi, mean);
    if (!columns)
        return false;
    const int columnLevel = std::max(3, m_width / 500);
    int l = -1, r = -1;
    for (int x = 0; x < area.Width(); ++x)
        if (columns[x] > columnLevel) {
            if (l < 0)
                l = x;
            r = x;
        }
    if (l < 0)
        return false;
    area.right = area.left + r;
    area.left += l;
    m_content = area;
    return true;
}

void TSegmentFinder::CollectSegments()
{
    const TInkSegment& area = m_content;
    const int width = area.Width();
    if (width < kStrips || area.Height() < 1)
        return;
    const int strip = width / kStrips;
    for (int i = 0; i < kStrips && !m_outOfMemory; ++i) {
        TInkSegment box{area.left + i * strip, area.top,
                        i == kStrips - 1 ? area.right : area.left + (i + 1) * strip - 1, area.bottom};
        if (i > 0)
            box.left -= strip / 4;
        if (i < kStrips - 1)
            box.right += strip / 4;
        box = Clamp(box);
        int minimum = 0, maximum = 0, mean = 0;
        const std::int16_t* rows = ProjectRows(2, box, minimum, maximum, mean);
        if (!rows)
            continue;
        int q = (mean - minimum) / 4;
        if (q < 6)
            q = 5;
        const int level = minimum + q;
        // The band search below reuses other buffers, so the strip's rows stay valid.
        for (int y = 0; y < box.Height();) {
            if (rows[y] <= level) {
                ++y;
                continue;
            }
            int end = y;
            while (end + 1 < box.Height() && rows[end + 1] > level)
                ++end;
            CollectStripSegments(
                Clamp(TInkSegment{box.left - 2, box.top + y - 2, box.right + 2, box.top + end + 2}));
            y = end + 1;
        }
    }
}

void TSegmentFinder::CollectStripSegments(const TInkSegment& band)
{
    int minimum = 0, maximum = 0, mean = 0;
    const std::int16_t* columns = ProjectColumns(3, band, minimum, maximum, mean);
    if (!columns)
        return;
    // Pieces are cut at gaps of five or more empty columns. ExtractSegments uses other buffers.
    const int n = band.Width();
    int x = 0;
    while (x < n) {
        while (x < n && columns[x] == 0)
            ++x;
        if (x >= n)
            break;
        int last = x, gap = 0, end = x;
        for (end = x; end < n; ++end) {
            if (columns[end] == 0) {
                if (++gap >= 5)
                    break;
            } else {
                gap = 0;
                last = end;
            }
        }
        ExtractSegments(TInkSegment{band.left + x, band.top, band.left + last, band.bottom});
        x = end;
    }
}

void TSegmentFinder::ExtractSegments(const TInkSegment& piece)
{
    int minimum = 0, maximum = 0, mean = 0;
    const std::int16_t* rowsBuffer = ProjectRows(4, piece, minimum, maximum, mean);
    if (!rowsBuffer || maximum == 0)
        return;
    const std::vector<std::int16_t> rows(rowsBuffer, rowsBuffer + piece.Height());
    const int level = std::max(1, (maximum + 2 * mean) / 3);
    for (int y = 0; y < piece.Height();) {
        if (rows[std::size_t(y)] < level) {
            ++y;
            continue;
        }
        int end = y;
        while (end + 1 < piece.Height() && rows[std::size_t(end) + 1] >= level)
            ++end;
        const TInkSegment band{piece.left, piece.top + y, piece.right, piece.top + end};
        y = end + 1;
        if (piece.Width() <= band.Height() || !IsThinLine(band))
            continue;
        const int bandHeight = band.Height();
        const TInkSegment wide = Clamp(TInkSegment{band.left, band.top - 3, band.right, band.bottom + 3});
        int lo = 0, hi = 0, avg = 0;
        const std::int16_t* columns = ProjectColumns(5, wide, lo, hi, avg);
        if (!columns)
            return;
        const int n = wide.Width();
        int x = 0;
        while (x < n) {
            if (columns[x] == 0) {
                ++x;
                continue;
            }
            const int start = x;
            int stop = x + 1;
            for (; stop < n; ++stop) {
                const int c = columns[stop];
                const int length = stop - start;
                if (c == 0)
                    break;
                if (length >= 2 && Abrupt(c, columns[stop - 2]))
                    break;
                if (length >= 1 && Abrupt(c, columns[stop - 1]))
                    break;
                if (length >= 6 && 2 * c < bandHeight)
                    break;
            }
            TInkSegment segment{wide.left + start, wide.top, wide.left + stop - 1, wide.bottom};
            int a = 0, b = 0, m = 0;
            const std::int16_t* segmentRows = ProjectRows(6, segment, a, b, m);
            if (segmentRows) {
                int first = -1, lastRow = -1;
                for (int r = 0; r < segment.Height(); ++r)
                    if (segmentRows[r] > 0) {
                        if (first < 0)
                            first = r;
                        lastRow = r;
                    }
                if (first >= 0) {
                    segment.bottom = segment.top + lastRow;
                    segment.top += first;
                    if (segment.Width() > 0 && segment.Height() > 0)
                        m_segments.push_back(segment);
                }
            }
            // The column that ended the segment may start the next one.
            x = stop;
        }
    }
}

bool TSegmentFinder::IsThinLine(const TInkSegment& band)
{
    const int h = band.Height();
    const int w = band.Width();
    if (h < 1 || w < 1)
        return false;
    const TInkSegment box =
        Clamp(TInkSegment{band.left, band.top - (2 * h + 5), band.right, band.bottom + (2 * h + 5)});
    int minimum = 0, maximum = 0, mean = 0;
    const std::int16_t* columns = ProjectColumns(7, box, minimum, maximum, mean);
    if (!columns)
        return false;
    int solid = 0;
    for (int x = 0; x < box.Width(); ++x)
        if (columns[x] > 3 * h)
            ++solid;
    return solid < std::min(9 * w / 10, w - 1);
}

void TSegmentFinder::BuildLines()
{
    std::vector<TInkSegment>& segments = m_segments;
    // Duplicates: the overlapping strips find the same piece twice.
    std::stable_sort(segments.begin(), segments.end(), ByLeft);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].left < 0)
            continue;
        for (std::size_t j = i + 1; j < segments.size(); ++j) {
            TInkSegment& s = segments[j];
            if (s.left > segments[i].right)
                break;
            if (s.left >= 0 && s.top == segments[i].top && s.bottom == segments[i].bottom) {
                segments[i].right = std::max(segments[i].right, s.right);
                s.left = -1;
            }
        }
    }
    segments.erase(
        std::remove_if(segments.begin(), segments.end(), [](const TInkSegment& s) { return s.left < 0; }),
        segments.end());

    m_meanThickness = -1;
    double area = 0, widths = 0;
    for (const TInkSegment& s : segments) {
        area += double(s.Height()) * s.Width();
        widths += s.Width();
    }
    if (widths > 0)
        m_meanThickness = area / widths;

    // A segment much thicker than a line (lines drawn together) is cut into line-high slices.
    if (m_meanThickness > 0) {
        const int slice = 2 * int(std::ceil(m_meanThickness));
        const std::size_t count = segments.size();
        for (std::size_t i = 0; i < count; ++i) {
            const TInkSegment s = segments[i];
            if (s.Height() <= 4 * m_meanThickness)
                continue;
            const int k = s.Height() / slice;
            if (k < 1)
                continue;
            const int each = s.Height() / k;
            for (int p = 0; p < k; ++p) {
                TInkSegment part = s;
                part.top = s.top + p * each;
                part.bottom = p == k - 1 ? s.bottom : part.top + each - 1;
                if (p == 0)
                    segments[i] = part;
                else
                    segments.push_back(part);
            }
        }
        std::stable_sort(segments.begin(), segments.end(), ByLeft);
    }

    ChainSegments();

    // What a staff line is does not depend on the page: a line must be long against its thickness here,
    // and against its stave's spacing once lines form staves (DropShortStaves).
    const double shortest = kShortestLineThicknesses * std::max(1.0, m_meanThickness);
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                 [shortest](const std::unique_ptr<TStaffLineCandidate>& line) {
                                     return line->Bounds().Width() < shortest;
                                 }),
                  m_lines.end());
}

namespace {

// How well segment s continues a line at its segment t: false when it cannot (rows apart, t right of s,
// a gap too wide for their height, or a step too large); else the cost and the height difference.
bool JoinCost(const TInkSegment& t, const TInkSegment& s, double& cost, int& difference)
{
    const int factor = std::abs(t.top - s.top) < 2 && std::abs(t.bottom - s.bottom) < 2 ? 20 : 8;
    if (s.top > t.bottom + 1 || s.bottom < t.top - 1)
        return false;
    if (t.left > s.left)
        return false;
    const int smaller = std::min(s.Height(), t.Height());
    if (s.left - t.right >= std::max(2, smaller) * factor && t.right < s.right)
        return false;
    const int a1 = t.top - s.top, a2 = t.bottom - s.bottom;
    const int e1 = std::abs(a1) <= std::abs(a2) ? a1 : a2;
    const int b1 = t.bottom - s.top, b2 = t.top - s.bottom;
    const int e2 = std::abs(b1) <= std::abs(b2) ? b1 : b2;
    const int step = std::min(std::abs(e1), 2 * std::abs(e2));
    cost = (std::abs(t.Middle() - s.Middle()) + step) / 2.0;
    if (cost > smaller + 1)
        return false;
    difference = std::abs(t.Height() - s.Height());
    return true;
}

// Whether s could be a piece of staff line: no thicker than thickest and long against its height.
bool LineLike(const TInkSegment& s, int thickest)
{
    return s.Height() <= thickest && s.Width() > 4 * s.Height();
}

// The widest gap JoinCost lets a segment of this height bridge is this many times the height.
constexpr int kWidestGapFactor = 20;

// One line's segments filed by their top row, each with the largest right end among its row's segments up
// to it. Segments arrive in order of their left ends, so a new segment is compared only with the rows that
// can meet it, and in each row only back to where no earlier segment reaches within the widest gap. The
// index refers to the finder's segment list by position and holds no segment of its own.
class TChainIndex
{
public:
    TChainIndex(const std::vector<TInkSegment>& all, std::size_t first) : m_all(&all), m_box(all[first])
    {
        File(first);
    }
    const TInkSegment& Box() const { return m_box; }
    void Add(std::size_t at)
    {
        File(at);
        const TInkSegment& s = (*m_all)[at];
        m_box.left = std::min(m_box.left, s.left);
        m_box.top = std::min(m_box.top, s.top);
        m_box.right = std::max(m_box.right, s.right);
        m_box.bottom = std::max(m_box.bottom, s.bottom);
    }
    // The least cost (then height difference) at which s continues the line; false when it cannot.
    bool BestJoin(const TInkSegment& s, int tallest, double& bestCost, int& bestDifference) const
    {
        const long widestGap = long(std::max(2, s.Height())) * kWidestGapFactor;
        // No segment of a line that lies wholly away from s can qualify.
        if (m_box.top > s.bottom + 1 || m_box.bottom < s.top - 1 || m_box.left > s.left ||
            long(s.left) - m_box.right >= widestGap)
            return false;
        bool found = false;
        for (auto row = m_rows.lower_bound(s.top - tallest);
             row != m_rows.end() && row->first <= s.bottom + 1; ++row)
            for (auto entry = row->second.rbegin();
                 entry != row->second.rend() && long(s.left) - entry->right < widestGap; ++entry) {
                double cost = 0;
                int difference = 0;
                if (!JoinCost((*m_all)[entry->segment], s, cost, difference))
                    continue;
                if (!found || cost < bestCost || (cost == bestCost && difference < bestDifference)) {
                    bestCost = cost;
                    bestDifference = difference;
                    found = true;
                }
            }
        return found;
    }
    // Whether a piece of staff line in the line reaches over s's first column at rows apart from s's: a
    // staff line has one piece above each column, and a line chained on from a word before the stave (an
    // instrument's name) that took pieces of two staff lines would run on along both. Other pieces beside
    // s (a clef's stroke, a head, a beam on the line) are a line's own ink and stop nothing. Where a clef
    // or a key signature touches a line its pieces are up to twice as thick as a line starts: such a
    // piece counts when s lies at least its height away, a staff space off, not a beam's step from it.
    bool RunsBeside(const TInkSegment& s, int thickest) const
    {
        for (const auto& [top, row] : m_rows) {
            if (row.back().right < s.left)
                continue;
            for (auto entry = row.rbegin(); entry != row.rend() && entry->right >= s.left; ++entry) {
                const TInkSegment& t = (*m_all)[entry->segment];
                const int gap = std::max(s.top - t.bottom, t.top - s.bottom) - 1;
                if (t.right >= s.left && LineLike(t, 2 * thickest) &&
                    gap >= (t.Height() > thickest ? t.Height() : 1))
                    return true;
            }
        }
        return false;
    }

private:
    struct TEntry
    {
        int right = 0;             // the largest right end of this row's segments so far
        std::uint32_t segment = 0; // its position in the segment list
    };

    void File(std::size_t at)
    {
        const TInkSegment& s = (*m_all)[at];
        std::vector<TEntry>& row = m_rows[s.top];
        row.push_back({row.empty() ? s.right : std::max(row.back().right, s.right), std::uint32_t(at)});
    }

    const std::vector<TInkSegment>* m_all;
    TInkSegment m_box;
    std::map<int, std::vector<TEntry>> m_rows;
};

} // namespace

void TSegmentFinder::ChainSegments()
{
    // Lines that end farther left of the next segment than any segment can bridge take no later segment
    // either (they come in order of their left ends) and leave the open lines. On a page of many short
    // pieces this keeps the chaining from comparing every piece with every other.
    std::vector<TChainIndex> index;
    std::vector<std::size_t> open;
    const int newLineHeight = 2 * int(m_meanThickness + 0.5) + 1;
    int tallest = 2;
    for (const TInkSegment& s : m_segments)
        tallest = std::max(tallest, s.Height());
    const long anyGap = long(tallest) * kWidestGapFactor;
    for (std::size_t at = 0; at < m_segments.size(); ++at) {
        const TInkSegment& s = m_segments[at];
        std::erase_if(open, [&](std::size_t l) { return long(s.left) - index[l].Box().right >= anyGap; });
        std::size_t best = 0;
        bool found = false;
        double bestCost = 0;
        int bestHeightDifference = 0;
        for (const std::size_t l : open) {
            double cost = 0;
            int difference = 0;
            if (index[l].BestJoin(s, tallest, cost, difference) &&
                (!found || cost < bestCost || (cost == bestCost && difference < bestHeightDifference)) &&
                !index[l].RunsBeside(s, newLineHeight)) {
                best = l;
                found = true;
                bestCost = cost;
                bestHeightDifference = difference;
            }
        }
        if (found) {
            m_lines[best]->segments.push_back(s);
            index[best].Add(at);
        } else if (LineLike(s, newLineHeight)) {
            auto line = std::make_unique<TStaffLineCandidate>();
            line->segments.push_back(s);
            m_lines.push_back(std::move(line));
            open.push_back(index.size());
            index.emplace_back(m_segments, at);
        }
    }
    for (auto& line : m_lines)
        line->UpdateMeanRow();
}

void TSegmentFinder::NormalizeLine(TStaffLineCandidate& line) const
{
    std::vector<TInkSegment> sorted = line.segments;
    std::stable_sort(sorted.begin(), sorted.end(), ByLeft);
    // At the head, a first segment inside the second gives way; of two with the same ends the less tall
    // one stays.
    while (sorted.size() >= 2) {
        const TInkSegment& a = sorted[0];
        const TInkSegment& b = sorted[1];
        if (a.left == b.left && a.right == b.right) {
            sorted.erase(sorted.begin() + (a.Height() <= b.Height() ? 1 : 0));
        } else if (a.left >= b.left && a.right <= b.right) {
            sorted.erase(sorted.begin());
        } else {
            break;
        }
    }
    std::vector<TInkSegment> kept;
    for (const TInkSegment& s : sorted) {
        if (!kept.empty() && s.left >= kept.back().left && s.right <= kept.back().right)
            continue;
        kept.push_back(s);
    }
    // Overlaps become segments of their own; segments with a gap between them stay as they are.
    std::vector<TInkSegment> rebuilt;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        TInkSegment a = kept[i];
        if (i + 1 < kept.size() && kept[i + 1].left <= a.right) {
            TInkSegment& b = kept[i + 1];
            const TInkSegment overlap{b.left, (a.top + b.top) / 2, a.right, (a.bottom + b.bottom) / 2};
            const int bStart = a.right + 1;
            a.right = b.left - 1;
            b.left = bStart;
            if (a.right >= a.left)
                rebuilt.push_back(a);
            rebuilt.push_back(overlap);
            continue;
        }
        if (a.right >= a.left)
            rebuilt.push_back(a);
    }
    line.segments.swap(rebuilt);
}

void TSegmentFinder::MergeLineInto(TStaffLineCandidate& line, const TStaffLineCandidate& other) const
{
    const int end = line.Bounds().right;
    for (const TInkSegment& s : other.segments)
        if (s.right > end)
            line.segments.push_back(s);
    NormalizeLine(line);
    line.UpdateMeanRow();
}
