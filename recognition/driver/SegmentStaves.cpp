// The segment staff finder (run by CPageRecognizer::FindStavesBySegments): lines grouped into staves, the
// staves repaired, ranked, grouped into columns, trimmed and exported into the stave block.
#include "recognition/driver/SegmentFinder.h"

#include "host/QuestionSink.h"
#include "platform/core/Log.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// Compares the stored mean rows, so a line whose segments have changed must have UpdateMeanRow run
// on it before any sort that uses this.
bool ByMeanRow(const TStaffLineCandidate* a, const TStaffLineCandidate* b)
{
    return a->meanRow < b->meanRow;
}

bool Near(int a, int b, int tolerance)
{
    return std::abs(a - b) <= tolerance;
}

TInkSegment Union(const TInkSegment& a, const TInkSegment& b)
{
    return TInkSegment{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                       std::max(a.bottom, b.bottom)};
}

// Whether the rows of two lines overlap or touch.
bool RowsOverlap(const TInkSegment& a, const TInkSegment& b)
{
    // Each box is widened by one row above and below, so one blank row between two lines still
    // counts: a line ending at row 11 matches one starting at row 13, but not one starting at row
    // 14.
    return a.top - 1 <= b.bottom + 1 && b.top - 1 <= a.bottom + 1;
}

// A free line can be taken without breaking up a real stave: it has no stave, or it stands alone
// in a one-line stave that the taker then deletes.
bool IsFree(const TStaffLineCandidate& line)
{
    return !line.stave || line.stave->LineCount() <= 1;
}

} // namespace

// The gap measurements subtract neighbouring entries and take front and back as the outer lines,
// so they hold only while the list is in this order.
void TSegmentFinder::SortLines(TSegmentStave& stave)
{
    std::stable_sort(stave.lines.begin(), stave.lines.end(), ByMeanRow);
}

// Moves the line, keeping it in at most one stave. The former stave keeps its rectangle and may be
// left with no lines, which is for the caller to clean up.
void TSegmentFinder::AddLineToStave(TSegmentStave& stave, TStaffLineCandidate& line) const
{
    if (line.stave && line.stave != &stave) {
        auto& former = line.stave->lines;
        former.erase(std::remove(former.begin(), former.end(), &line), former.end());
    }
    line.stave = &stave;
    if (std::find(stave.lines.begin(), stave.lines.end(), &line) == stave.lines.end())
        stave.lines.push_back(&line);
    const TInkSegment bounds = line.Bounds();
    // An empty stave with an inverted rectangle takes the line's bounds as they are. A union with
    // the placeholder 0, 0, -1, -1 would stretch the stave to the page's top left corner.
    stave.rect =
        stave.lines.size() == 1 && stave.rect.right < stave.rect.left ? bounds : Union(stave.rect, bounds);
    SortLines(stave);
}

// The stave is appended, which may reallocate m_staves. Pointers to staves stay valid because each
// is held by its own unique_ptr, but callers looping over the vector must go by index.
TSegmentStave* TSegmentFinder::AddStave(const std::vector<TStaffLineCandidate*>& lines)
{
    m_staves.push_back(std::make_unique<TSegmentStave>());
    TSegmentStave* stave = m_staves.back().get();
    stave->rect = TInkSegment{0, 0, -1, -1};
    if (!lines.empty() && !lines.front()->segments.empty())
        stave->rect = lines.front()->segments.front();
    for (TStaffLineCandidate* line : lines)
        AddLineToStave(*stave, *line);
    return stave;
}

// Releases the lines rather than deleting them, so later steps can take them up as free lines. The
// stave is destroyed at once, but its slot stays as a null entry until RemoveMarked, which lets a
// running loop over m_staves continue.
void TSegmentFinder::DeleteStave(TSegmentStave* stave)
{
    for (TStaffLineCandidate* line : stave->lines)
        if (line->stave == stave)
            line->stave = nullptr;
    for (auto& slot : m_staves)
        if (slot.get() == stave)
            slot.reset();
}

// Takes the line out of its stave before destroying it, so that the stave keeps no dangling
// pointer. The slot in m_lines stays null until RemoveMarked, and loops that run before then must
// test for it.
void TSegmentFinder::DeleteLine(TStaffLineCandidate* line)
{
    if (line->stave) {
        auto& lines = line->stave->lines;
        lines.erase(std::remove(lines.begin(), lines.end(), line), lines.end());
    }
    for (auto& slot : m_lines)
        if (slot.get() == line)
            slot.reset();
}

// Closes up the null slots and so shifts the indices: it belongs after a loop over either list,
// not inside it. Steps that dereference every slot untested rely on it having run.
void TSegmentFinder::RemoveMarked()
{
    m_staves.erase(std::remove(m_staves.begin(), m_staves.end(), nullptr), m_staves.end());
    m_lines.erase(std::remove(m_lines.begin(), m_lines.end(), nullptr), m_lines.end());
}

// Depends on the outer lines alone: rows 100 to 140 over five lines give 40 / 4 = 10, wherever the
// inner lines lie. Fewer than two lines give 0, which callers take as having no gap.
int TSegmentFinder::MeanGap(const TSegmentStave& stave)
{
    const int n = stave.LineCount();
    if (n < 2)
        return 0;
    return int(std::lround((stave.lines.back()->meanRow - stave.lines.front()->meanRow) / (n - 1)));
}

// widestIndex names the lower line of the widest gap, and the first such gap wins a tie. Rows 10,
// 20, 40, 50 give smallest 10, widest 20 and index 2. With fewer than two lines it stays -1, and
// callers must test it before indexing.
void TSegmentFinder::GapRange(const TSegmentStave& stave, double& smallest, double& widest, int& widestIndex)
{
    smallest = widest = 0;
    widestIndex = -1;
    for (int i = 1; i < stave.LineCount(); ++i) {
        const double gap = stave.lines[std::size_t(i)]->meanRow - stave.lines[std::size_t(i) - 1]->meanRow;
        if (widestIndex < 0 || gap < smallest)
            smallest = gap;
        if (widestIndex < 0 || gap > widest) {
            widest = gap;
            widestIndex = i;
        }
    }
}

