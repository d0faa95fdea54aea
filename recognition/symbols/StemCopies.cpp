/*
 * Decides which of two neighbouring staves keeps a stem standing in the space between them.
 * Transfer puts copies of such stems into the stores of the staves they reach towards. Resolve
 * needs the heads of the copies: it pairs marked stems of a stave with those of its upper partner,
 * lets UpperCopySurvives choose and removes the other copy, then clears stems of the two staves
 * that still collide. The steps share the order of stems in a store, the transfer mark and the
 * stem indices that the beams are told of.
 */
#include "recognition/symbols/StemCopies.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemLedgers.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>

namespace {

// Bits of a stave record's right end flags that the copies read.
constexpr std::int32_t kCopyWalkOn = 1, kCopyJoined = 4, kCopyRefuses = 32;

int overlapArea(const TRect32& a, const TRect32& b)
{
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

bool upperIfRuleDecides(const TStemCopyPair& p, bool& upper)
{
    const int bu = p.upperBottom, ts = p.lowerTop, g = ts - bu;
    const int c = (p.lowerNotes.top + p.lowerNotes.bottom) / 2, m = (ts + bu + 1) / 2;
    const TRect32& rl = p.lowerLedgers;
    const TRect32& ql = p.upperLedgers;
    const int h = p.lowerHeight / 2;
    const int unionTop = std::min(rl.top, ql.top), unionBottom = std::max(rl.bottom, ql.bottom);
    struct Rule
    {
        bool applies, upper;
    };
    // The first rule that applies decides, even if a later one says the opposite. With the upper
    // stave ending at 100, the lower starting at 200 and a lower height of 80, ledger lines of
    // both copies ending at 150 lie above 160, so the upper copy stays. The later rules compare
    // ledger distances from the staves, the stem with the middle of the gap, and the ledger ends
    // together with the side the notes are on.
    const Rule rules[] = {
        {unionBottom < ts - h, true},
        {unionTop > bu + h, false},
        {ts - rl.bottom <= ql.top - h / 2 - bu, false},
        {ql.top - bu <= ts - h / 2 - rl.bottom, true},
        {p.lowerStem.bottom < bu + (g + 1) / 2, true},
        {p.lowerStem.top > ts - (g + 1) / 2, false},
        {rl.bottom > ql.bottom + h / 4 && c > m, false},
        {ql.top < rl.top - h / 4 && c < m, true},
    };
    for (const Rule& rule : rules)
        if (rule.applies) {
            upper = rule.upper;
            return true;
        }
    return false;
}

} // namespace

bool UpperCopySurvives(const TStemCopyPair& p)
{
    const TRect32& group = p.lowerGroup;
    // Notes running past the gap go to the stave they enter further: with a gap from 100 to 200, a
    // group from 90 to 205 enters the upper by 10 and the lower by 5, so the upper copy stays.
    if (group.top < p.upperBottomMiddle || group.bottom > p.lowerTopMiddle)
        return p.upperBottomMiddle - group.top >= group.bottom - p.lowerTopMiddle;
    const int bu = p.upperBottom, ts = p.lowerTop, g = ts - bu;
    const int c = (p.lowerNotes.top + p.lowerNotes.bottom) / 2, m = (ts + bu + 1) / 2;
    if (c < bu + g / 4)
        return true;
    if (c >= ts - g / 4)
        return false;
    // A copy without ledger lines loses to one that has some; if neither has any, the centre of
    // the notes decides.
    if (p.lowerLedgerCount <= 0)
        return p.upperLedgerCount > 0 || c <= m;
    if (p.upperLedgerCount <= 0)
        return false;
    bool upper = false;
    if (upperIfRuleDecides(p, upper))
        return upper;
    if (p.lowerLedgerCount == 1)
        return p.upperLedgerCount != 1 || p.lowerNotes.top - bu < ts - p.lowerNotes.bottom;
    if (p.upperLedgerCount == 1)
        return false;
    // Both counts are at least 2 here, so the divisors are not zero. The closer average spacing
    // wins: boxes 40 high with 3 and 2 lines give 20 and 40. A tie keeps the upper copy.
    const int lowerSpacing = (p.lowerLedgers.bottom - p.lowerLedgers.top) / (p.lowerLedgerCount - 1);
    const int upperSpacing = (p.upperLedgers.bottom - p.upperLedgers.top) / (p.upperLedgerCount - 1);
    return lowerSpacing >= upperSpacing;
}

int StaveTopAt(const TStaveContext& context, int x)
{
    const TStaveRecord* record = context.stave;
    if (!record || record->ValidSliceCount() < 1 || TStaveRecord::ValidLineCount(record->slices[0]) < 1)
        throw CLocExc_BadStaveParams();
    // The slices follow a bowed stave, which the tilt from its first slice to its last does not.
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, *record);
    const TStaveSlice& first = record->slices[0];
    return TStaveRecord::ValidLineCount(slice) > 0 ? slice.lineY[0]
                                                   : first.lineY[0] + int(context.tilt * double(x - first.x));
}

