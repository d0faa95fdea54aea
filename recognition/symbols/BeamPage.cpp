/*
 * Keeps the stems that belong to one beam as a bounded list of stave, stem and side entries, next
 * to the beam's geometry. CanAttachStem judges a stem against that geometry and the page image and
 * reports its side, but adds nothing; AddStem applies the rules on staves and stores the entry.
 * The owner in the geometry gives access to the stem records and the image, so without it record
 * lookups throw and the ink checks find nothing. Entries past the count must not hold live
 * numbers, because HasStemOnSide searches the whole array.
 */
#include "recognition/symbols/BeamPage.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <cmath>
#include <utility>

CLocBeamPage::CLocBeamPage(CPageLocalizer* owner)
{
    geometry.owner = owner;
    InitStemList();
}

void CLocBeamPage::InitStemList()
{
    m_count = 0;
    extra = 0;
    std::fill(std::begin(m_stems), std::end(m_stems), TBeamStemEntry());
    // With both flags set AddStem takes stems of any stave; clearing either one brings in its
    // stave rules.
    joinFirst = joinSecond = 1;
}

void CLocBeamPage::checkIndex(int i) const
{
    if (i < 0 || i >= m_count)
        throw CLocExc_BadNumStem(i);
}

void CLocBeamPage::GetStem(int i, int& stave, int& stem, int& side) const
{
    checkIndex(i);
    stave = m_stems[i].stave;
    stem = m_stems[i].stem;
    side = m_stems[i].side;
}

void CLocBeamPage::SetStem(int i, int stave, int stem, int side)
{
    checkIndex(i);
    m_stems[i] = {stave, stem, side};
}

// The later entries move down so the order is kept. The freed slot gets -1 for stave and stem, or
// HasStemOnSide would still find the removed stem there.
void CLocBeamPage::RemoveStem(int i)
{
    checkIndex(i);
    for (int k = i; k + 1 < m_count; ++k)
        m_stems[k] = m_stems[k + 1];
    --m_count;
    // The freed entry keeps its side.
    m_stems[m_count].stave = -1;
    m_stems[m_count].stem = -1;
}

CLocStem& CLocBeamPage::StemRecordAt(int i) const
{
    checkIndex(i);
    if (!geometry.owner)
        throw CLocExc_BadNumStave(m_stems[i].stave);
    return geometry.owner->GetStemRecord(m_stems[i].stave, m_stems[i].stem);
}

// Returns false when the list is full or the stave does not fit. Duplicates are not looked for
// here; MergeStems checks before calling.
bool CLocBeamPage::AddStem(int stave, int stem, int side)
{
    if (m_count >= kBeamStems)
        return false;
    bool append = m_count == 0 || (joinFirst && joinSecond);
    if (!append) {
        // Finds the lowest and highest stave and one between them. With staves 2, 3 and 4 mid is
        // 3; with two staves mid equals one of them, depending on the order of entry.
        int lo = m_stems[0].stave, hi = lo, mid = lo;
        for (int k = 1; k < m_count; ++k) {
            const int v = m_stems[k].stave;
            if (v < lo) {
                lo = v;
            } else if (v > hi) {
                mid = hi;
                hi = v;
            } else if (lo < v && v < hi) {
                mid = v;
            }
        }
        // Once three different staves are present, a stave outside their range is refused.
        if ((stave < lo || stave > hi) && lo < mid && mid < hi)
            return false;
        if (stave < mid && mid < hi && !joinFirst)
            return false;
        // Kept as the beam localizer always had it: mid never exceeds hi, so this never refuses.
        if (stave > mid && mid > hi && !joinSecond)
            return false;
        // Without joinFirst, a stem is taken only on the middle stave.
        append = stave == mid || joinFirst;
    }
    if (!append)
        return false;
    m_stems[m_count++] = {stave, stem, side};
    return true;
}

void CLocBeamPage::CopyGeometry(const CLocBeamPage& other)
{
    // The owner comes along with the geometry; the stems and join flags stay as they are.
    geometry = other.geometry;
}

