// Joining pieces between the staves of a system and the barlines traced through the whole system.
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/WavyStroke.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The y of the top line at column x. GetStaveSliceAtX works from the x put into the slice
// beforehand, so at.x has to be set first. A slice without a valid line gives 0, and callers use
// that as an ordinary row.
int sliceTopAt(const TStaveRecord& r, int x)
{
    TStaveSlice at;
    at.x = x;
    GetStaveSliceAtX(at, r);
    return TStaveRecord::ValidLineCount(at) > 0 ? at.lineY[0] : 0;
}

// The counterpart of sliceTopAt: the last valid line stands for the bottom line, so where the
// slice has fewer lines than the stave the row lies higher up. Again 0 where no line is valid.
int sliceBottomAt(const TStaveRecord& r, int x)
{
    TStaveSlice at;
    at.x = x;
    GetStaveSliceAtX(at, r);
    const int n = TStaveRecord::ValidLineCount(at);
    return n > 0 ? at.lineY[n - 1] : 0;
}

// Horizontal pixels per pixel of drift of the top line between the first and last slice; `none` when
// the line does not drift.
int driftWord(const TStaveRecord& r, int none)
{
    // An end slice without a valid line counts as row 0 here, so the drift is then measured
    // against the page's top.
    const int d = (TStaveRecord::ValidLineCount(r.LastSlice()) > 0 ? r.LastSlice().lineY[0] : 0) -
                  (TStaveRecord::ValidLineCount(r.slices[0]) > 0 ? r.slices[0].lineY[0] : 0);
    if (d == 0)
        return none;
    // Division rounded to the nearest, with the sign of d kept: a stave 1000 wide whose line falls
    // 3 rows gives (1 + 1000) / 3 = 333, one that rises 3 rows gives -333.
    return (std::abs(d / 2) + (r.right - r.left)) / d;
}

} // namespace

// Judges the candidate run in the gap between the current stave and the one above it, and returns
// the kind of piece, 0 for none. The record is filled before the later tests can still refuse the
// run, so a caller must go by the result and not by the record. The tests go from cheap to costly:
// window, brace, wavy stroke, column fill, then the stroke's width at several heights.
int CPageRecognizer::TestSpaceBarline(int run, int slot, int W, TBarlineRecord& record)
{
    (void)slot;
    // The current stave is the lower one of the pair, which is why index 0, with no stave above
    // it, is refused.
    const TStaveBlock* block = m_staveBlock.get();
    const TBarlineCandidateTable& runs = *m_candidates;
    if (!block || block->currentIndex < 1 || block->currentIndex >= block->ValidCount() || run < 0 ||
        run >= runs.Count())
        return 0;
    const TStaveRecord& s = block->records[block->currentIndex];
    const TStaveRecord& above = block->records[block->currentIndex - 1];
    const int u = m_pageUnit;
    const int runStart = runs.Start(run), runEnd = runs.End(run);
    // The window reaches W / 2 past the run on both sides but stops at the neighbouring runs, so
    // that their ink is not measured as this run's.
    int left = std::max(0, runStart - W / 2);
    if (run > 0)
        left = std::max(left, runs.End(run - 1));
    int right = std::min<int>(m_info.width, runEnd + W / 2);
    if (run + 1 < runs.Count())
        right = std::min(right, runs.Start(run + 1));
    // Neighbours that touch or overlap the run leave no column between them. The window is then
    // opened again around that place: with left and right both 100 and u = 6, h is 3 and the
    // window becomes 97 to 103.
    if (right - left < 1) {
        const int h = std::max(1, u / 2);
        const int formerLeft = left;
        left = std::max(0, right - h);
        right = std::min<int>(m_info.width, formerLeft + h);
    }
    // One unit off the lines on both sides, so that the staves' own lines add no ink to the
    // columns of the gap.
    const int top = sliceBottomAt(above, runStart) + u, bottom = sliceTopAt(s, runStart) - u;
    if (right <= left || bottom <= top)
        return 0;
    // A run with a neighbour less than 3 columns away skips the brace test; one standing alone
    // needs at least 1 from it.
    const bool crowded = (run > 0 && runStart - runs.End(run - 1) < 3) ||
                         (run + 1 < runs.Count() && runs.Start(run + 1) - runEnd < 3);
    TRect16 window;
    SetRect16(window, left, top, right, bottom);
    if (!crowded && TestBraceAt(s, window, (s.lineDistance + above.lineDistance) / 2) < 1)
        return 0;
    // p refers to a shared profile and is read until the end of the method, so nothing below may
    // project into Profile(0) again.
    TClampedProjection& p = Profile(0);
    if (!p.Columns(m_runs, left, top, right, bottom))
        return 0;
    const int N = p.minimum, X = p.maximum, M = p.mean;
    // A copy goes to the test, since the scan further down still needs p.rect as it was projected.
    TRect16 wavy = p.rect;
    if (IsWavyStrokeInRect(*this, wavy))
        return 0;
    record.left = std::int16_t(runStart);
    record.right = std::int16_t(runEnd);
    record.top = std::int16_t(top);
    // The bottom is the top plus the ink of the fullest column, not the row where the ink ends:
    // top 200 with 90 inked rows gives 290, even if the stroke has breaks and reaches further
    // down.
    record.bottom = std::int16_t(top + X);
    const int G = bottom - top;
    // Refused are a fullest column under a quarter of the gap, an emptiest column more than half
    // as full as the fullest (nothing stands out), and a window that is dark nearly throughout.
    // Above 192 dpi the fullest column must also reach five eighths of the gap: for G = 80 that is
    // 50 rows, against 20 at lower resolutions.
    if (X < G / 4 || N > X / 2 || (M > 2 * N && M > 3 * X / 4) || (m_dpi > 192 && X < G / 2 + G / 8))
        return 0;
    // A piece is one stroke down the gap: a column of the run is inked through half of it, breaks under
    // half a space bridged. A head hanging below a stem's end over a dynamic fills a column as much, in
    // two pieces a space apart.
    TClampedProjection& column = Profile(1);
    // Half a line distance is the longest break bridged. The columns are tested one by one in
    // Profile(1), because p is still needed.
    const int breaks = s.lineDistance / 2;
    bool stroke = false;
    for (int x = runStart; x < runEnd && !stroke; ++x)
        stroke = column.Rows(m_runs, x, top, x + 1, bottom) && 2 * column.InkedSpan(breaks) >= G;
    if (!stroke)
        return 0;
    const int mid = X / 2;
    // The fullest column misses a quarter of the gap or more, so its shape has to speak for it:
    // the widths at three heights are compared, and a plain stroke is about as wide at all of
    // them.
    if (G - X >= G / 4) {
        // The upper height lies 2u under the fullest column. For X under 6u that would come too
        // close to the lower height of 2u, so hi becomes 0 and full then counts the same columns
        // as scanned.
        int hi = X - 2 * u;
        if (hi - 2 * u < 2 * u)
            hi = 0;
        int scanned = 0, full = 0, wide = 0;
        // Walks right from the run's first column, then left from the one before it, so no column
        // is counted twice. A column with 2u of ink or less ends the walk, which keeps the count
        // to one connected shape.
        for (int dir : {1, -1})
            for (int x = dir > 0 ? runStart : runStart - 1;; x += dir) {
                const int v = p.At(x);
                if (v <= 2 * u || x < p.rect.left || x >= p.rect.right)
                    break;
                ++scanned;
                full += v > hi;
                wide += v > mid;
            }
        // The widths differ by more than u: the ink tapers or has a foot. The sum matters when hi
        // is 0, where scanned and full are equal and the middle width alone can fall behind.
        if (scanned - full > u ||
            std::abs(wide - scanned) + std::abs(full - wide) + std::abs(full - scanned) > 2 * u)
            return 5;
        // Wider than 2u at the upper height: up to 4u at all three heights it can still be a thick
        // stroke, beyond that it is kind 6.
        if (full > 2 * u) {
            if (wide <= 2 * u || scanned <= 2 * u)
                return 6;
            if (full > 4 * u || wide > 4 * u || scanned > 4 * u)
                return 6;
            return runEnd - runStart > 4 * u ? 3 : 2;
        }
        if (wide > 2 * u || scanned > 2 * u)
            return 6;
        return runEnd - runStart > hi ? 3 : 1;
    }
    // The stroke nearly fills the gap, so its width at half height decides. With u = 3, t2 is 6:
    // up to 6 columns give kind 2, 7 to 15 give kind 4, and 16 or more give 0.
    const int t2 = std::max(4, 2 * u);
    int width = 0;
    for (int dir : {1, -1})
        for (int x = dir > 0 ? runStart : runStart - 1; p.At(x) > mid; x += dir)
            ++width;
    if (width <= t2)
        return 2;
    return width > 2 * t2 + std::max(3, u) ? 0 : 4;
}

