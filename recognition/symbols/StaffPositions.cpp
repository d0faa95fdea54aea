#include "recognition/symbols/StaffPositions.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <limits>
#include <vector>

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
    std::vector<int> band(std::size_t(n), 0);
    for (int i = 0; i < n;) {
        if (2 * counts[std::size_t(i)] <= width) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && 2 * counts[std::size_t(j)] > width)
            ++j;
        std::fill(band.begin() + i, band.begin() + j, j - i);
        i = j;
    }
    std::vector<int> peaks(std::size_t(n), 0);
    if (n > 1)
        peaks[std::size_t(n - 1)] = counts[std::size_t(n - 1)];
    for (int i = 1; i < n - 1;) {
        if (counts[std::size_t(i)] <= counts[std::size_t(i - 1)]) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n - 1 && counts[std::size_t(j + 1)] == counts[std::size_t(i)])
            ++j;
        if (counts[std::size_t(j + 1)] < counts[std::size_t(i)]) {
            const int middle = i + (j - i + 1) / 2;
            peaks[std::size_t(middle)] = counts[std::size_t(i)];
        }
        i = j + 1;
    }
    const int needed = (5 * width + 3) / 6, bonus = (width + 3) / 6, thin = (2 * thickness + 6) / 5;
    for (int i = 0; i < n; ++i)
        if (peaks[std::size_t(i)] + (band[std::size_t(i)] < thin ? bonus : 0) < needed)
            peaks[std::size_t(i)] = 0;
    return peaks;
}

// The positions one walk away from the stave meets, in walking order.
struct TWalk
{
    const std::vector<int>& peaks;
    int first;      // the scanned rows' first row
    TRect32 region; // the rows positions are kept in, the columns of the ledger box
    const TRect32& beams;
    std::int32_t rows[kStaffPositionCapacity];
    int kept = 0, walked = 0, firstKept = -1, ledgers = 0;
    TRect32 box;

    // From `start` in steps of the spacing (negative upward), each position the peak of its window nearest
    // where the spacing puts it (the stronger of two as near, then the uppermost), else that place: the
    // ink of a head or a dynamic mark set over a ledger may peak stronger than the ledger a step off.
    void run(int start, int spacing)
    {
        const int last = first + int(peaks.size()) - 1;
        const int s = spacing < 0 ? -spacing : spacing, step = spacing < 0 ? -1 : 1;
        const int nearRows = (3 * s + 2) / 4 - 1, farRows = 4 * s / 3 + 1;
        for (int previous = start;;) {
            const int expected = previous + spacing;
            if (expected < first || expected > last)
                return;
            const int a = std::clamp(previous + step * nearRows, first, last);
            const int b = std::clamp(previous + step * farRows, first, last);
            const int from = std::min(a, b), to = std::max(a, b);
            if (to - from + 1 < 2)
                return;
            int found = -1;
            for (int y = from; y <= to; ++y) {
                const int peak = peaks[std::size_t(y - first)];
                if (peak <= 0)
                    continue;
                const int nearer = found < 0 ? -1 : std::abs(y - expected) - std::abs(found - expected);
                if (found < 0 || nearer < 0 || (nearer == 0 && peak > peaks[std::size_t(found - first)]))
                    found = y;
            }
            if (found >= 0 && !(found >= beams.top && found < beams.bottom)) {
                ++ledgers;
                addRow(box, region.left, region.right, found);
            }
            previous = found >= 0 ? found : expected;
            if (previous >= region.top && previous < region.bottom && kept < kStaffPositionCapacity) {
                if (firstKept < 0)
                    firstKept = walked;
                rows[kept++] = previous;
            }
            ++walked;
        }
    }
};

} // namespace

int FindStaffPositions(const CRunLengthImage& runs, const TRect32& region, const TStaveSlice& slice,
                       std::int32_t* positions, int& count, int& topCode, TRect32& ledgers, int capacity,
                       const TRect32& beams, const TStaveContext& context)
{
    ledgers = TRect32{};
    count = 0;
    topCode = 0;
    const int lines = std::min(TStaveRecord::ValidLineCount(slice), 5);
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
    const int thickness = context.stave ? context.stave->lineThickness : 0;
    const std::vector<int> peaks = linePeaks(counts, scan.right - scan.left, thickness);
    const TRect32 kept{scan.left, region.top, scan.right, region.bottom};
    TWalk above{peaks, scan.top, kept, beams, {}, 0, 0, -1, 0, TRect32{}};
    TWalk below{peaks, scan.top, kept, beams, {}, 0, 0, -1, 0, TRect32{}};
    above.run(topLine, -spacing);
    below.run(bottomLine, spacing);

    const int room = std::clamp(capacity, 0, kStaffPositionCapacity);
    const auto store = [&](int y, int code) {
        if (count == 0)
            topCode = code;
        if (count < room)
            positions[count++] = y;
    };
    // The walk upward met its positions bottom first; codes count every position walked.
    for (int k = above.kept - 1; k >= 0; --k)
        store(above.rows[k], lines + 133 + 2 * (above.firstKept + k));
    for (int k = 0; k < lines; ++k)
        if (slice.lineY[k] >= region.top && slice.lineY[k] < region.bottom - 1)
            store(slice.lineY[k], lines + 131 - 2 * k);
    for (int k = 0; k < below.kept; ++k)
        store(below.rows[k], 131 - lines - 2 * (below.firstKept + k));
    ledgers = above.box;
    if (below.box.top < below.box.bottom)
        ledgers = ledgers.top < ledgers.bottom
                      ? TRect32{ledgers.left, std::min(ledgers.top, below.box.top), ledgers.right,
                                std::max(ledgers.bottom, below.box.bottom)}
                      : below.box;
    return above.ledgers + below.ledgers;
}
