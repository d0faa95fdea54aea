/*
 * Decides whether a box below a stave holds a thin horizontal line with acceptable ends, and
 * follows a hooked end across gaps to further pieces. `TestBox` checks the place and tolerance,
 * then has `LineScore` find the line box before `EndTest` judges both ends from that box and its
 * saved copy, so this order matters. `Extend` calls `TestBox` again on the next piece with
 * extension off, which overwrites the boxes and end states; they are put back or merged
 * afterwards. Junctions and the join count add up over calls.
 */
#include "recognition/symbols/PedalBracket.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/PixelRun.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <climits>

TPedalBracketTest::TPedalBracketTest(const CRunLengthImage& runs, const TStaveContext& context)
    : m_runs(runs), m_context(context)
{
}

bool TPedalBracketTest::setTolerance()
{
    const TStaveRecord* record = m_context.stave;
    if (!record || record->lineDistance <= 0)
        return false;
    const int lines = TStaveRecord::ValidLineCount(record->slices[0]);
    if (lines <= 0)
        return false;
    // The record's thickness is shared out over the lines: 10 over 5 lines gives a tolerance of 5
    // pixels, the greatest height at which a column still counts as thin.
    m_tolerance = int(2.5 * record->lineThickness / lines);
    return true;
}

bool TPedalBracketTest::IsBelowStave(const TRect32& box) const
{
    const TStaveRecord* record = m_context.stave;
    if (!record || TStaveRecord::ValidLineCount(record->slices[0]) <= 0)
        return false;
    TStaveSlice slice;
    slice.x = (box.left + box.right) / 2;
    GetStaveSliceAtX(slice, *record);
    const int lines = TStaveRecord::ValidLineCount(slice);
    // The lowest line is taken at the box's middle column, where the mark stands; a box whose top
    // row is on that line is not below it.
    return lines > 0 && box.top > slice.lineY[lines - 1];
}

double TPedalBracketTest::LineScore(const TRect32& box)
{
    const int width = int(m_runs.GetInfo().width), height = int(m_runs.GetInfo().height);
    if (!setTolerance())
        return 0.0;
    const int cx = (box.left + box.right) / 2;
    int y = box.bottom - 1;
    if (cx < 0 || cx >= width || y < 0 || y >= height)
        return 0.0;
    TPixelRun run = TPixelRun::InColumn(m_runs, cx, y);
    if (!run.black) {
        // The nearer black pixel above or below the white gap.
        const int above = run.start - 1, below = run.end;
        // A tie goes up: from row 100 in a white run of rows 96 to 104, the black pixels at 95 and
        // 105 are both 5 away and 95 is taken.
        const bool up = above >= 0 && (below >= height || y - above <= below - y);
        y = up ? above : below;
        if (y < 0 || y >= height)
            return 0.0;
        run = TPixelRun::InColumn(m_runs, cx, y);
        if (!run.black)
            return 0.0;
    }
    m_lineBox = {cx, run.start, cx + 1, run.end};
    // The box takes the widest reach over the rows of the centre column's run, while the row with
    // the longest run is kept for probing the columns.
    int longest = -1, row = run.start;
    for (int r = run.start; r < run.end; ++r) {
        const TPixelRun across = TPixelRun::InRow(m_runs, cx, r);
        if (!across.black)
            continue;
        m_lineBox.left = std::min(m_lineBox.left, across.start);
        m_lineBox.right = std::max(m_lineBox.right, across.end);
        if (across.length() > longest) {
            longest = across.length();
            row = r;
        }
    }
    // The line's thin columns; a hook or a thickening at an end stays outside the line box, for the end
    // tests to walk.
    const int tol = m_tolerance;
    int count = 0, thinLeft = INT_MAX, thinRight = INT_MIN;
    for (int x = m_lineBox.left; x < m_lineBox.right; ++x) {
        const TPixelRun c = TPixelRun::InColumn(m_runs, x, row);
        if (c.black && c.length() <= tol && c.start >= m_lineBox.top - tol &&
            c.end <= m_lineBox.bottom + tol) {
            ++count;
            thinLeft = std::min(thinLeft, x);
            thinRight = std::max(thinRight, x + 1);
        }
    }
    if (count > 0) {
        m_lineBox.left = thinLeft;
        m_lineBox.right = thinRight;
    }
    m_saved = m_lineBox;
    // Thin columns over four line distances give the full score: at a distance of 20, 80 columns
    // score 1.0 and 40 score 0.5.
    return std::min(1.0, 0.25 * count / m_context.stave->lineDistance);
}