// Merges the pieces found in the gaps of a system into one list, kept at the index of the system's
// first stave, ordered by their x as seen from that stave. List s holds the gap above stave s, so
// the first stave's own slot is free for the result. The offsets, drift and correctionMode stored
// on the way are read again by TraceSystemBarlineAt, so this has to run before the system's
// barlines are traced.
void CPageRecognizer::MergeSpaceBarlines()
{
    TStaveBlock* block = m_staveBlock.get();
    if (!block || !m_spaceBarlines)
        return;
    const int u = m_pageUnit;
    const int count = block->ValidCount();
    for (int f = 0; f < count;) {
        // A system runs on as long as the next stave is flagged as joined to the one above it.
        int end = f + 1;
        while (end < count && (block->records[end].systemFlags & kStaveJoinedAbove))
            ++end;
        TStaveRecord& first = block->records[f];
        // The first stave is the frame the others are measured against, so its own offsets are 0.
        // Mode 2 corrects by the offsets of the staves' ends, mode 1 by the drift of the lines.
        first.leftEndOffset = first.rightEndOffset = 0;
        first.drift = driftWord(first, 0);
        first.correctionMode = 2;
        int maxDl = 0, maxDr = 0, dlPos = 0, dlNeg = 0, drPos = 0, drNeg = 0;
        for (int s = f + 1; s < end; ++s) {
            TStaveRecord& r = block->records[s];
            // Slot 0 is the list's header and its top serves as the read position during the
            // merge; pieces start at slot 1.
            m_spaceBarlines[std::size_t(s)].slots[0].top = 1;
            const TStaveRecord& prev = block->records[s - 1];
            r.leftEndOffset = r.left - first.left;
            r.rightEndOffset = r.right - first.right;
            // 32767 stands for a level line: divided by it, the correction below comes to 0 for
            // pieces less than 16384 rows under y0, without a case of its own.
            r.drift = driftWord(r, 32767);
            // The step from the stave above, not the distance from the first stave, so a steady
            // slant over many staves stays small here.
            const int dl = r.leftEndOffset - prev.leftEndOffset, dr = r.rightEndOffset - prev.rightEndOffset;
            maxDl = std::max(maxDl, std::abs(dl));
            maxDr = std::max(maxDr, std::abs(dr));
            dlPos += dl > 0, dlNeg += dl<0, drPos += dr> 0, drNeg += dr < 0;
            // An end that jumps by 2u or more tells an indented or badly measured stave; its
            // offsets would drag the pieces along, so the system is corrected by drift.
            if (std::abs(dl) >= 2 * u || std::abs(dr) >= 2 * u)
                first.correctionMode = 1;
        }
        // Pieces nearer than T after correction count as one barline. Systems of four staves or
        // more get half a unit extra, as errors add up with the height: u = 4 gives 6 in place of
        // 4.
        const int T = u + (end - f >= 4 ? u / 2 : 0);
        const int q = std::max(1, end / 4);
        if ((dlPos > q && dlNeg > q && maxDl > 2 * u) || (drPos > q && drNeg > q && maxDr > 2 * u))
            first.correctionMode = 1;
        const int y0 = (TStaveRecord::ValidLineCount(first.slices[0]) > 0 ? first.slices[0].lineY[0] : 0) - u;
        TBarlineList& out = m_spaceBarlines[std::size_t(f)];
        int written = 0;
        int lastX = -32768;
        TBarlineRecord* lastEmitted = nullptr;
        // The corrected x of a piece, in the first stave's frame.
        auto corrected = [&](const TBarlineRecord& piece, const TStaveRecord& r) {
            if (first.correctionMode == 1) {
                // On a tilted page an upright stroke moves sideways as it goes down. With v = 100,
                // a piece 400 rows under y0 moves by (50 + 400) / 100 = 4 columns.
                const int v = r.drift;
                return v == 0 ? int(piece.left) : piece.left + (std::abs(v / 2) + (piece.top - y0)) / v;
            }
            const int span = r.right - r.left;
            if (span == 0)
                return int(piece.left);
            // The offsets of the two ends, weighted by how near the piece is to each. On a stave
            // from 100 to 1100 with offsets 10 and 20, a piece at 600 moves by 15, to 585.
            return piece.left - (r.leftEndOffset * std::max(0, r.right - piece.left) +
                                 r.rightEndOffset * std::max(0, piece.left - r.left)) /
                                    span;
        };
        // Each turn uses up at least one slot or ends the loop, so the slots of all the lists
        // together bound the number of turns.
        for (int guard = 0; guard < kBarlineSlots * kMaxStaves; ++guard) {
            int bestStave = -1, bestX = 0;
            bool unread = false;
            for (int s = f + 1; s < end; ++s) {
                TBarlineList& l = m_spaceBarlines[std::size_t(s)];
                const TStaveRecord& r = block->records[s];
                // Moves this list on to its first usable piece. Pieces left of the stave, of kind
                // 0, or within T of the last one emitted or the best one so far are passed over
                // for good, which is how one barline seen in several gaps ends up as one entry.
                while (l.slots[0].top >= 1 && l.slots[0].top < BarlineCount(l)) {
                    const TBarlineRecord& piece = l.slots[l.slots[0].top];
                    const int x = corrected(piece, r);
                    if (piece.right < r.left || piece.kind == 0 || std::abs(x - lastX) < T ||
                        (bestStave >= 0 && std::abs(x - bestX) < T)) {
                        ++l.slots[0].top;
                        continue;
                    }
                    unread = true;
                    if (bestStave < 0 || x < bestX)
                        bestStave = s, bestX = x;
                    // The read position stays on this piece; it is stepped over only if the piece
                    // wins this turn, so a loser is compared again in the next.
                    break;
                }
            }
            if (!unread || bestStave < 0)
                break;
            TBarlineList& l = m_spaceBarlines[std::size_t(bestStave)];
            // The winner is the leftmost in the first stave's frame. It is copied before its
            // list's read position moves on.
            const TBarlineRecord piece = l.slots[l.slots[0].top];
            ++l.slots[0].top;
            if (written + 1 >= kBarlineSlots)
                break; // a full list takes no more pieces
            // The entry is widened by the shift on both sides, so it covers the place where the
            // piece was seen and the place it is corrected to: 500 to 504 shifted by -7 becomes
            // 493 to 511. It is also lifted to start at y0, keeping its height, and its former
            // kind gives way to 4.
            const int shift = bestX - piece.left;
            TBarlineRecord& e = out.slots[written + 1];
            e = piece;
            e.bottom = std::int16_t(piece.bottom + (y0 - piece.top));
            e.top = std::int16_t(y0);
            e.left = std::int16_t(piece.left - std::abs(shift));
            e.right = std::int16_t(piece.right + std::abs(shift));
            e.kind = 4;
            // The widening can push two close barlines into each other, so entries starting less
            // than 8u apart are spread by one unit, on the side the shift points to.
            if (lastEmitted && e.left - lastEmitted->left < 8 * u) {
                if (shift < 0)
                    lastEmitted->left = std::int16_t(lastEmitted->left - u);
                else if (shift > 0)
                    e.left = std::int16_t(e.left + u);
            }
            lastEmitted = &e;
            lastX = bestX;
            ++written;
        }
        out.slots[0].top = std::int16_t(written);
        if (written > 0)
            SetBarlineCount(out, written + 1);
        f = end;
    }
}

