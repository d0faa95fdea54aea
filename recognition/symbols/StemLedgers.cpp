/*
 * Counts the ledger lines on both sides of a stem and clears tenuto marks that meet a ledger box.
 * Measuring takes the stave's lines at the stem's column, has one strip per side searched, and
 * stores the chosen side's count and box in the stem. The tenuto step reads its box from the
 * caller, not from the stem, and relies on the same overlap test that is offered to other code.
 */
#include "recognition/symbols/StemLedgers.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <cstdint>

bool BoxesMeet(const TRect32& a, const TRect32& b)
{
    // Without the emptiness tests a zero-width box at x 5 would pass as meeting one from 0 to 10.
    // Boxes that only touch at an edge do not meet.
    return a.left < a.right && a.top < a.bottom && b.left < b.right && b.top < b.bottom && a.left < b.right &&
           b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void MeasureStemLedgers(const CRunLengthImage& runs, CLocStem& stem, const TStaveContext& context,
                        TStaffPositions* kept)
{
    // Cleared before the early returns, so a stem that cannot be measured does not keep an earlier
    // result.
    stem.ledgerCount = 0;
    stem.ledgerBox = TRect32{};
    if (kept)
        kept->count = 0;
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
        // The first beamed end replaces the empty band; merging with its zeros would stretch the
        // band up to row 0.
        beams = beams.top < beams.bottom
                    ? TRect32{0, std::min(beams.top, top), 0, std::max(beams.bottom, bottom)}
                    : TRect32{0, top, 0, bottom};
    }
    const int top = std::max(0, stem.stem.top - margin);
    const int bottom = std::min<int>(runs.GetInfo().height, stem.stem.bottom + margin);
    // With w = 18 and xc = 100 the left strip runs from column 78 to 104 and the right one from 95
    // to 124, so both take in the stem's middle.
    const TRect32 left{std::max(0, xc - (5 * w + 2) / 4 + 1), top, std::min(page, xc + (w + 2) / 4 - 1),
                       bottom};
    const TRect32 right{std::max(0, xc - (w + 2) / 4), top, std::min(page, xc + (5 * w + 2) / 4 + 1), bottom};
    TStaffPositions sides[2];
    TRect32 boxes[2];
    int found[2] = {};
    for (int k = 0; k < 2; ++k)
        found[k] = FindStaffPositions(runs, k == 0 ? left : right, slice, sides[k].rows, sides[k].count,
                                      sides[k].topCode, boxes[k], kStaffPositionCapacity, beams, context);
    const int side =
        found[0] > found[1] || (found[0] == found[1] && sides[0].count <= sides[1].count) ? 0 : 1;
    stem.ledgerCount = found[side];
    stem.ledgerBox = boxes[side];
    if (kept)
        *kept = sides[side];
}

bool DropTenutoOnLedgers(CLocStem& stem, const TRect32& ledgers, int height)
{
    // Growth is only vertical, so a box without width still meets nothing and clears no bit.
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
