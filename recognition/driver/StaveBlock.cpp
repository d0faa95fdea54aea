#include "recognition/driver/StaveBlock.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

int TStaveRecord::ValidSliceCount() const
{
    return std::clamp(sliceCount, 0, kMaxStaveSlices);
}

int TStaveRecord::ValidLineCount(const TStaveSlice& slice)
{
    return std::clamp(slice.lineCount, 0, kMaxSliceLines);
}

int PlainLineWeight(const TStaveRecord& record, int lines, int pageUnit)
{
    return std::max(record.lineThickness, lines * (pageUnit / 2));
}

TStaveSlice& TStaveRecord::LastSlice()
{
    return slices[std::max(ValidSliceCount() - 1, 0)];
}

const TStaveSlice& TStaveRecord::LastSlice() const
{
    return slices[std::max(ValidSliceCount() - 1, 0)];
}

int TStaveBlock::ValidCount() const
{
    return std::clamp(count, 0, kMaxStaves);
}

TStaveRecord* TStaveBlock::Current()
{
    return currentIndex >= 0 && currentIndex < kMaxStaves ? &records[currentIndex] : nullptr;
}

const TStaveRecord* TStaveBlock::Current() const
{
    return currentIndex >= 0 && currentIndex < kMaxStaves ? &records[currentIndex] : nullptr;
}

void TStaveBlock::Clear()
{
    *this = TStaveBlock();
}

int GetStaveSliceAtX(TStaveSlice& slice, const TStaveRecord& record)
{
    const int x = slice.x;
    const int n = record.ValidSliceCount();
    if (n < 2 || x <= record.left) {
        slice = record.slices[0];
        return 0;
    }
    if (x >= record.right) {
        slice = record.slices[n - 1];
        return 0;
    }
    int k = 0;
    while (k < n - 2 && record.slices[k + 1].x < x)
        ++k;
    const TStaveSlice& a = record.slices[k];
    const TStaveSlice& b = record.slices[k + 1];
    slice.lineCount = a.lineCount;
    slice.lineDistance = a.lineDistance;
    if (a.lineCount < 1)
        return 1;
    const int lines = TStaveRecord::ValidLineCount(a);
    for (int i = 0; i < lines; ++i)
        slice.lineY[i] =
            b.x != a.x ? (b.lineY[i] - a.lineY[i]) * (x - a.x) / (b.x - a.x) + a.lineY[i] : a.lineY[i];
    return 1;
}

int GetCurrentStaveSliceAtX(const TStaveBlock& block, TStaveSlice& slice)
{
    const TStaveRecord* record = block.Current();
    if (!record) {
        slice.lineCount = 0;
        slice.lineDistance = 0;
        return 0;
    }
    return GetStaveSliceAtX(slice, *record);
}

bool HasTablatureStave(const TStaveBlock& block)
{
    for (int s = 0; s < block.ValidCount(); ++s)
        if (IsTablatureStave(block.records[s]))
            return true;
    return false;
}

bool IsTablatureStave(const TStaveRecord& record)
{
    return IsEvenStave(record, kTablatureStrings);
}

bool IsEvenStave(const TStaveRecord& record, int lines)
{
    // The lines at even gaps on at least two slices in three: a line that merely joined a stave (a ledger
    // run, a rule) leaves a gap of its own all along, where a fret number or the clef's letters move a line
    // on a slice or two. A gap is even within a sixth of the slice's mean gap and a pixel: fret numbers on
    // neighbouring lines pull their rows a pixel or two apart and together, which on small staves is a
    // fifth of the gap between the smallest and the widest.
    const int n = record.ValidSliceCount();
    if (lines < 2 || lines > kMaxSliceLines)
        return false;
    const int gaps = lines - 1;
    int even = 0;
    for (int j = 0; j < n; ++j) {
        const TStaveSlice& slice = record.slices[j];
        if (TStaveRecord::ValidLineCount(slice) != lines)
            return false;
        const int span = slice.lineY[gaps] - slice.lineY[0];
        bool evenGaps = span > 0;
        for (int l = 1; l < lines && evenGaps; ++l) {
            const int gap = slice.lineY[l] - slice.lineY[l - 1];
            evenGaps = gap > 0 && 6 * std::abs(gap * gaps - span) <= span + 6 * gaps;
        }
        even += evenGaps;
    }
    return n > 0 && 3 * even >= 2 * n;
}