// Fills the staves' barline lists system by system from the list MergeSpaceBarlines left at each
// system's first stave. A system in which some stave has bit 8 set is traced in mode 0; otherwise
// the joining flags are cleared, and a trace in mode 1 follows for the last system alone.
void CPageRecognizer::LinkSystemBarlines()
{
    TStaveBlock* block = m_staveBlock.get();
    if (!block || !m_barlines)
        return;
    const int count = block->ValidCount();
    for (int f = 0; f < count;) {
        int end = f + 1;
        while (end < count && (block->records[end].systemFlags & kStaveJoinedAbove))
            ++end;
        bool linked = false;
        for (int s = f; s < end; ++s) {
            // A count of 1 is an empty list: the header slot is counted too.
            SetBarlineCount(m_barlines[std::size_t(s)], 1);
            linked = linked || (block->records[s].barlineFlags & 8);
        }
        if (linked) {
            TraceSystemBarlines(f, end, 0);
            // The trace sets bit 2 on the staves it visits; a stave that ends up with fewer than 3
            // barlines loses it again.
            for (int s = f; s < end; ++s)
                if (BarlineCount(m_barlines[std::size_t(s)]) - 1 < 3)
                    block->records[s].barlineFlags &= ~2;
        } else {
            for (int s = f; s < end; ++s) {
                block->records[s].rightEndFlags &= ~(16 | 8 | 4);
                block->records[s].barlineFlags &= ~(2 | 8 | 4);
            }
            if (end == count)
                TraceSystemBarlines(f, end, 1);
        }
        f = end;
    }
}

