#include "recognition/symbols/StemHeads.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/LocStem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A head is about 1.2 spaces wide and 0.8 high; the box (0.9 by 0.5 spaces, clear of the stem by 0.15)
// keeps inside it so that a head fills it.
constexpr int kWidthTenths = 9, kHalfHeightTenths = 25, kGapHundredths = 15;
constexpr double kFilled = 0.8, kFilledCore = 0.9, kHollowRing = 0.43, kHollowCore = 0.45;
// Ink of a hollow head's ring above its middle and below it, each.
constexpr double kHollowSide = 0.25;
// Beyond a head the row is mostly paper; a beam or another mark goes on.
constexpr double kBeyondAtMost = 0.45;
// A ledger line runs on beyond a filled head's box: it may fill this much.
constexpr double kBeyondFilledAtMost = 0.6;
// Positions searched around the row where the stem ends, and the stem kept clear of heads at its far end.
constexpr int kEndReach = 2;
constexpr int kFarEndSpacesTenths = 25;
// A stem up's flags lie right of it, away from its heads; a stem pointing away from the stave above it is
// engraved shorter.
constexpr int kUpFarEndSpacesTenths = 23;
// A chord's heads follow each other at most an octave apart.
constexpr int kChordGapAtMost = 7;
// Heads keep this far from the far end, less from a beam there: a beamed stem over a ledger-line head is
// short.
constexpr int kBeamClearSpacesTenths = 20;

double beyondAtMost(int kind)
{
    return kind == kHeadFilled ? kBeyondFilledAtMost : kBeyondAtMost;
}

} // namespace

bool TStemHeadFinder::RowOf(int position, int x, int& row) const
{
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, m_stave);
    if (TStaveRecord::ValidLineCount(slice) < 5 || m_stave.lineDistance <= 0)
        return false;
    const int bottom = slice.lineY[4];
    const double half = (slice.lineY[4] - slice.lineY[0]) / 8.0;
    if (half <= 0)
        return false;
    row = int(std::lround(bottom - (position - 128) * half));
    return true;
}

template <class LineTest>
double TStemHeadFinder::fillOffLines(const TRect32& box, bool skipLines, LineTest isLine) const
{
    const TPageBitmapInfo& info = m_runs.GetInfo();
    const int left = std::max(box.left, 0), right = std::min<int>(box.right, info.width);
    const int top = std::max(box.top, 0), bottom = std::min<int>(box.bottom, info.height);
    if (right <= left || bottom <= top || right - left != box.right - box.left ||
        bottom - top != box.bottom - box.top)
        return 0;
    std::int64_t ink = 0;
    int rows = 0;
    for (int y = top; y < bottom; ++y) {
        int start = 0, end = 0;
        if (skipLines && m_runs.FindRunInRow((left + right) / 2, y, start, end) == 0 && isLine(start, end))
            continue;
        ++rows;
        if (const std::uint16_t* record = m_runs.GetRowRecord(y))
            ink += CountInkInSpan(left, right, record);
    }
    return rows > 0 ? double(ink) / (double(right - left) * rows) : 0.0;
}

double TStemHeadFinder::Fill(const TRect32& box, bool skipLines) const
{
    // A staff or ledger line runs on well beyond a head on both sides.
    const int beyond = std::max(2, m_stave.lineDistance * 6 / 10);
    return fillOffLines(box, skipLines, [&](int start, int end) {
        return start <= box.left - beyond && end >= box.right + beyond;
    });
}

double TStemHeadFinder::fillBeyond(const TRect32& beyond, const TRect32& head, const TRect32& stem,
                                   bool ledger) const
{
    if (!ledger)
        return Fill(beyond);
    // The line crosses the whole head and the stem and stops within half a space past the strip; a beam
    // goes on, ends at the stem, or is thicker than a line.
    const bool outRight = beyond.left >= head.right;
    const int reach = std::max(2, m_stave.lineDistance / 2);
    const auto lineEnds = [&](int start, int end) {
        return outRight ? start < stem.left - 1 && end >= head.right && end <= beyond.right + reach
                        : end > stem.right + 1 && start <= head.left && start >= beyond.left - reach;
    };
    int lineRows = 0;
    for (int y = std::max(beyond.top, 0); y < std::min<int>(beyond.bottom, m_runs.GetInfo().height); ++y) {
        int start = 0, end = 0;
        if (m_runs.FindRunInRow((beyond.left + beyond.right) / 2, y, start, end) == 0 && lineEnds(start, end))
            ++lineRows;
    }
    if (lineRows > std::max(2, m_stave.lineDistance * 35 / 100))
        return Fill(beyond);
    return fillOffLines(beyond, true, lineEnds);
}

