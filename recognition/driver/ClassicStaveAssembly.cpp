// Classic staff finder, second step: candidate lines that follow one another at a steady line distance
// become a work stave; its ends are found, it is trimmed to five lines and exported as a stave record.
#include "recognition/driver/PageRecognizer.h"

#include "host/QuestionSink.h"
#include "recognition/driver/WorkStaveLines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace vl::staff;

namespace {

constexpr int kMaxSlope = 63;

int floorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return int(q);
}

// Slope of a candidate in 1/1024; a candidate whose ends share an x is taken as level.
int candidateSlope(const TLongRun& run)
{
    const long long dx = run.w[kRunRightX] - run.w[kRunLeftX];
    if (dx == 0)
        return 0;
    return int((run.w[kRunRightY] - run.w[kRunLeftY]) * 65536LL / dx / 64);
}

// The rows two candidates are apart less what the mean slope accounts for between their centres.
int slopeCorrection(const TLongRun& a, const TLongRun& b, int slope)
{
    const long long centres = static_cast<long long>(b.w[kRunCentreLeft]) + b.w[kRunCentreRight] -
                              a.w[kRunCentreLeft] - a.w[kRunCentreRight];
    const long long product = centres * slope;
    return floorDiv(product > 0 ? product + 1024 : product - 1024, 2048);
}

// A staff line printed thinner than the others can vanish whole under a blur or a coarse scan. Two
// lines `gap` rows apart stand 2 or 3 line distances apart with the lines between them wiped out when
// the gap is that multiple of `distance` and the stave, `placed` lines so far, still holds five lines
// at most; 0 otherwise. A distance measured on one gap between thin lines may be a pixel off, an error
// that each further gap adds again.
int wipedLineGaps(int gap, int distance, int L, int placed)
{
    if (distance <= 0)
        return 0;
    for (const int gaps : {2, 3})
        if (placed + gaps <= 5 && std::abs(gap - gaps * distance) <= L / 4 + 2 * gaps - 2)
            return gaps;
    return 0;
}

// How many rows beyond a line distance a line may stand below a stave's bottom line and still be its
// own: a stave's lines keep their distance within a pixel or two (three on large staves), and the next
// stave's top line on a crowded page of large staves, a distance and a sixth below, lies farther.
int crowdedStaveSlack(int distance)
{
    return distance / 16 + 2;
}

// The candidate `step` of `steps` from `above` to `below`.
TLongRun runBetween(const TLongRun& above, const TLongRun& below, int step, int steps)
{
    TLongRun run = above;
    for (const int word : {kRunLeftX, kRunLeftY, kRunRightX, kRunRightY, kRunCentreLeft, kRunCentreRight,
                           kRunMiddleY, kRunSecondMiddleY, kRunSlope})
        run.w[word] = std::int16_t(above.w[word] + (below.w[word] - above.w[word]) * step / steps);
    return run;
}

// The candidate moved `rows` rows down.
TLongRun runShifted(const TLongRun& run, int rows)
{
    TLongRun shifted = run;
    for (const int word : {kRunLeftY, kRunRightY, kRunMiddleY, kRunSecondMiddleY})
        shifted.w[word] = std::int16_t(run.w[word] + rows);
    return shifted;
}

// The distance traced from the lines' middle rows drifts with a bowed page's curve, a few pixels either
// way from stave to stave, while the slices' own gaps hold: a stave whose distance lies more than a pixel
// off the median of its slices' gaps takes that median, which the systems, barlines and symbols measure
// by. The slices were refined by the traced distance and stay as they are.
void fitLineDistances(TStaveBlock& block)
{
    constexpr int kSliceGaps = kMaxStaveSlices * (kMaxSliceLines - 1);
    for (int s = 0; s < block.ValidCount(); ++s) {
        TStaveRecord& record = block.records[s];
        std::array<int, kSliceGaps> gaps{};
        std::size_t count = 0;
        for (int j = 0; j < record.ValidSliceCount(); ++j) {
            const TStaveSlice& slice = record.slices[j];
            for (int l = 1; l < TStaveRecord::ValidLineCount(slice); ++l)
                gaps[count++] = slice.lineY[l] - slice.lineY[l - 1];
        }
        if (count == 0)
            continue;
        std::nth_element(gaps.begin(), gaps.begin() + count / 2, gaps.begin() + count);
        if (std::abs(gaps[count / 2] - record.lineDistance) > 1)
            record.lineDistance = gaps[count / 2];
    }
}

// The candidate `k` taken out of the list.
void dropCandidate(TLongRunList& list, int k, int count)
{
    std::copy(list.begin() + k + 1, list.begin() + count, list.begin() + k);
    list[std::size_t(count - 1)] = TLongRun();
    list[0].w[kRunsCount] = std::int16_t(count - 1);
}

// The last candidate from `k` on whose middle lies no lower than `row`. A stave's candidates are passed over
// by where they lie, not by its count of lines: a wiped line counts without a candidate of its own.
int lastCandidateAbove(const TLongRunList& list, int k, int count, int row)
{
    while (k + 1 < count && list[std::size_t(k + 1)].w[kRunMiddleY] <= row)
        ++k;
    return k;
}

} // namespace