// Traces the merged pieces one after another through the staves of the system, lets the results
// vote on whether neighbouring staves are really joined, and then has the widths classified, which
// needs the finished lists.
void CPageRecognizer::TraceSystemBarlines(int first, int end, int mode)
{
    TStaveBlock* block = m_staveBlock.get();
    if (!block || !m_barlines || !m_spaceBarlines)
        return;
    end = std::min(end, block->ValidCount());
    if (first < 0 || first >= end)
        return;
    const TBarlineList& pieces = m_spaceBarlines[std::size_t(first)];
    // The row the drift correction counts from: the first stave's top line at the first piece, or
    // at the stave's left end where there is no piece.
    const int y0 = BarlineCount(pieces) > 1 ? sliceTopAt(block->records[first], pieces.slots[1].left)
                                            : sliceTopAt(block->records[first], block->records[first].left);
    // In the header slot, top counts the accepted barlines that stop at the stave's top and right
    // those that stop at its bottom. Both must start at 0, since TraceSystemBarlineAt adds to
    // them.
    for (int s = first; s < end; ++s)
        m_barlines[std::size_t(s)].slots[0].top = m_barlines[std::size_t(s)].slots[0].right = 0;
    for (int j = 1; j < BarlineCount(pieces); ++j)
        if (pieces.slots[j].kind != 0)
            TraceSystemBarlineAt(j, first, end, y0, mode);
    if (block->records[first].rightEndFlags & 16) {
        for (int s = first; s < end; ++s) {
            TStaveRecord& r = block->records[s];
            const TBarlineList& list = m_barlines[std::size_t(s)];
            int n = BarlineCount(list) - 1;
            // A nonzero flag word takes one barline out of the count the majority is measured
            // against, and is marked with bit 2.
            for (std::int32_t* word : {&r.systemFlags, &r.rightEndFlags})
                if (*word != 0) {
                    --n;
                    *word |= 2;
                }
            // One stave with no barline left to vote clears the joining flags of the whole system
            // and ends the vote.
            if (n < 1) {
                for (int k = first; k < end; ++k) {
                    block->records[k].rightEndFlags &= ~(16 | 8 | 4);
                    block->records[k].barlineFlags &= ~(2 | 8 | 4);
                }
                break;
            }
            // More than half of the barlines stop at the top, so the join upwards is dropped: with
            // n = 5 that takes 3. Bit 8 here and bit 4 on the stave above describe the same join
            // and have to be cleared together.
            if (list.slots[0].top > n / 2) {
                r.barlineFlags &= ~8;
                r.rightEndFlags &= ~8;
                if (s > 0) {
                    block->records[s - 1].barlineFlags &= ~4;
                    block->records[s - 1].rightEndFlags &= ~4;
                }
            }
            // The same vote for the bottom edge, where bit 4 here pairs with bit 8 on the stave
            // below.
            if (list.slots[0].right > n / 2) {
                r.barlineFlags &= ~4;
                r.rightEndFlags &= ~4;
                if (s + 1 < block->ValidCount()) {
                    block->records[s + 1].barlineFlags &= ~8;
                    block->records[s + 1].rightEndFlags &= ~8;
                }
            }
        }
    }
    ClassifyBarlineWidths(first, end);
}