// The order matters: lines are gathered, split at wide gaps and completed before they are judged,
// and merging and line repairs come before ranking, because ranks, groups and the page's line
// distance are all read from the final rectangles and lines.
bool TSegmentFinder::RunSegmentFinder()
{
    if (!FindContentArea())
        return false;
    CollectSegments();
    BuildLines();
    for (auto& line : m_lines) {
        NormalizeLine(*line);
        line->UpdateMeanRow();
    }
    // A projection that failed for lack of memory leaves the lines incomplete, so no staves are
    // built from them.
    if (m_outOfMemory)
        return false;
    AssembleSegmentStaves();
    // Assembly may have merged pieces into lines, and the gaps that decide the splits are
    // differences of mean rows, so these are brought up to date first.
    for (auto& line : m_lines)
        line->UpdateMeanRow();
    SplitWideGapStaves();
    DropShortStaves();
    // A stave that lacks a line its clef cut at the left (the line starts too late to be gathered) gets it
    // back before the staves are judged, or the judging drops it whole.
    CompleteStaves();
    if (!ValidateStaves()) {
        // Staves of ragged lengths are gathered by their ends and split apart again at their widest gaps,
        // and may all lack a line that the completion gives back.
        CompleteStaves();
        if (!ValidateStaves())
            return false;
    }
    // The first pass measured its mean gap with the outliers still in it. With nine staves of gap
    // 10, one of 90 and one of 200, the mean is about 35 and only 200 exceeds four times that;
    // without it the mean is 18 and 90 goes too.
    ValidateStaves();
    // Staves dissolved by the judging have set their lines free, so the remaining ones get another
    // chance to fill a gap with them.
    CompleteStaves();
    MergeNeighbourStaves();
    DropShortOuterLines();
    JoinBrokenStaveLines();
    DropSplittingInnerLines();
    RankStaves();
    // GroupStaveColumns walks the staves in reading order and compares each with the two latest
    // groups, so rows must come top to bottom and left to right here.
    std::stable_sort(m_staves.begin(), m_staves.end(), [](const auto& a, const auto& b) {
        return a->rowRank != b->rowRank ? a->rowRank < b->rowRank : a->rect.left < b->rect.left;
    });
    GroupStaveColumns();
    // Brings each group's staves together, which SetSplitFlags needs to find a group's first and
    // last stave by looking at its neighbours.
    std::stable_sort(m_staves.begin(), m_staves.end(), [](const auto& a, const auto& b) {
        if (a->group != b->group)
            return a->group < b->group;
        return a->rowRank != b->rowRank ? a->rowRank < b->rowRank : a->rect.left < b->rect.left;
    });
    // Must precede DropEdgeLines, whose look for ink above a line is scaled by this distance.
    EstimatePageLineDistance();
    // Runs before the split flags are set, so that a dropped one-line stave does not carry its
    // group's first or last mark.
    DropEdgeLines();
    SetSplitFlags();
    TrimAllStaveEnds();
    return !m_outOfMemory && !m_staves.empty();
}

// Takes the lines from top to bottom and gives each to the first stave that is near enough and
// shares both its ends, or one end when a second piece supplies the other. A line that fits
// nowhere starts a stave which later lines may join.
void TSegmentFinder::AssembleSegmentStaves()
{
    std::vector<TStaffLineCandidate*> order;
    for (auto& line : m_lines)
        order.push_back(line.get());
    std::stable_sort(order.begin(), order.end(), ByMeanRow);
    // Merged pieces are only listed here and deleted after the loop, because the order list still
    // points at them and is searched again for later lines.
    std::vector<TStaffLineCandidate*> deleted;
    auto isDeleted = [&](const TStaffLineCandidate* l) {
        return std::find(deleted.begin(), deleted.end(), l) != deleted.end();
    };
    for (TStaffLineCandidate* L : order) {
        if (L->stave || isDeleted(L))
            continue;
        bool placed = false;
        for (std::size_t si = 0; si < m_staves.size() && !placed; ++si) {
            TSegmentStave& S = *m_staves[si];
            const TInkSegment b = L->Bounds();
            // The distance from the line to the nearer edge of the stave may be at most a hundred
            // times the line's own height: 300 rows for a line three rows high.
            const int distance = std::min(std::abs(S.rect.top - b.bottom), std::abs(S.rect.bottom - b.top));
            if (distance > 100 * b.Height())
                continue;
            const int t = std::min(b.Width() / 20 + 1, S.rect.Width() / 20 + 1);
            const bool leftMatch = Near(b.left, S.rect.left, t), rightMatch = Near(b.right, S.rect.right, t);
            if (leftMatch && rightMatch) {
                AddLineToStave(S, *L);
                placed = true;
                break;
            }
            // Two matching ends were dealt with above, so equality here means that neither end
            // fits. What goes on has exactly one matching end.
            if (leftMatch == rightMatch)
                continue;
            // The line is one piece of a stave line broken across the page: find the other piece.
            for (TStaffLineCandidate* M : order) {
                if (M == L || M->stave || isDeleted(M))
                    continue;
                const TInkSegment mb = M->Bounds();
                if (!RowsOverlap(b, mb))
                    continue;
                // L is the right piece and M the left one. M must start at the stave's left end,
                // stop short of its right end and reach at least to where L begins; pieces with a
                // gap between them are left to FindGapLine.
                if (rightMatch && Near(mb.left, S.rect.left, t) && !Near(mb.right, S.rect.right, t) &&
                    mb.right >= b.left) {
                    MergeLineInto(*M, *L);
                    AddLineToStave(S, *M);
                    deleted.push_back(L);
                    placed = true;
                    break;
                }
                // The mirrored case, with L as the left piece. In both cases the right piece is
                // merged into the left one, and the left one joins the stave.
                if (leftMatch && Near(mb.right, S.rect.right, t) && !Near(mb.left, S.rect.left, t) &&
                    b.right >= mb.left) {
                    MergeLineInto(*L, *M);
                    AddLineToStave(S, *L);
                    deleted.push_back(M);
                    placed = true;
                    break;
                }
            }
        }
        if (!placed)
            AddStave({L});
    }
    for (TStaffLineCandidate* line : deleted)
        DeleteLine(line);
    RemoveMarked();
}

// Splits at the widest gap when there are more than six lines, or when that gap is at least three
// times the smallest. Rows 10, 20, 30, 70, 80 have gaps 10, 10, 40, 10, so the first three lines
// part from the last two.
bool TSegmentFinder::SplitStaveAtGap(TSegmentStave& stave)
{
    SortLines(stave);
    double smallest = 0, widest = 0;
    int at = -1;
    GapRange(stave, smallest, widest, at);
    if (at < 0 || (stave.LineCount() <= 6 && widest < 3 * smallest))
        return false;
    // The halves are copied out first because DeleteStave destroys the stave along with its line
    // list; the reference must not be used after that.
    const std::vector<TStaffLineCandidate*> upper(stave.lines.begin(), stave.lines.begin() + at);
    const std::vector<TStaffLineCandidate*> lower(stave.lines.begin() + at, stave.lines.end());
    const bool tooMany = stave.LineCount() > 6;
    DeleteStave(&stave);
    TSegmentStave* above = AddStave(upper);
    TSegmentStave* below = AddStave(lower);
    // Only a split for too many lines gets a number. Halves parted by a wide gap keep 0 and may be
    // joined again by MergeNeighbourStaves.
    if (tooMany)
        above->splitPair = below->splitPair = ++m_splitPairs;
    return true;
}