int CPageRecognizer::CandidateThickness(const TLongRun& run) const
{
    constexpr int kColumns = 9;
    std::array<int, kColumns> heights{};
    std::size_t n = 0;
    const int left = run.w[kRunLeftX], right = run.w[kRunRightX];
    for (int k = 0; k < kColumns; ++k) {
        const int x = left + (right - left) * (2 * k + 1) / (2 * kColumns);
        const int y = run.w[kRunLeftY] +
                      (run.w[kRunRightY] - run.w[kRunLeftY]) * (x - left) / std::max(1, right - left);
        int start = 0, end = 0;
        if (m_runs.FindRunInColumn(x, y, start, end) == 0)
            heights[n++] = end - start;
    }
    if (n == 0)
        return 0;
    std::nth_element(heights.begin(), heights.begin() + n / 2, heights.begin() + n);
    return heights[n / 2];
}

bool CPageRecognizer::BeamBelowFirstLine(const TLongRunList& list, int i, int count, int L, int D) const
{
    if (D <= 0 || i < 1 || i + 2 >= count)
        return false;
    const TLongRun& top = list[std::size_t(i)];
    const TLongRun& stray = list[std::size_t(i + 1)];
    const TLongRun& below = list[std::size_t(i + 2)];
    const auto length = [](const TLongRun& run) { return run.w[kRunRightX] - run.w[kRunLeftX]; };
    const auto offDistance = [&](const TLongRun& a, const TLongRun& b) {
        return std::abs(b.w[kRunMiddleY] - a.w[kRunMiddleY] - D) > L / 4 + 1;
    };
    const int span = below.w[kRunMiddleY] - top.w[kRunMiddleY];
    const bool linesApart = !offDistance(top, below) || wipedLineGaps(span, D, L, 1) > 0;
    const bool beamLike =
        2 * length(stray) < length(top) || CandidateThickness(stray) > 2 * CandidateThickness(top);
    return linesApart && offDistance(top, stray) && offDistance(stray, below) &&
           2 * length(below) >= length(top) && beamLike;
}

void CPageRecognizer::PlaceWipedLines(TWorkStave& stave, int slot, const TLongRun& above,
                                      const TLongRun& below, int gaps)
{
    for (int k = 1; k < gaps; ++k)
        SetLineFromLongRun(stave, slot + k - 1, runBetween(above, below, k, gaps), m_dpiSixth);
}

int CPageRecognizer::GroupLoneLine(int i, TWorkStave& stave, TLongRunList& list)
{
    const int count = std::clamp<int>(list[0].w[kRunsCount], 0, kLongRunRecords);
    const int D = list[0].w[kRunsLineDistance];
    if (i < 1 || i >= count || D <= 0)
        return 0;
    TLongRun& run = list[std::size_t(i)];
    const int slope = candidateSlope(run);
    // Along half the page at the least, as the first pair of a straight page's stave.
    if (std::abs(slope) > kMaxSlope || 2 * (run.w[kRunRightX] - run.w[kRunLeftX]) < int(m_info.width))
        return 0;
    // Its stave's other lines wiped, no candidate stands within four distances of it: one that does is a
    // line of its stave, which is found from its other lines or not at all.
    const auto near = [&](int k) {
        return k >= 1 && k < count &&
               std::abs(list[std::size_t(k)].w[kRunMiddleY] - run.w[kRunMiddleY]) <= 4 * D;
    };
    if (near(i - 1) || near(i + 1))
        return 0;
    run.w[kRunSlope] = std::int16_t(slope);
    SetLineFromLongRun(stave, 4, run, m_dpiSixth);
    stave.Slot(4)[kLineRun] = std::int16_t(i);
    stave.w[kWsFirst] = 4;
    stave.w[kWsEnd] = 5;
    stave.w[kWsDistance] = std::int16_t(D);
    return CompleteStubbedStave(stave, run, D) ? 1 : 0;
}

int CPageRecognizer::StubRowNear(const std::int16_t* along, int expected, int dist, int& excess)
{
    int best = expected;
    excess = -1;
    for (const int row : {expected, expected - 1, expected + 1}) {
        const int stubs = StubExcess(along, row, dist);
        if (stubs > excess) {
            excess = stubs;
            best = row;
        }
    }
    return best;
}

int CPageRecognizer::PlaceStubbedLines(const TWorkStave& stave, int first, int end, int dist,
                                       std::array<int, 5>& rows)
{
    const int found = end - first;
    if (found < 1 || found >= 5)
        return -1;
    const std::int16_t* along = stave.Slot(first);
    int place = -1, most = -1;
    for (int above = 0; above + found <= 5; ++above) {
        std::array<int, 5> tried{};
        for (int k = 0; k < found; ++k)
            tried[std::size_t(above + k)] = middleY(stave.Slot(first + k)) - middleY(along);
        int total = 0;
        // Each wiped line a distance on from the last, so that a distance a pixel off adds up nowhere. The
        // placements are weighed by the ink standing out within a sixth of a distance: a stub is as thin
        // as the line it was, a beam or a head along the row is not.
        const auto seat = [&](int q, int from, int step) {
            int excess = 0;
            tried[std::size_t(q)] = StubRowNear(along, tried[std::size_t(from)] + step, dist, excess);
            total = excess < 0 ? -1 : total + std::max(0, StubExcess(along, tried[std::size_t(q)], dist / 2));
        };
        for (int q = above - 1; q >= 0 && total >= 0; --q)
            seat(q, q + 1, -dist);
        for (int q = above + found; q < 5 && total >= 0; ++q)
            seat(q, q - 1, dist);
        if (total > most) {
            most = total;
            place = above;
            rows = tried;
        }
    }
    return place;
}

