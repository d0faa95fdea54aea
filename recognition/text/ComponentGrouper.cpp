/*
 * Gathers the connected components of an image into text lines. Run drops specks and whatever lies
 * outside the bands, joins dots to their letters, then lets NextLine take one line after another
 * from the top. FilterByBands also sorts by top edge, an order MergeMarks relies on, so it must
 * run first. NextLine removes what it takes from m_components, and Run stops when it answers
 * false.
 */
#include "recognition/text/ComponentGrouper.h"

#include <algorithm>

void CComponentGrouper::Run()
{
    m_components = m_image ? ExtractConnectedComponents(*m_image) : std::vector<CConnectedComponent>();
    // The limit is on the bounding box, not the ink: 2 by 4 goes, 3 by 3 stays.
    std::erase_if(m_components, [](const CConnectedComponent& c) { return c.width * c.height < 9; });
    FilterByBands();
    MergeMarks();
    std::int64_t heights = 0;
    for (const auto& c : m_components)
        heights += c.height;
    const int estimate = m_components.empty() ? 0 : int(heights / std::int64_t(m_components.size()));
    std::vector<CConnectedComponent> line;
    while (NextLine(estimate, line))
        m_lines.push_back(std::make_unique<CComponentLine>(std::move(line), this));
}

void CComponentGrouper::FilterByBands()
{
    // The sort comes before the early return because MergeMarks needs it even when there are no
    // bands.
    std::stable_sort(m_components.begin(), m_components.end(),
                     [](const CConnectedComponent& a, const CConnectedComponent& b) { return a.y < b.y; });
    if (m_bands.empty())
        return;
    std::size_t band = 0;
    bool exhausted = false;
    // The sweep moves down bands and components together, so the bands must be ordered from top to
    // bottom. A component that crosses a band's edge is dropped.
    std::erase_if(m_components, [&](const CConnectedComponent& c) {
        if (exhausted)
            return true;
        if (c.y > m_bands[band].bottom && ++band == m_bands.size()) {
            exhausted = true;
            return true;
        }
        return !(m_bands[band].top <= c.y && c.Bottom() <= m_bands[band].bottom);
    });
}

void CComponentGrouper::MergeMarks()
{
    auto& cs = m_components;
    // Finds for each component the smallest distance down to one that spans it. This pass must
    // finish first, since the merging below reads the gaps of both partners. The distance is
    // negative where boxes overlap in height.
    for (std::size_t i = 0; i < cs.size(); ++i)
        for (std::size_t j = i + 1; j < cs.size(); ++j) {
            const int d = cs[j].y - cs[i].Bottom();
            if (d <= 100 && cs[i].x >= cs[j].x && cs[i].Right() <= cs[j].Right() + 5)
                cs[i].belowGap = std::min(cs[i].belowGap, d);
        }
    for (std::size_t i = 0; i < cs.size(); ++i) {
        for (std::size_t j = i + 1; j < cs.size(); ++j) {
            CConnectedComponent& a = cs[i];
            CConnectedComponent& b = cs[j];
            const int d = b.y - a.Bottom();
            if (d > 100)
                continue;
            if (b.x > a.x && b.y < a.Bottom() && a.y < b.y - b.height)
                b.leftGap = std::min(b.leftGap, b.x - a.Right());
            // Something spanning `a` lies nearer below it than `b`, so `b` is not its partner.
            if (d > a.belowGap)
                continue;
            // The erase shifts everything from j on, so `b` must not be used afterwards; both
            // callers leave the inner loop. `a` stays valid because i is less than j.
            auto absorb = [&] {
                a.Merge(b);
                cs.erase(cs.begin() + std::ptrdiff_t(j));
            };
            if (IsDotPair(a, b)) {
                absorb();
                CConnectedComponent& pair = cs[i];
                pair.dotPairOffset = 0;
                // The pair stays a component of its own with offset 0, and the letter beneath only
                // records the distance between tops: pair at 10, letter at 18 gives 8. The search
                // starts at j, where the next component now stands.
                for (std::size_t k = j; k < cs.size(); ++k) {
                    CConnectedComponent& letter = cs[k];
                    const int e = letter.y - pair.Bottom();
                    if (e > 0 && letter.x - 5 <= pair.x && pair.Right() <= letter.Right() + 5 &&
                        e < letter.height / 2 && e < pair.leftGap && e < 3 * pair.height &&
                        2 * pair.height < letter.height) {
                        letter.dotPairOffset = letter.y - pair.y;
                        break;
                    }
                }
                break;
            }
            bool merge = false;
            // A dot 5 high over a stem 24 high joins at gaps of 1 to 11, unless a neighbour is
            // nearer. Boxes that exactly touch, with d at 0, are not merged.
            if (d > 0) {
                if (a.x >= b.x && a.Right() <= b.Right() + 5 && d < b.height / 2 && d < a.leftGap &&
                    d < 3 * a.height && 2 * a.height < b.height)
                    merge = IsFilledDot(a); // a dot above its letter
                else if (b.x >= a.x - 5 && b.Right() <= a.Right() + 5 && d < a.height / 2 && d < b.belowGap &&
                         d < 3 * b.height && 2 * b.height < a.height)
                    merge = IsFilledDot(b); // a dot below its stroke
                else if (a.x >= b.x - 5 && a.Right() <= b.Right() + 5 && d < 2 * b.height)
                    merge = IsFilledDot(b) && IsFilledDot(a); // two stacked dots
            } else if (d < 0) {
                // A dot overlapping its letter.
                merge = b.x >= a.x && b.Right() <= a.Right() && a.height > -d && IsFilledDot(b);
            }
            if (merge) {
                absorb();
                break;
            }
        }
    }
}