// The size is read anew on each turn because a split appends its halves at the end. The loop ends
// since each half has fewer lines than its parent, and two lines have a single gap with nothing to
// compare it to.
void TSegmentFinder::SplitWideGapStaves()
{
    // Staves made by a split are examined in turn.
    for (std::size_t i = 0; i < m_staves.size(); ++i)
        if (m_staves[i] && m_staves[i]->LineCount() >= 3)
            SplitStaveAtGap(*m_staves[i]);
    RemoveMarked();
}

// Staves with fewer than two lines have no gap to measure by and pass untested. The lines of a
// dropped stave stay in the line list as free lines.
void TSegmentFinder::DropShortStaves()
{
    for (auto& s : m_staves) {
        const int gap = MeanGap(*s);
        if (s->LineCount() < 2 || gap <= 0)
            continue;
        const long width = s->rect.Width();
        // With a mean gap of 20, a stave narrower than 120 columns goes at once, and one from 120
        // to 319 columns has its ink checked.
        bool drop = width < long(kShortestStaveSpaces) * gap;
        // The segments must cover three quarters of all the lines' length: five lines over 200
        // columns make 1000, so less than 750 columns of segments drops the stave.
        if (!drop && width < long(kCheckedStaveSpaces) * gap) {
            long ink = 0;
            for (const TStaffLineCandidate* line : s->lines)
                for (const TInkSegment& segment : line->segments)
                    ink += segment.Width();
            drop = 4 * ink < 3 * width * s->LineCount();
        }
        if (drop)
            DeleteStave(s.get());
    }
    RemoveMarked();
}

// Uses the staves of five or more lines as the measure for the rest: smaller ones must line up
// with them at both ends, then staves with a gap far above the mean are dissolved. Without such a
// stave it returns false and changes nothing.
bool TSegmentFinder::ValidateStaves()
{
    int left = 0, right = -1;
    bool any = false;
    for (const auto& s : m_staves)
        if (s->LineCount() >= 5) {
            left = any ? std::min(left, s->rect.left) : s->rect.left;
            right = any ? std::max(right, s->rect.right) : s->rect.right;
            any = true;
        }
    if (!any)
        return false;
    // A twentieth of the span of the large staves, plus one: a span of 2000 columns allows each
    // end to be off by 101.
    const int t = (right - left) / 20 + 1;
    for (auto& s : m_staves) {
        if (s->LineCount() >= 5)
            continue;
        // Either the outermost ends of all the large staves or the ends of a single one will do,
        // so a small stave in a page of side-by-side columns can match the column it belongs to.
        bool keep = Near(s->rect.left, left, t) && Near(s->rect.right, right, t);
        for (const auto& other : m_staves)
            if (!keep && other && other->LineCount() >= 5 && Near(s->rect.left, other->rect.left, t) &&
                Near(s->rect.right, other->rect.right, t))
                keep = true;
        if (!keep)
            DeleteStave(s.get());
    }
    RemoveMarked();
    double sum = 0;
    int counted = 0;
    for (const auto& s : m_staves)
        if (s->LineCount() >= 2) {
            sum += MeanGap(*s);
            ++counted;
        }
    if (counted == 0)
        return true;
    const double D = sum / counted;
    const std::size_t count = m_staves.size();
    // The count is fixed beforehand because the loop appends one-line staves, which have no gap
    // and need no look.
    for (std::size_t i = 0; i < count; ++i) {
        TSegmentStave* s = m_staves[i].get();
        if (s->LineCount() < 2 || MeanGap(*s) <= 4 * D)
            continue;
        // A copy, since the stave's own list is gone after DeleteStave.
        const std::vector<TStaffLineCandidate*> lines = s->lines;
        DeleteStave(s);
        // Two lines more than four mean gaps apart are taken as two one-line staves. A larger
        // stave is only dissolved, and its lines stay free for CompleteStaves.
        if (lines.size() == 2)
            for (TStaffLineCandidate* line : lines)
                AddStave({line});
    }
    RemoveMarked();
    return true;
}

// First fills gaps inside a stave, then adds lines at its top or bottom. Both draw on free lines,
// so a one-line stave may vanish when its line is taken; its slot is then null, which is why each
// slot is tested.
void TSegmentFinder::CompleteStaves()
{
    const std::size_t count = m_staves.size();
    for (std::size_t i = 0; i < count; ++i) {
        TSegmentStave* s = m_staves[i].get();
        // Five lines with a gap of two are a tablature stave that lost a line, most often one the clef's
        // letters cut at the left, which starts the line too late to be gathered with the others.
        if (!s || s->LineCount() < 2 || s->LineCount() > 5)
            continue;
        // Each successful fill adds a line and a failed one leaves the loop, so it cannot run on
        // unchanged.
        for (;;) {
            double smallest = 0, widest = 0;
            int at = -1;
            GapRange(*s, smallest, widest, at);
            if (at < 0 || widest <= 1.5 * smallest || !FillStaveGap(*s))
                break;
        }
        // Outer lines are added only up to five. A sixth line can come into a stave here only
        // through a gap inside it.
        while (s->LineCount() >= 2 && s->LineCount() <= 4 && ExtendStaveByLine(*s)) {
        }
    }
    RemoveMarked();
}

// For clips that are final: lines left with nothing inside the rectangle are destroyed.
// FillStaveGap calls ClipStaveLines directly because it may have to give them back.
void TSegmentFinder::SetStaveRect(TSegmentStave& stave, const TInkSegment& rect)
{
    for (TStaffLineCandidate* line : ClipStaveLines(stave, rect))
        DeleteLine(line);
}

std::vector<TStaffLineCandidate*> TSegmentFinder::ClipStaveLines(TSegmentStave& stave,
                                                                 const TInkSegment& rect)
{
    // The rectangle is taken as given and not shrunk to what is left of the lines.
    stave.rect = rect;
    std::vector<TStaffLineCandidate*> emptied;
    for (TStaffLineCandidate* line : stave.lines) {
        std::vector<TInkSegment> clipped;
        for (TInkSegment s : line->segments) {
            s.left = std::max(s.left, rect.left);
            s.right = std::min(s.right, rect.right);
            s.top = std::max(s.top, rect.top);
            s.bottom = std::min(s.bottom, rect.bottom);
            // Segments wholly outside come out inverted by the clamping and are left out.
            if (s.left <= s.right && s.top <= s.bottom)
                clipped.push_back(s);
        }
        line->segments.swap(clipped);
        if (line->segments.empty())
            emptied.push_back(line);
        else
            line->UpdateMeanRow();
    }
    // Done after the loop, since erasing inside it would invalidate the iteration. The emptied
    // lines keep their stave pointer, so each must afterwards be deleted or restored by the
    // caller.
    for (TStaffLineCandidate* line : emptied)
        stave.lines.erase(std::remove(stave.lines.begin(), stave.lines.end(), line), stave.lines.end());
    return emptied;
}