// Gives heads of the surviving stem that lie in the other stave a place there, and must run while
// reference, the losing copy, still exists. The mark is cleared before the head count is tested,
// so stems with one head lose it too.
void PlaceHeadsInNeighbourStave(CLocStem& stem, const CLocStem& reference, const TStaveContext& neighbour,
                                bool upward)
{
    stem.transferMark = 0;
    if (stem.headCount < 2)
        return;
    const int top = StaveTopAt(neighbour, stem.stem.left), bottom = top + neighbour.height;
    // Five lines enclose eight half spaces: a height of 80 gives (80 + 4) / 8 = 10 rows per
    // position.
    const int half = std::max(1, (neighbour.height + 4) / 8);
    for (int i = 0; i < std::min(stem.headCount, kMaxStemHeads); ++i) {
        TLocNote& head = stem.heads[i];
        const int centre = (head.rect.top + head.rect.bottom) / 2, h = head.rect.bottom - head.rect.top;
        if (centre < top - h / 2 || centre > bottom + h / 2)
            continue;
        head.staveOffset = upward ? -1 : 1;
        int most = 0;
        const TLocNote* twin = nullptr;
        for (int k = 0; k + 1 < std::min(reference.headCount, kMaxStemHeads); ++k) {
            const int area = overlapArea(head.rect, reference.heads[k].rect);
            if (area > most) {
                most = area;
                twin = &reference.heads[k];
            }
        }
        // Counts half spaces from the bottom line, rounded to the nearest on both sides. With 10
        // rows each and bottom 300, a centre at 275 gives 30 / 10 = 3 and position 131; one at 306
        // gives -11 / 10 = -1 and 127.
        const int below = bottom - centre;
        head.position =
            twin ? twin->position : 128 + (below >= 0 ? below + half / 2 : below - half / 2) / half;
    }
}

// The beams are told the same index so that they keep in step with the store, where later stems
// move down by one.
void CStemCopies::remove(int stave, int i)
{
    CLocStemStore* store = m_localizer.FindStemStore(stave);
    if (!store)
        return;
    store->RemoveAt(i);
    m_localizer.beams.StemRemoved(stave, i);
}

