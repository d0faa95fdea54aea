/*
 * Decides whether a blob is a given dynamics or pedal mark and writes the accepted marks to the
 * result. Match first refuses by stave, size and the distance of six features from kReferences,
 * then lets a shape test look at the pixels through black runs and row or column counts. The marks
 * ending in f go through FitDynamicsBox and MatchForteMark instead. Boxes stored as records are
 * turned into result elements by Commit, with LevelOf giving the dynamics level.
 */
#include "recognition/symbols/SymbolMatchers.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/DynamicsFit.h"
#include "recognition/symbols/DynamicsLetters.h"
#include "recognition/symbols/PixelRun.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// By EMark: name id, reference features 37 to 42, largest distance.
const TMarkReference kReferences[] = {
    {0, false, {}, 20},                           // pppp
    {0, false, {}, 20},                           // ppp
    {16509, true, {290, 163, 21, 8, 0, 1}, 60},   // pp
    {16510, true, {265, 136, 66, 21, 0, 7}, 60},  // p
    {16511, true, {287, 178, 59, 12, 0, 1}, 50},  // mp
    {16558, true, {257, 85, 64, 27, 1, 7}, 55},   // fp
    {16512, true, {253, 137, 88, 28, 1, 6}, 62},  // mf
    {16513, true, {297, 259, 23, 24, 0, 12}, 50}, // f
    {16514, false, {}, 25},                       // ff
    {0, false, {}, 20},                           // fff
    {0, false, {}, 20},                           // ffff
    {16516, true, {262, 170, 59, 17, 0, 6}, 60},  // sf
    {16517, true, {285, 158, 34, 11, 0, 2}, 20},  // sfz
    {16532, true, {278, 167, 25, 13, 0, 5}, 45},  // Ped
    {16533, true, {227, 8, 5, 2, 0, 0}, 35},      // star
};
// MarkReference indexes the table by the mark's value, so the rows must follow the order of EMark.
// This catches a missing or extra row, but not two rows swapped.
static_assert(std::size(kReferences) == std::size_t(EMark::Star) + 1);

struct Level
{
    std::uint32_t id;
    int level;
};
const Level kLevels[] = {{16508, 3}, {16509, 4},  {16510, 5},  {16511, 6},  {16512, 7}, {16513, 8},
                         {16514, 9}, {16515, 10}, {16554, 13}, {16555, 14}, {16558, 15}};

// The row of a stave's top line at x; a large value when the stave has no lines there.
int topLineAt(const TStaveRecord& record, int x)
{
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, record);
    // Without lines the huge value makes both callers take the mark for one above the stave, so it
    // is refused.
    return slice.lineCount > 0 ? slice.lineY[0] : 1 << 30;
}

// The mark lies above the top line of the page's first stave (or of its own) at its centre.
bool aboveTopLine(const TRect32& b, const TStaveBlock& staves, int stave)
{
    const int cx = (b.left + b.right) / 2;
    return b.bottom < topLineAt(staves.records[0], cx) || b.bottom < topLineAt(staves.records[stave], cx);
}

// f then p: the f's columns rise gently, the right part from the split is a p.
bool isFortePiano(const CRunLengthImage& runs, const TRect32& b, int i)
{
    const int centre = (b.left + b.right) / 2, last = b.bottom - 1;
    // The split is sought on the bottom row. From the centre, a run that began further left is
    // stepped over and the start of the next black run is taken: with the centre at 100, ink from
    // 92 to 104 and white up to 110, the p starts at 110. If there is no such run, the centre
    // stays.
    int split = centre;
    TPixelRun run = TPixelRun::InRow(runs, centre, last);
    if (run.black && run.start < centre)
        run = TPixelRun::InRow(runs, run.end, last);
    if (run.black && run.start < b.right)
        split = run.start;
    else if (!run.black && run.end < b.right)
        split = run.end;

    // The p's top is the first row where ink comes within a tenth of a space of the right edge:
    // with i = 20, at most one white pixel may stand there.
    int top = b.top;
    for (int y = b.top; y < b.bottom; ++y) {
        const TPixelRun edge = TPixelRun::InRow(runs, b.right - 1, y);
        if (edge.black || b.right - edge.start < 0.1 * i) {
            top = y;
            break;
        }
    }
    // Rows that are white from the split to the right edge are cut off below, so that the letter
    // test gets the p's own box even where the f reaches lower.
    int bottom = last;
    while (bottom > b.top) {
        const TPixelRun gap = TPixelRun::InRow(runs, split, bottom);
        if (gap.black || gap.start > split || gap.end < b.right)
            break;
        --bottom;
    }
    if (!IsLetterP(runs, TRect32{split, top, b.right, bottom + 1}, i))
        return false;
    const std::vector<int> f = BlackCounts(runs, TRect32{b.left, b.top, split, b.bottom}, true);
    // Just a rise is limited: with i = 20, a column of 26 after one of 5 refuses, while a fall of
    // that size passes.
    for (std::size_t k = 1; k < f.size(); ++k)
        if (f[k] - f[k - 1] > i)
            return false;
    return true;
}