// Tries three things in turn among the free lines strictly between above and below: one whole
// line, a pair of pieces, then a chain of pieces. Pieces are merged into the returned line at
// once, so a caller that rejects the result must restore its segments.
TSegmentFinder::TGapLine TSegmentFinder::FindGapLine(int left, int right, double target, int tolerance,
                                                     double maximum, double above, double below)
{
    std::vector<TStaffLineCandidate*> candidates;
    for (auto& line : m_lines)
        if (line && IsFree(*line) && line->meanRow > above && line->meanRow < below)
            candidates.push_back(line.get());
    TGapLine found;
    double best = maximum;
    for (TStaffLineCandidate* c : candidates) {
        const TInkSegment b = c->Bounds();
        if (!Near(b.right, right, tolerance) && !Near(b.left, left, tolerance))
            continue;
        // A clef and key signature may cut up to a quarter off a line's left end.
        const bool cutByClef = Near(b.right, right, tolerance) && b.left - left <= (right - left) / 4;
        // For a stave from column 100 to 1100 the clef exception lets a line that ends near 1100
        // begin as late as column 350, though it is far shorter than the stave.
        if (!Near(b.right - b.left, right - left, tolerance) && b.left >= left && !cutByClef)
            continue;
        const double distance = std::abs(c->meanRow - target);
        // The comparison is strict and starts at the allowed maximum, so a line exactly that far
        // from the target is refused, and the nearest one wins.
        if (distance < best) {
            best = distance;
            found.line = c;
        }
    }
    if (found.line)
        return found;
    // A line broken in two: a left piece and a right piece with a short gap between them.
    best = maximum;
    TStaffLineCandidate* bestRight = nullptr;
    for (TStaffLineCandidate* a : candidates) {
        const TInkSegment ab = a->Bounds();
        if (!Near(ab.left, left, tolerance))
            continue;
        for (TStaffLineCandidate* b : candidates) {
            const TInkSegment bb = b->Bounds();
            // The right piece must start after the left one ends, less than three tolerances on.
            // Both callers pass a tenth of the stave's width, so the gap stays under about three
            // tenths of it.
            if (b == a || !Near(bb.right, right, tolerance) || ab.right >= bb.left ||
                bb.left - ab.right >= 3 * tolerance)
                continue;
            // A pair is judged by the average of its two rows, so one piece may lie a little high
            // and the other a little low.
            const double distance = std::abs((a->meanRow + b->meanRow) / 2 - target);
            if (distance < best) {
                best = distance;
                found.line = a;
                bestRight = b;
            }
        }
    }
    if (found.line) {
        found.merged.push_back(bestRight);
    } else {
        // A thin line of a page turned once enlarged breaks into dashes that step a row, and something
        // lying on it may part them into more pieces than two: a chain of pieces near the row, each
        // starting a short gap past the one before, from the stave's left end to its right.
        std::vector<TStaffLineCandidate*> near;
        for (TStaffLineCandidate* c : candidates)
            if (std::abs(c->meanRow - target) < maximum)
                near.push_back(c);
        // Going from left to right lets a single pass build the chain: each piece is compared with
        // the right end reached so far, and pieces that overlap it are passed over.
        std::sort(near.begin(), near.end(),
                  [](const auto* a, const auto* b) { return a->Bounds().left < b->Bounds().left; });
        for (TStaffLineCandidate* first : near) {
            if (!Near(first->Bounds().left, left, tolerance))
                continue;
            std::vector<TStaffLineCandidate*> chain{first};
            for (TStaffLineCandidate* next : near) {
                const int reached = chain.back()->Bounds().right;
                const int start = next->Bounds().left;
                if (start > reached && start - reached < 3 * tolerance)
                    chain.push_back(next);
            }
            // Chains of two were already covered by the pair search. The first chain that reaches
            // the stave's right end is taken, without comparing it to others.
            if (chain.size() > 2 && Near(chain.back()->Bounds().right, right, tolerance)) {
                found.line = first;
                found.merged.assign(chain.begin() + 1, chain.end());
                break;
            }
        }
    }
    // The absorbed pieces still exist in the line list at this point; TakeGapLine removes them
    // once the line is kept.
    for (TStaffLineCandidate* piece : found.merged)
        MergeLineInto(*found.line, *piece);
    return found;
}

// Removes the pieces whose segments now live on in the kept line, which would otherwise be found
// again as free lines. A one-line stave around such a piece goes first, so that no empty stave is
// left behind.
void TSegmentFinder::TakeGapLine(const TGapLine& found)
{
    for (TStaffLineCandidate* piece : found.merged) {
        if (piece->stave && piece->stave->LineCount() <= 1)
            DeleteStave(piece->stave);
        DeleteLine(piece);
    }
}

