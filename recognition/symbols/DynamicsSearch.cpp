#include "recognition/symbols/DynamicsSearch.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/BlobFeatures.h"
#include "recognition/symbols/PageLocalizer.h"

#include <algorithm>

CDynamicsSearch::CDynamicsSearch(CPageLocalizer& localizer, const CRunLengthImage& runs,
                                 const TStaveBlock& staves, bool pedals)
    : m_localizer(localizer), m_runs(runs), m_staves(staves), m_pedals(pedals)
{
}

// A blob meeting a recorded mark is that mark's; in the second look only a blob the mark holds whole.
bool CDynamicsSearch::claimed(const TRect32& rect) const
{
    for (int mark = 0; mark <= int(EMark::Star); ++mark) {
        const CSymbol& matcher = m_localizer.MarkMatcher(EMark(mark));
        if (!m_groups) {
            TRect32 query = rect;
            if (matcher.IsHit(query))
                return true;
            continue;
        }
        for (int i = 0; i < matcher.Count(); ++i) {
            const TRect32& r = matcher.At(i).rect;
            if (r.left <= rect.left && r.top <= rect.top && r.right >= rect.right && r.bottom >= rect.bottom)
                return true;
        }
    }
    return false;
}

bool CDynamicsSearch::besideGroup(const TRect32& rect) const
{
    for (const TRect32& g : *m_groups)
        if (rect.left <= g.right + 2 && rect.right >= g.left - 2 && rect.top <= g.bottom + 2 &&
            rect.bottom >= g.top - 2)
            return true;
    return false;
}

bool CDynamicsSearch::record(CSymbol& matcher, int stave, const TRect32& rect, bool dropInside)
{
    if (m_groups) {
        for (int mark = 0; mark <= int(EMark::Star); ++mark) {
            const CSymbol& other = m_localizer.MarkMatcher(EMark(mark));
            for (int i = 0; i < other.Count(); ++i) {
                const TLocMgrData& held = other.At(i);
                const TRect32& r = held.rect;
                // Only a single letter can be a piece the first look cut off a mark.
                const bool letter = EMark(mark) == EMark::P || EMark(mark) == EMark::F;
                const bool inside = letter && held.stave == stave && r.left >= rect.left &&
                                    r.right <= rect.right && r.top >= rect.top && r.bottom <= rect.bottom;
                if (!inside && r.left < rect.right && rect.left < r.right && r.top < rect.bottom &&
                    rect.top < r.bottom)
                    return false;
            }
        }
        dropInside = true;
    }
    if (dropInside)
        dropLettersInside(rect, stave);
    matcher.Add(stave, rect);
    return true;
}

CSymbol* CDynamicsSearch::nearest(std::initializer_list<int> marks, const TRect32& described,
                                  const TBlobFeatures& features, int stave, int& limit, TRect32& matched) const
{
    const TMatchContext context{m_runs, m_staves};
    CSymbol* best = nullptr;
    for (int mark : marks) {
        CSymbol& matcher = m_localizer.MarkMatcher(EMark(mark));
        TRect32 taken = described;
        const int d = matcher.Match(taken, features, stave, context);
        if (d >= 0 && d < limit) {
            best = &matcher;
            limit = d;
            matched = taken;
        }
    }
    return best;
}

namespace {

bool black(const CRunLengthImage& runs, int x, int y)
{
    int start = 0, end = 0;
    return runs.FindRunInRow(x, y, start, end) == 0 && start <= x && x < end;
}

// Whether column x holds ink beside ink of column `from` (its row or a diagonal one) in the rows of r.
bool touches(const CRunLengthImage& runs, int x, int from, const TRect32& r)
{
    for (int y = r.top; y < r.bottom; ++y)
        if (black(runs, x, y) &&
            (black(runs, from, y) || (y > r.top && black(runs, from, y - 1)) || (y + 1 < r.bottom && black(runs, from, y + 1))))
            return true;
    return false;
}

} // namespace

// The zone search may cut a mark's letter off at a column (an f's hook reaches over its neighbour's
// column): the mark takes in the ink that touches its sides, at most two spaces each way, so that erasing
// it leaves no piece behind.
TRect32 CDynamicsSearch::takeInTouchingInk(TRect32 mark, int stave) const
{
    const int interline = stave >= 0 && stave < kMaxStaves ? m_staves.records[stave].lineDistance : 0;
    const int pageWidth = m_runs.GetInfo().width;
    const int left = std::max(0, mark.left - 2 * interline), right = std::min(pageWidth, mark.right + 2 * interline);
    while (mark.right < right && touches(m_runs, mark.right, mark.right - 1, mark))
        ++mark.right;
    while (mark.left > left && touches(m_runs, mark.left - 1, mark.left, mark))
        --mark.left;
    return mark;
}

