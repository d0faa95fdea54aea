#include "recognition/symbols/StemLedgers.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

bool BoxesMeet(const TRect32& a, const TRect32& b)
{
    return a.left < a.right && a.top < a.bottom && b.left < b.right && b.top < b.bottom && a.left < b.right &&
           b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

namespace {

void addRow(TRect32& box, int left, int right, int y)
{
    if (box.top >= box.bottom) {
        box = TRect32{left, y, right, y + 1};
        return;
    }
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y + 1);
}

// The profile's peaks strong enough to be a line: one row per rise and fall (a plateau's middle, the lower
// of two), the first row never, the last row as it is; a thin band needs less ink than a thick one.
std::vector<int> linePeaks(const std::vector<std::int16_t>& counts, int width, int thickness)
{
    const int n = int(counts.size());
    // Thickness of the dark band (rows more than half black) each row lies in.
    std::vector<int> band(n, 0);
    for (int i = 0; i < n;) {
        if (2 * counts[i] <= width) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && 2 * counts[j] > width)
            ++j;
        std::fill(band.begin() + i, band.begin() + j, j - i);
        i = j;
    }
    std::vector<int> peaks(n, 0);
    if (n > 1)
        peaks[n - 1] = counts[n - 1];
    for (int i = 1; i < n - 1;) {
        if (counts[i] <= counts[i - 1]) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n - 1 && counts[j + 1] == counts[i])
            ++j;
        if (counts[j + 1] < counts[i]) {
            const int middle = i + (j - i + 1) / 2;
            peaks[middle] = counts[i];
        }
        i = j + 1;
    }
    const int needed = (5 * width + 3) / 6, bonus = (width + 3) / 6, thin = (2 * thickness + 6) / 5;
    for (int i = 0; i < n; ++i)
        if (peaks[i] + (band[i] < thin ? bonus : 0) < needed)
            peaks[i] = 0;
    return peaks;
}

// One walk away from the stave: from `start` in steps of the spacing (negative upward), each position the
// strongest peak of its window (the uppermost of equal ones), else where the spacing puts it.
void walk(const std::vector<int>& peaks, int first, int start, int spacing, const TRect32& region,
          const TRect32& beams, TRect32& ledgers, int& count, int& positions)
{
    const int last = first + int(peaks.size()) - 1;
    const int s = spacing < 0 ? -spacing : spacing, up = spacing < 0 ? -1 : 1;
    const int nearRows = (3 * s + 2) / 4 - 1, farRows = 4 * s / 3 + 1;
    for (int previous = start;;) {
        const int expected = previous + spacing;
        if (expected < first || expected > last)
            return;
        const int a = std::clamp(previous + up * nearRows, first, last);
        const int b = std::clamp(previous + up * farRows, first, last);
        const int from = std::min(a, b), to = std::max(a, b);
        if (to - from + 1 < 2)
            return;
        int found = -1;
        for (int y = from; y <= to; ++y)
            if (peaks[y - first] > 0 && (found < 0 || peaks[y - first] > peaks[found - first]))
                found = y;
        ++positions;
        if (found >= 0 && !(found >= beams.top && found < beams.bottom)) {
            ++count;
            addRow(ledgers, region.left, region.right, found);
        }
        previous = found >= 0 ? found : expected;
    }
}

} // namespace