// Tries a line midway in the widest gap and keeps it only if the gaps come out even enough.
// Otherwise lines, segments, rectangle and ownership are put back as they were.
bool TSegmentFinder::FillStaveGap(TSegmentStave& stave)
{
    double smallest = 0, widest = 0;
    int at = -1;
    GapRange(stave, smallest, widest, at);
    if (at < 0)
        return false;
    const double y1 = stave.lines[std::size_t(at) - 1]->meanRow, y2 = stave.lines[std::size_t(at)]->meanRow;
    // What the step changes, so that an addition that does not even the gaps gives everything back.
    struct TSaved
    {
        TStaffLineCandidate* line;
        std::vector<TInkSegment> segments;
        TSegmentStave* stave;
    };
    std::vector<TSaved> saved;
    for (TStaffLineCandidate* line : stave.lines)
        saved.push_back({line, line->segments, line->stave});
    const TInkSegment rect = stave.rect;
    const std::vector<TStaffLineCandidate*> lines = stave.lines;
    // FindGapLine may merge a right piece into the left one: the left piece is saved first.
    std::vector<std::pair<TStaffLineCandidate*, std::vector<TInkSegment>>> pieces;
    // All free lines in the gap are saved because it is not yet known which of them the search
    // will choose and alter.
    for (auto& line : m_lines)
        if (line && IsFree(*line) && line->meanRow > y1 && line->meanRow < y2)
            pieces.emplace_back(line.get(), line->segments);
    // For a gap from row 100 to 140 the target is 120 and the line must lie less than 10 rows from
    // it; its ends may be off by a tenth of the stave's width.
    const TGapLine found =
        FindGapLine(rect.left, rect.right, (y1 + y2) / 2, rect.Width() / 10, (y2 - y1) / 4, y1, y2);
    if (!found.line)
        return false;
    if (stave.LineCount() >= kMaxLinesPerStave)
        return false;
    // Noted before the line moves, since AddLineToStave overwrites its stave pointer and both the
    // cleanup and the undo need the old one.
    TSegmentStave* former = found.line->stave;
    AddLineToStave(stave, *found.line);
    // Lines the clip empties are only set aside: an undone step gives them back their segments.
    const std::vector<TStaffLineCandidate*> emptied = ClipStaveLines(stave, rect);
    double s2 = 0, w2 = 0;
    int at2 = -1;
    GapRange(stave, s2, w2, at2);
    // The clip must not have cost a line, and the widest gap must be under twice the smallest. In
    // a gap from 100 to 120 among gaps of 10, a line at 110 passes, while one at 114 gives gaps of
    // 14 and 6, and 12 is not more than 14.
    if (stave.LineCount() == int(lines.size()) + 1 && 2 * s2 > w2) {
        if (former && former != &stave && former->LineCount() == 0)
            DeleteStave(former);
        TakeGapLine(found);
        for (TStaffLineCandidate* line : emptied)
            DeleteLine(line);
        return true;
    }
    // Undo: every line gets back its segments and its stave.
    stave.lines = lines;
    // The list and rectangle are restored directly; going through AddLineToStave would widen the
    // rectangle again.
    stave.rect = rect;
    for (const TSaved& s : saved) {
        s.line->segments = s.segments;
        s.line->stave = s.stave;
        s.line->UpdateMeanRow();
    }
    for (auto& [line, segments] : pieces) {
        line->segments = segments;
        line->UpdateMeanRow();
    }
    // Set last, so the found line ends with its former owner or none. The former stave lost the
    // line from its list in AddLineToStave and has to get it back as well.
    found.line->stave = former;
    if (former && std::find(former->lines.begin(), former->lines.end(), found.line) == former->lines.end())
        former->lines.push_back(found.line);
    return false;
}

// Looks one mean gap above the top line and one below the bottom line. Unlike FillStaveGap it does
// not clip or undo: the stave's rectangle grows to take in the new line.
bool TSegmentFinder::ExtendStaveByLine(TSegmentStave& stave)
{
    if (stave.LineCount() >= kMaxLinesPerStave)
        return false;
    const int g = MeanGap(stave);
    if (g <= 0)
        return false;
    const double up = stave.lines.front()->meanRow - g, down = stave.lines.back()->meanRow + g;
    // Half a gap plus one, in whole numbers: a gap of 21 allows a distance of 11 rows from the
    // expected place.
    const double r = g / 2 + 1;
    TStaffLineCandidate* taken = nullptr;
    // Here a free line needs no matching ends, only half the stave's width or more. The stricter
    // search through FindGapLine follows if none is found, above the stave first and then below.
    for (auto& line : m_lines) {
        if (!line || !IsFree(*line) || line->stave == &stave ||
            2 * line->Bounds().Width() < stave.rect.Width())
            continue;
        const double nearer = std::min(std::abs(line->meanRow - up), std::abs(line->meanRow - down));
        if (nearer <= r)
            taken = line.get();
    }
    TGapLine found;
    if (!taken) {
        found =
            FindGapLine(stave.rect.left, stave.rect.right, up, stave.rect.Width() / 10, r, up - r, up + r);
        if (!found.line)
            found = FindGapLine(stave.rect.left, stave.rect.right, down, stave.rect.Width() / 10, r, down - r,
                                down + r);
        taken = found.line;
    }
    if (!taken || taken->stave == &stave)
        return false;
    // The line may have been alone in a stave of its own, which is now empty and must go.
    TSegmentStave* former = taken->stave;
    AddLineToStave(stave, *taken);
    if (former && former->LineCount() == 0)
        DeleteStave(former);
    // Does nothing when the line came from the first search, as no pieces were merged then.
    TakeGapLine(found);
    return true;
}

// Joins staves whose right ends agree when one encloses the other's rows or their facing lines are
// close. Left ends are not compared, so a part that starts later, past a clef for instance, can
// still be joined.
void TSegmentFinder::MergeNeighbourStaves()
{
    const int t = m_content.Width() / 50 + 1;
    for (std::size_t i = 0; i < m_staves.size(); ++i) {
        TSegmentStave* S1 = m_staves[i].get();
        if (!S1)
            continue;
        for (std::size_t j = 0; j < m_staves.size(); ++j) {
            TSegmentStave* S2 = m_staves[j].get();
            if (!S2 || S2 == S1 || !Near(S1->rect.right, S2->rect.right, t) || S1->lines.empty() ||
                S2->lines.empty())
                continue;
            // Enclosing is meant strictly on both sides: staves that share a top or a bottom row
            // do not count and must pass the closeness test.
            const bool contains = (S1->rect.top < S2->rect.top && S1->rect.bottom > S2->rect.bottom) ||
                                  (S2->rect.top < S1->rect.top && S2->rect.bottom > S1->rect.bottom);
            bool close = false;
            double s1 = 0, w1 = 0, s2 = 0, w2 = 0;
            int a1 = -1, a2 = -1;
            GapRange(*S1, s1, w1, a1);
            GapRange(*S2, s2, w2, a2);
            if (a1 >= 0 || a2 >= 0) {
                // A one-line stave has no gap, so the other stave's smallest one is used. Two
                // one-line staves have none between them and cannot count as close.
                const double smallest = a1 < 0 ? s2 : a2 < 0 ? s1 : std::min(s1, s2);
                const double facing = S1->lines.front()->meanRow < S2->lines.front()->meanRow
                                          ? S2->lines.front()->meanRow - S1->lines.back()->meanRow
                                          : S1->lines.front()->meanRow - S2->lines.back()->meanRow;
                // With a smallest gap of 20, the facing lines must be less than 40 rows apart, so
                // there is no room for a missing line of the same spacing.
                close = facing < 2 * smallest;
            }
            if (!contains && !close)
                continue;
            if (S1->splitPair != 0 && S1->splitPair == S2->splitPair)
                continue;
            // A slice holds at most 12 line rows.
            if (S1->LineCount() + S2->LineCount() > kMaxLinesPerStave)
                continue;
            // The left end is the later of the two, which cuts what sticks out on one stave alone,
            // while the right end is the farther one.
            const TInkSegment rect{
                std::max(S1->rect.left, S2->rect.left), std::min(S1->rect.top, S2->rect.top),
                std::max(S1->rect.right, S2->rect.right), std::max(S1->rect.bottom, S2->rect.bottom)};
            const std::vector<TStaffLineCandidate*> moved = S2->lines;
            for (TStaffLineCandidate* line : moved) {
                line->stave = S1;
                S1->lines.push_back(line);
            }
            // The lines belong to S1 now, so S2 lets go of them before its slot is reset. The null
            // slot stays until both loops are done.
            S2->lines.clear();
            SortLines(*S1);
            SetStaveRect(*S1, rect);
            m_staves[j].reset();
        }
    }
    RemoveMarked();
}