bool CPageRecognizer::CompleteStubbedStave(TWorkStave& stave, const TLongRun& run, int dist)
{
    const int first = firstSlot(stave), end = endSlot(stave);
    std::array<int, 5> rows{};
    const int above = PlaceStubbedLines(stave, first, end, dist, rows);
    if (above < 0)
        return false;
    TWorkStave complete = stave;
    const int shift = middleY(stave.Slot(first)) - run.w[kRunMiddleY];
    for (int q = 0; q < 5; ++q) {
        if (q >= above && q < above + end - first)
            std::copy_n(stave.Slot(first + q - above), kLineWords, complete.Slot(4 + q));
        else
            SetLineFromLongRun(complete, 4 + q, runShifted(run, shift + rows[std::size_t(q)]), m_dpiSixth);
    }
    complete.w[kWsFirst] = 4;
    complete.w[kWsEnd] = 9;
    stave = complete;
    return true;
}

bool CPageRecognizer::HasLineInBands(int row, int distance, int L, int bands, int left, int right)
{
    TLongRun probe;
    for (int k = 1; k <= bands; ++k)
        if (ProbeStaveLine(row - L / 4 + k * distance, L / 2 + 1, left, right, probe) &&
            InkedInMostParts(probe.w[kRunMiddleY], left, right))
            return true;
    return false;
}

bool CPageRecognizer::InkedInMostParts(int row, int left, int right)
{
    constexpr int kParts = 8;
    const int part = (right - left) / kParts;
    if (part <= 0)
        return false;
    for (int y = std::max(row - 1, 0); y <= std::min(row + 1, int(m_info.height) - 1); ++y) {
        const std::uint16_t* record = m_runs.GetRowRecord(y);
        int inked = 0;
        for (int k = 0; k < kParts; ++k)
            inked += 2 * CountInkInSpan(left + k * part, left + (k + 1) * part, record) >= part ? 1 : 0;
        if (4 * inked >= 3 * kParts)
            return true;
    }
    return false;
}

bool CPageRecognizer::ProbeStaveLine(int row, int rows, int left, int right, TLongRun& found)
{
    // The probe looks at the page's centre only, where a beam or a slur crossing the band looks like a
    // line; a staff line, even a broken one, runs along much of its stave. Lines that share no columns
    // confirm nothing.
    if (right <= left || !ProbeLineInBand(row, rows, found))
        return false;
    for (int y = std::max(row, 0); y < std::min(row + rows, int(m_info.height)); ++y)
        if (4 * CountInkInSpan(left, right, m_runs.GetRowRecord(y)) >= right - left)
            return true;
    return false;
}

void CPageRecognizer::SetLineFromLongRun(TWorkStave& stave, int slot, const TLongRun& run, int e)
{
    if (slot < 1 || slot > 14)
        return;
    const int w = m_info.width;
    std::int16_t* line = stave.Slot(slot);
    std::fill(line, line + kLineWords, std::int16_t(0));
    line[kLineFirst] = 18;
    line[kLineEnd] = 26;
    line[kLineSlope] = run.w[kRunSlope];
    int left = run.w[kRunLeftX], right = run.w[kRunRightX];
    if (std::abs(left - run.w[kRunCentreLeft]) <= e / 2)
        left -= e;
    if (std::abs(right - run.w[kRunCentreRight]) <= e / 2)
        right += e;
    const std::int16_t points[8] = {std::int16_t(std::clamp(left, 0, w)),
                                    run.w[kRunLeftY],
                                    run.w[kRunCentreLeft],
                                    run.w[kRunMiddleY],
                                    run.w[kRunCentreRight],
                                    run.w[kRunMiddleY],
                                    std::int16_t(std::clamp(right, 0, w)),
                                    run.w[kRunRightY]};
    std::copy(points, points + 8, line + 18);
}

bool CPageRecognizer::ProbeLineInBand(int row, int rows, TLongRun& found, int* scanned)
{
    const int h = m_info.height;
    for (int k = 0; k < rows; ++k) {
        const int y = row + k;
        if (y < 0 || y >= h)
            break;
        TLongRun probe[2];
        ScanLineBand(y, probe, 2, m_dpiSixth, m_finderMiddle);
        if (probe[0].w[kRunsCount] >= 1) {
            found = probe[1];
            found.w[kRunSlope] = std::int16_t(candidateSlope(found));
            if (scanned)
                *scanned = k;
            return true;
        }
    }
    if (scanned)
        *scanned = rows;
    return false;
}