double TPedalBracketTest::EndTest(int direction)
{
    const int s = direction < 0 ? -1 : 1;
    int& state = s < 0 ? m_leftState : m_rightState;
    state = 0;
    const int width = int(m_runs.GetInfo().width);
    const int ym = (m_saved.top + m_saved.bottom) / 2, xc = (m_saved.left + m_saved.right) / 2;
    const TPixelRun line = TPixelRun::InRow(m_runs, xc, ym);
    if (!line.black)
        return 0.0;
    // There must be a pixel beyond the end to show that the line stops: a line running to the
    // page's edge gets 0.
    const int beyond = s < 0 ? line.start - 1 : line.end;
    if (beyond < 0 || beyond >= width)
        return 0.0;
    const int end = s < 0 ? line.start : line.end - 1;
    // Column by column from the line box's edge to the end, each run taken through the middle of the
    // previous one.
    int x = (s < 0 ? m_lineBox.left : m_lineBox.right - 1) + s;
    int middle = ym, top = INT_MAX, bottom = INT_MIN, walked = 0;
    for (; s < 0 ? x >= end : x <= end; x += s) {
        const TPixelRun c = TPixelRun::InColumn(m_runs, x, middle);
        if (!c.black)
            break;
        top = std::min(top, c.start);
        bottom = std::max(bottom, c.end);
        middle = c.middle();
        ++walked;
    }
    // No ink was followed past the thin columns, so the end is plain.
    if (walked == 0) {
        state = 1;
        return 1.0;
    }
    if (bottom > m_lineBox.bottom)
        return 0.0;
    const int span = bottom - top, tol = m_tolerance;
    const bool reached = x == end + s;
    // A hook is followed to the line's last pixel, rises above the middle row and is taller than
    // the tolerance. A walk shorter than the tolerance but as tall passes as a thickening.
    const bool hook = reached && top < ym && bottom + tol >= ym && span > tol;
    if (!hook && !(walked < tol && span > tol))
        return 0.0;
    state = hook ? 2 : 0;
    m_lineBox.top = std::min(m_lineBox.top, top);
    m_lineBox.bottom = std::max(m_lineBox.bottom, bottom);
    // The loop leaves `x` one column past the last one walked: that is already the exclusive right
    // edge, but on the left it needs one added.
    if (s < 0)
        m_lineBox.left = std::min(m_lineBox.left, x + 1);
    else
        m_lineBox.right = std::max(m_lineBox.right, x);
    return 1.0;
}

double TPedalBracketTest::CombinedScore(const TRect32& box, bool withEnds)
{
    const double s0 = LineScore(box);
    if (!withEnds) {
        m_leftState = m_rightState = 1;
        return s0;
    }
    const double left = EndTest(-1);
    const double right = EndTest(1);
    // With both ends good a line score of 0.75 reaches the 0.875 that `TestBox` asks for; with one
    // end failing the sum is at most 0.75.
    return 0.5 * s0 + 0.25 * (left + right);
}

bool TPedalBracketTest::LineOnlyTest(const TRect32& box)
{
    return LineScore(box) >= 0.2;
}

bool TPedalBracketTest::TestBox(const TRect32& box)
{
    return TestBox(box, true, true);
}

bool TPedalBracketTest::TestBox(const TRect32& box, bool extendLeft, bool extendRight)
{
    m_box = box;
    if (!IsBelowStave(box) || !setTolerance() || CombinedScore(box, true) < 0.875)
        return false;
    // The states as found now decide both extensions and the answer; the continuations' own tests
    // change them.
    const int left = m_leftState, right = m_rightState;
    const int joinsBefore = m_joins;
    if (left == 2 && extendLeft)
        Extend(-1);
    if (right == 2 && extendRight)
        Extend(1);
    m_leftState = left;
    m_rightState = right;
    // Two plain ends without a join are refused, so a bare line needs a hook or a thickening to
    // pass.
    return !(left == 1 && right == 1 && m_joins == joinsBefore);
}

bool TPedalBracketTest::Extend(int direction)
{
    const int s = direction < 0 ? -1 : 1;
    const int width = int(m_runs.GetInfo().width);
    bool joined = false;
    // Each round moves past the joined continuation, so the walk ends at the page's edge at the latest.
    for (;;) {
        // Kept because testing the next piece replaces both boxes; they come back if the piece is
        // refused.
        const TRect32 line = m_lineBox, saved = m_saved;
        const int ym = (saved.top + saved.bottom) / 2;
        const int edge = s < 0 ? line.left - 1 : line.right;
        if (edge < 0 || edge >= width)
            break;
        TPixelRun gap = TPixelRun::InRow(m_runs, edge, ym);
        const int next = gap.black ? edge : (s < 0 ? gap.start - 1 : gap.end);
        if (next < 0 || next >= width)
            break;
        const TPixelRun piece = TPixelRun::InRow(m_runs, next, ym);
        if (!piece.black)
            break;
        const TRect32 candidate{piece.start, ym, piece.end, ym + 1};
        const int left = m_leftState, right = m_rightState;
        bool passed = TestBox(candidate, false, false);
        // Read before the line-only test, which sets both states to 1 and would hide a hook found
        // at the far end.
        const int far = s < 0 ? m_leftState : m_rightState;
        if (!passed) {
            passed = LineOnlyTest(candidate);
            m_leftState = m_rightState = 1;
        }
        const TRect32 found = m_lineBox;
        m_leftState = left;
        m_rightState = right;
        // A continuation whose line box stays short of the edge (its line read through another row)
        // leads nowhere: the walk would take it again.
        if (!passed || (s < 0 ? found.left > edge : found.right <= edge)) {
            m_lineBox = line;
            m_saved = saved;
            break;
        }
        // The junction is the middle of the break: a line ending at 200 and a piece starting at
        // 210 give 205.
        const int near = s < 0 ? found.right : found.left;
        m_junctions.push_back(((s < 0 ? line.left : line.right) + near) / 2);
        ++m_joins;
        joined = true;
        m_lineBox = {std::min(line.left, found.left), std::min(line.top, found.top),
                     std::max(line.right, found.right), std::max(line.bottom, found.bottom)};
        // The first line's saved box stays in force, so later rounds search along the same middle
        // row.
        m_saved = saved;
        // Only a continuation whose far end is hooked leads on.
        if (far != 2)
            break;
    }
    return joined;
}