// Works inwards from the bottom and then from the top, stopping at two lines. The stave's
// rectangle is left as it was, so every line is measured against the same width.
void TSegmentFinder::DropShortOuterLines()
{
    // Counts the segments' own widths and not the span of the line, so a few scattered pieces do
    // not pass for a long line.
    const auto isShort = [](const TSegmentStave& stave, const TStaffLineCandidate* line) {
        long covered = 0;
        for (const TInkSegment& s : line->segments)
            covered += s.Width();
        return 2 * covered < stave.rect.Width();
    };
    for (auto& s : m_staves) {
        if (!s)
            continue;
        while (s->LineCount() > 2 && isShort(*s, s->lines.back()))
            DeleteLine(s->lines.back());
        while (s->LineCount() > 2 && isShort(*s, s->lines.front()))
            DeleteLine(s->lines.front());
    }
}

// Runs after the broken lines are joined, since two pieces on one row would show up as a tiny
// space and spoil the test for even spaces.
void TSegmentFinder::DropSplittingInnerLines()
{
    for (auto& s : m_staves) {
        if (!s || s->LineCount() < 5)
            continue;
        const auto row = [&s](int k) { return s->lines[std::size_t(k)]->meanRow; };
        for (int i = 1; i + 1 < s->LineCount(); ++i) {
            // The stave's other spaces, which must be even for the two halves to stand out.
            double smallest = 1e9, widest = 0;
            for (int k = 1; k < s->LineCount(); ++k)
                if (k != i && k != i + 1) {
                    smallest = std::min(smallest, row(k) - row(k - 1));
                    widest = std::max(widest, row(k) - row(k - 1));
                }
            // With spaces 20, 20, 10, 10, 20 and the line between the two tens, the others are all
            // 20, the halves add up to 20 and each is below 16, so the line goes.
            const double above = row(i) - row(i - 1), below = row(i + 1) - row(i);
            if (5 * widest < 6 * smallest &&
                5 * std::abs(above + below - (smallest + widest) / 2) < smallest &&
                5 * std::max(above, below) < 4 * smallest) {
                DeleteLine(s->lines[std::size_t(i)]);
                // At most one line is dropped from a stave, as the indices no longer fit after the
                // deletion.
                break;
            }
        }
    }
    RemoveMarked();
}

bool TSegmentFinder::JoinBrokenStaveLine(TSegmentStave& stave)
{
    if (stave.LineCount() < 3)
        return false;
    const auto row = [&stave](int k) { return stave.lines[std::size_t(k)]->meanRow; };
    // The stave's commonest space, which a second broken line does not change.
    std::vector<double> gaps;
    for (int k = 1; k < stave.LineCount(); ++k)
        gaps.push_back(row(k) - row(k - 1));
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
    // The upper median: spaces 20, 20, 1, 20 give 20, so the tiny gap between two pieces of one
    // line does not count.
    const double space = gaps[gaps.size() / 2];
    for (int i = 1; i < stave.LineCount(); ++i) {
        // Rows within a third of a space, ends overlapping by less than one.
        TStaffLineCandidate* left = stave.lines[std::size_t(i - 1)];
        TStaffLineCandidate* right = stave.lines[std::size_t(i)];
        // The list is ordered by row, so either piece may come first; the merge goes into the one
        // that starts further left.
        if (left->Bounds().left > right->Bounds().left)
            std::swap(left, right);
        // With a space of 21 the rows must be less than 7 apart, and the left piece may run less
        // than 21 columns past the start of the right one. A longer overlap means two separate
        // lines.
        if (3 * (row(i) - row(i - 1)) >= space || left->Bounds().right >= right->Bounds().left + space)
            continue;
        MergeLineInto(*left, *right);
        DeleteLine(right);
        SortLines(stave);
        // Stops after one join because the list has changed; the caller starts over until nothing
        // joins. Each join removes a line, so this ends.
        return true;
    }
    return false;
}

void TSegmentFinder::JoinBrokenStaveLines()
{
    for (auto& s : m_staves)
        while (s && JoinBrokenStaveLine(*s)) {
        }
    RemoveMarked();
}

// The rank is the number of staves lying wholly above, so staves side by side with overlapping
// rows usually share one. Ranks may skip: below two staves of rank 0 the next has rank 2.
void TSegmentFinder::RankStaves()
{
    for (auto& s : m_staves) {
        s->rowRank = 0;
        for (const auto& other : m_staves)
            if (other != s && other->rect.bottom < s->rect.top)
                ++s->rowRank;
    }
}

// Keeps two groups open, the newest in A and the one before in B, so staves alternating between a
// left and a right column each find their own. A stave that fits neither closes B and opens a new
// group.
void TSegmentFinder::GroupStaveColumns()
{
    const int t = m_content.Width() / 10;
    struct TGroup
    {
        int number = -1;
        TInkSegment rect{0, 0, -1, -1};
    };
    TGroup A, B;
    std::vector<int> flags;
    // Width and both ends may differ by a tenth of the content width, compared with the group's
    // rectangle as it has grown so far. An unopened group has number -1 and fits nothing.
    auto fits = [t](const TGroup& g, const TInkSegment& r) {
        return g.number >= 0 && Near(r.Width(), g.rect.Width(), t) && Near(r.left, g.rect.left, t) &&
               Near(r.right, g.rect.right, t);
    };
    for (auto& s : m_staves) {
        if (fits(A, s->rect)) {
            s->group = A.number;
            A.rect = Union(A.rect, s->rect);
        } else if (fits(B, s->rect)) {
            s->group = B.number;
            B.rect = Union(B.rect, s->rect);
        } else {
            B = A;
            A.number = int(flags.size());
            A.rect = s->rect;
            flags.push_back(0);
            s->group = A.number;
            // A new group that begins at or beyond the right edge of the one before lies beside
            // it, and both are marked as parts of a split page.
            if (B.number >= 0 && A.rect.left >= B.rect.right) {
                flags[std::size_t(A.number)] |= kSplitRightPart;
                flags[std::size_t(B.number)] |= kSplitLeftPart;
            }
        }
    }
    // Flags are handed out only at the end because a group's mark as left part comes later, when
    // the group to its right is opened.
    for (auto& s : m_staves)
        s->splitFlags = flags[std::size_t(s->group)];
}