int CPageRecognizer::GroupStaveLines(int i, TWorkStave& stave, TLongRunList& list, int ceiling)
{
    const int u = m_pageUnit, dpi = m_dpi, h = m_info.height, s6 = m_dpiSixth;
    // 1. The window of line distances.
    int L = list[0].w[kRunsSecondDistance] ? list[0].w[kRunsSecondDistance] : list[0].w[kRunsMergeGap];
    const int D = list[0].w[kRunsLineDistance];
    // A beam taken for the stave's second line leaves the candidates.
    if (const int listed = std::clamp<int>(list[0].w[kRunsCount], 0, kLongRunRecords);
        BeamBelowFirstLine(list, i, listed, L, D))
        dropCandidate(list, i + 1, listed);
    const int count = std::clamp<int>(list[0].w[kRunsCount], 0, kLongRunRecords);
    if (i < 1 || i + 1 >= count)
        return 0;
    const auto cand = [&](int k) -> TLongRun& { return list[std::size_t(k)]; };
    const auto mid = [&](int k) { return int(cand(k).w[kRunMiddleY]); };
    const int u3 = std::max(3, dpi / 64);
    int U = u3 + D <= 2 * L + dpi / 64 ? dpi / 64 + 2 * L : D + u3;

    // 2. The local mode of the distances between neighbouring left ends.
    {
        struct Bin
        {
            int value, count;
        };
        std::vector<Bin> bins;
        int previous = 0;
        for (int k = i + 1; k < count && bins.size() < 20 && previous < 2 * U; ++k) {
            const int difference = cand(k).w[kRunLeftY] - cand(k - 1).w[kRunLeftY];
            previous = difference;
            auto bin = std::find_if(bins.begin(), bins.end(),
                                    [&](const Bin& b) { return std::abs(difference - b.value) <= u; });
            if (bin != bins.end()) {
                ++bin->count;
                bin->value = ((bin->count - 1) * bin->value + (bin->count + 1) / 2 + difference) / bin->count;
                if (bin->count > 4)
                    break;
            } else {
                // Once the four gaps of a whole stave agree, a gap that fits none of them leaves the
                // stave: the next stave may have another line distance (a tablature below its staff).
                if (std::any_of(bins.begin(), bins.end(), [](const Bin& b) { return b.count >= 4; }))
                    break;
                bins.push_back(Bin{difference, 1});
            }
        }
        const Bin* best = nullptr;
        for (const Bin& bin : bins)
            if (!best || bin.count > best->count)
                best = &bin;
        if (best && best->count > 3) {
            L = std::max(L, best->value - u);
            U = std::min(U, best->value + u);
        }
    }

    // 3. The first pair and its slope.
    const int s1 = candidateSlope(cand(i)), s2 = candidateSlope(cand(i + 1));
    if (std::abs(s1) > kMaxSlope || std::abs(s2) > kMaxSlope)
        return 0;
    cand(i).w[kRunSlope] = std::int16_t(s1);
    cand(i + 1).w[kRunSlope] = std::int16_t(s2);
    const bool aligned = std::abs(cand(i).w[kRunLeftX] - cand(i + 1).w[kRunLeftX]) <= 4 * s6 &&
                         std::abs(cand(i).w[kRunRightX] - cand(i + 1).w[kRunRightX]) <= 4 * s6;
    if (std::abs(s1 - s2) > (aligned ? 4 : 8))
        return 0;
    const int s = (s1 + s2) / 2;

    // 4.-5. The first two lines, or two lines with the ones between them wiped out.
    int dist = mid(i + 1) - mid(i) - slopeCorrection(cand(i), cand(i + 1), s);
    // Without a page-wide distance (too few lines voted) the next gap, where it is a line distance,
    // stands for it.
    const int nextGap = i + 2 < count ? mid(i + 2) - mid(i + 1) : 0;
    const int pageDistance = D > 0 ? D : nextGap >= L && nextGap <= U ? nextGap : 0;
    const int firstPairLength =
        cand(i).w[kRunRightX] - cand(i).w[kRunLeftX] + cand(i + 1).w[kRunRightX] - cand(i + 1).w[kRunLeftX];
    // Lines running along half the page at the least belong to a straight page, where the page's
    // distance holds for every stave.
    const bool pageLong = firstPairLength >= int(m_info.width);
    // On a guitar page the tablature's distance may win the page, the notes' standing at two thirds of
    // it, so a pair three of the notes' distances apart is two of the tablature's too, and a pair two of
    // them apart (a beam across the middle of the page hid the line between) falls inside the window of
    // distances: a next gap at the notes' distance tells that the pair belongs to a staff of notes. The
    // gap is read within the rule's slack of two thirds of the page's distance (on a coarse scan enlarged
    // it may be two pixels off, and the page's distance may lie between the two kinds of stave).
    const bool notesNext = std::abs(3 * nextGap - 2 * pageDistance) <= 3 * (L / 4 + 1) &&
                           wipedLineGaps(dist, nextGap, L, 1) >= 2;
    const int pairWiped = wipedLineGaps(dist, notesNext ? nextGap : pageDistance, L, 1);
    SetLineFromLongRun(stave, 4, cand(i), s6);
    // The window of distances takes twice the distance too; on a straight page a pair that far apart has
    // its lines between wiped out. A page distance the window takes tells so; one below it may be a guitar
    // page's, whose tablature gaps would read as wiped ones, or come from a thinning that left few gaps of
    // one distance to vote: there the stubs that stems and barlines keep of the wiped lines on the rows
    // between tell.
    const auto stubsBetween = [&] {
        for (int k = 1; k < pairWiped; ++k)
            if (StubExcess(stave.Slot(4), k * dist / pairWiped, dist / pairWiped) < 0)
                return false;
        return true;
    };
    const bool farPair = pageLong && std::abs(dist - pageDistance) > L / 4 + 1 &&
                         (pageDistance >= L || (pairWiped > 1 && stubsBetween()));
    const int pairGaps = pairWiped > 1 && farPair               ? pairWiped
                         : dist >= L && dist <= U + (u + 2) / 4 ? 1
                                                                : pairWiped;
    const int second = 4 + std::max(pairGaps, 1);
    if (pairGaps > 1) {
        dist /= pairGaps;
        PlaceWipedLines(stave, 5, cand(i), cand(i + 1), pairGaps);
    }
    SetLineFromLongRun(stave, second, cand(i + 1), s6);
    stave.Slot(4)[kLineRun] = std::int16_t(i);
    stave.Slot(second)[kLineRun] = std::int16_t(i + 1);
    // The lines found on the page; the slots also hold the wiped lines placed between them.
    int lines = 2;
    int slot = second + 1;
    // The columns both lines of the first pair span: the stave's other lines run along them too.
    const int spanLeft = std::max(cand(i).w[kRunLeftX], cand(i + 1).w[kRunLeftX]);
    const int spanRight = std::min(cand(i).w[kRunRightX], cand(i + 1).w[kRunRightX]);
    if (pairGaps > 0) {
        // 6. The following candidates.
        int p = i + 1;
        for (int c = i + 2; c < count && slot <= 13; ++c) {
            if (mid(c) - mid(p) > L / 4 + (slot <= 6 ? 3 : 2) * dist)
                break;
            const int sc = candidateSlope(cand(c));
            if (std::abs(sc) > kMaxSlope)
                break;
            cand(c).w[kRunSlope] = std::int16_t(sc);
            // A line less than half as long as the stave's first two is no staff line of it: a hairpin
            // or a slur under the stave, which would otherwise be taken at the line distance.
            if (4 * (cand(c).w[kRunRightX] - cand(c).w[kRunLeftX]) < firstPairLength)
                continue;
            const int g = mid(c) - mid(p) - slopeCorrection(cand(p), cand(c), s);
            // Once the stave holds five lines, a candidate farther than a distance on is the next stave's,
            // which on a crowded page of large staves stands but a few rows farther.
            if (slot >= 9 && g - dist > std::min(L / 4 + 1, crowdedStaveSlack(dist)))
                break;
            bool accept = false;
            // A distance measured on the first gap alone may be off by more than the rule allows over
            // three wiped gaps (a coarse scan enlarged): the page's distance may tell them instead.
            int wiped = wipedLineGaps(g, dist, L, slot - 4);
            if (wiped == 0 && lines == 2 && pairGaps == 1 && pageLong && pageDistance >= L)
                wiped = wipedLineGaps(g, pageDistance, L, slot - 4);
            if (std::abs(sc - s) < 16 && std::abs(g - dist) <= L / 4 + 1) {
                dist = (g + dist) / 2;
                accept = true;
            } else if (wiped == 3 &&
                       !HasLineInBands(middleY(stave.Slot(slot - 1)), dist, L, 2, spanLeft, spanRight)) {
                PlaceWipedLines(stave, slot, cand(p), cand(c), wiped);
                slot += wiped - 1;
                dist = (g / wiped + dist) / 2;
                accept = true;
            } else if (std::abs(g - 2 * dist) > L / 4 + 2) {
                if (std::abs(mid(c) - mid(p) - dist) > L / 2 + 1)
                    continue;
                dist = (g + dist) / 2;
                accept = true;
            } else {
                TLongRun probe;
                const int row = middleY(stave.Slot(slot - 1)) - L / 4 + dist;
                if (ProbeLineInBand(row, L / 2 + 1, probe)) {
                    dist = (g + dist) / 3;
                    SetLineFromLongRun(stave, slot, probe, s6);
                    ++slot;
                    ++lines;
                    accept = slot <= 13;
                } else if (wiped == 2) {
                    PlaceWipedLines(stave, slot, cand(p), cand(c), wiped);
                    ++slot;
                    dist = (g / wiped + dist) / 2;
                    accept = true;
                } else if (g - dist > L / 2 + 1) {
                    continue;
                } else {
                    dist = (g + dist) / 2;
                    accept = true;
                }
            }
            if (!accept)
                break;
            SetLineFromLongRun(stave, slot, cand(c), s6);
            stave.Slot(slot)[kLineRun] = std::int16_t(c);
            ++slot;
            ++lines;
            p = c;
        }
    }
    // 7.
    stave.w[kWsDistance] = std::int16_t(dist);
    // Two lines found make a stave only at the page's distance, with the stubs of the others on their rows,
    // looked for at the page's distance: the one gap between the two may read a row off it, and three of it
    // miss the rows of a stave's far lines.
    // Where those stubs make a stave, their sharpest rows also tell on which side of the two the others
    // stood; stubs alone do not make one (a blurred stave's top lines would take its place).
    const bool atPageDistance = pageLong && std::abs(dist - pageDistance) <= L / 4 + 1;
    const bool inked = lines == 2 && atPageDistance && WipedLinesInked(stave, 4, slot, pageDistance);
    std::array<int, 5> stubRows{};
    const bool stubbed = inked && PlaceStubbedLines(stave, 4, slot, pageDistance, stubRows) >= 0;
    if (lines == 2 && !inked) {
        stave.w[kWsFirst] = stave.w[kWsEnd] = stave.w[kWsDistance] = 0;
        return 0;
    }
    // 8. Lines above.
    int first = 4;
    for (int above = 3; above >= 1; --above) {
        const int row = middleY(stave.Slot(above + 1)) - L / 4 - dist;
        TLongRun probe;
        if (row < u || row <= ceiling + u || !ProbeStaveLine(row, L / 2 + 2, spanLeft, spanRight, probe))
            break;
        SetLineFromLongRun(stave, above, probe, s6);
        first = above;
    }
    stave.w[kWsFirst] = std::int16_t(first);
    // 9. Lines below; below five lines, none farther than the stave's own would stand.
    while (slot < 11) {
        const int bottom = middleY(stave.Slot(slot - 1));
        const int row = bottom - L / 4 + dist;
        TLongRun probe;
        if (row + L + 4 > h || !ProbeStaveLine(row, L / 2 + 2, spanLeft, spanRight, probe))
            break;
        if (slot >= 9 && probe.w[kRunMiddleY] - bottom - dist > crowdedStaveSlack(dist))
            break;
        SetLineFromLongRun(stave, slot, probe, s6);
        ++slot;
    }
    stave.w[kWsEnd] = std::int16_t(slot);
    // The rows of the wiped lines' stubs tell on which side of the lines found the others stood.
    if (stubbed)
        CompleteStubbedStave(stave, cand(i), pageDistance);
    return lines;
}