namespace {

// The rows from the record's top line to its bottom line over all its slices; false without lines.
bool StaveBlockRows(const TStaveRecord& record, int& top, int& bottom)
{
    bool any = false;
    for (int j = 0; j < record.ValidSliceCount(); ++j) {
        const TStaveSlice& slice = record.slices[j];
        const int lines = TStaveRecord::ValidLineCount(slice);
        if (lines < 1)
            continue;
        top = any ? std::min(top, slice.lineY[0]) : slice.lineY[0];
        bottom = any ? std::max(bottom, slice.lineY[lines - 1]) : slice.lineY[lines - 1];
        any = true;
    }
    return any;
}

// The record's rows at x, top line to bottom line; false without lines there.
bool StaveBlockRowsAt(const TStaveRecord& record, int x, int& top, int& bottom)
{
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, record);
    const int lines = TStaveRecord::ValidLineCount(slice);
    if (lines < 1)
        return false;
    top = slice.lineY[0];
    bottom = slice.lineY[lines - 1];
    return true;
}

// The spaces a stave's lines may stand for: their own, and for a tablature stave also that of the notes
// above it, whose lines stand two thirds as far apart (engravers space tablature a space and a half).
std::array<int, 2> StaveBlockSpaces(const TStaveRecord& record)
{
    const int d = record.lineDistance;
    return {d, IsTablatureStave(record) ? 2 * d / 3 : d};
}

// A stave of the other reading that the block may take: five even lines, or a tablature stave, spaced
// like the block's own staves (a cue-sized or an outsized group of lines is no stave of this page).
bool StaveBlockTakes(const TStaveBlock& block, const TStaveRecord& record)
{
    if (!IsEvenStave(record, 5) && !IsTablatureStave(record))
        return false;
    int smallest = INT_MAX, widest = 0;
    for (int s = 0; s < block.ValidCount(); ++s)
        for (const int d : StaveBlockSpaces(block.records[s])) {
            smallest = std::min(smallest, d);
            widest = std::max(widest, d);
        }
    const std::array<int, 2> spaces = StaveBlockSpaces(record);
    return block.ValidCount() == 0 || std::any_of(spaces.begin(), spaces.end(), [&](int d) {
               return 4 * d >= 3 * smallest && 3 * d <= 4 * widest;
           });
}

// Where the record goes in the block's order: before the first record that stands wholly below it or
// beside it to its right.
int StaveBlockPlace(const TStaveBlock& block, const TStaveRecord& record)
{
    int top = 0, bottom = 0;
    if (!StaveBlockRows(record, top, bottom))
        return block.ValidCount();
    for (int s = 0; s < block.ValidCount(); ++s) {
        const TStaveRecord& other = block.records[s];
        int otherTop = 0, otherBottom = 0;
        if (!StaveBlockRows(other, otherTop, otherBottom))
            continue;
        const bool below = otherTop > bottom;
        const bool beside = otherTop <= bottom && top <= otherBottom && other.left > record.left;
        if (below || beside)
            return s;
    }
    return block.ValidCount();
}

// Whether the block's staves at `overlapping`, which a tablature stave of the other reading overlaps, are
// five-line readings of it: one stave, or staves that overlap one another as no two staves of a page do,
// which reach no farther than it. Where a five-line stave reaches four distances or more beyond the six
// lines at either end, the sixth is a line of its own passing by (a hairpin's leg under the bottom line from
// the first note on, in spacing with the stave's lines for a while), and the five lines stand; the six
// lines of a bowed tablature stave may start two distances late.
bool ReadsTablatureAsFiveLines(const TStaveBlock& block, const std::vector<int>& overlapping,
                               const TStaveRecord& record)
{
    if (!IsTablatureStave(record))
        return false;
    const int reach = 4 * record.lineDistance;
    for (const int s : overlapping) {
        const TStaveRecord& own = block.records[s];
        if (IsTablatureStave(own) || own.left + reach <= record.left || own.right - reach >= record.right)
            return false;
        for (const int t : overlapping)
            if (t != s && !StavesOverlap(block.records[s], block.records[t]))
                return false;
    }
    return true;
}

} // namespace