void CStemCopies::Transfer()
{
    const int count = m_localizer.StemStoreCount();
    auto record = [&](int t) -> const TStaveRecord& {
        const TStaveRecord* r = m_localizer.GetStemStore(t).Context().stave;
        if (!r)
            throw CLocExc_BadStaveParams();
        return *r;
    };
    auto extra = [&](int t) { return record(t).ossiaMark != 0; };
    auto flagged = [&](int t, std::int32_t bit) { return (record(t).rightEndFlags & bit) != 0; };
    auto spans = [&](int t, const TRect32& r) {
        return record(t).left <= r.left && record(t).right >= r.right;
    };
    auto top = [&](int t, int x) { return StaveTopAt(m_localizer.GetStemStore(t).Context(), x); };
    auto height = [&](int t) { return m_localizer.GetStemStore(t).Context().height; };

    for (int s = 0; s < count; ++s) {
        CLocStemStore& store = m_localizer.GetStemStore(s);
        for (int i = 0; i < store.Count(); ++i) {
            CLocStem& r = store.At(i);
            // A stem that bears the mark is not handed on again, which keeps it from spreading
            // stave by stave.
            if (r.transferMark)
                continue;
            const int x = r.stem.left;
            // A target takes the copy when the test holds; an extra stave only when it spans the stem.
            auto tryTargets = [&](int first, int step, bool fromExtra, auto&& takes) {
                // From an ordinary stave 3, with 2 extra and 1 ordinary, both 2 and 1 may take a
                // copy and 0 is not reached. From an extra stave only the first target is tried,
                // and only if it is ordinary.
                for (int t = first; t >= 0 && t < count; t += step) {
                    if (fromExtra) {
                        if (!extra(t) && takes(t))
                            m_localizer.GetStemStore(t).InsertByLeft(r);
                        return;
                    }
                    if ((!extra(t) || spans(t, r.stem)) && takes(t))
                        m_localizer.GetStemStore(t).InsertByLeft(r);
                    if (!extra(t))
                        return;
                }
            };
            if (s >= 1) {
                int u = s - 1;
                if (extra(s))
                    while (u > 0 && extra(u))
                        --u;
                bool none = false;
                // The joined bit sends the search upward for as long as staves carry the walk-on
                // bit; if the top stave carries it too, there is no target.
                if (u != 0 && flagged(u, kCopyJoined)) {
                    while (u > 0 && flagged(u, kCopyWalkOn))
                        --u;
                    none = u == 0 && flagged(0, kCopyWalkOn);
                }
                if (!none)
                    tryTargets(u, -1, extra(s), [&](int t) {
                        // With heights of 80, the upper stave ending at 100 and this one starting
                        // at 200, a stem from 140 to 220 starts above the middle at 150 and is
                        // copied. One from 140 to 245 is not: it reaches halfway into its own
                        // stave and stays 40 clear of the upper.
                        const int ts = top(s, x), bu = top(t, x) + height(t);
                        return r.stem.top < (ts + bu + 1) / 2 &&
                               !(r.stem.bottom >= ts + height(s) / 2 && r.stem.top >= bu + height(t) / 2);
                    });
            }
            if (s < count - 1) {
                int n = s + 1;
                if (extra(s))
                    while (n < count - 1 && extra(n))
                        ++n;
                const bool none = n == count - 1 && flagged(n, kCopyJoined) && flagged(n, kCopyWalkOn);
                if (!none)
                    tryTargets(n, 1, extra(s), [&](int t) {
                        if (!extra(s) && flagged(t, kCopyRefuses))
                            return false;
                        // Downward three tenths of the gap are enough: between 280 and 380 the
                        // stem must end below 280 + 305 / 10 = 310.
                        const int bs = top(s, x) + height(s), tn = top(t, x), g = tn - bs;
                        return r.stem.bottom > bs + (3 * g + 5) / 10 &&
                               !(r.stem.top <= bs - height(s) / 2 && r.stem.bottom <= tn - height(t) / 2);
                    });
            }
        }
    }
}

// Follows the bits that steer the upward walk in Transfer. A stave without a store or record gives
// -1 rather than an exception, and Resolve skips the pair.
int CStemCopies::upperPartner(int s) const
{
    const int count = m_localizer.StemStoreCount();
    auto record = [&](int t) -> const TStaveRecord* {
        const CLocStemStore* store = t >= 0 && t < count ? m_localizer.FindStemStore(t) : nullptr;
        return store ? store->Context().stave : nullptr;
    };
    const TStaveRecord* own = record(s);
    if (!own)
        return -1;
    int u = s - 1;
    if (own->ossiaMark != 0)
        while (u >= 0 && record(u) && record(u)->ossiaMark != 0)
            --u;
    if (u >= 0 && record(u) && (record(u)->rightEndFlags & kCopyJoined))
        while (u >= 0 && record(u) && (record(u)->rightEndFlags & kCopyWalkOn))
            --u;
    return u >= 0 && record(u) ? u : -1;
}

void CStemCopies::Resolve()
{
    if (m_localizer.StemStoreCount() < 2)
        return;
    try {
        for (int s = 1; s < m_localizer.StemStoreCount(); ++s) {
            const int u = upperPartner(s);
            if (u < 0)
                continue;
            // Copies come first: two copies of one stem would otherwise collide in
            // resolveConflicts, where the lower one goes without the ledger lines being weighed.
            resolveCopies(s, u);
            resolveConflicts(s, u);
        }
    } catch (const CLocExc&) {
        // What was resolved stays; the stage goes on with its next step.
    }
}

