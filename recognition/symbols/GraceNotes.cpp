#include "recognition/symbols/GraceNotes.h"

#include "recognition/classify/GlyphClassifier.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/RegionImage.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/text/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Calls `run(start, end)` for every black run of column x that meets rows [top, bottom), top to bottom;
// `run` may move `top` up.
template <class Run>
void forColumnRuns(const CRunLengthImage& runs, int x, int& top, int bottom, Run run)
{
    for (int y = top; y < bottom;) {
        int start = 0, end = 0;
        const bool black = runs.FindRunInColumn(x, y, start, end) == 0;
        if (end <= y)
            break;
        if (black)
            run(start, end);
        y = end;
    }
}

} // namespace

int StaffPositionOfRect(const TStaveRecord& stave, const TRect32& rect)
{
    TStaveSlice slice;
    slice.x = (rect.left + rect.right) / 2;
    GetStaveSliceAtX(slice, stave);
    const int L = TStaveRecord::ValidLineCount(slice);
    const int hs = stave.lineDistance / 2;
    if (L <= 0 || hs <= 0)
        return 0;
    const int yc = (rect.top + rect.bottom) / 2;
    const int T = slice.lineY[0], B = slice.lineY[L - 1];
    // Beyond the stave the nearest whole number of half spaces, on equal distances the upper place.
    if (yc < T - hs)
        return 132 + L + ((T - hs) - yc + hs / 2) / hs;
    if (yc > B + hs)
        return 132 - L - (yc - (B + hs) + (hs - 1) / 2) / hs;
    // The nearest place from the space below the bottom line up to the space above the top line, lines
    // and spaces in turn (rows doubled so that a space's middle stays whole); on equal distances the
    // upper place.
    const auto distance = [&](int row2) { return std::abs(2 * yc - row2); };
    int code = 132 - L, best = distance(2 * (B + hs));
    for (int k = 0; k < 2 * L; ++k) {
        const int line = L - 1 - k / 2;
        const int row2 = k % 2 == 0   ? 2 * slice.lineY[line]
                         : line > 0   ? slice.lineY[line] + slice.lineY[line - 1]
                                      : 2 * (T - hs);
        const int d = distance(row2);
        if (d > best)
            break;
        best = d;
        code = 133 - L + k;
    }
    return code;
}

int TestGraceShape(const CLocStem& stem, TRect32& region, const TStaveContext& context)
{
    if (!stem.Owner() || !context.stave)
        return 0;
    const CRunLengthImage& runs = stem.Owner()->Recognizer().GetRunLengthImage();
    const int s = context.stave->lineDistance, wh = context.second.mean;
    if (s <= 0 || wh <= 0)
        return 0;
    runs.ClampRect32ToPage(region);
    if (region.right <= region.left || region.bottom <= region.top)
        return 0;

    // Black mass; a stroke reaching above the region takes its top along while the region is under 8
    // spaces high (a grace stem rising above the stave).
    std::int64_t mass = 0;
    for (int x = region.left; x < region.right; ++x)
        forColumnRuns(runs, x, region.top, region.bottom, [&](int start, int end) {
            if (start < region.top && region.bottom - region.top < 8 * s)
                region.top = start;
            mass += std::min(end, int(region.bottom)) - std::max(start, int(region.top));
        });
    if (mass < std::int64_t(wh) * wh)
        return 0;

    // The grace stem: the first fullest column, at least 1.6 spaces of ink.
    const int width = region.right - region.left;
    std::vector<std::int16_t> columns(std::size_t(width), 0);
    TRect16 area;
    SetRect16(area, region.left, region.top, region.right, region.bottom);
    int minimum = 0, maximum = 0, mean = 0;
    runs.ProjectColumns(area, minimum, maximum, mean, columns.data());
    if (10 * maximum < 16 * s)
        return 0;
    const int x = region.left + int(std::find(columns.begin(), columns.end(), maximum) - columns.begin());
    int y0 = 0, n = 0;
    forColumnRuns(runs, x, region.top, region.bottom, [&](int start, int end) {
        start = std::max(start, int(region.top));
        end = std::min(end, int(region.bottom));
        if (end - start > n)
            y0 = start, n = end - start;
    });
    if (10 * n > 31 * s || 2 * n < 3 * s)
        return 0;
    region = TRect32{x - wh / 2, y0, x + wh / 2 + 1, y0 + n};
    runs.ClampRect32ToPage(region);

    // The head below the stem: rows holding ink at least a fifth of the region's width.
    const int least = std::max(1, int(std::lround(0.2 * (region.right - region.left))));
    const auto ink = [&](int y) {
        const std::uint16_t* row = runs.GetRowRecord(y);
        return row ? CountInkInSpan(region.left, region.right, row) : 0;
    };
    while (region.bottom < runs.GetInfo().height && 2 * (region.bottom - region.top) <= 7 * s &&
           ink(region.bottom) >= least)
        ++region.bottom;
    return 2 * (region.bottom - region.top) > 7 * s ? 0 : 1;
}