bool CLocBeamPage::HasStem(int stave, int stem) const
{
    for (int k = 0; k < m_count; ++k)
        if (m_stems[k].stave == stave && m_stems[k].stem == stem)
            return true;
    return false;
}

bool CLocBeamPage::HasStemOnSide(int stave, int stem, int side) const
{
    for (const TBeamStemEntry& e : m_stems)
        if (e.stave == stave && e.stem == stem && e.side == side)
            return true;
    return false;
}

// Selection sort by rising stave and, within a stave, falling stem number: (2,5), (1,3), (1,7)
// becomes (1,7), (1,3), (2,5).
void CLocBeamPage::SortStems()
{
    for (int p = 0; p < m_count; ++p) {
        int best = p;
        for (int k = p + 1; k < m_count; ++k) {
            const TBeamStemEntry& e = m_stems[k];
            const TBeamStemEntry& b = m_stems[best];
            if (e.stave < b.stave || (e.stave == b.stave && e.stem > b.stem))
                best = k;
        }
        std::swap(m_stems[p], m_stems[best]);
    }
}

void CLocBeamPage::MergeStems(const CLocBeamPage& other)
{
    for (int k = 0; k < other.m_count; ++k) {
        const TBeamStemEntry& e = other.m_stems[k];
        // A stem already listed is skipped even if its side differs. A refusal by AddStem is
        // ignored, so stems that do not fit are dropped.
        if (!HasStem(e.stave, e.stem))
            AddStem(e.stave, e.stem, e.side);
    }
}

int CLocBeamPage::GetDominantStave(int& stave, int& majority) const
{
    if (m_count == 0)
        throw CLocExc_NoStemsInBeam();
    int best = -1, bestCount = 0;
    for (int k = 0; k < m_count; ++k) {
        const int v = m_stems[k].stave;
        if (v == best)
            continue;
        const int n = int(
            std::count_if(m_stems, m_stems + m_count, [v](const TBeamStemEntry& e) { return e.stave == v; }));
        // On equal counts the stave met first in the list wins.
        if (n > bestCount) {
            best = v;
            bestCount = n;
        }
    }
    const int zero =
        int(std::count_if(m_stems, m_stems + m_count, [](const TBeamStemEntry& e) { return e.side == 0; }));
    // The sides are counted over all staves, not just the dominant one, and a tie gives 1: two of
    // four on side 0 give 1, three of four give 0.
    majority = zero <= m_count - zero ? 1 : 0;
    stave = best;
    return majority;
}

namespace {

const CRunLengthImage* runsOf(const CPageLocalizer* owner)
{
    return owner ? &owner->Recognizer().GetRunLengthImage() : nullptr;
}

// The rectangle (right and bottom exclusive) inside the page, or false when nothing of it is.
bool clipToPage(const CRunLengthImage& runs, int left, int top, int right, int bottom, TRect16& out)
{
    const TPageBitmapInfo& info = runs.GetInfo();
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, int(info.width));
    bottom = std::min(bottom, int(info.height));
    // On failure the output rectangle is not written.
    if (left >= right || top >= bottom)
        return false;
    SetRect16(out, left, top, right, bottom);
    return true;
}

} // namespace

bool CLocBeamPage::CheckGap(const TRect32& gap, std::int16_t* buffer) const
{
    const CRunLengthImage* runs = runsOf(geometry.owner);
    TRect16 rect;
    // The gap includes its right and bottom edges while the projection excludes them, hence the
    // added ones.
    if (!runs || !buffer || !clipToPage(*runs, gap.left, gap.top, gap.right + 1, gap.bottom + 1, rect))
        return false;
    int lo = 0, hi = 0, mean = 0;
    runs->ProjectColumns(rect, lo, hi, mean, buffer);
    // The gap counts as bridged when even its emptiest column holds ink.
    return lo > 0;
}