// Follows one merged piece through the staves in three passes: look for a stroke near the expected
// place on each stave, check that the strokes line up, then check that they run on past the
// staves. The lists gain entries only in the closing loop, so a piece is taken on all staves that
// showed it or on none. It leaves currentIndex on the last stave visited.
void CPageRecognizer::TraceSystemBarlineAt(int j, int first, int end, int y0, int mode)
{
    TStaveBlock* block = m_staveBlock.get();
    const TBarlineList& pieces = m_spaceBarlines[std::size_t(first)];
    if (!block || j < 1 || j >= BarlineCount(pieces))
        return;
    const TBarlineRecord P = pieces.slots[j];
    const TStaveRecord& head = block->records[first];
    const int u = m_pageUnit;
    const int n = end - first;
    struct Found
    {
        bool added = false;
        TBarlineRecord record;
        int offset = 0;
        int expected = 0;
        int measure = 0;
    };
    // Indexed by the stave's number in the block, not by its place in the system.
    Found found[kMaxStaves];
    int previousOffset = 0;
    int lastMeasure = head.lineDistance;
    for (int s = first; s < end; ++s) {
        block->currentIndex = s;
        TStaveRecord& r = block->records[s];
        if (mode == 0)
            r.barlineFlags |= 2;
        const int ld = r.lineDistance, L = r.left, R = r.right;
        // Where the piece stands on this stave (the inverse of the merge's correction).
        int expected = L;
        // A piece less than a line distance right of the stave's left end, or left of it, is
        // looked for at that end itself.
        if (P.left - L >= ld) {
            expected = P.left;
            if (head.correctionMode == 1) {
                const int v = r.drift;
                if (v != 0 && v != 32767)
                    expected = P.left - (std::abs(v / 2) + (sliceTopAt(r, P.left) - y0)) / v;
            } else if (R > L) {
                // The weights are taken at the corrected place, so the way back can be a column
                // off: the piece moved from 600 to 585 is expected at 585 + 14 = 599. The window's
                // margin absorbs this.
                expected = P.left + (r.leftEndOffset * std::max(0, R - P.left) +
                                     r.rightEndOffset * std::max(0, P.left - L)) /
                                        (R - L);
            }
        }
        const int width = P.right - P.left;
        // The window covers the piece's own columns and the expected place moved by the offset met
        // on the last stave with a stroke, so a steady error does not grow from stave to stave.
        int left = std::min<int>(P.left, expected + previousOffset - ld / 2);
        int right = std::max<int>(P.right, expected + width + previousOffset + ld / 2);
        // The window is moved by half the overlap and not narrowed: a right edge of 520 against a
        // neighbour at 510 moves both edges 5 columns left.
        if (j + 1 < BarlineCount(pieces) && right > pieces.slots[j + 1].left) {
            const int overlap = right - pieces.slots[j + 1].left;
            left -= overlap / 2;
            right -= overlap / 2;
        }
        if (j > 1 && left < pieces.slots[j - 1].right) {
            const int overlap = pieces.slots[j - 1].right - left;
            left += overlap / 2;
            right += overlap / 2;
        }
        TStaveSlice at;
        at.x = expected;
        GetStaveSliceAtX(at, r);
        const int lines = TStaveRecord::ValidLineCount(at);
        if (lines < 1)
            continue;
        // With fewer than four lines known, the stave may reach further than they do, so a line
        // distance is added above and below.
        const int extra = lines < 4 ? ld : 0;
        const int y1 = at.lineY[0], yn = at.lineY[lines - 1];
        TClampedProjection& p = Profile(0);
        if (!p.Columns(m_runs, left, y1 - u - extra, right, yn + u + extra))
            continue;
        const int X = p.maximum;
        const int d = m_dpi <= 192 ? -ld / 2 : ld / 2;
        // A tall column sets a threshold close under its own height, a short one gets one and a
        // half line distances. At 300 dpi with ld = 20 and u = 3, X = 90 gives 90 - 5 - 3 = 82,
        // while X = 50 gives 30.
        const int t = X > 2 * ld + d ? X - X / 16 - u : ld + ld / 2;
        int sx = 0, sw = 0;
        int kind = ClassifyJoiningLine(p, t, m_dpi, u, sx, sw);
        TBarlineList& list = m_barlines[std::size_t(s)];
        const int count = BarlineCount(list);
        // Skipped are places without a stroke, strokes of kind 4 that are too short, a start
        // within half a unit of the last barline listed, which is the same stroke met again, and a
        // list that is full.
        if (kind == 0 || (kind == 4 && X < 4 * ld - d) ||
            (count > 1 && 2 * std::abs(sx - list.slots[count - 1].left) < u) || count >= kBarlineSlots)
            continue;
        // A stroke starting well left of the stave is put on the stave's left end with a width of
        // its own.
        if (sx < L - u) {
            kind = 2;
            sx = L;
            sw = std::max(3, u);
        }
        TBarlineRecord rec{std::int16_t(sx), p.rect.top, std::int16_t(sx + sw), p.rect.bottom,
                           std::int16_t(kind)};
        int measure = ld;
        // Inside the stave, a stroke with no other piece within 2u has to pass the side test as
        // well. Beside a neighbour the test is left out, because the other stroke's ink would lie
        // in the columns it looks at.
        if (sx - L >= ld && R - (sx + sw) >= ld && !(r.rightEndFlags & (4 | 8))) {
            const bool neighbour =
                (j > 1 && std::abs(pieces.slots[j - 1].left - P.left) < 2 * u) ||
                (j + 1 < BarlineCount(pieces) && std::abs(pieces.slots[j + 1].left - P.left) < 2 * u);
            if (!neighbour) {
                measure = r.lineThickness / 8 + ld;
                TRect16 rect;
                SetRect16(rect, rec.left, rec.top, rec.right, rec.bottom);
                const int sides = TestBarlineSides(r, rect, measure);
                if (sides < 1)
                    continue;
                rec.kind = std::int16_t(rec.kind | 1);
            }
        }
        // This comes last and overrides the kinds given above: a stroke at the stave's start is
        // kind 8.
        if (sx < L + 2 * u)
            rec.kind = 8;
        found[s].added = true;
        found[s].record = rec;
        found[s].offset = sx - expected;
        found[s].expected = expected;
        found[s].measure = measure;
        previousOffset = found[s].offset;
        lastMeasure = measure;
    }
    // The strokes must line up once their common offset is taken out.
    int sum = 0, members = 0;
    // The first stave is left out of the mean and of the test. For a last measure of 20, a stroke
    // 15 columns off the mean drops the piece for the whole system.
    for (int s = first + 1; s < end; ++s)
        if (found[s].added)
            sum += found[s].offset, ++members;
    const int meanOffset = members > 0 ? sum / members : 0;
    for (int s = first + 1; s < end; ++s)
        if (found[s].added && 4 * std::abs(found[s].offset - meanOffset) >= 3 * lastMeasure)
            return;
    // Budgets: how many staves may show a stroke that does not run on.
    int B = n / 4, E = n / 4;
    bool allPass = true;
    for (int s = first; s < end; ++s) {
        if (!found[s].added)
            continue;
        // TestLineEndAbove and TestLineEndBelow read the current stave from the block, so it has
        // to be set before they are called.
        block->currentIndex = s;
        TStaveRecord& r = block->records[s];
        TBarlineList& list = m_barlines[std::size_t(s)];
        const TBarlineRecord& rec = found[s].record;
        const int D0 = found[s].measure;
        const int L = r.left, R = r.right;
        const int bandLeft = rec.left - D0 / 2, bandRight = rec.right + D0 / 2;
        if (r.rightEndFlags & 16) {
            B = n / 2 + n / 4;
            // A full-height dark band without a clean line in it (a thick-thin pair, a brace, a blot).
            const SystemPassBand stave = ClassifySystemPassBand(r, bandLeft, rec.top, bandRight, rec.bottom);
            if (stave.maximum > (rec.bottom - rec.top) - 2 * u && !stave.line)
                --B;
        }
        // Strokes near the stave's left end are not asked whether they run on.
        if (rec.left - L > 2 * D0) {
            const int count = BarlineCount(list);
            const bool lastNearEnd = R - rec.right < 4 * D0;
            const bool nearPrevious = count > 1 && std::abs(rec.left - list.slots[count - 1].left) < u;
            // Whether the stroke stops at the band's far end: it leaves the band unfilled, or fills it
            // without a line the classifier accepts (unless it closes the stave or doubles its neighbour).
            auto interrupted = [&](int top, int bottom) {
                const SystemPassBand band = ClassifySystemPassBand(r, bandLeft, top, bandRight, bottom);
                if (!band.filled)
                    return true;
                return !band.line && !(lastNearEnd || nearPrevious);
            };
            // The header's bottom and kind hold this stroke's result for the moment; they are
            // added to the counts in top and right only if the piece is accepted.
            list.slots[0].bottom = std::int16_t(interrupted(rec.top - D0, rec.bottom));
            list.slots[0].kind = std::int16_t(interrupted(rec.top, rec.bottom + D0));
            if (!LineRunsThroughStave(r, rec, D0)) {
                TRect16 rect;
                SetRect16(rect, rec.left, rec.top, rec.right, rec.bottom);
                // A join already flagged on that side counts as passed, so the pixel test is made
                // only without it.
                const bool above = (r.barlineFlags & 8) || TestLineEndAbove(rect);
                const bool below = (r.barlineFlags & 4) || TestLineEndBelow(rect);
                if (!above || !below) {
                    --B;
                    allPass = false;
                }
            }
        }
        if (m_dpi > 192) {
            TClampedProjection& p = Profile(1);
            // With five lines, the fullest column must hold more than lineThickness + 2 *
            // lineDistance, or the stave is charged to E.
            const int lines = std::max(1, TStaveRecord::ValidLineCount(r.slices[0]));
            if (p.Columns(m_runs, rec.left - u, rec.top, rec.right + u, rec.bottom) &&
                5 * p.maximum <= (r.lineThickness + 2 * r.lineDistance) * lines)
                --E;
        }
    }
    // B decides only once some stroke has failed at its ends; charges for dark bands alone leave
    // allPass true. E has to hold in either case.
    const bool accepted = (allPass || B >= 0) && E >= 0;
    for (int s = first; s < end; ++s) {
        TBarlineList& list = m_barlines[std::size_t(s)];
        if (accepted && found[s].added) {
            const int count = BarlineCount(list);
            if (count < kBarlineSlots) {
                list.slots[count] = found[s].record;
                SetBarlineCount(list, count + 1);
                list.slots[0].top = std::int16_t(list.slots[0].top + list.slots[0].bottom);
                list.slots[0].right = std::int16_t(list.slots[0].right + list.slots[0].kind);
            }
        }
        // Runs for refused pieces too, so that the next piece finds the header's scratch fields at
        // 0.
        list.slots[0].bottom = list.slots[0].kind = 0;
    }
}