bool CComponentGrouper::IsFilledDot(CConnectedComponent& c) const
{
    if (c.filledDot >= 0)
        return c.filledDot == 1;
    // Storing 0 first makes every early return below a remembered "no"; a negative value means not
    // yet tested.
    c.filledDot = 0;
    if (c.width < 1 || c.height < 1 || !c.image)
        return false;
    const double ratio = double(c.width) / double(c.height);
    const int largest = std::max(c.width, c.height);
    // Small marks get a wider range, since one pixel changes their ratio a lot: 4 by 3 passes, 16
    // by 12 does not.
    if (largest < 10 ? (ratio < 0.65 || ratio > 1.4) : (ratio < 0.8 || ratio > 1.2))
        return false;
    if (!m_image || c.y + c.height > m_image->GetHeight() - 2)
        return false;
    // The margin leaves ragged edges out of the count. A 10 by 10 dot is judged on its inner 36
    // pixels and needs 33 of value 0, which is ink here.
    const int e = c.width > 4 && c.height > 4 ? 2 : c.width > 2 && c.height > 2 ? 1 : 0;
    int ink = 0;
    for (int y = e; y < c.height - e; ++y)
        for (int x = e; x < c.width - e; ++x)
            ink += c.image->GetPixel(x, y) == 0;
    const int area = (c.height - 2 * e) * (c.width - 2 * e);
    if (area > 0 && double(ink) / area >= 0.9)
        c.filledDot = 1;
    return c.filledDot == 1;
}

bool CComponentGrouper::IsDotPair(CConnectedComponent& a, CConnectedComponent& b) const
{
    if (!IsFilledDot(a) || !IsFilledDot(b))
        return false;
    // For dots 6 high the tops must differ by less than 3 rows and the gap between them must be
    // under 12 columns, whichever comes first.
    const int h = std::min(a.height, b.height);
    if (!(b.y - a.y < h * 0.5))
        return false;
    return (b.x > a.Right() && b.x - a.Right() < 2 * h) || (a.x > b.Right() && a.x - b.Right() < 2 * h);
}

// Picks the leftmost component whose middle is not below the limit, or -1 when there is none.
int CComponentGrouper::FindLineStart(int limit) const
{
    int best = -1;
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        const auto& c = m_components[i];
        if (c.y + c.height / 2 <= limit && (best < 0 || c.x < m_components[std::size_t(best)].x))
            best = int(i);
    }
    return best;
}

bool CComponentGrouper::NextLine(int heightEstimate, std::vector<CConnectedComponent>& line)
{
    line.clear();
    if (m_components.empty())
        return false;
    int top = m_components.front().y;
    for (const auto& c : m_components)
        top = std::min(top, c.y);
    double sumTop = 0, sumBottom = 0;
    int sampled = 0;
    for (const auto& c : m_components) {
        if (sampled == 100)
            break;
        if (c.y < top + 8) {
            sumTop += c.y;
            sumBottom += c.Bottom();
            ++sampled;
        }
    }
    // The topmost component always falls within the 8 rows sampled, so the divisor is at least 1.
    const double meanTop = sumTop / sampled, meanBottom = sumBottom / sampled;
    int h = int(meanBottom - meanTop + 0.5);
    int limit;
    // Few samples make a weak height, so it is averaged with the page's: 30 measured and 20
    // estimated give 25, and a mean top of 100 puts the limit at 125.
    if (sampled < 8) {
        h = (h + heightEstimate) / 2;
        limit = int(h + meanTop + 0.5);
    } else {
        limit = int(meanBottom + 0.5);
    }
    const int start = FindLineStart(limit);
    if (start < 0)
        return false;
    line.push_back(m_components[std::size_t(start)]);
    m_components.erase(m_components.begin() + start);
    int centre = int((meanBottom + meanTop + 1.0) * 0.5);
    int curX = line.back().x;
    for (;;) {
        int next = -1;
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            const auto& c = m_components[i];
            // Only the distance below the centre is bounded (under 15 rows for h 20); anything
            // higher is taken too, as lines are removed from the top down.
            if (c.x >= curX && c.height / 2 + c.y - centre < 3 * h / 4 &&
                (next < 0 || c.x < m_components[std::size_t(next)].x))
                next = int(i);
        }
        if (next < 0)
            return true;
        const CConnectedComponent c = m_components[std::size_t(next)];
        m_components.erase(m_components.begin() + next);
        line.push_back(c);
        curX = c.x;
        // The centre follows a sloping line by a quarter of each step: 100 and a glyph centred at
        // 104 give 101. Small marks such as dots do not move it.
        if (!(c.width <= 5 && c.height <= h / 2))
            centre = (c.height / 2 + c.y + 3 * centre) / 4;
    }
}