bool CLocBeamPage::CanAttachStem(const TRect32& r, int margin, int& side, const TStaveContext& context) const
{
    const int x0 = geometry.left, y0 = geometry.leftY, x1 = geometry.right, y1 = geometry.rightY;
    const int t = geometry.thickness;
    const int h = context.height;
    if (r.left > x1 + margin || r.right < x0 - margin)
        return false;
    // TBeamTracer traces into this same work buffer, so a trace taken on this context does not
    // survive the call.
    std::int16_t* buffer = context.GetWorkBuffer(4);
    const int dx = (r.left + r.right + 1) / 2 - x0;
    const int yc = y0 + int(dx * geometry.slope + 0.5);
    // About a twentieth of the stave height, at least 4: height 120 gives 6. A stem nearer than
    // this to the beam's end needs no ink between them.
    const int g = std::max((h + 10) / 20, 4);
    if (r.left > x1 + g || r.right < x0 - g) {
        TRect32 gap;
        // The rectangle runs from the beam's end to the stem and covers the beam's row at both,
        // plus its thickness.
        if (r.left > x1 + g)
            gap = {x1 + 1, std::min(y1, yc), r.left - 1, std::max(y1, yc) + t};
        else
            gap = {r.right + 1, std::min(y0, yc), x0 - 1, std::max(y0, yc) + t};
        // A negative thickness can put the bottom above the top: rows 100 and 104 with -12 give
        // 100 to 92, which is turned round before the projection.
        if (t < 0) {
            if (gap.left > gap.right)
                std::swap(gap.left, gap.right);
            if (gap.top > gap.bottom)
                std::swap(gap.top, gap.bottom);
        }
        context.ClampRect(gap);
        if (!CheckGap(gap, buffer))
            return false;
    }
    // The stem's end may miss the beam by half its thickness, or twice that when the stem is
    // shorter than the stave: 6 or 12 rows for a thickness of 12.
    int u = (t + 1) / 2;
    if (r.bottom - r.top < h)
        u *= 2;
    // Side 0 means the beam is at the stem's top, side 1 at its bottom; the top is tried first.
    if (yc - u <= r.top && r.top <= yc + t + u) {
        side = 0;
    } else if (yc - u <= r.bottom && r.bottom <= yc + t + u) {
        side = 1;
    } else if (r.top < yc && r.top < yc + t && r.bottom > yc && r.bottom > yc + t) {
        // The beam crosses the stem, so the longer part decides. For a stem from 100 to 180 and a
        // beam at 150 with thickness 12, 56 rows lie above and 24 below, which gives side 1.
        side = (yc + t / 2 - r.top) >= (r.bottom - yc - t / 2) ? 1 : 0;
    } else {
        if (r.top > yc + h || r.bottom < yc - h)
            return false;
        int first = 0, end = 0;
        if (yc < r.top) {
            side = 0;
            first = yc;
            end = r.top;
        } else {
            side = 1;
            first = r.bottom;
            end = yc;
        }
        // Up to a third of the rows between beam and stem may be blank, rounded up, and never
        // fewer than the tolerance above: 30 rows allow 10.
        u = std::max(u, (end - first + 2) / 3);
        const CRunLengthImage* runs = runsOf(geometry.owner);
        TRect16 rect;
        int blank = end - first;
        if (runs && clipToPage(*runs, r.left, first, r.right + 1, end, rect)) {
            int lo = 0, hi = 0, mean = 0;
            runs->ProjectRows(rect, lo, hi, mean, buffer);
            // Rows cut off by the page edge count as blank.
            blank -= rect.bottom - rect.top;
            for (int k = 0; k < rect.bottom - rect.top; ++k)
                if (buffer[k] == 0)
                    ++blank;
        }
        if (blank > u)
            return false;
    }
    const int lo = t > 0 ? yc : yc + t;
    const int hi = t > 0 ? yc + t : yc;
    // A stem that meets the beam's rows within its span is accepted whatever its side.
    if (r.top <= hi && r.bottom >= lo && r.right >= x0 && r.left <= x1)
        return true;
    const int zero =
        int(std::count_if(m_stems, m_stems + m_count, [](const TBeamStemEntry& e) { return e.side == 0; }));
    // Any other stem must agree with the stems already listed: mixed sides accept both, all on
    // side 0 accept side 0, and all on side 1 or an empty list accept side 1.
    if (zero > 0 && zero < m_count)
        return true;
    if (zero > 0 && zero == m_count)
        return side == 0;
    return side == 1;
}