// Tells how dark the band's fullest column is and whether a stroke stands in it. Where nothing can
// be projected the default band is returned. It overwrites Profile(2).
CPageRecognizer::SystemPassBand CPageRecognizer::ClassifySystemPassBand(const TStaveRecord& record, int left,
                                                                        int top, int right, int bottom)
{
    SystemPassBand band;
    TClampedProjection& p = Profile(2);
    if (!p.Columns(m_runs, left, top, right, bottom))
        return band;
    const int u = m_pageUnit;
    band.maximum = p.maximum;
    // Filled means that the fullest column misses less than one and a half units: with 100 rows
    // and u = 4 it needs more than 94.
    band.filled = 2 * p.maximum > 2 * (p.rect.bottom - p.rect.top) - 3 * u;
    int sx = 0, sw = 0;
    band.line =
        ClassifyMiddleStroke(p, p.maximum - 2 * u, (5 * record.lineThickness) / 4, u, false, sx, sw) != 0;
    return band;
}

// Tests whether the stroke goes on into the gap by D0 on the sides where it should. Where one side
// is white, the stroke may end there and must run on past the other; ink on both sides without a
// clean stroke through them gives false.
bool CPageRecognizer::LineRunsThroughStave(const TStaveRecord& record, const TBarlineRecord& rec, int D0)
{
    const int u = m_pageUnit;
    const int left = rec.left - D0 / 2, right = rec.right + D0 / 2;
    const bool joinedAbove = record.systemFlags & kStaveJoinedAbove;
    const bool joinedBelow = record.systemFlags & kStaveJoinedBelow;
    auto clean = [&](int top, int bottom) {
        const SystemPassBand band = ClassifySystemPassBand(record, left, top, right, bottom);
        return band.filled && band.line;
    };
    if (joinedAbove && joinedBelow && clean(rec.top - D0 - u, rec.bottom + D0 + u))
        return true;
    // Less than one unit of ink in the fullest column still counts as white, so specks do not
    // matter. A band that cannot be projected is not taken as white.
    auto empty = [&](int top, int bottom) {
        TClampedProjection& p = Profile(2);
        return p.Columns(m_runs, rec.left, top, rec.right, bottom) && p.maximum < u;
    };
    if (empty(rec.top - u - D0, rec.top - u))
        return clean(rec.top, rec.bottom + D0);
    if (empty(rec.bottom + u, rec.bottom + u + D0))
        return clean(rec.top - D0, rec.bottom);
    return false;
}