void EvenStrayLines(TStaveRecord& record, int lines, int slack)
{
    if (lines < 4)
        return;
    for (int j = 0; j < record.ValidSliceCount(); ++j) {
        std::int32_t* y = record.slices[j].lineY;
        std::array<int, kMaxSliceLines> gaps{};
        for (int l = 1; l < lines; ++l)
            gaps[std::size_t(l - 1)] = y[l] - y[l - 1];
        std::nth_element(gaps.begin(), gaps.begin() + (lines - 1) / 2, gaps.begin() + (lines - 1));
        const int gap = gaps[std::size_t((lines - 1) / 2)];
        const auto holds = [&](int l) { return std::abs(y[l] - y[l - 1] - gap) <= slack; };
        if (!holds(1) && holds(2))
            y[0] = y[1] - (y[2] - y[1]);
        for (int l = 1; l + 1 < lines; ++l)
            if (!holds(l) && !holds(l + 1) && std::abs(y[l + 1] - y[l - 1] - 2 * gap) <= slack)
                y[l] = (y[l - 1] + y[l + 1]) / 2;
        if (!holds(lines - 1) && holds(lines - 2))
            y[lines - 1] = y[lines - 2] + (y[lines - 2] - y[lines - 3]);
    }
}

bool LinesCross(const TStaveRecord& record, int lines, int gap)
{
    for (int j = 0; j < record.ValidSliceCount(); ++j)
        for (int l = 1; l < std::min(lines, kMaxSliceLines); ++l)
            if (record.slices[j].lineY[l] - record.slices[j].lineY[l - 1] < gap)
                return true;
    return false;
}

bool StavesOverlap(const TStaveRecord& a, const TStaveRecord& b)
{
    const int left = std::max(a.left, b.left), right = std::min(a.right, b.right);
    int aTop = 0, aBottom = 0, bTop = 0, bBottom = 0;
    if (left > right || !StaveBlockRowsAt(a, (left + right) / 2, aTop, aBottom) ||
        !StaveBlockRowsAt(b, (left + right) / 2, bTop, bBottom))
        return false;
    const int margin = std::max({a.lineDistance, b.lineDistance, 2}) / 2;
    return aTop <= bBottom + margin && bTop <= aBottom + margin;
}

int AddMissingStaves(TStaveBlock& block, const TStaveBlock& other)
{
    int own = block.ValidCount();
    std::array<int, kMaxStaves> columnFlags{};
    std::vector<const TStaveRecord*> missing;
    int changed = 0;
    for (int o = 0; o < other.ValidCount(); ++o) {
        const TStaveRecord& record = other.records[o];
        std::vector<int> overlapping;
        for (int s = 0; s < own; ++s)
            if (StavesOverlap(block.records[s], record))
                overlapping.push_back(s);
        if (overlapping.empty()) {
            missing.push_back(&record);
        } else if (ReadsTablatureAsFiveLines(block, overlapping, record)) {
            // The block read a six-line stave as five lines, or twice: its lower five lines, and its upper
            // lines with wiped lines put between them at half its distance.
            block.records[overlapping[0]] = record;
            for (auto s = overlapping.rbegin(); s + 1 != overlapping.rend(); ++s) {
                std::copy(block.records + *s + 1, block.records + own, block.records + *s);
                std::copy(columnFlags.begin() + *s + 1, columnFlags.begin() + own, columnFlags.begin() + *s);
                --own;
            }
            block.count = own;
            ++changed;
        } else if (overlapping.size() == 1) {
            columnFlags[std::size_t(overlapping[0])] = record.splitFlags;
        }
    }
    // Staves are judged by the block's spacing once its six-line staves stand read as tablature.
    const auto refused = [&](const TStaveRecord* record) { return !StaveBlockTakes(block, *record); };
    missing.erase(std::remove_if(missing.begin(), missing.end(), refused), missing.end());
    for (const TStaveRecord* record : missing) {
        if (block.ValidCount() >= kMaxStaves)
            break;
        const int place = StaveBlockPlace(block, *record);
        std::copy_backward(block.records + place, block.records + block.ValidCount(),
                           block.records + block.ValidCount() + 1);
        std::copy_backward(columnFlags.begin() + place, columnFlags.begin() + block.ValidCount(),
                           columnFlags.begin() + block.ValidCount() + 1);
        block.records[place] = *record;
        columnFlags[std::size_t(place)] = record->splitFlags;
        block.count = block.ValidCount() + 1;
        ++changed;
    }
    // Staves standing side by side are marked as the other reading marks them, once it adds a stave.
    for (int s = 0; changed > 0 && s < block.ValidCount(); ++s)
        if (block.records[s].splitFlags == 0)
            block.records[s].splitFlags = columnFlags[std::size_t(s)];
    return changed;
}