// "Ped.": a wide base row low in the mark, its tallest column in the left third, at most the dot after a
// gap, and nothing starting right of the centre except near the bottom.
bool isPedalDown(const CRunLengthImage& runs, const TRect32& b, int i)
{
    const int w = b.right - b.left, h = b.bottom - b.top;
    const std::vector<int> rows = BlackCounts(runs, b, false);
    // Match has already asked for a height of 1.62 spaces, so there are rows to take the maximum
    // of. With i = 20 the longest row needs at least 29 pixels.
    const int longest = *std::max_element(rows.begin(), rows.end());
    if (longest < 1.6 * i - 3)
        return false;
    // The base row may miss the longest by three pixels, and must lie in the lowest quarter: from
    // row 30 on in a box 40 high.
    if (std::none_of(rows.begin() + std::min(int(rows.size()), int(0.75 * h)), rows.end(),
                     [&](int c) { return c >= longest - 3; }))
        return false;
    const std::vector<int> columns = BlackCounts(runs, b, true);
    const auto tallest = std::max_element(columns.begin(), columns.end());
    // The first of equally tall columns counts; in a box 66 wide it may be column 21 but not 22.
    if (3 * int(tallest - columns.begin()) >= w)
        return false;
    if (std::find(columns.begin(), columns.end(), 0) != columns.end()) {
        // Gaps are counted from the tallest column so far, and a new tallest one starts the count
        // again. With i = 20 and h = 40, the counts 30, 0, 5 pass; 30, 0, 11 refuse because a
        // column behind the gap exceeds 10; 30, 0, 5, 0 refuse because of the second gap.
        int highest = 0, gaps = 0;
        bool inGap = false;
        for (int c : columns) {
            if (c > int(0.9 * h))
                return false;
            if (c == 0) {
                if (!inGap && ++gaps > 1)
                    return false;
                inGap = true;
                continue;
            }
            inGap = false;
            if (gaps > 0 && c > int(0.5 * i))
                return false;
            if (c > highest) {
                highest = c;
                gaps = 0;
            }
        }
    }
    const int centre = (b.left + b.right) / 2;
    // Rows without ink are passed over, and the first row whose ink starts right of the centre
    // decides: with i = 20 it must be one of the last five.
    for (int y = b.top + h / 3; y < b.bottom; ++y) {
        const TPixelRun run = TPixelRun::InRow(runs, b.left, y);
        const int first = run.black ? b.left : run.end;
        if (first < b.right && first > centre)
            return b.bottom - 1 - y <= 0.2 * i;
    }
    return true;
}

// The release star: dense, no empty or full row, and short columns through the centre row's first arm.
bool isPedalRelease(const CRunLengthImage& runs, const TRect32& b, const TBlobFeatures& features, int i)
{
    const int w = b.right - b.left, h = b.bottom - b.top;
    if (features.f[43] < 0.4 * w * h)
        return false;
    const std::vector<int> rows = BlackCounts(runs, b, false);
    if (std::any_of(rows.begin(), rows.end(), [&](int c) { return c == 0 || c >= w; }))
        return false;
    const int middle = (b.top + b.bottom) / 2;
    // When the centre row starts white, its first black run is taken. The run is clipped to the
    // box, and one column with a vertical run longer than two spaces refuses the mark.
    TPixelRun arm = TPixelRun::InRow(runs, b.left, middle);
    if (!arm.black)
        arm = TPixelRun::InRow(runs, arm.end, middle);
    for (int x = std::max(arm.start, b.left); arm.black && x < std::min(arm.end, b.right); ++x)
        if (TPixelRun::InColumn(runs, x, middle).length() > 2 * i)
            return false;
    return true;
}

} // namespace

const TMarkReference& MarkReference(EMark mark)
{
    return kReferences[std::size_t(mark)];
}

int CSymbol::Distance(const TBlobFeatures& features) const
{
    const TMarkReference& r = MarkReference(m_mark);
    if (!r.hasValues)
        return -1;
    double sum = 0.0;
    for (int k = 0; k < 6; ++k) {
        const double d = double(features.f[std::size_t(37 + k)]) - r.values[k];
        sum += d * d;
    }
    const double distance = std::sqrt(sum);
    // The limit is tested before truncation, so 60.4 against 60 refuses. For p, features off by 3
    // and 4 in two places and equal elsewhere give 5.
    return distance > r.maximum ? -1 : int(distance);
}