// Relies on the staves being sorted by group. A group with a single stave gets both the first and
// the last mark.
void TSegmentFinder::SetSplitFlags()
{
    for (std::size_t i = 0; i < m_staves.size(); ++i) {
        TSegmentStave& s = *m_staves[i];
        const int part = s.splitFlags & (kSplitLeftPart | kSplitRightPart);
        const bool first = i == 0 || m_staves[i - 1]->group != s.group;
        const bool last = i + 1 == m_staves.size() || m_staves[i + 1]->group != s.group;
        if (first)
            s.splitFlags |= (part & kSplitLeftPart ? kSplitLeftFirst : 0) |
                            (part & kSplitRightPart ? kSplitRightFirst : 0);
        if (last)
            s.splitFlags |=
                (part & kSplitLeftPart ? kSplitLeftLast : 0) | (part & kSplitRightPart ? kSplitRightLast : 0);
    }
}

// Weights each stave by its number of gaps and rounds: five lines at 20 and two lines at 30 give
// (80 + 30 + 2) / 5 = 22. Without any gap on the page the distance is 20.
int TSegmentFinder::EstimatePageLineDistance()
{
    long sum = 0, gaps = 0;
    for (const auto& s : m_staves)
        if (s->LineCount() >= 2) {
            sum += long(MeanGap(*s)) * (s->LineCount() - 1);
            gaps += s->LineCount() - 1;
        }
    m_lineDistance = gaps ? int((sum + gaps / 2) / gaps) : 20;
    return m_lineDistance;
}

// Looks at a box one line distance high over each segment, widened by the same at both sides. One
// column with ink over more than half that height is enough: more than 10 rows at a distance of
// 20.
bool TSegmentFinder::HasInkAboveLine(const TSegmentStave& stave)
{
    if (stave.lines.empty())
        return false;
    const int d = std::max(1, m_lineDistance);
    for (const TInkSegment& s : stave.lines.front()->segments) {
        const TInkSegment box = Clamp(TInkSegment{s.left - d, s.top - d, s.right + d, s.top - 1});
        int minimum = 0, maximum = 0, mean = 0;
        if (ProjectColumns(8, box, minimum, maximum, mean) && 2 * maximum > d)
            return true;
    }
    return false;
}

void TSegmentFinder::DropEdgeLines()
{
    for (auto& s : m_staves) {
        if (s->LineCount() != 1)
            continue;
        // A lone line must lie at least five rows inside the content area's top and bottom and
        // have ink standing above it; otherwise it is taken for a border or a stray rule.
        if (s->rect.top - m_content.top < 5 || m_content.bottom - s->rect.bottom < 5 || !HasInkAboveLine(*s))
            DeleteStave(s.get());
    }
    RemoveMarked();
}

// Reads both cuts from one column projection taken before any clipping. The line count is also
// fixed beforehand, because clipping may delete lines.
void TSegmentFinder::TrimStaveEnds(TSegmentStave& stave)
{
    TInkSegment rect = Clamp(stave.rect);
    int minimum = 0, maximum = 0, mean = 0;
    const std::int16_t* columns = ProjectColumns(8, rect, minimum, maximum, mean);
    if (!columns)
        return;
    const int n = stave.LineCount();
    const int width = rect.Width();
    // The right end moves to the last column with more inked pixels than there are lines. If no
    // column has that many, the end stays.
    int right = -1;
    for (int x = width - 1; x >= 0; --x)
        if (columns[x] > n) {
            right = x;
            break;
        }
    // A brace or a barline at the left end is cut off.
    int left = -1;
    // The search for the left cut goes no further in than the stave is high, and never reaches the
    // last column.
    const int reach = std::min(rect.Height(), width - 1);
    // Keeps the last column with fewer inked pixels than lines, which is a break in at least one
    // line, so everything before it is cut away.
    for (int x = 0; x < reach; ++x)
        if (columns[x] < n)
            left = x;
    if (right >= 0) {
        rect.right = rect.left + right;
        SetStaveRect(stave, rect);
    }
    // The left offset was measured from the unchanged left edge, so it still holds after the right
    // cut. It is ignored when it would reach the new right end.
    if (left >= 0 && rect.left + left < rect.right) {
        rect.left += left;
        SetStaveRect(stave, rect);
    }
}

void TSegmentFinder::TrimAllStaveEnds()
{
    for (auto& s : m_staves)
        TrimStaveEnds(*s);
    // Clipping can delete all of a stave's lines, and such a stave has nothing to export.
    m_staves.erase(
        std::remove_if(m_staves.begin(), m_staves.end(), [](const auto& s) { return s->lines.empty(); }),
        m_staves.end());
}

// The mean height of the segments weighted by width and rounded down: 300 columns of height 3 and
// 100 of height 7 give 1600 / 400 = 4. No segments give 0.
int TSegmentFinder::MeanLineThickness(const TSegmentStave& stave)
{
    long area = 0, widths = 0;
    for (const TStaffLineCandidate* line : stave.lines)
        for (const TInkSegment& s : line->segments) {
            area += long(s.Height()) * s.Width();
            widths += s.Width();
        }
    return widths ? int(area / widths) : 0;
}