int TStemHeadFinder::Classify(const TRect32& box) const
{
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w < 4 || h < 3)
        return 0;
    const TRect32 core{box.left + w / 4, box.top + h / 4, box.right - w / 4, box.bottom - h / 4};
    const double all = Fill(box), middle = Fill(core);
    // A hollow head on a line is judged without the line's rows: its middle is the line's. Its ring has
    // ink above and below the middle (a filled head beside the line fills only one side).
    const double open = Fill(core, true);
    const double above = Fill(TRect32{box.left, box.top, box.right, core.top}, true);
    const double below = Fill(TRect32{box.left, core.bottom, box.right, box.bottom}, true);
    const double area = double(w) * h, coreArea = double(core.right - core.left) * (core.bottom - core.top);
    if (area <= coreArea)
        return 0;
    const double ring = (all * area - middle * coreArea) / (area - coreArea);
    if (all >= kFilled && middle >= kFilledCore)
        return kHeadFilled;
    if (ring >= kHollowRing && open <= kHollowCore && std::min(above, below) >= kHollowSide)
        return kHeadHollow;
    return 0;
}

bool TStemHeadFinder::besideOfKind(int position, int kind, int left, int right, int x, int half) const
{
    for (const int p : {position - 1, position + 1}) {
        int row = 0;
        if (RowOf(p, x, row) && Classify(TRect32{left, row - half, right, row + half + 1}) == kind)
            return true;
    }
    return false;
}

int TStemHeadFinder::walk(CLocStem& stem, bool up) const
{
    const int space = m_stave.lineDistance;
    const int width = space * kWidthTenths / 10, half = std::max(1, space * kHalfHeightTenths / 100);
    const int gap = std::max(1, space * kGapHundredths / 100);
    const TRect32& s = stem.stem;
    const int left = up ? s.left - gap - width : s.right + gap, right = left + width;
    const int beyondLeft = up ? left - space * 4 / 10 : right + space * 2 / 10;
    const int beyondRight = beyondLeft + space * 2 / 10;
    const int x = (left + right) / 2;
    int bottomRow = 0, topRow = 0;
    if (!RowOf(128, x, bottomRow) || !RowOf(136, x, topRow) || bottomRow <= topRow)
        return 0;
    const double step = (bottomRow - topRow) / 8.0;
    // The staff position whose row is nearest the stem's end.
    const int endRow = up ? s.bottom : s.top;
    const int endPosition = 128 + int(std::lround((bottomRow - endRow) / step));
    const int clear = stem.ends[up ? 0 : 1].HasBeams() ? kBeamClearSpacesTenths
                      : up                             ? kUpFarEndSpacesTenths
                                                       : kFarEndSpacesTenths;
    const int farRow =
        up ? s.top + space * clear / 10 : s.bottom - space * clear / 10;
    const int direction = up ? 1 : -1;
    int found = 0, last = -1000;
    for (int p = endPosition - direction * kEndReach; found < kMaxStemHeads; p += direction) {
        int row = 0;
        if (!RowOf(p, x, row))
            break;
        if (up ? row < farRow : row > farRow)
            break;
        // Past the end's reach a chord continues only while heads follow each other at most an octave
        // apart.
        if (found == 0 && direction * (p - endPosition) > kEndReach)
            break;
        if (found > 0 && direction * (p - last) > kChordGapAtMost)
            break;
        if (found > 0 && direction * (p - last) < 2)
            continue;
        const TRect32 box{left, row - half, right, row + half + 1};
        const int kind = Classify(box);
        // A ledger line runs on a little beyond a head on it.
        const bool ledger = p % 2 == 0 && (p > 136 || p < 128);
        // A half note's head is wider than a filled one: its strip lies a tenth of a space further out.
        const int wider = kind == kHeadHollow ? (up ? -space / 10 : space / 10) : 0;
        if (!kind || fillBeyond(TRect32{beyondLeft + wider, row - half, beyondRight + wider, row + half + 1}, box, s,
                                ledger) > beyondAtMost(kind))
            continue;
        // Heads in the spaces either side of a line frame a head of the other kind on it: filled heads a
        // "hollow" one, the rims of hollow heads a "filled" one. A filled head in a space is not refused
        // so: its near half and the line beside it read as a ring there.
        const bool filledInSpace = p % 2 != 0 && kind == kHeadFilled;
        if (!filledInSpace && besideOfKind(p, kind == kHeadHollow ? kHeadFilled : kHeadHollow, left, right, x, half))
            continue;
        // A head in the space beyond a ledger line fills the line's box with its near half and the line:
        // the space's box, off the lines, holds more of it.
        TRect32 at = box;
        int position = p;
        int nextRow = 0;
        if (ledger && RowOf(p + direction, x, nextRow)) {
            const TRect32 next{left, nextRow - half, right, nextRow + half + 1};
            if (Classify(next) == kind && Fill(next, true) > Fill(box, true)) {
                at = next;
                position = p + direction;
            }
        }
        if (!stem.AddHead(position, at))
            break;
        stem.heads[stem.headCount - 1].kind = kind;
        p = position;
        last = p;
        ++found;
    }
    return found;
}