int CPageRecognizer::NormalizeLineCount(TWorkStave& stave, bool guideLines)
{
    const int u = m_pageUnit, w = m_info.width, h = m_info.height;
    int first = firstSlot(stave), end = endSlot(stave);
    const int found = end - first;
    // The stubs along the row of the line in `slot`, measured along its neighbour in `inner`.
    const auto stubsBeside = [&](int slot, int inner) {
        const std::int16_t* along = stave.Slot(inner);
        return StubExcess(along, middleY(stave.Slot(slot)) - middleY(along), stave.w[kWsDistance]);
    };
    while (end - first >= 6) {
        const int firstLength = lineLength(stave.Slot(first));
        const int lastLength = lineLength(stave.Slot(end - 1));
        if (end - first > 7 && firstLength == lastLength) {
            ++first;
            --end;
        } else if (firstLength < lastLength) {
            ++first;
        } else if (firstLength > lastLength) {
            --end;
        } else if (64 * stubsBeside(end - 1, end - 2) >= lineLength(stave.Slot(end - 2)) &&
                   stubsBeside(first, first + 1) < 0) {
            // Two guide lines, one beyond each end: a line a thinning wiped out left ink at every stem and
            // barline it crossed, the row beyond the stave none.
            ++first;
        } else {
            --end;
        }
    }
    // A line taken in and dropped again (a hairpin's arm under the stave) has pulled the running distance
    // toward its own gap: the lines kept give it back.
    if (end - first < found && end - first >= 2) {
        const int kept = int(std::lround(double(middleY(stave.Slot(end - 1)) - middleY(stave.Slot(first))) /
                                         (end - first - 1)));
        if (std::abs(kept - stave.w[kWsDistance]) > 1)
            stave.w[kWsDistance] = std::int16_t(kept);
    }
    const int dist = stave.w[kWsDistance];
    if (guideLines) {
        // Copies a line dist rows up or down as a short guide line.
        const auto copyLine = [&](int from, int to, int shift) {
            const std::int16_t* source = stave.Slot(from);
            std::int16_t* target = stave.Slot(to);
            int low = 32767, high = -32768;
            for (int k = firstWord(source); k < endWord(source); k += 2) {
                low = std::min<int>(low, source[k + 1]);
                high = std::max<int>(high, source[k + 1]);
            }
            std::int16_t copy[kLineWords] = {};
            copy[kLineRun] = source[kLineRun];
            copy[kLineSlope] = source[kLineSlope];
            copy[kLineFirst] = 18;
            if (high - low <= u) {
                const int y = middleY(source) + shift;
                const int xs[4] = {w / 2 - 2 * dist, w / 2 - dist, w / 2 + dist, w / 2 + 2 * dist};
                for (int k = 0; k < 4; ++k) {
                    copy[18 + 2 * k] = std::int16_t(std::clamp(xs[k], 0, w));
                    copy[19 + 2 * k] = std::int16_t(y);
                }
                copy[kLineEnd] = 26;
            } else {
                const int f = firstWord(source);
                const int second = pointCount(source) >= 3 ? f + 2 : f;
                const int third = pointCount(source) >= 3 ? f + 4 : endWord(source) - 2;
                copy[18] = std::int16_t(std::max(source[second] - u, 0));
                copy[19] = std::int16_t(source[second + 1] + shift);
                copy[20] = std::int16_t(std::min(source[third] + u, w));
                copy[21] = std::int16_t(source[third + 1] + shift);
                copy[kLineEnd] = 22;
            }
            std::copy(copy, copy + kLineWords, target);
        };
        while (true) {
            const int spanned = end - first + (first == 1 ? 1 : 0);
            if (spanned >= 7)
                break;
            bool added = false;
            if (first > 1 && middleY(stave.Slot(first)) > dist + u) {
                copyLine(first, first - 1, -dist);
                --first;
                added = true;
            }
            if (end - first + (first == 1 ? 1 : 0) < 7 && end < 12 &&
                middleY(stave.Slot(end - 1)) + dist < h - u) {
                copyLine(end - 1, end, dist);
                ++end;
                added = true;
            }
            if (!added)
                break;
        }
    }
    stave.w[kWsFirst] = std::int16_t(first);
    stave.w[kWsEnd] = std::int16_t(end);
    return end - first;
}

