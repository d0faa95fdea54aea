/*
 * Takes accidentals and dots off a stem's heads where they double those of another stem or lie
 * under another symbol. Each method walks the heads, compares rectangles through the shared
 * overlap helpers and clears what it rejects on the head itself, so the stem changes in place. The
 * result of AccidentalUnder must be read together with belongs, as it is true both for a removal
 * and for a kept accidental.
 */
#include "recognition/symbols/LocStem.h"

#include <algorithm>

namespace {

int overlapAcross(const TRect32& a, const TRect32& b)
{
    return std::min(a.right, b.right) - std::max(a.left, b.left);
}

int overlapDown(const TRect32& a, const TRect32& b)
{
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}

// The wider part of `box` beside the symbol's columns.
TRect32 outside(const TRect32& box, const TRect32& symbol)
{
    TRect32 left = box, right = box;
    left.right = std::min(box.right, symbol.left);
    right.left = std::max(box.left, symbol.right);
    const int leftWidth = std::max(left.right - left.left, 0), rightWidth = std::max(right.right - right.left, 0);
    if (leftWidth == 0 && rightWidth == 0)
        return TRect32{box.left, box.top, box.left, box.bottom};
    // A box at 10..40 with a symbol at 20..28 leaves 10..20 and 28..40, and the right part wins
    // with 12 columns to 10; a tie goes left.
    return leftWidth >= rightWidth ? left : right;
}

} // namespace

bool CLocStem::RemoveDuplicateAccidentals(const CLocStem& other, int height)
{
    const int n = std::clamp(headCount, 0, kMaxStemHeads), m = std::clamp(other.headCount, 0, kMaxStemHeads);
    bool removed = false;
    for (int i = 0; i < n; ++i) {
        TLocNote& note = heads[i];
        for (int j = 0; j < m && note.accidental != 0; ++j) {
            const TLocNote& twin = other.heads[j];
            if (twin.accidental == 0)
                continue;
            const int across = overlapAcross(note.accidentalRect, twin.accidentalRect);
            const int down = overlapDown(note.accidentalRect, twin.accidentalRect);
            // For a height of 16 the boxes must share 2 columns and 4 rows. The tests against zero
            // still demand a real overlap when a small height makes the divisions give 0.
            if (across > 0 && down > 0 && across >= height / 8 && down >= height / 4) {
                note.accidental = 0;
                note.accidentalRect = TRect32();
                note.accidentalPass = 0;
                removed = true;
            }
        }
    }
    return removed;
}

// The count left is read from the box's width in half heights, a dot and the gap after it taking about
// three; a box of no height holds no dots.
bool CLocStem::RemoveDotsUnder(const TRect32& symbol)
{
    if (dotCount <= 0)
        return false;
    const int n = std::clamp(headCount, 0, kMaxStemHeads);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        TLocNote& note = heads[i];
        const TRect32& box = note.dotBox;
        // A box of no height still has its row.
        const bool meets = overlapAcross(box, symbol) > 0 && box.top < symbol.bottom &&
                           symbol.top < std::max(box.bottom, box.top + 1);
        if (note.dotCount <= 0 || !meets)
            continue;
        // Worked out before dotBox is replaced, since box is a reference to it and would then show
        // the trimmed width.
        const bool partly = note.dotCount > 1 && 4 * overlapAcross(box, symbol) <= 3 * (box.right - box.left);
        note.dotBox = outside(box, symbol);
        const int width = note.dotBox.right - note.dotBox.left, height = note.dotBox.bottom - note.dotBox.top;
        // A box 10 high and 25 wide gives (25 + 2) / 5 = 5 half heights, and (5 + 2) / 3 = 2 dots.
        if (partly && width > 0 && (height + 1) / 2 > 0)
            note.dotCount = std::min(note.dotCount, ((width + height / 4) / ((height + 1) / 2) + 2) / 3);
        else
            note.dotCount = 0;
        changed = true;
    }
    if (changed)
        CountGroupDots();
    return changed;
}

bool CLocStem::AccidentalUnder(const TRect32& symbol, bool& belongs)
{
    belongs = false;
    const int n = std::clamp(headCount, 0, kMaxStemHeads);
    bool removed = false;
    for (int i = 0; i < n; ++i) {
        TLocNote& note = heads[i];
        const TRect32& box = note.accidentalRect;
        if (note.accidental == 0 || overlapAcross(box, symbol) <= 0 || overlapDown(box, symbol) <= 0)
            continue;
        // With a head at 100..120, an accidental ending at 85 is 15 away, less than the head's
        // width, and stays; one ending at 75 is cleared.
        if (note.rect.left - box.right < note.rect.right - note.rect.left) {
            belongs = true;
            return true;
        }
        note.accidental = 0;
        note.accidentalRect = TRect32();
        note.accidentalPass = 0;
        removed = true;
    }
    return removed;
}
