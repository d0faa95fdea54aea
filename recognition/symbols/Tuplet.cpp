/*
 * Builds one tuplet from its left and right hooks, works out the gap where its number should
 * stand, and hands the result to the page. The hook setters keep the spanning rectangle in step
 * with the hooks, and an empty hook rectangle means that side is still unknown. A half bracket
 * becomes whole by joining another half or by following its rows to a line piece; both ways keep
 * the new hook only when a number is read in the gap. Placement must be set before a number box is
 * asked for, and the stave before the commit.
 */
#include "recognition/symbols/Tuplet.h"

#include "recognition/driver/Rect16.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SpannerLocalizer.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The tuplet's rectangle takes in a hook: the hook itself when it is the first.
void joinHook(TRect32& rect, const TRect32& hook, bool left)
{
    // An empty rectangle must not enter the min and max below. After the first hook the top and
    // bottom only grow, while the joined side is replaced outright.
    if (IsRect32Empty(rect)) {
        rect = hook;
        return;
    }
    rect.top = std::min(rect.top, hook.top);
    rect.bottom = std::max(rect.bottom, hook.bottom);
    (left ? rect.left : rect.right) = left ? hook.left : hook.right;
}

} // namespace

bool CTuplet::Touches(const TRect32& r) const
{
    return r.right >= rect.left && r.left <= rect.right && r.top <= rect.bottom && r.bottom >= rect.top;
}

void CTuplet::SetStave(int index)
{
    // Without a page localizer one stave is assumed. With no stem stores the upper bound stays 0,
    // since std::clamp is undefined when its upper bound is below the lower one.
    const int count = m_localizer ? m_localizer->StemStoreCount() : 1;
    stave = std::clamp(index, 0, std::max(count - 1, 0));
}

void CTuplet::SetLeftHook(const TRect32& hook)
{
    leftHook = hook;
    joinHook(rect, hook, true);
}

void CTuplet::SetRightHook(const TRect32& hook)
{
    rightHook = hook;
    joinHook(rect, hook, false);
}

bool CTuplet::IsComplete() const
{
    return !IsRect32Empty(leftHook) && !IsRect32Empty(rightHook);
}

bool CTuplet::IsNear(const TRect32& r) const
{
    return IsComplete() && r.left >= rect.left - 10 && r.right <= rect.right + 10 && r.bottom <= rect.bottom + 10 &&
           r.top >= rect.top - 10;
}

TRect32 CTuplet::GetNumberBox(int width) const
{
    // The box is doubled in height towards the placement's side: a rectangle from 100 to 120 gives
    // 80 to 120 for a placement of 0 or less, and 100 to 140 otherwise.
    const int h = rect.bottom - rect.top;
    const int top = placement <= 0 ? rect.top - h : rect.top;
    const int bottom = placement <= 0 ? rect.bottom : rect.bottom + h;
    const bool left = !IsRect32Empty(leftHook), right = !IsRect32Empty(rightHook);
    // With both hooks known `width` plays no part; with one hook, a width below 1 ends in the
    // empty box.
    if (left && right)
        return {leftHook.right + 1, top, rightHook.left, bottom};
    if (width >= 1 && right)
        return {rightHook.left - width, top, rightHook.left, bottom};
    if (width >= 1 && left)
        return {leftHook.right + 1, top, leftHook.right + 1 + width, bottom};
    return {};
}

// Each path returns true, also the two that add nothing, so the result does not tell whether a
// tuplet was added.
bool CTuplet::Commit(CRecogPageResult& result, int slot) const
{
    if (number == 8 && m_localizer && m_localizer->IsClaimedByOttava(numberRect))
        return true;
    if (!result.SelectStave(slot, stave))
        return true;
    const CLocStemStore* store = m_localizer ? m_localizer->FindStemStore(stave) : nullptr;
    // The outer edge goes in unchanged and the inner one moves by half the height: with height 40,
    // a rectangle from 100 to 120 is passed as 100 and 140, or as 120 and 80 for a positive
    // placement. Without a stem store the shift is 0.
    const int half = store ? store->Context().height / 2 : 0;
    if (placement <= 0)
        result.AddTuplet(slot, rect.left, rect.top, rect.right, rect.bottom + half, number);
    else
        result.AddTuplet(slot, rect.left, rect.bottom, rect.right, rect.top - half, number);
    return true;
}

int CTuplet::readNumber(TRect32& number, const TRect32& box, const TStaveContext& context) const
{
    return m_spanners ? m_spanners->ReadTupletNumber(number, box, &context) : -1;
}

