// Volta brackets in the spanner pass: a long thin line above a stave with a hook at one end or both, its
// number read in the left hook; and the line operations the brackets share with the tuplets.
#include "recognition/symbols/SpannerLocalizer.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/text/TextRecognizer.h"

#include <algorithm>
#include <vector>

// Walks each end outward: all rows of the thin column at the end are tried, the farthest reach
// wins, and the next step starts from the row that won, so a tilted line is followed. Only
// rect.left and rect.right change.
void CSpannerLocalizer::RefineLineEnds(TRect32& rect, bool bridge, int* row) const
{
    // An end column with a black run of t or more stops the walk, as a hook or stem does; a
    // lineThickness() of 20 gives t = 10.
    const int t = 2 * lineThickness() / 5 + 2;
    int s = 0, e = 0, cs = 0, ce = 0;
    // Left end: every row of the line's column at the end may carry it further left.
    int left = rect.left, leftRow = rect.bottom;
    bool leftMoved = false;
    for (int x = left, cy = rect.bottom; inkInColumn(x, cy, cs, ce) && ce - cs < t;) {
        int best = left, bestRow = leftRow;
        for (int y = cs; y < ce; ++y) {
            int candidate = best;
            if (ink(x, y, s, e)) {
                if (s < best)
                    candidate = s;
                else if (bridge && s > 0 && !ink(s - 1, y, s, e) && e - s < 3)
                    candidate = s - 1;
            } else if (bridge && e - s < 3) {
                // s to e is the white gap here, so s - 1 is the first black pixel beyond it; a gap
                // touching the page edge gives -1, which the next test refuses.
                candidate = s - 1;
            }
            if (candidate < best && candidate >= 0) {
                best = candidate;
                bestRow = y;
            }
        }
        if (best == left)
            break;
        left = best;
        leftRow = bestRow;
        leftMoved = true;
        x = left;
        cy = leftRow;
    }
    // Right end (exclusive), the mirror; gaps under 5 pixels are bridged.
    int right = rect.right, rightRow = rect.bottom;
    bool rightMoved = false;
    for (int x = right - 1, cy = rect.bottom; inkInColumn(x, cy, cs, ce) && ce - cs < t;) {
        int best = right, bestRow = rightRow;
        for (int y = cs; y < ce; ++y) {
            int candidate = best;
            if (ink(x, y, s, e)) {
                if (e > best)
                    candidate = e;
                else if (bridge && e < pageWidth() && !ink(e, y, s, e) && e - s < 5)
                    candidate = e + 1;
            } else if (bridge && e - s < 5) {
                candidate = e + 1;
            }
            if (candidate > best && candidate <= pageWidth()) {
                best = candidate;
                bestRow = y;
            }
        }
        if (best == right)
            break;
        right = best;
        rightRow = bestRow;
        rightMoved = true;
        x = right - 1;
        cy = rightRow;
    }
    rect.left = left;
    rect.right = right;
    if (row) {
        *row = rect.top;
        if (leftMoved)
            *row = std::min(*row, leftRow);
        if (rightMoved)
            *row = std::min(*row, rightRow);
    }
}

// Averages the black column runs through row y, leaving out white columns. The cap keeps a
// crossing stem from outweighing the line: with c = 20, nine runs of 3 and one of 50 give 47 / 10
// = 4.7.
double CSpannerLocalizer::MeanRowThickness(int x0, int y, int x1, const TStaveContext& context) const
{
    const int c = context.third.mean;
    int sum = 0, count = 0;
    for (int x = x0; x < x1; ++x) {
        int s = 0, e = 0;
        if (inkInColumn(x, y, s, e)) {
            sum += std::min(e - s, c);
            ++count;
        }
    }
    return count ? double(sum) / count : 0.0;
}

// Equal edges count as inside, which lets FindEnding drop further rows of a line whose ending is
// already stored.
bool CSpannerLocalizer::IsInsideEnding(const TRect32& r) const
{
    return std::any_of(m_endings.begin(), m_endings.end(), [&](const CEnding& e) {
        return r.left >= e.rect.left && r.right <= e.rect.right && r.top >= e.rect.top && r.bottom <= e.rect.bottom;
    });
}

// The longest hook hanging below the line at row y among the columns from `from` to `to` (both included);
// -1 when a column is white too far below the line (this is no bracket).
int CSpannerLocalizer::hookLength(int from, int to, int y, int c) const
{
    int longest = 0;
    const int step = from <= to ? 1 : -1;
    for (int x = from; step > 0 ? x <= to : x >= to; x += step) {
        int s = 0, e = 0;
        if (!inkInColumn(x, y + 1, s, e)) {
            // With y = 100 and c = 20, white that ends at 115 is passed over and white that ends
            // at 120 gives -1.
            if (e - y >= c)
                return -1;
            if (!inkInColumn(x, e + 1, s, e))
                continue;
        }
        // Counted from row y even when the run starts higher: 98 to 140 with y = 100 gives 40.
        longest = std::max(longest, e - std::max(s, y));
    }
    return longest;
}