// Tells a barline from a stem or another upright by what surrounds it: 1 passes, and the caller
// refuses 0 and -1 alike.
int CPageRecognizer::TestBarlineSides(const TStaveRecord& record, const TRect16& rect, int W)
{
    (void)W;
    const int u = m_pageUnit, ld = record.lineDistance;
    const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
    TClampedProjection& q = Profile(2);
    auto emptyRow = [&](int l, int t, int r, int b) { return !q.Rows(m_runs, l, t, r, b) || q.minimum == 0; };
    auto colMax = [&](int l, int t, int r, int b) { return q.Columns(m_runs, l, t, r, b) ? q.maximum : 0; };
    const int er = x1 + std::max(2, u / 2);
    // A blank row is asked for near the top end and near the bottom end. Without one, ink goes on
    // from the stroke's end without a break, as it would into a head, a beam or a word.
    if (!emptyRow(x0 - u, y0 - 8 * u, er, y0 + u) || !emptyRow(x0 - u, y1 - u, er, y1 + 8 * u))
        return -1;
    if (m_dpi <= 192)
        return 1;
    // The columns of the stroke are inked to within one unit of the whole height above or below
    // it: the stroke runs on past the stave.
    if ((u + ld) - colMax(x0, y0 - u - ld, x1, y0) <= u || (u + ld) - colMax(x0, y1, x1, y1 + u + ld) <= u)
        return 0;
    if (TestStrokeSides(record, rect, ld) != 1)
        return 0;
    const int qh = (y1 - y0) / 4;
    const int K = colMax(x0, y0, x1, y1);
    int score = 0;
    // In the lowest and the topmost quarter alike, the stroke must stand out by at least u from
    // the palest column of a window half a unit wider on both sides.
    for (const int top : {y1 - qh, y0}) {
        if (qh - K <= 2 * u) {
            if (!q.Columns(m_runs, x0 - u / 2, top, x1 + u / 2, top + qh) || q.maximum - q.minimum < u)
                return 0;
            score += q.maximum - q.minimum;
        } else {
            score += qh;
        }
    }
    return score >= u ? 1 : 0;
}

// Compares the palest columns beside the stroke with the stave's line ink and with each other. 1
// means that the stroke stands free; 0, -1 and -2 are refusals. It uses Profile(3), so the
// Profile(2) of TestBarlineSides is left alone.
int CPageRecognizer::TestStrokeSides(const TStaveRecord& record, const TRect16& rect, int p)
{
    const int u = m_pageUnit, ld = record.lineDistance, w = record.lineThickness;
    const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
    TClampedProjection& q = Profile(3);
    auto colMin = [&](int l, int t, int r, int b) { return q.Columns(m_runs, l, t, r, b) ? q.minimum : 0; };
    auto colMax = [&](int l, int t, int r, int b) { return q.Columns(m_runs, l, t, r, b) ? q.maximum : 0; };
    // The least of the columns is taken, since a note beside the stroke must not count as long as
    // one column next to it is clear. The rows start and end a unit inside the stroke.
    const int sl = colMin(x0 - 2 * u, y0 + u, x0, y1 - u), sr = colMin(x1, y0 + u, x1 + 2 * u, y1 - u);
    const int larger = std::max(sl, sr);
    if (larger > w) {
        // Slightly more ink than the lines account for: with w = 10, a side of 11 to 15 rows gives
        // -2.
        if (2 * larger < 2 * w + w + 1)
            return -2;
        if (std::abs(sl - sr) < u)
            return -1;
    }
    const int D = std::abs(sl - sr);
    if (D >= u) {
        // At the stave's right end the lines stop, so the two sides differ by nature; there the
        // stroke's own height decides.
        if (std::abs(x1 - record.right) < 2 * u)
            return 2 * colMax(x0 - u / 2, y0, x1 + u / 2, y1) > 3 * w + 2 * p ? 1 : 0;
        if (2 * D > 3 * u && larger > w - D / 4 - u)
            return 0;
    }
    const int middle = (y0 + y1) / 2;
    const int ul = colMin(x0 - u, y0, x0, middle), ur = colMin(x1, y0, x1 + u, middle);
    const int uk = colMax(x0, y0, x1, middle);
    if (std::abs(ul - ur) > 3 * u)
        return 0;
    // A difference between 2u and 3u is let pass only for a stroke about four line distances high,
    // the height of a five-line stave.
    if (std::abs(ul - ur) > 2 * u &&
        std::abs(colMax(x0 - u / 2, y0 - 2 * u, x1 + u / 2, y1 + 2 * u) - 4 * ld) > u)
        return 0;
    if (uk - std::max(ul, ur) < 2 * u)
        return 0;
    // The lower half is held to the line thickness and not to the page unit, which makes it a
    // different test from that of the upper half.
    const int ll = colMin(x0 - u, middle, x0, y1), lr = colMin(x1, middle, x1 + u, y1);
    const int lk = colMax(x0, middle, x1, y1);
    if (std::abs(ll - lr) > w / 2 || lk - std::max(ll, lr) <= w / 2)
        return 0;
    return 1;
}

namespace {

// Whether some column of the band holds more than share x its height.
struct BandTest
{
    const CRunLengthImage& image;
    // Shared by all the tests: each call overwrites the result of the one before, so q must be
    // read before the next call.
    TClampedProjection& q;
    bool filled(int l, int t, int r, int b, int numerator, int denominator) const
    {
        if (!q.Columns(image, l, t, r, b))
            return false;
        // The share is taken of the band as clipped, not as asked for. For 1/4 of 40 rows, 11
        // inked rows pass and 10 do not.
        return q.maximum * denominator > (q.rect.bottom - q.rect.top) * numerator;
    }
    bool filledAtLeast(int l, int t, int r, int b, int numerator, int denominator) const
    {
        if (!q.Columns(image, l, t, r, b))
            return false;
        return q.maximum * denominator >= (q.rect.bottom - q.rect.top) * numerator;
    }
    // A band that cannot be projected counts as having an empty row, while the filled tests call
    // it unfilled.
    bool emptyRow(int l, int t, int r, int b) const { return !q.Rows(image, l, t, r, b) || q.minimum == 0; }
    int minimum(int l, int t, int r, int b) const { return q.Columns(image, l, t, r, b) ? q.minimum : 0; }
};

} // namespace