bool CTuplet::MergeWith(const CTuplet& other, const TStaveContext& context, int& value)
{
    const int b = context.second.mean, c = context.third.mean;
    if (!m_spanners || other.placement != placement)
        return false;
    if (std::abs((rect.top + rect.bottom) / 2 - (other.rect.top + other.rect.bottom) / 2) >= 2 * c)
        return false;
    // The gap is the later left edge minus the earlier right edge, so it is negative for halves
    // that overlap. With b = 12 a gap of 35 passes and 36 does not.
    if (std::max(other.rect.left, rect.left) - std::min(rect.right, other.rect.right) >= 3 * b)
        return false;
    const int centre = (rect.left + rect.right) / 2, otherCentre = (other.rect.left + other.rect.right) / 2;
    const bool left = !IsRect32Empty(leftHook), right = !IsRect32Empty(rightHook);
    const bool otherLeft = !IsRect32Empty(other.leftHook), otherRight = !IsRect32Empty(other.rightHook);
    // Only complementary halves join: one holds just its left hook, the other just its right, and
    // the centres lie in that order. Equal centres join neither way.
    const bool joinLeft = !left && right && otherLeft && !otherRight && centre > otherCentre;
    const bool joinRight = !right && left && otherRight && !otherLeft && centre < otherCentre;
    if (!joinLeft && !joinRight)
        return false;
    // The hook has to be set before the reading, because GetNumberBox(0) is empty until both hooks
    // are there.
    if (joinLeft)
        SetLeftHook(other.leftHook);
    else
        SetRightHook(other.rightHook);
    TRect32 found;
    const int read = readNumber(found, GetNumberBox(0), context);
    if (read >= 0) {
        // The number goes out through `value` alone; the member `number` is left as it is.
        value = read;
        numberRect = found;
        return true;
    }
    // No number between them: this half stays as it was.
    (joinLeft ? leftHook : rightHook) = TRect32{};
    // Setting the borrowed hook had stretched the rectangle, so it must shrink back to the one
    // hook that remains.
    rect = joinLeft ? rightHook : leftHook;
    return false;
}

void CTuplet::CompleteBracket(const CRunLengthImage& runs, const TStaveContext& context)
{
    const bool left = !IsRect32Empty(leftHook), right = !IsRect32Empty(rightHook);
    // Equal flags mean no hook to start from or a bracket that is already complete.
    if (!m_spanners || left == right)
        return;
    const int b = context.second.mean, width = runs.GetInfo().width, height = runs.GetInfo().height;
    const TRect32 hook = left ? leftHook : rightHook;
    for (int y = std::max(hook.top, 0); y <= std::min(hook.bottom, height - 1); ++y) {
        // Away from the hook, run by run, to the first line piece within ten head widths.
        for (int x = left ? hook.right + 1 : hook.left - 1; x >= 0 && x < width;) {
            int s = 0, e = 0;
            const bool black = runs.FindRunInRow(x, y, s, e) == 0;
            // An empty run would leave x without progress. A run beyond the reach ends only this
            // row, and the next row of the hook is tried.
            if (e <= s || (left ? s > hook.right + 10 * b : e < hook.left - 10 * b))
                break;
            // White gaps and black runs no longer than `b` are stepped over. Run ends are
            // exclusive, so the walk resumes at e to the right and at s - 1 to the left.
            if (!black || e - s <= b) {
                x = left ? e : s - 1;
                continue;
            }
            TRect32 line{s, y, e, y};
            m_spanners->RefineLineEnds(line, false);
            // The width makes the box end at the line piece: hook.right 50 and line.left 90 give
            // 39, which is columns 51 up to 90. A line piece with no gap before it gives an empty
            // box.
            const TRect32 box = GetNumberBox(left ? line.left - 1 - hook.right : hook.left - line.right);
            TRect32 found;
            const int read = IsRect32Empty(box) ? -1 : readNumber(found, box, context);
            if (read < 0)
                break;
            // The line piece stands in as the missing hook and takes over the rows of the found
            // one, so the rectangle keeps its height.
            if (left)
                SetRightHook({line.left - 1, hook.top, line.right, hook.bottom});
            else
                SetLeftHook({line.left, hook.top, line.right, hook.bottom});
            number = read < 2 ? 3 : read;
            numberRect = found;
            return;
        }
    }
}

int CTuplet::FindHookColumn(const CRunLengthImage& runs, int x0, int x1, int y, int& length, int& direction)
{
    length = 0;
    direction = -1;
    int chosen = x0;
    for (int x = x0; x < x1; ++x) {
        int s = 0, e = 0;
        if (runs.FindRunInColumn(x, y, s, e) != 0)
            continue;
        // A hook drawn slanted or cut into two columns is joined with its neighbours' runs.
        const int q = direction < 0 ? e : s - 1;
        // Both neighbours are probed one pixel past this run's end, on the side of the best
        // direction so far and not of this column: below while it is -1, above once it is 1.
        for (int n : {x - 1, x + 1}) {
            int ns = 0, ne = 0;
            if (n >= x0 && n < x1 && runs.FindRunInColumn(n, q, ns, ne) == 0) {
                s = std::min(s, ns);
                e = std::max(e, ne);
            }
        }
        // A run from 90 to 103 at row 100 reaches 10 up and 3 down, which gives length 10 and
        // direction 1. Equal reaches count as down, and a later column must be strictly longer to
        // replace the chosen one.
        const int up = y - s, down = e - y;
        if (up > down && up > length) {
            length = up;
            direction = 1;
            chosen = x;
        } else if (down >= up && down > length) {
            length = down;
            direction = -1;
            chosen = x;
        }
    }
    return chosen;
}
