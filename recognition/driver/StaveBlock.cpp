#include "recognition/driver/StaveBlock.h"

#include <algorithm>

int TStaveRecord::ValidSliceCount() const
{
    return std::clamp(sliceCount, 0, kMaxStaveSlices);
}

int TStaveRecord::ValidLineCount(const TStaveSlice& slice)
{
    return std::clamp(slice.lineCount, 0, kMaxSliceLines);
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
    // Six lines at even gaps on at least two slices in three: a line that merely joined a stave (a ledger
    // run, a rule) leaves a gap of its own all along, where a fret number or the clef's letters move a line
    // on a slice or two.
    const int n = record.ValidSliceCount();
    int even = 0;
    for (int j = 0; j < n; ++j) {
        const TStaveSlice& slice = record.slices[j];
        if (TStaveRecord::ValidLineCount(slice) != kTablatureStrings)
            return false;
        int smallest = slice.lineY[1] - slice.lineY[0], widest = smallest;
        for (int l = 2; l < kTablatureStrings; ++l) {
            smallest = std::min(smallest, slice.lineY[l] - slice.lineY[l - 1]);
            widest = std::max(widest, slice.lineY[l] - slice.lineY[l - 1]);
        }
        even += smallest > 0 && 5 * widest <= 6 * smallest + 5;
    }
    return n > 0 && 3 * even >= 2 * n;
}