namespace {

// The rows of the stave's lines at the region's middle join the region's rows (up to five lines).
void takeInStaveRows(TRect32& region, const TStaveRecord& stave)
{
    TStaveSlice slice;
    slice.x = (region.left + region.right) / 2;
    GetStaveSliceAtX(slice, stave);
    const int lines = std::min(TStaveRecord::ValidLineCount(slice), 5);
    if (lines > 0) {
        region.top = std::min(region.top, slice.lineY[0]);
        region.bottom = std::max(region.bottom, slice.lineY[lines - 1]);
    }
}

// The region beside the group, before the shape test narrows it: 1.5 hollow-head widths up to 5 pixels
// short of the group, over the group's and the stave's rows. False when nothing is left of the group.
bool regionBeside(const CLocStem& group, const TStaveContext& context, TRect32& region)
{
    const int wh = context.second.mean;
    if (!group.Owner() || !context.stave || wh <= 0)
        return false;
    const TRect32 box = group.GroupBox();
    region = TRect32{std::max(0, box.left + int(std::lround(-1.5 * wh))), box.top, box.left - 5, box.bottom};
    if (region.right <= region.left)
        return false;
    takeInStaveRows(region, *context.stave);
    return true;
}

// The foot of the grace's head: the shape test's region ends below the rows holding ink, and a head
// resting on a line (a ledger line under a grace above the stave, a stave line under one in a space) takes
// the line's rows along. Rows at the foot whose run through the stem's column is longer than any over the
// third of a space from two thirds of a space above the region's end are such a line's, up to a third of a
// space of them, when a row no longer than those stands above them.
int headFoot(const CRunLengthImage& runs, const TRect32& region, int x, int space)
{
    const auto run = [&](int y) {
        int start = 0, end = 0;
        return runs.FindRunInRow(x, y, start, end) == 0 ? end - start : 0;
    };
    int head = 0;
    for (int y = region.bottom - 1 - 2 * space / 3; y <= region.bottom - 1 - space / 3; ++y)
        head = std::max(head, run(y));
    int foot = region.bottom;
    while (3 * (region.bottom - foot) < space && foot - 1 > region.top && run(foot - 1) > head)
        --foot;
    return run(foot - 1) <= head ? foot : region.bottom;
}

// The shape test, then the classifier on the narrowed region unless the grace's head is known to be small;
// the grace note's rectangle and its head's code.
bool classifyRegion(const CLocStem& group, TRect32 region, const TStaveContext& context, TRect32& rect,
                    int& code, const vl::TThreeClassModel* model, bool smallHead = false)
{
    if (TestGraceShape(group, region, context) != 1)
        return false;
    const std::unique_ptr<CImage> image = CutRegionImage(group.Owner()->Recognizer().GetRunLengthImage(), region);
    if (!image)
        return false;
    // Anything but '0' is a grace note, the undecided answer too.
    CGraceNoteClassifier classifier(model);
    if (!smallHead && classifier.Classify(image.get()) == '0')
        return false;
    rect = region;
    // The head at the foot of the grace stem, the region's middle column.
    const int wh = context.second.mean;
    const int foot = headFoot(group.Owner()->Recognizer().GetRunLengthImage(), region, region.left + wh / 2,
                              context.stave->lineDistance);
    code = StaffPositionOfRect(*context.stave, TRect32{region.left, foot - wh / 2, region.right, foot});
    return code != 0;
}

} // namespace

bool CLocStem::FindGraceNote(const TStaveContext& context, TRect32& rect, int& code,
                             const vl::TThreeClassModel* model) const
{
    TRect32 region;
    return regionBeside(*this, context, region) && classifyRegion(*this, region, context, rect, code, model);
}

bool IsOwnGraceGroup(const CLocStem& held)
{
    return held.headCount == 1 && held.direction != 0 && held.flagCount > 0 && !held.ends[0].HasBeams() &&
           !held.ends[1].HasBeams();
}

bool FindGraceGroup(const CLocStem& main, const CLocStem& held, const TStaveContext& context, TRect32& rect,
                    int& code, const vl::TThreeClassModel* model)
{
    TRect32 region;
    if (!IsOwnGraceGroup(held) || !regionBeside(main, context, region))
        return false;
    // Columns only: a flag ending just above the stave's top line, where the region's rows begin, still
    // leads to the main group. The region takes in the held group's rows from above: a grace note on a
    // ledger line over a main note above the stave ends above the main group's rows.
    const TRect32 box = held.GroupBox();
    const int reach = std::max(box.right, held.flagBox.right);
    if (box.right > main.GroupBox().left || reach <= region.left)
        return false;
    region.left = std::min(region.left, box.left);
    region.top = std::min(region.top, box.top);
    // A flagged note with a head under three quarters of the stave's heads is a grace note, whatever the
    // classifier makes of the lines and the slash through its flag.
    const TRect32& head = held.heads[0].rect;
    const bool smallHead = 4 * (head.right - head.left) < 3 * context.first.mean;
    if (held.direction < 0) {
        // A stem going down holds its head at its top, where the shape test looks for the flag: the small
        // head the stem search found gives the place.
        rect = box;
        code = smallHead ? StaffPositionOfRect(*context.stave, head) : 0;
        return code != 0;
    }
    return classifyRegion(main, region, context, rect, code, model, smallHead);
}

bool IsLocatedNote(CLocStemStore& store, const TRect32& grace)
{
    const int wf = store.Context().first.mean;
    const int x = (grace.left + grace.right) / 2;
    for (int i = 0; i < store.Count(); ++i) {
        const CLocStem& stem = store.At(i);
        if (stem.headCount <= 0 || x < stem.stem.left || x >= stem.stem.right ||
            stem.stem.bottom <= grace.top || stem.stem.top >= grace.bottom)
            continue;
        for (int h = 0; h < std::min(stem.headCount, kMaxStemHeads); ++h) {
            const TRect32& head = stem.heads[h].rect;
            if (head.bottom > grace.top && head.top < grace.bottom && 8 * (head.right - head.left) >= 7 * wf)
                return true;
        }
    }
    return false;
}
