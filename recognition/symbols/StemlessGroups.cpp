#include "recognition/symbols/StemlessGroups.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PixelRun.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <cstdlib>

int SearchHeadsOnLedgers(const CRunLengthImage& runs, const TRect32& rect, int length, int maximum)
{
    const int x = rect.left + 1;
    int count = 0;
    bool inLine = false;
    for (int y = std::max(rect.top, 0); y < rect.bottom && count < maximum; ++y) {
        const TPixelRun run = TPixelRun::InRow(runs, x, y);
        const bool ledger = run.black && run.length() >= length;
        if (ledger && !inLine)
            ++count;
        inLine = ledger;
    }
    return count;
}

int SearchLedgerHeads(const CRunLengthImage& runs, const TStaveContext& context, int position,
                      const TRect32& head)
{
    if ((position >= 128 && position <= 136) || !context.stave)
        return 0;
    const bool above = position > 136;
    const int n = std::min((above ? position - 136 : 128 - position) / 2 + 2, 20);
    TRect32 rect = head;
    rect.left -= (rect.right - rect.left) / 10;
    rect.right += (rect.right - rect.left) / 10;
    TStaveSlice slice;
    slice.x = (head.left + head.right) / 2;
    GetStaveSliceAtX(slice, *context.stave);
    const int lines = TStaveRecord::ValidLineCount(slice);
    const int d = context.stave->lineDistance;
    if (lines < 1 || d <= 0)
        return 0;
    if (above) {
        rect.bottom = slice.lineY[0] - d / 2;
        rect.top += 3 * d / 10;
    } else {
        rect.top = slice.lineY[lines - 1] + d / 2;
        rect.bottom -= 3 * d / 10;
    }
    // A ledger line reaches beyond the head on both sides: its run is at least the head's width.
    return SearchHeadsOnLedgers(runs, rect, head.right - head.left, n);
}

void DropDuplicateHeads(CLocStem& stem)
{
    stem.SortHeads();
    int i = 0;
    while (i < stem.headCount) {
        bool dropped = false;
        for (int j = i + 1; j < stem.headCount; ++j) {
            const TLocNote& a = stem.heads[i];
            const TLocNote& b = stem.heads[j];
            const double width = a.rect.right - a.rect.left;
            if (std::abs(a.position - b.position) != 1 || std::abs(a.rect.left - b.rect.left) >= 0.25 * width)
                continue;
            if (a.position % 2 == 0) {
                stem.RemoveHead(i);
                dropped = true;
            } else {
                stem.RemoveHead(j);
            }
            break;
        }
        if (!dropped)
            ++i;
    }
}
