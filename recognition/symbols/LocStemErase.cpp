#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/BitmapEraser.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>

namespace {

constexpr int kStaveLines = 5;

// What a head's erase wipes: its rectangle grown up and down by a quarter of its height. An edge that
// passes a stave line by less than a quarter space stops short of the line instead of cutting into it.
TRect32 headEraseRect(const TRect32& head, const TStaveRecord& record, int space)
{
    const int height = head.bottom - head.top;
    const int cx = (head.left + head.right) / 2, cy = (head.top + head.bottom) / 2;
    TRect32 r = head;
    r.top -= height / 4;
    r.bottom += height / 4;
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
            eraser.EraseRect(headEraseRect(note.rect, *record, space));
        if (note.accidental != 0 && (!accidentalsOnly || note.accidentalPass == 1))
            eraser.EraseRect(note.accidentalRect);
    }
}