int CSymbol::Match(TRect32& b, const TBlobFeatures& features, int stave, const TMatchContext& context) const
{
    // The index is checked before the record is read, and a line distance of 0 is refused next
    // because it scales the size gates below.
    if (stave < 0 || stave >= std::min(context.staves.ValidCount(), kMaxStaves))
        return -1;
    const double i = context.staves.records[stave].lineDistance;
    if (i <= 0)
        return -1;
    const CRunLengthImage& runs = context.runs;
    const int w = b.right - b.left, h = b.bottom - b.top, centre = (b.left + b.right) / 2;
    const int interline = int(i);
    // Marks stand by their staves: one far above the page's first stave is a letter of the title.
    if (int(m_mark) < kDynamicMarks &&
        topLineAt(context.staves.records[0], centre) - b.bottom > 4 * context.staves.records[0].lineDistance)
        return -1;
    int distance = -1;
    switch (m_mark) {
    case EMark::PP: {
        // The assignment inside the condition leaves the distance ready to return once the shape
        // tests pass. With i = 20 the blob must be at least 48 wide and 28 high.
        if (w < 2.4 * i || h < 1.4 * i || (distance = Distance(features)) < 0)
            return -1;
        if (!IsLetterP(runs, TRect32{centre, b.top, b.right, b.bottom}, interline))
            return -1;
        // The first p ends at the thinnest column right of the centre, in the upper three quarters.
        const std::vector<int> counts =
            BlackCounts(runs, TRect32{centre, b.top, b.left + 3 * w / 4, b.top + 3 * h / 4}, true);
        if (counts.empty())
            return -1;
        // Of equally thin columns the first is taken: with the centre at 130 and index 6, the left
        // p ends at 136.
        const int end = centre + int(std::min_element(counts.begin(), counts.end()) - counts.begin());
        return IsLetterP(runs, TRect32{b.left, b.top, end, b.bottom}, interline) ? distance : -1;
    }
    case EMark::P:
        if (w < i || h < 1.4 * i || w >= 2.8 * i || features.f[42] == 0 || (distance = Distance(features)) < 0)
            return -1;
        // An m standing apart from its p or f passes the p test too: its three legs tell it.
        if (IsLetterM(runs, b))
            return -1;
        return IsLetterP(runs, b, interline) ? distance : -1;
    case EMark::MP:
        if (w < 2.6 * i || w > 3.8 * i || h < 1.5 * i || (distance = Distance(features)) < 0)
            return -1;
        if (!IsLetterM(runs, TRect32{b.left, b.top, centre, b.bottom}))
            return -1;
        return IsLetterP(runs, TRect32{centre, b.top, b.right, b.bottom}, interline) ? distance : -1;
    case EMark::FP:
        if (w < 2 * i || h < 2 * i || (distance = Distance(features)) < 0)
            return -1;
        return isFortePiano(runs, b, interline) ? distance : -1;
    case EMark::MF:
    case EMark::F:
    case EMark::FF:
    case EMark::SF:
    case EMark::SFZ: {
        // The box is fitted in a copy, so a refusal leaves the caller's blob as it was. The
        // features handed in belong to the unfitted blob, so they are computed afresh.
        TRect32 fitted = b;
        if (!FitDynamicsBox(runs, context.staves, fitted, stave))
            return -1;
        distance = MatchForteMark(m_mark, runs, fitted, ComputeDynamicsFeatures(runs, fitted), interline);
        if (distance >= 0)
            b = fitted;
        return distance;
    }
    case EMark::Ped:
        if (w < 2.9 * i || w > 3.8 * i || h < 1.62 * i || h > 2.3 * i || (distance = Distance(features)) < 0)
            return -1;
        // Here both the first stave and the mark's own are compared; the star passes 0 and so is
        // compared with the first stave alone.
        if (aboveTopLine(b, context.staves, stave))
            return -1;
        return isPedalDown(runs, b, interline) ? distance : -1;
    case EMark::Star:
        if (w < 0.7 * i || h < 0.7 * i || (distance = Distance(features)) < 0)
            return -1;
        if (aboveTopLine(b, context.staves, 0))
            return -1;
        return isPedalRelease(runs, b, features, interline) ? distance : -1;
    default:
        return -1;
    }
}

int CDynamicSymbol::LevelOf(std::uint32_t stringId)
{
    for (const Level& l : kLevels)
        if (l.id == stringId)
            return l.level;
    return 5;
}

void CDynamicSymbol::Commit(int i, CRecogPageResult& result, int cursor)
{
    // The level comes from the matcher's mark, not from the record, so the records of one matcher
    // share it.
    const TLocMgrData& r = At(i);
    result.AddDynamicMark(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, LevelOf(StringId()));
}

void CPedalSymbol::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TLocMgrData& r = At(i);
    result.AddPedalMark(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom,
                        Mark() == EMark::Ped ? 1 : 0);
}