int TStemHeadFinder::addSeconds(CLocStem& stem, bool up) const
{
    const int space = m_stave.lineDistance;
    const int width = space * kWidthTenths / 10, half = std::max(1, space * kHalfHeightTenths / 100);
    const int gap = std::max(1, space * kGapHundredths / 100);
    const TRect32& s = stem.stem;
    // The other side of the stem from the chord's heads.
    const int left = up ? s.right + gap : s.left - gap - width, right = left + width;
    const int beyondLeft = up ? right + space * 2 / 10 : left - space * 4 / 10;
    const int beyondRight = beyondLeft + space * 2 / 10;
    const int x = (left + right) / 2;
    const int heads = stem.headCount;
    int added = 0;
    for (int i = 0; i < heads; ++i)
        for (const int p : {stem.heads[i].position - 1, stem.heads[i].position + 1}) {
            const bool held = std::any_of(stem.heads, stem.heads + stem.headCount,
                                          [p](const TLocNote& h) { return h.position == p; });
            int row = 0;
            if (held || !RowOf(p, x, row))
                continue;
            const TRect32 box{left, row - half, right, row + half + 1};
            if (Classify(box) != stem.heads[i].kind ||
                Fill(TRect32{beyondLeft, row - half, beyondRight, row + half + 1}) > beyondAtMost(stem.heads[i].kind))
                continue;
            if (!stem.AddHead(p, box))
                return added;
            stem.heads[stem.headCount - 1].kind = stem.heads[i].kind;
            ++added;
        }
    return added;
}

int TStemHeadFinder::Find(CLocStem& stem) const
{
    stem.headCount = 0;
    stem.direction = 0;
    if (m_stave.lineDistance < 4 || stem.stem.right < stem.stem.left || stem.stem.bottom <= stem.stem.top)
        return 0;
    // Both ends are tried: the one with more heads holds them (the bottom end on a tie).
    CLocStem down = stem;
    const int upCount = walk(stem, true);
    const int downCount = walk(down, false);
    if (downCount > upCount) {
        stem.headCount = down.headCount;
        std::copy(down.heads, down.heads + down.headCount, stem.heads);
    }
    if (stem.headCount == 0)
        return 0;
    stem.direction = downCount > upCount ? -1 : 1;
    addSeconds(stem, stem.direction > 0);
    stem.SortHeads();
    stem.UpdateHeadBox();
    return stem.headCount;
}

int TStemHeadFinder::CountBeams(const CLocStem& stem) const
{
    const int space = m_stave.lineDistance;
    if (stem.direction == 0 || space < 4)
        return 0;
    const TRect32& s = stem.stem;
    const int reach = space * kFarEndSpacesTenths / 10;
    const int first = stem.direction > 0 ? s.top : s.bottom - reach;
    const int last = stem.direction > 0 ? s.top + reach : s.bottom;
    const int thinnest = std::max(2, space * 3 / 10), thickest = space * 9 / 10;
    const int height = m_runs.GetInfo().height;
    int most = 0;
    for (const int x : {s.left - space * 13 / 10, s.right + space * 13 / 10}) {
        int bands = 0;
        for (int y = std::max(first, 0); y <= last && y < height;) {
            int start = 0, end = 0;
            const int white = m_runs.FindRunInColumn(x, y, start, end);
            if (end <= y)
                break;
            if (!white && end - start >= thinnest && end - start <= thickest)
                ++bands;
            y = end;
        }
        most = std::max(most, bands);
    }
    return most;
}