void CStemCopies::resolveCopies(int s, int u)
{
    CLocStemStore& lower = m_localizer.GetStemStore(s);
    CLocStemStore& upper = m_localizer.GetStemStore(u);
    int from = 0;
    for (int i = 0; i < lower.Count();) {
        // Both stores run from right to left, so the scan resumes near its last stop, one entry
        // back because neighbouring boxes may overlap.
        from = std::max(from - 1, 0);
        CLocStem& r = lower.At(i);
        if (!r.transferMark) {
            ++i;
            continue;
        }
        int match = -1;
        for (int j = from; j < upper.Count(); ++j) {
            const CLocStem& q = upper.At(j);
            from = j;
            if (q.stem.right < r.stem.left)
                break;
            if (q.transferMark && BoxesMeet(q.stem, r.stem)) {
                match = j;
                break;
            }
        }
        if (match < 0) {
            ++i;
            continue;
        }
        CLocStem& q = upper.At(match);
        // The head search leaves the ledger lines unmeasured; the decision needs those of both copies.
        const CRunLengthImage& runs = m_localizer.Recognizer().GetRunLengthImage();
        if (r.ledgerCount == 0)
            MeasureStemLedgers(runs, r, lower.Context());
        if (q.ledgerCount == 0)
            MeasureStemLedgers(runs, q, upper.Context());
        // A tenuto stroke read beside one copy may be a ledger line of the other.
        if ((r.markFlags & (kMarkTenutoAbove | kMarkTenutoBelow)) && q.ledgerCount > 0)
            DropTenutoOnLedgers(r, q.ledgerBox, lower.Context().height);
        if ((q.markFlags & (kMarkTenutoAbove | kMarkTenutoBelow)) && r.ledgerCount > 0)
            DropTenutoOnLedgers(q, r.ledgerBox, upper.Context().height);
        // On sloping staves the edges differ with x: the ledger rules use those at the stem, the
        // test of the group those at its middle.
        const int x = r.stem.left, middle = (r.GroupBox().left + r.GroupBox().right) / 2;
        TStemCopyPair pair;
        pair.lowerStem = r.stem;
        pair.lowerGroup = r.GroupBox();
        pair.lowerNotes = r.headBox;
        pair.lowerLedgers = r.ledgerBox;
        pair.lowerLedgerCount = r.ledgerCount;
        pair.upperLedgers = q.ledgerBox;
        pair.upperLedgerCount = q.ledgerCount;
        pair.upperBottom = StaveTopAt(upper.Context(), x) + upper.Context().height;
        pair.lowerTop = StaveTopAt(lower.Context(), x);
        pair.upperBottomMiddle = StaveTopAt(upper.Context(), middle) + upper.Context().height;
        pair.lowerTopMiddle = StaveTopAt(lower.Context(), middle);
        pair.lowerHeight = lower.Context().height;
        // Heads are placed before the removal because they read the other copy's positions. When
        // the lower stem goes, the next one moves into i, so i stays.
        if (UpperCopySurvives(pair)) {
            PlaceHeadsInNeighbourStave(q, r, lower.Context(), false);
            remove(s, i);
        } else {
            PlaceHeadsInNeighbourStave(r, q, upper.Context(), true);
            remove(u, match);
            ++i;
        }
    }
}

// Clears collisions among the stems left in two staves. CutAtAccidental may name either stem to
// go; otherwise the lower one goes when its heads or stem meet the other's heads, or its heads the
// other's stem. Stems that meet only each other both stay.
void CStemCopies::resolveConflicts(int s, int u)
{
    CLocStemStore& lower = m_localizer.GetStemStore(s);
    CLocStemStore& upper = m_localizer.GetStemStore(u);
    const TStaveRecord* record = lower.Context().stave;
    const int height = record ? 4 * record->lineDistance : 0;
    int from = 0;
    for (int i = 0; i < lower.Count();) {
        bool removed = false;
        int j = std::max(from - 2, 0);
        for (; j < upper.Count();) {
            // Fetched anew on each turn, since removing an upper stem shifts the entries behind
            // it.
            CLocStem& r = lower.At(i);
            CLocStem& q = upper.At(j);
            const TRect32 gr = r.GroupBox(), gq = q.GroupBox();
            if (gq.right < gr.left)
                break;
            int dropFirst = 0;
            if (CLocStem::CutAtAccidental(r, q, dropFirst, height)) {
                if (dropFirst) {
                    removed = true;
                    break;
                }
                remove(u, j);
                continue;
            }
            if (BoxesMeet(r.headBox, q.headBox) || BoxesMeet(r.stem, q.headBox) ||
                BoxesMeet(r.headBox, q.stem)) {
                removed = true;
                break;
            }
            ++j;
        }
        from = j;
        if (removed)
            remove(s, i);
        else
            ++i;
    }
}