// A letter taken as a mark of its own before the mark it belongs to was seen.
void CDynamicsSearch::dropLettersInside(const TRect32& mark, int stave)
{
    for (int m = 0; m <= int(EMark::Star); ++m) {
        CSymbol& matcher = m_localizer.MarkMatcher(EMark(m));
        for (int i = matcher.Count() - 1; i >= 0; --i) {
            const TRect32& r = matcher.At(i).rect;
            if (matcher.At(i).stave == stave && r.left >= mark.left && r.right <= mark.right && r.top >= mark.top &&
                r.bottom <= mark.bottom)
                matcher.RemoveAt(i);
        }
    }
}

// The right letter of a two-letter mark: the blob widened to the left (within the page) is tried for the
// marks ending in that letter, a p by its own width (as wide as the letter before it), an f by at least
// two spaces (an m is wider than an f). The widened mark takes the letters recorded inside it.
bool CDynamicsSearch::widened(const TRect32& described, EMark letter, int stave, TRect32& rect)
{
    using M = EMark;
    const bool p = letter == M::P;
    const int width = described.right - described.left;
    const int interline = stave >= 0 && stave < kMaxStaves ? m_staves.records[stave].lineDistance : 0;
    TRect32 doubled{described.left - (p ? width : std::max(width, 2 * interline)), described.top, described.right,
                    described.bottom};
    // The m of an mp is wider than its p: the letter the widening reached into is taken whole.
    if (p) {
        doubled.left = std::max(0, doubled.left);
        doubled = takeInTouchingInk(doubled, stave);
    }
    TBlobFeatures features;
    if (!DescribeBlob(m_runs, doubled, features))
        return false;
    int limit = kMaxDistance;
    TRect32 matched = doubled;
    CSymbol* pair = p ? nearest({int(M::PP), int(M::MP), int(M::FP)}, doubled, features, stave, limit, matched)
                      : nearest({int(M::MF), int(M::FF), int(M::SF)}, doubled, features, stave, limit, matched);
    if (!pair)
        return false;
    matched = takeInTouchingInk(matched, stave);
    if (!record(*pair, stave, matched, true))
        return false;
    rect = matched;
    return true;
}

bool CDynamicsSearch::TryBlob(TRect32& rect, int stave)
{
    ++m_tried;
    if (m_groups && !besideGroup(rect))
        return false;
    for (int i = 0; i < Count(); ++i) {
        const TLocMgrData& seen = At(i);
        if (seen.stave == stave && seen.rect.left <= rect.left && seen.rect.top <= rect.top &&
            seen.rect.right >= rect.right && seen.rect.bottom >= rect.bottom) {
            ++m_seen;
            return false;
        }
    }
    if (claimed(rect))
        return false;
    TRect32 described = rect;
    TBlobFeatures features;
    if (!DescribeBlob(m_runs, described, features)) {
        AddRecord(stave, rect, 0);
        return false;
    }
    if (claimed(described))
        return false;
    AddRecord(stave, described, 0);
    if (matchDescribed(described, features, stave, rect))
        return true;
    // The zone search may cut a mark's letters apart: the blob with the ink touching its sides is tried.
    TRect32 grown = takeInTouchingInk(described, stave);
    return (grown.left != described.left || grown.right != described.right) &&
           DescribeBlob(m_runs, grown, features) && !claimed(grown) && matchDescribed(grown, features, stave, rect);
}

bool CDynamicsSearch::matchDescribed(const TRect32& described, const TBlobFeatures& features, int stave,
                                     TRect32& rect)
{
    int limit = kMaxDistance;
    using M = EMark;
    TRect32 matched = described;
    CSymbol* best =
        nearest({int(M::PPPP), int(M::PPP), int(M::PP), int(M::P)}, described, features, stave, limit, matched);
    if (best && best->Mark() == M::P && widened(described, M::P, stave, rect))
        return true;
    std::initializer_list<int> rest = {int(M::MP), int(M::FP),   int(M::MF), int(M::F),   int(M::FF),
                                       int(M::FFF), int(M::FFFF), int(M::SF), int(M::SFZ)};
    if (CSymbol* other = nearest(rest, described, features, stave, limit, matched))
        best = other;
    if (m_pedals)
        if (CSymbol* pedal = nearest({int(M::Ped), int(M::Star)}, described, features, stave, limit, matched))
            best = pedal;
    if (!best)
        return false;
    // An f may be the last letter of an mf, ff or sf: the pair is looked for left of the whole glyph.
    if ((best->Mark() == M::F || best->Mark() == M::SF) && widened(matched, M::F, stave, rect))
        return true;
    matched = takeInTouchingInk(matched, stave);
    if (!record(*best, stave, matched, false))
        return false;
    rect = matched;
    return true;
}