// Returns 1 where the stroke's upper end can belong to a barline, 0 where something else seems to
// hang on it. The stave is the block's current one, so the caller must have set currentIndex;
// without a stave the answer is 1.
int CPageRecognizer::TestLineEndAbove(const TRect16& rect)
{
    const TStaveRecord* r = m_staveBlock ? m_staveBlock->Current() : nullptr;
    if (!r)
        return 1;
    const int u = m_pageUnit, ld = r->lineDistance;
    const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
    const BandTest band{m_runs, Profile(3)};
    // At low resolution a blank row just above the stroke is enough, or no column filling more
    // than a quarter of the two line distances above.
    if (m_dpi <= 192)
        return band.emptyRow(x0 - ld, y0 - 2 * u, x1 + ld, y0) ||
                       !band.filled(x0 - u, y0 - 2 * ld - u, x1 + u, y0 - u, 1, 4)
                   ? 1
                   : 0;
    // The stroke goes on upwards if it fills half of three bands of growing height and no blank
    // row parts it from the stave. It must then also reach four line distances below, with fifteen
    // sixteenths inked.
    const bool runsOn = band.filled(x0 - u, y0 - ld, x1 + u, y0, 1, 2) &&
                        band.filled(x0 - u, y0 - 2 * ld - u, x1 + u, y0 - u, 1, 2) &&
                        band.filled(x0 - u, y0 - 4 * ld - u, x1 + u, y0 - u, 1, 2) &&
                        !band.emptyRow(x0 - ld, y0 - 2 * u, x1 + ld, y0 + 2 * u);
    if (runsOn)
        return band.filledAtLeast(x0 - u, y0 - u, x1 + u, y1 + 4 * ld, 15, 16) ? 1 : 0;
    // Without a join to the stave below there is nothing the stroke would have to reach, so its
    // end is accepted.
    if (!(r->barlineFlags & 4))
        return 1;
    const int h = (y1 + 3 * ld) - (y0 + ld);
    // About three eighths of the height may be missing: for h = 160, 160 - 20 - 40 = 100 rows are
    // enough.
    if (h > 0 && band.q.Columns(m_runs, x0 - u, y0 + ld, x1 + u, y1 + 3 * ld) &&
        band.q.maximum >= h - (h + 4) / 8 - (h + 2) / 4)
        return 1;
    const int middle = (x0 + x1) / 2;
    // Similar palest columns in the left and right halves mean no one-sided ink such as a head or
    // flag; the stroke then gets the strict test downwards. Otherwise the end is refused.
    if (std::abs(band.minimum(x0 - 2 * u, y0 - ld / 2, middle, y1 + ld / 2) -
                 band.minimum(middle, y0 - ld / 2, x1 + 2 * u, y1 + ld / 2)) <= 4 * u)
        return band.filledAtLeast(x0 - u, y0 - u, x1 + u, y1 + 4 * ld, 15, 16) ? 1 : 0;
    return 0;
}

// TestLineEndAbove turned upside down: the bands lie below the stroke, the strict test looks four
// line distances up, and the join asked for is the one to the stave above, bit 8.
int CPageRecognizer::TestLineEndBelow(const TRect16& rect)
{
    const TStaveRecord* r = m_staveBlock ? m_staveBlock->Current() : nullptr;
    if (!r)
        return 1;
    const int u = m_pageUnit, ld = r->lineDistance;
    const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
    const BandTest band{m_runs, Profile(3)};
    if (m_dpi <= 192)
        return band.emptyRow(x0 - ld, y1, x1 + ld, y1 + 2 * u) ||
                       !band.filled(x0 - u, y1 + u, x1 + u, y1 + 2 * ld + u, 1, 4)
                   ? 1
                   : 0;
    const bool runsOn = band.filled(x0 - u, y1, x1 + u, y1 + ld, 1, 2) &&
                        band.filled(x0 - u, y1 + u, x1 + u, y1 + 2 * ld + u, 1, 2) &&
                        band.filled(x0 - u, y1 + u, x1 + u, y1 + 4 * ld + u, 1, 2) &&
                        !band.emptyRow(x0 - ld, y1 - 2 * u, x1 + ld, y1 + 2 * u);
    if (runsOn)
        return band.filledAtLeast(x0 - u, y0 - 4 * ld, x1 + u, y1 + u, 15, 16) ? 1 : 0;
    if (!(r->barlineFlags & 8))
        return 1;
    // The band goes from three line distances above the stroke to one above its lower end, so it
    // measures the part towards the stave above.
    const int h = (y1 - ld) - (y0 - 3 * ld);
    if (h > 0 && band.q.Columns(m_runs, x0 - u, y0 - 3 * ld, x1 + u, y1 - ld) &&
        band.q.maximum >= h - (h + 4) / 8 - (h + 2) / 4)
        return 1;
    const int middle = (x0 + x1) / 2;
    if (std::abs(band.minimum(x0 - 2 * u, y0 - ld / 2, middle, y1 + ld / 2) -
                 band.minimum(middle, y0 - ld / 2, x1 + 2 * u, y1 + ld / 2)) <= 4 * u)
        return band.filledAtLeast(x0 - u, y0 - 4 * ld, x1 + u, y1 + u, 15, 16) ? 1 : 0;
    return 0;
}