// Takes a one-row seed through the tests for distance from the stave, thickness, refined ends,
// length and hooks, and stores an ending only when all pass; false means nothing was stored.
bool CSpannerLocalizer::FindEnding(const TRect32& seed)
{
    const int x0 = seed.left, y = seed.top, x1 = seed.right, y1 = seed.bottom, xm = (x0 + x1) / 2;
    auto nearStave = [&](const TStaveContext& k) {
        const int d = k.stave ? k.stave->lineDistance : 0;
        return StaveTopLineY(k, xm) - d <= y && y <= StaveBottomLineY(k, xm) + d;
    };
    if (nearStave(m_context))
        return false;
    int stave = m_stave;
    // A bracket belongs to the stave beneath it, so a line under the current stave goes to the
    // next one.
    if (y1 > StaveBottomLineY(m_context, x0)) {
        stave = m_stave + 1;
        if (stave >= m_count)
            return false;
    }
    const TStaveContext* context = contextOf(stave);
    if (!context || nearStave(*context))
        return false;
    const TStaveContext& k = *context;
    const int d = k.stave->lineDistance, b = k.second.mean, c = k.third.mean;
    if (MeanRowThickness(x0, y, x1, k) >= 0.9 * c)
        return false;
    TRect32 line = seed;
    int top = 0;
    RefineLineEnds(line, true, &top);
    if (y - top > c)
        return false;
    const TStaveContext* above = stave > 0 ? contextOf(stave - 1) : nullptr;
    if (above && StaveBottomLineY(*above, line.left) > top)
        return false;
    if (line.right - line.left < 5 * b || IsInsideEnding({line.left, y, line.right, y1}))
        return false;
    const int left = hookLength(line.left, line.left + b / 2 - 1, y, c);
    if (left < 0 || y + left > StaveTopLineY(k, line.left))
        return false;
    const int right = hookLength(line.right - 1, line.right - b / 2 + 1, y, c);
    if (right < 0)
        return false;
    CEnding ending;
    ending.stave = stave;
    // One hook is enough, but it must hang one and a half line distances: with d = 20, a length of
    // 30 counts and 29 does not.
    ending.leftHook = left >= 1.5 * d;
    ending.rightHook = right >= 1.5 * d;
    if (!ending.leftHook && !ending.rightHook)
        return false;
    // The longer hook sets the bottom, so the test against the top line further down covers the
    // right hook too.
    ending.rect = {line.left, y, line.right, y + std::max(left, right)};
    if (m_localizer) {
        TRect32 query = ending.rect;
        if (m_localizer->guitars.IsHit(query) && query.left <= ending.rect.left && query.right >= ending.rect.right &&
            query.top <= ending.rect.top && query.bottom >= ending.rect.bottom)
            return false;
    }
    if (ending.rect.bottom > StaveTopLineY(k, line.left))
        return false;
    if (ending.leftHook)
        ReadEndingNumber(ending);
    if (m_endings.size() >= kMaxEndings)
        return false;
    m_endings.push_back(ending);
    return true;
}

// Narrows the box to the space under the line and right of the hook, then reads the words there.
// An early return leaves ending.numbers as it was.
void CSpannerLocalizer::ReadEndingNumber(CEnding& ending) const
{
    const TStaveContext* k = contextOf(ending.stave);
    if (!k || !m_bitmap)
        return;
    int l = ending.rect.left, t = ending.rect.top;
    const int r = ending.rect.right, bottom = ending.rect.bottom;
    // Reaches half the bracket's height below it but stays above the stave: t = 100 and bottom =
    // 140 give at most 160.
    const int v = std::min(bottom + (bottom - t) / 2, StaveTopLineY(*k, (l + r) / 2) - 1);
    if (v <= t || r <= l)
        return;
    std::vector<std::int16_t> counts(std::size_t(std::max(v - t, r - l)) + 1, 0);
    int minimum = 0, maximum = 0, mean = 0;
    TRect16 area;
    SetRect16(area, l, t, r, v);
    m_runs.ProjectRows(area, minimum, maximum, mean, counts.data());
    const int rowLimit = std::min((r - l) / 2, (maximum + mean) / 2);
    // Going up from the middle, the first row above rowLimit is taken as the lower edge of the
    // bracket's line; without one, t stays.
    for (int i = (v - t) / 2; i >= 0; --i)
        if (counts[std::size_t(i)] > rowLimit) {
            t += i;
            break;
        }
    SetRect16(area, l, t, r, v);
    std::fill(counts.begin(), counts.end(), 0);
    m_runs.ProjectColumns(area, minimum, maximum, mean, counts.data());
    const int columnLimit = std::min((v - t) / 2, (maximum + mean) / 2);
    // Columns of the hook reach columnLimit; the first that falls short lies past it and becomes
    // the new left.
    for (int i = 0; i < (r - l) / 2; ++i)
        if (counts[std::size_t(i)] < columnLimit) {
            l += i;
            break;
        }
    const TRect32 numberArea{l + 1, t + 1, r - 1, v - 1};
    if (numberArea.right <= numberArea.left || numberArea.bottom <= numberArea.top)
        return;
    CTextRecognizer reader(nullptr);
    reader.RecognizeRect(m_bitmap, numberArea.left, numberArea.top, numberArea.right, numberArea.bottom);
    ending.numbers = EndingNumbers(reader.GetResultList(), numberArea, k->stave->lineDistance);
}

// Words left to right from the area's left, each within two line distances of the previous one and of the
// area's top: "1" (or "I", "l") to "8" set their ending's bit; other words are passed over.
std::uint8_t CSpannerLocalizer::EndingNumbers(const std::vector<CGlyphRecord>& words, const TRect32& area, int d)
{
    std::uint8_t mask = 0;
    int reference = area.left;
    for (const CGlyphRecord& word : words) {
        // reference moves only on an accepted word, so a skipped word does not extend the reach;
        // with d = 10, a word starting 20 or more past it is skipped.
        if (word.rect.left - reference >= 2 * d || word.rect.top - area.top >= 2 * d)
            continue;
        const char first = word.text.GetAt(0);
        int number = 0;
        if (first == '1' || first == 'I' || first == 'l')
            number = 1;
        else if (first >= '2' && first <= '8')
            number = first - '0';
        if (number == 0)
            continue;
        // Number n sets bit n - 1: "1" and "3" together give 5, and a repeat changes nothing.
        mask = std::uint8_t(mask | (1u << (number - 1)));
        reference = word.rect.right;
    }
    return mask;
}
