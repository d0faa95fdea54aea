#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/BitmapEraser.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PixelRun.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>

namespace {

constexpr int kStaveLines = 5;

// Columns from the row's first ink to its last inside left..right-1 (0 without ink); -1 when one run
// crosses the whole span, as a line does.
int inkSpan(const CRunLengthImage& runs, int y, int left, int right)
{
    int first = -1, last = -1;
    for (int x = left; x < right;) {
        const TPixelRun r = TPixelRun::InRow(runs, x, y);
        if (r.black) {
            if (r.start <= left && r.end >= right)
                return -1;
            if (first < 0)
                first = x;
            last = std::min(r.end, right);
        }
        x = std::max(r.end, x + 1);
    }
    return first < 0 ? 0 : last - first;
}

// The rows a head's erase grows into from its edge row `edge` (step -1 up, +1 down), stopped before the
// first row whose ink spreads wider than the head's two outermost rows: that is another head's outline
// touching this one (a whole note a third away), which must stay whole for the stemless search.
int headGrowth(const CRunLengthImage& runs, const TRect32& head, int edge, int step, int rows)
{
    const int reference = std::max(inkSpan(runs, edge, head.left, head.right),
                                   inkSpan(runs, edge - step, head.left, head.right));
    for (int k = 1; k <= rows; ++k) {
        const int span = inkSpan(runs, edge + k * step, head.left, head.right);
        if (span > reference)
            return k - 1;
    }
    return rows;
}

// What a head's erase wipes: its rectangle grown up and down by a quarter of its height, short of an
// outline wider than the head's own edge. An edge that passes a stave line by less than a quarter space
// stops short of the line instead of cutting into it.
TRect32 headEraseRect(const CRunLengthImage& runs, const TRect32& head, const TStaveRecord& record, int space)
{
    const int height = head.bottom - head.top;
    const int cx = (head.left + head.right) / 2, cy = (head.top + head.bottom) / 2;
    TRect32 r = head;
    r.top -= headGrowth(runs, head, head.top, -1, height / 4);
    r.bottom += headGrowth(runs, head, head.bottom - 1, 1, height / 4);
    TStaveSlice slice;
    slice.x = cx;
    GetStaveSliceAtX(slice, record);
    // The record's thickness is the five lines' together: a line reaches a tenth of it either side of its row.
    const int half = std::max(record.lineThickness, 0) / 10;
    const int lines = std::min(TStaveRecord::ValidLineCount(slice), kStaveLines);
    for (int k = 0; k < lines; ++k) {
        const int y = slice.lineY[k];
        if (y > cy && r.bottom > y - half && r.bottom - y < space / 4)
            r.bottom = y - half;
        else if (y < cy && r.top <= y + half && y - r.top < space / 4)
            r.top = y + half + 1;
    }
    return r;
}

// The flag box starts at the row where the first flag leaves the stem widest; the flag's root above
// it (below it for a stem down) grows out of the stem's end, so the erase reaches back to that end.
TRect32 flagEraseRect(const TRect32& flags, const TRect32& stem, int direction)
{
    TRect32 r = flags;
    if (direction > 0)
        r.top = std::min(r.top, stem.top);
    else if (direction < 0)
        r.bottom = std::max(r.bottom, stem.bottom);
    return r;
}

} // namespace

// A stem without heads stays in the store (a whole note is not read beside it) but is no note group: it
// is left on the page.
void CLocStem::Erase(CBitmapEraser& eraser, bool accidentalsOnly, const TStaveContext& context) const
{
    const int n = std::clamp(headCount, 0, kMaxStemHeads);
    const TStaveRecord* record = context.stave;
    const int space = record ? record->lineDistance : 0;
    if (n == 0 || !record || space <= 0)
        return;
    if (!accidentalsOnly) {
        const int width = stem.right - stem.left;
        const int grow = width < 3 ? 2 : width;
        eraser.EraseRect(TRect32{stem.left - grow, stem.top - space / 4, stem.right + grow, stem.bottom + space / 4});
        if (flagCount > 0)
            eraser.EraseRect(flagEraseRect(flagBox, stem, direction));
    }
    for (int i = 0; i < n; ++i) {
        const TLocNote& note = heads[i];
        if (!accidentalsOnly)
            eraser.EraseRect(headEraseRect(eraser.Runs(), note.rect, *record, space));
        if (note.accidental != 0 && (!accidentalsOnly || note.accidentalPass == 1))
            eraser.EraseRect(note.accidentalRect);
    }
}