namespace {

// The line's rows at the slices, interpolated between its knots: the ends of the line and the middles
// of the junctions between segments.
// Segments more than `thickest` rows high (a beam or a head lying on the line) say little about the
// line's row and give no knot, unless the line has nothing else.
void ExportLineRows(const TStaffLineCandidate& line, TStaveRecord& record, int index, int thickest)
{
    std::vector<std::pair<double, double>> knots;
    std::vector<TInkSegment> s;
    for (const TInkSegment& segment : line.segments)
        if (segment.Height() <= thickest)
            s.push_back(segment);
    if (s.empty())
        s = line.segments;
    if (s.empty())
        return;
    knots.emplace_back(s.front().left, s.front().Middle());
    // A segment from 100 to 199 at row 50 and one from 201 to 300 at row 52 meet in a knot at
    // column 200, row 51, so the step becomes a slope.
    for (std::size_t i = 1; i < s.size(); ++i)
        knots.emplace_back((s[i - 1].right + s[i].left) / 2.0, (s[i - 1].Middle() + s[i].Middle()) / 2.0);
    knots.emplace_back(s.back().right, s.back().Middle());
    for (int j = 0; j < record.sliceCount; ++j) {
        TStaveSlice& slice = record.slices[j];
        const double x = slice.x;
        double y = knots.front().second;
        // Beyond the outer knots the row is held level instead of being extended, so a short line
        // does not run off on a slice far from it.
        if (x >= knots.back().first) {
            y = knots.back().second;
        } else if (x > knots.front().first) {
            for (std::size_t k = 1; k < knots.size(); ++k)
                if (x <= knots[k].first) {
                    const double x0 = knots[k - 1].first, x1 = knots[k].first;
                    // Touching segments give knots at one x.
                    y = x1 > x0 ? knots[k - 1].second +
                                      (knots[k].second - knots[k - 1].second) * (x - x0) / (x1 - x0)
                                : knots[k].second;
                    break;
                }
        }
        slice.lineY[index] = int(std::lround(y));
    }
}

// Five lines at even gaps but one twice as wide are a tablature stave whose thin string a blur or a
// light scan wiped out: the string is put back midway on every slice. Returns the stave's line count.
int RestoreWipedString(TStaveRecord& record, int lines)
{
    if (lines != kTablatureStrings - 1)
        return lines;
    // Sums over all slices take the place of averages; the tests below compare only ratios, so no
    // division is needed.
    std::array<long, kTablatureStrings - 2> gaps{};
    for (int j = 0; j < record.sliceCount; ++j)
        for (int l = 1; l < lines; ++l)
            gaps[std::size_t(l - 1)] += record.slices[j].lineY[l] - record.slices[j].lineY[l - 1];
    const auto widest = std::max_element(gaps.begin(), gaps.end());
    long smallest = 0, largest = 0;
    for (auto g = gaps.begin(); g != gaps.end(); ++g)
        if (g != widest) {
            smallest = smallest ? std::min(smallest, *g) : *g;
            largest = std::max(largest, *g);
        }
    // The others even as a tablature's gaps are, the wide one two of them within a sixth.
    if (smallest <= 0 || 5 * largest > 6 * smallest || 6 * std::abs(*widest - smallest - largest) > largest)
        return lines;
    const int at = int(widest - gaps.begin()) + 1;
    for (int j = 0; j < record.sliceCount; ++j) {
        TStaveSlice& slice = record.slices[j];
        // Copied from the end backwards because source and target overlap.
        std::copy_backward(slice.lineY + at, slice.lineY + lines, slice.lineY + lines + 1);
        slice.lineY[at] = (slice.lineY[at - 1] + slice.lineY[at + 1]) / 2;
        slice.lineCount = lines + 1;
    }
    return lines + 1;
}

} // namespace

void TSegmentFinder::ExportSegmentStave(const TSegmentStave& stave, int distance, TStaveRecord& record) const
{
    record = TStaveRecord();
    record.lineThickness = MeanLineThickness(stave);
    record.lineDistance = distance;
    record.left = stave.rect.left;
    record.right = stave.rect.right;
    record.sliceCount = kMaxStaveSlices;
    record.splitFlags = stave.splitFlags;
    // Lines beyond what a slice can hold are left out from the bottom.
    int lines = std::min(stave.LineCount(), kMaxSliceLines);
    for (int j = 0; j < kMaxStaveSlices; ++j) {
        TStaveSlice& slice = record.slices[j];
        // Slices step by eighths of the width: for a stave from 100 to 900, slice 3 lies at column
        // 400.
        slice.x = stave.rect.left + (stave.rect.right - stave.rect.left) * j / 8;
        slice.lineCount = lines;
        slice.lineDistance = distance;
    }
    for (int l = 0; l < lines; ++l)
        ExportLineRows(*stave.lines[std::size_t(l)], record, l, 2 * record.lineThickness + 2);
    // The count may rise from five to six here, and the checks and the mean below must use the new
    // one.
    lines = RestoreWipedString(record, lines);
    // Lines closer than half a distance on a slice cross: one line's piece at the stave's end there was a
    // clef's stroke a space astray (a guitar stave's fourth line took the curl on the third), and it is set
    // back between the lines beside it. Only where the lines keep even gaps elsewhere: a slur traced under
    // a stave as a line of its own leaves the bottom line as it goes and must not be set at a line's gap.
    if (LinesCross(record, lines, (distance + 1) / 2) && IsEvenStave(record, lines))
        EvenStrayLines(record, lines, std::max(2, distance / 4));
    if (lines >= 2) {
        long sum = 0;
        for (int j = 0; j < kMaxStaveSlices; ++j)
            for (int l = 1; l < lines; ++l)
                sum += record.slices[j].lineY[l] - record.slices[j].lineY[l - 1];
        // Replaces the page's distance by the stave's own mean over all slices, rounded down. A
        // one-line stave keeps the page's distance, as do the slices themselves.
        record.lineDistance = int(sum / (long(kMaxStaveSlices) * (lines - 1)));
    }
}

// The staves are already in their final order, so on overflow the last ones are lost. Records past
// the count are not touched.
int TSegmentFinder::ExportSegmentStaves(TStaveBlock& block) const
{
    const int count = std::min(int(m_staves.size()), kMaxStaves);
    if (int(m_staves.size()) > kMaxStaves)
        VL_LOG_WARNING("the page holds %d staves; only the first %d are kept", int(m_staves.size()),
                       kMaxStaves);
    block.count = count;
    block.staveAbove = block.currentIndex = block.staveBelow = block.pageSkew = 0;
    block.reserved5 = 0;
    // The distance is negative until EstimatePageLineDistance has run; 20 is the same default that
    // it uses for a page without gaps.
    const int distance = m_lineDistance < 0 ? 20 : m_lineDistance;
    for (int i = 0; i < count; ++i)
        ExportSegmentStave(*m_staves[std::size_t(i)], distance, block.records[i]);
    return count;
}

// Returns 1 when staves were stored and 0 otherwise. On failure the stave block keeps its former
// content, because the export comes only after a successful run.
int CPageRecognizer::FindStavesBySegments()
{
    if (!m_staveBlock)
        return 0;
    TSegmentFinder finder(m_runs, m_info.width, m_info.height);
    if (!finder.RunSegmentFinder()) {
        if (finder.OutOfMemory())
            Ask("Memory", "", MB_OK | MB_ICONSTOP);
        return 0;
    }
    // The export resets the block's skew to zero, so the skew is measured afterwards, from the
    // stored staves.
    finder.ExportSegmentStaves(*m_staveBlock);
    MeasurePageSkew(*m_staveBlock);
    GetSystems();
    return 1;
}
