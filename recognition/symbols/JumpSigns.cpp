/*
 * Finds candidate signs by ink projections over a window around a measure's start. Search picks
 * runs of tall columns, splits them into runs of inked rows and passes each box to Offer, which
 * grows it to the whole blob, settles overlaps with the signs already held, classifies it and
 * records it. The right end of the last search or blob is carried from call to call, so the
 * segments of a stave have to come left to right, after BeginStave.
 */
#include "recognition/symbols/JumpSigns.h"

#include "recognition/classify/GlyphClassifier.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/LocMgr.h"
#include "recognition/symbols/RegionImage.h"
#include "recognition/text/Image.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

bool inkInRow(const CRunLengthImage& runs, int y, int left, int right)
{
    const std::uint16_t* record = runs.GetRowRecord(y);
    return record && CountInkInSpan(left, right, record) > 0;
}

bool inkInColumn(const CRunLengthImage& runs, int x, int top, int bottom)
{
    const std::uint16_t* record = runs.GetColumnRecord(x);
    return record && CountInkInSpan(top, bottom, record) > 0;
}

std::int64_t areaInJumpSigns(const TRect32& r)
{
    return std::int64_t(r.right - r.left) * (r.bottom - r.top);
}

} // namespace

TJumpSignSearch::TJumpSignSearch(const CRunLengthImage& runs, TGlyphClassifier& classifier,
                                 CLocMgrJumps& jumps)
    : m_runs(runs), m_classifier(classifier), m_jumps(jumps)
{
}

// Each pass moves a side out by at most one pixel and tests it against the box as already grown,
// until a pass finds no ink next to any side. On false the box stays as far as it had grown.
bool TJumpSignSearch::GrowBlob(const CRunLengthImage& runs, TRect32& rect, int limit)
{
    const int width = runs.GetInfo().width, height = runs.GetInfo().height;
    for (bool grown = true; grown;) {
        grown = false;
        if (rect.left > 0 && inkInColumn(runs, rect.left - 1, rect.top, rect.bottom))
            --rect.left, grown = true;
        if (rect.right < width && inkInColumn(runs, rect.right, rect.top, rect.bottom))
            ++rect.right, grown = true;
        if (rect.top > 0 && inkInRow(runs, rect.top - 1, rect.left, rect.right))
            --rect.top, grown = true;
        if (rect.bottom < height && inkInRow(runs, rect.bottom, rect.left, rect.right))
            ++rect.bottom, grown = true;
        if (rect.right - rect.left > limit || rect.bottom - rect.top > limit)
            return false;
    }
    return true;
}

// A sign 50 wide needs a run of more than 40 pixels.
bool TJumpSignSearch::HasCentreStroke(const CRunLengthImage& runs, const TRect32& rect)
{
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const double needed = 0.8 * (rect.right - rect.left);
    for (int x = cx - 3; x <= cx + 2; ++x) {
        int start = 0, end = 0;
        if (x >= 0 && x < runs.GetInfo().width && runs.FindRunInColumn(x, cy, start, end) == 0 &&
            end - start > needed)
            return true;
    }
    return false;
}

// A region that cannot be cut counts as '0', which Offer drops.
char TJumpSignSearch::Classify(const TRect32& rect)
{
    const std::unique_ptr<CImage> image = CutRegionImage(m_runs, rect);
    return image ? m_classifier.Classify(image.get()) : '0';
}

void TJumpSignSearch::Offer(TRect32 candidate, int i, int stave)
{
    // The height test comes before growing, the others after it: with i = 20 the box needs 30 rows
    // to start with, and the grown blob must measure 20 to 120 pixels both ways.
    if (2 * (candidate.bottom - candidate.top) < 3 * i || !GrowBlob(m_runs, candidate, 6 * i) ||
        candidate.right - candidate.left < i || candidate.bottom - candidate.top < i)
        return;
    // Set before the overlap and letter tests, so a blob they turn down is still not searched
    // again by the next segment.
    m_lastRight = candidate.right;
    // A larger sign held already keeps its place; smaller ones give theirs to this one.
    for (int k = 0; k < m_jumps.Count(); ++k)
        if (Rect32Meets(m_jumps.At(k).rect, candidate) &&
            areaInJumpSigns(m_jumps.At(k).rect) > areaInJumpSigns(candidate))
            return;
    // Signs of equal area also give way. Going backward keeps the indices still to visit valid
    // after a removal.
    for (int k = m_jumps.Count() - 1; k >= 0; --k)
        if (Rect32Meets(m_jumps.At(k).rect, candidate))
            m_jumps.RemoveAt(k);
    const char letter = Classify(candidate);
    if (letter == '0' || (letter == 'C' && !HasCentreStroke(m_runs, candidate)))
        return;
    m_jumps.AddRecord(stave, candidate, letter);
}

void TJumpSignSearch::Search(const TRect32& segment, int i, int stave)
{
    if (i <= 0)
        return;
    // With segment.left = 300 and i = 20 the window covers columns 220 to 379, or starts later
    // where the previous search ended.
    TRect32 window{std::max(m_lastRight + 1, segment.left - 4 * i), segment.top, segment.left + 4 * i,
                   std::max(segment.bottom - i / 2, 0)};
    // Stands for the case that no blob is found; Offer replaces it with the right edge of a grown
    // blob. It must follow the window's computation, which reads the old value.
    m_lastRight = segment.left + 4 * i;
    m_runs.ClampRect32ToPage(window);
    if (window.right <= window.left || window.bottom <= window.top)
        return;
    const int width = window.right - window.left, height = window.bottom - window.top;
    std::vector<std::int16_t> columns, rows;
    try {
        columns.resize(std::size_t(width));
        rows.resize(std::size_t(height));
    } catch (const std::bad_alloc&) {
        return;
    }
    TRect16 w16;
    SetRect16(w16, window.left, window.top, window.right, window.bottom);
    int minimum = 0, maximum = 0, mean = 0;
    m_runs.ProjectColumns(w16, minimum, maximum, mean, columns.data());
    if (maximum <= i)
        return;
    // Runs of tall columns that end inside the window, each cut into runs of inked rows.
    for (int c = 0; c < width;) {
        if (columns[std::size_t(c)] <= i) {
            ++c;
            continue;
        }
        int end = c;
        while (end < width && columns[std::size_t(end)] > i)
            ++end;
        // A run still tall at the window's last column may continue beyond it, so it is not
        // offered.
        if (end >= width)
            break;
        TRect16 band;
        SetRect16(band, window.left + c, window.top, window.left + end, window.bottom);
        // Only the band's own columns are projected, so ink beside it cannot join two blobs
        // standing one above the other.
        m_runs.ProjectRows(band, minimum, maximum, mean, rows.data());
        for (int r = 0; r < height;) {
            if (rows[std::size_t(r)] == 0) {
                ++r;
                continue;
            }
            int last = r;
            while (last < height && rows[std::size_t(last)] > 0)
                ++last;
            Offer(TRect32{window.left + c, window.top + r, window.left + end, window.top + last}, i, stave);
            r = last;
        }
        c = end;
    }
}