int CPageRecognizer::InkAlongLine(const std::int16_t* along, int shift)
{
    const int h = m_info.height, step = 16;
    const int right = lastX(along);
    int ink = 0;
    for (int x = firstX(along); x < right; x += step) {
        const int y = InterpolateLineY(x, along) + shift;
        int most = 0;
        for (int row = std::max(y - 1, 0); row <= std::min(y + 1, h - 1); ++row)
            most = std::max(most, CountInkInSpan(x, std::min(x + step, right), m_runs.GetRowRecord(row)));
        ink += most;
    }
    return ink;
}

int CPageRecognizer::StubExcess(const std::int16_t* along, int shift, int dist)
{
    // More ink along the row than a third of a distance off it, where heads in the spaces ink as much.
    const int third = std::max(dist, 3) / 3;
    const int ink = InkAlongLine(along, shift);
    const int off = std::max(InkAlongLine(along, shift - third), InkAlongLine(along, shift + third));
    return 64 * ink >= lineLength(along) && 8 * (ink - off) >= off ? ink - off : -1;
}

bool CPageRecognizer::WipedLinesInked(const TWorkStave& stave, int first, int end, int dist)
{
    const std::int16_t* top = stave.Slot(first);
    const std::int16_t* bottom = stave.Slot(end - 1);
    for (int k = first + 1; k < end - 1; ++k)
        if (StubExcess(top, middleY(stave.Slot(k)) - middleY(top), dist) < 0)
            return false;
    int missing = 5 - (end - first);
    for (int k = 1; missing > 0 && StubExcess(top, -k * dist, dist) >= 0; ++k)
        --missing;
    for (int k = 1; missing > 0 && StubExcess(bottom, k * dist, dist) >= 0; ++k)
        --missing;
    // An outer line that only a few barlines crossed keeps too little: where stubs stand between the two
    // lines, one such line may go without.
    return missing <= (end - first >= 3 ? 1 : 0);
}