int FindLedgerLines(const CRunLengthImage& runs, const TRect32& region, const TStaveSlice& slice,
                    int thickness, const TRect32& beams, TRect32& ledgers, int& positions)
{
    ledgers = TRect32{};
    positions = 0;
    const int lines = TStaveRecord::ValidLineCount(slice);
    if (region.right - region.left < 4 || region.bottom - region.top < 4 || lines < 2)
        return 0;
    const int topLine = slice.lineY[0], bottomLine = slice.lineY[lines - 1];
    const int spacing = (bottomLine - topLine + 2) / (lines - 1);
    if (spacing < 2)
        return 0;
    // The rows reach at least a quarter space into the stave, so that the walks start from its lines.
    const TPageBitmapInfo& page = runs.GetInfo();
    TRect32 scan = region;
    scan.top = std::min(scan.top, bottomLine + spacing / 4);
    scan.bottom = std::max(scan.bottom, topLine - spacing / 4 + 1);
    scan.left = std::max(scan.left, 0);
    scan.top = std::max(scan.top, 0);
    scan.right = std::min<int>(scan.right, page.width);
    scan.bottom = std::min<int>(scan.bottom, page.height);
    constexpr int kMost = std::numeric_limits<std::int16_t>::max();
    if (scan.right - scan.left < 4 || scan.bottom - scan.top < 4 || scan.right > kMost || scan.bottom > kMost)
        return 0;
    std::vector<std::int16_t> counts(std::size_t(scan.bottom - scan.top), 0);
    int minimum = 0, maximum = 0, mean = 0;
    runs.ProjectRows(TRect16{std::int16_t(scan.left), std::int16_t(scan.top), std::int16_t(scan.right),
                             std::int16_t(scan.bottom)},
                     minimum, maximum, mean, counts.data());
    const std::vector<int> peaks = linePeaks(counts, scan.right - scan.left, thickness);
    const TRect32 columns{scan.left, 0, scan.right, 0};
    int count = 0;
    walk(peaks, scan.top, topLine, -spacing, columns, beams, ledgers, count, positions);
    for (int k = 0; k < lines; ++k)
        positions += slice.lineY[k] >= scan.top && slice.lineY[k] < scan.bottom - 1;
    walk(peaks, scan.top, bottomLine, spacing, columns, beams, ledgers, count, positions);
    return count;
}

void MeasureStemLedgers(const CRunLengthImage& runs, CLocStem& stem, const TStaveContext& context)
{
    stem.ledgerCount = 0;
    stem.ledgerBox = TRect32{};
    if (!context.stave || context.stave->ValidSliceCount() < 1 || stem.stem.left >= stem.stem.right)
        return;
    TStaveSlice slice;
    slice.x = (stem.stem.left + 1 + stem.stem.right) / 2;
    GetStaveSliceAtX(slice, *context.stave);
    const int w = 9 * context.first.mean / 8;
    if (w <= 2)
        return;
    const int margin = (context.height + 4) / 8, xc = (stem.stem.left + stem.stem.right) / 2;
    const int page = runs.GetInfo().width;
    // Rows of the beams at either end are never ledger lines.
    TRect32 beams{};
    for (const TLocStemEnd& end : stem.ends) {
        if (!end.HasBeams())
            continue;
        const int top = std::min({end.firstY, end.lastLeftY, end.lastRightY});
        const int bottom = std::max({end.firstY, end.lastLeftY, end.lastRightY}) + 1;
        beams = beams.top < beams.bottom
                    ? TRect32{0, std::min(beams.top, top), 0, std::max(beams.bottom, bottom)}
                    : TRect32{0, top, 0, bottom};
    }
    const int top = std::max(0, stem.stem.top - margin);
    const int bottom = std::min<int>(runs.GetInfo().height, stem.stem.bottom + margin);
    const TRect32 left{std::max(0, xc - (5 * w + 2) / 4 + 1), top, std::min(page, xc + (w + 2) / 4 - 1),
                       bottom};
    const TRect32 right{std::max(0, xc - (w + 2) / 4), top, std::min(page, xc + (5 * w + 2) / 4 + 1), bottom};
    const int thickness = context.stave->lineThickness;
    TRect32 leftBox, rightBox;
    int leftPositions = 0, rightPositions = 0;
    const int onLeft = FindLedgerLines(runs, left, slice, thickness, beams, leftBox, leftPositions);
    const int onRight = FindLedgerLines(runs, right, slice, thickness, beams, rightBox, rightPositions);
    const bool takeLeft = onLeft > onRight || (onLeft == onRight && leftPositions <= rightPositions);
    stem.ledgerCount = takeLeft ? onLeft : onRight;
    stem.ledgerBox = takeLeft ? leftBox : rightBox;
}

bool DropTenutoOnLedgers(CLocStem& stem, const TRect32& ledgers, int height)
{
    TRect32 grown = ledgers;
    grown.top -= (height + 5) / 10;
    grown.bottom += (height + 5) / 10;
    bool cleared = false;
    for (const int zone : {8, 9}) {
        const std::uint32_t bit = 1u << zone;
        if ((stem.markFlags & bit) && BoxesMeet(stem.markZones[zone], grown)) {
            stem.markFlags &= ~bit;
            cleared = true;
        }
    }
    static_assert(kMarkTenutoAbove == 1u << 8 && kMarkTenutoBelow == 1u << 9);
    return cleared;
}