int CPageRecognizer::InterpolateLineY(int x, const std::int16_t* line)
{
    const int f = firstWord(line), e = endWord(line);
    if (x <= line[f])
        return line[f + 1];
    if (x > line[e - 2])
        return line[e - 1];
    for (int k = f; k + 2 < e; k += 2) {
        const int x0 = line[k], y0 = line[k + 1], x1 = line[k + 2], y1 = line[k + 3];
        if (x >= x0 && x <= x1)
            return x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
    return line[e - 1];
}

int CPageRecognizer::ExportWorkStave(TStaveBlock& block, const TWorkStave& stave)
{
    TStaveRecord* record = block.Current();
    if (!record)
        return 0;
    const int u = m_pageUnit, w = m_info.width;
    const int first = firstSlot(stave), end = endSlot(stave);
    const int lines = std::min(end - first, kMaxSliceLines);
    if (lines < 1)
        return 0;
    const int dist = stave.w[kWsDistance];
    const int left = stave.w[kWsLeft1 + 1] > stave.w[kWsLeft2 + 1] ? stave.w[kWsLeft1] : stave.w[kWsLeft2];
    const int right =
        stave.w[kWsRight1 + 1] > stave.w[kWsRight2 + 1] ? stave.w[kWsRight1] : stave.w[kWsRight2];
    int points = 0;
    for (int s = first; s < first + lines; ++s)
        points = std::max(points, pointCount(stave.Slot(s)));
    const int k = std::clamp(points / 2, 1, 4);
    const int step = (right - left) >> k;
    std::array<int, kMaxStaveSlices> xs{};
    const int n = 2 * k + 1;
    for (int j = 0; j < k; ++j) {
        xs[std::size_t(j)] = left + ((1 << j) - 1) * step;
        xs[std::size_t(n - 1 - j)] = right - ((1 << j) - 1) * step;
    }
    xs[std::size_t(k)] = (xs[std::size_t(k - 1)] + xs[std::size_t(k + 1)]) / 2;

    TStaveRecord candidate;
    candidate.lineDistance = dist;
    candidate.left = left;
    candidate.right = right;
    candidate.sliceCount = n;
    for (int j = 0; j < n; ++j) {
        TStaveSlice& slice = candidate.slices[j];
        slice.x = xs[std::size_t(j)];
        slice.lineCount = lines;
        for (int l = 0; l < lines; ++l) {
            const std::int16_t* line = stave.Slot(first + l);
            slice.lineY[l] = j == 0       ? firstY(line)
                             : j == n - 1 ? lastY(line)
                                          : InterpolateLineY(slice.x, line);
        }
    }
    if (right - left < w / 8)
        return 0;
    const int minimumGap = std::min((dist + 1) / 2, 2 * u);
    // Lines closer than that cross, unless one line's trace strayed alone (a bowed page) and is set back.
    if (LinesCross(candidate, lines, minimumGap))
        EvenStrayLines(candidate, lines, std::max(2, dist / 4));
    if (LinesCross(candidate, lines, minimumGap))
        return 0;
    // A text block or picture whose rows look like lines is mostly ink between its slices.
    int dark = 0;
    static thread_local std::array<std::int16_t, 2000> rows;
    for (int j = 1; j < n - 1; ++j) {
        const TStaveSlice& slice = candidate.slices[j];
        const int top = slice.lineY[0], bottom = slice.lineY[lines - 1];
        const int H = bottom - top;
        if (H >= 2000)
            return 0;
        TRect16 box{std::int16_t(std::max(candidate.slices[j - 1].x, slice.x - H)), std::int16_t(top),
                    std::int16_t(std::min(candidate.slices[j + 1].x, slice.x + H)), std::int16_t(bottom)};
        int minimum = 0, maximum = 0, mean = 0;
        m_runs.ClampRectToPage(box);
        if (m_runs.ProjectRows(box, minimum, maximum, mean, rows.data()) == 0 && maximum == 0)
            continue;
        long long ink = 0;
        for (int y = 0; y < box.bottom - box.top; ++y)
            ink += rows[std::size_t(y)];
        const double area = double(box.right - box.left) * double(box.bottom - box.top);
        if (double(ink) > 0.9 * area)
            ++dark;
    }
    if (dark >= 1 && dark >= 2 * k - 3)
        return 0;
    *record = candidate;
    ++block.currentIndex;
    ++block.count;
    return 1;
}

int CPageRecognizer::AssembleStaves(TLongRunList& list)
{
    TStaveBlock& block = *m_staveBlock;
    std::fill_n(m_workStaves.get(), kWorkStaves, TWorkStave());
    block.Clear();
    const int s6 = m_dpiSixth;
    int last = 0, n = 1, i = 1;
    // The last stave's bottom line, and the least gap from it to the next stave's top line.
    int ceiling = 0, nextStaveGap = s6 - s6 / 4;
    const int count = std::clamp<int>(list[0].w[kRunsCount], 0, kLongRunRecords);
    if (count - 1 >= 3) {
        while (i < count) {
            if (list[std::size_t(i)].w[kRunMiddleY] - last < nextStaveGap) {
                ++i;
                continue;
            }
            TWorkStave stave;
            int lines = GroupStaveLines(i, stave, list, ceiling);
            if (lines == 0) {
                stave = TWorkStave();
                lines = GroupLoneLine(i, stave, list);
            }
            if (lines == 0) {
                ++i;
                continue;
            }
            // The ends of the stave.
            ClusterLineEnds(stave, 0);
            ClusterLineEnds(stave, 1);
            NormalizeLineCount(stave, true);
            for (const int side : {0, 1}) {
                TraceLineEnds(stave, side);
                ClusterLineEnds(stave, side);
            }
            NormalizeLineCount(stave, false);
            const int reachedLeft = ReachStaveEnds(stave, false, 0);
            TraceLineEnds(stave, 0);
            ClusterLineEnds(stave, 0);
            const int reachedRight = ReachStaveEnds(stave, false, 1);
            TraceLineEnds(stave, 1);
            ClusterLineEnds(stave, 1);
            NormalizeLineCount(stave, false);
            ClusterLineEnds(stave, 0);
            ClusterLineEnds(stave, 1);
            if (reachedLeft == 0) {
                for (int round = 0; round < 5; ++round) {
                    const int before = stave.w[kWsLeft1];
                    TraceLineEnds(stave, 0);
                    const int progress = ReachStaveEnds(stave, false, 0);
                    ClusterLineEnds(stave, 0);
                    if (progress != 0 || stave.w[kWsLeft1] == before)
                        break;
                }
            }
            for (int round = 0; round < 5; ++round) {
                const int before = stave.w[kWsLeft1];
                const int progress = ReachStaveEnds(stave, true, 0);
                ClusterLineEnds(stave, 0);
                if (progress != 0 || stave.w[kWsLeft1] == before)
                    break;
            }
            if (reachedRight == 0) {
                for (int round = 0; round < 5; ++round) {
                    TraceLineEnds(stave, 1);
                    const int progress = ReachStaveEnds(stave, false, 1);
                    ClusterLineEnds(stave, 1);
                    if (progress != 0)
                        break;
                }
            }
            for (int round = 0; round < 5; ++round) {
                const int progress = ReachStaveEnds(stave, true, 1);
                ClusterLineEnds(stave, 1);
                if (progress != 0)
                    break;
            }
            if (n > kMaxStaves) {
                char text[80];
                std::snprintf(text, sizeof text, "This version recognize up to %d staves on page.",
                              kMaxStaves);
                Ask(text, "WARNING", MB_OK | MB_ICONEXCLAMATION);
                break;
            }
            m_workStaves[std::size_t(n)] = stave;
            NormalizeLineCount(stave, false);
            // The candidates of the lines that a stave's wiped lines stood for are passed over too.
            int bottom = 0;
            if (ExportWorkStave(block, stave)) {
                ++n;
                bottom = middleY(stave.Slot(endSlot(stave) - 1));
                const int dist = stave.w[kWsDistance];
                i = lastCandidateAbove(list, i, count, bottom + dist / 2);
                // A line a distance below is the stave's own (a sixth it dropped); large staves on a crowded
                // page stand closer than the page-wide gap.
                nextStaveGap = std::min(s6 - s6 / 4, dist + crowdedStaveSlack(dist));
                ceiling = bottom;
            }
            if (i >= count)
                break;
            last = std::max<int>(list[std::size_t(i)].w[kRunMiddleY], bottom);
            ++i;
        }
    }
    RefineStaveRecords(block);
    ExtendBrokenStaveEnds(block);
    SeatWipedLines(block);
    CompleteWipedTablature(block);
    DropShortFaintStaves(block);
    fitLineDistances(block);
    const int systems = JoinStaveSystems(block);
    m_workStaves[0].w[0] = m_workStaves[0].w[1] = std::int16_t(n);
    return systems ? n - 1 : 0;
}

int CPageRecognizer::JoinStaveSystems(TStaveBlock& block, bool splitSideBySide)
{
    const int systems = GetSystems();
    DropBackwardSlices(block);
    MeasurePageSkew(block);
    if (splitSideBySide)
        SplitSideBySideSystems(block);
    return systems;
}
