// Measure columns from the barline lists: the lists of a system made to agree, close lines merged into
// double, final and repeat barlines, and the page result's lines split at every boundary.
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"

#include "elements/BarlineChunk.h"
#include "recognition/run/RecogPageResult.h"
#include "score/LegacyBarlineCode.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// The lists of one system are walked together, slot j by slot j: the leftmost line found at j is
// compared with slot j of every stave, then dropped, kept, or copied into the lists that lack it.
// The walk starts at 1 because slot 0 holds no barline here. Afterwards the lists are cut to one
// length and the staves vote on the kind of each line.
int CPageRecognizer::AlignSystemBarlines(TStaveBlock& block, TBarlineList* table)
{
    if (!table)
        return 1;
    const int u = m_pageUnit;
    const int count = block.ValidCount();
    int T = 5 * u;
    for (int f = 0; f < count;) {
        int end = f + 1;
        while (end < count && (block.records[end - 1].systemFlags & kStaveJoinedBelow))
            ++end;
        const int n = end - f;
        // Tall systems raise the tolerance above five page units: eight staves give 4 + 2 = 6,
        // while seven give 3 + 1 = 4 and leave it at five.
        T = std::max(T, (n / 2 + n / 4) * u);
        auto list = [&](int s) -> TBarlineList& { return table[std::size_t(s)]; };
        auto longest = [&] {
            int k = 1;
            for (int s = f; s < end; ++s)
                k = std::max(k, BarlineCount(list(s)));
            return k;
        };
        // K bounds j, so it is taken again after each insert or removal; a stale value would end
        // the walk early or run it past the lists.
        int K = longest();
        for (int j = 1; j < K;) {
            int m = 32767, d = 32767, g = 0;
            for (int s = f; s < end; ++s) {
                const TBarlineList& l = list(s);
                if (j >= BarlineCount(l))
                    continue;
                m = std::min<int>(m, l.slots[j].left);
                if (j > 1) {
                    d = std::min(d, std::abs(m - l.slots[j - 1].left));
                    g += l.slots[j].left - l.slots[j - 1].right;
                }
            }
            // Half the mean gap to the line before, rounded. Two staves with gaps of 10 and 14
            // give (24 + 2 + 1) / 2 = 13 and then 13 / 2 = 6, so 2 * h in the test below stands
            // for the whole mean gap.
            const int h = ((g + n + 1) / 2) / n;
            // A line that half the staves or fewer find is a stem or a glyph crossing a stave, not a
            // barline; one that most find goes into every list.
            int c = 0;
            for (int s = f; s < end; ++s)
                c += std::abs(m - list(s).slots[j].left) < T;
            // With four staves, two matches drop the line and three keep it. The second test also
            // drops a line that comes within T of the line before it in some stave although the
            // mean gap is wider than T.
            if (2 * c <= n || (d < T && 2 * h > T)) {
                for (int s = f; s < end; ++s) {
                    TBarlineList& l = list(s);
                    if (j < BarlineCount(l) && std::abs(l.slots[j].left - m) < T)
                        RemoveBarlineSlot(l, j);
                }
                // j stays where it is, so that the line now in the freed slot is judged next. The
                // stave that supplied m is at distance 0 from it, so with a positive tolerance
                // each such round shortens at least one list and the walk ends.
                K = longest();
                continue;
            }
            if (c >= n && m > 0) {
                ++j;
                continue;
            }
            if (m > 0) {
                for (int s = f; s < end; ++s) {
                    TBarlineList& l = list(s);
                    if (std::abs(l.slots[j].left - m) <= T)
                        continue;
                    const int before = BarlineCount(l);
                    if (j < before) {
                        // A full list takes no more barlines: the insert is dropped.
                        if (!InsertBarlineSlot(l, j))
                            continue;
                    } else if (before < kBarlineSlots && j == before) {
                        // The list ends just before j, so raising its count appends the slot that
                        // is filled below. A list that ends earlier is passed over, since an
                        // append there would land at the wrong index.
                        SetBarlineCount(l, before + 1);
                    } else {
                        continue;
                    }
                    l.slots[j].left = std::int16_t(m);
                    l.slots[j].right = std::int16_t(m + u);
                }
                K = longest();
                ++j;
                continue;
            }
            for (int s = f; s < end; ++s)
                RemoveBarlineSlot(list(s), j);
            K = longest();
            ++j;
        }
        int smallest = kBarlineSlots;
        for (int s = f; s < end; ++s)
            smallest = std::min(smallest, BarlineCount(list(s)));
        // Later steps address one barline by the same index in every stave, so lines beyond the
        // shortest list are cut off.
        for (int s = f; s < end; ++s)
            SetBarlineCount(list(s), smallest);
        for (int j = 1; j < smallest; ++j) {
            int bins[256] = {};
            for (int s = f; s < end; ++s)
                ++bins[list(s).slots[j].kind & ~(4 | 8) & 255];
            int best = -1;
            for (int s = f; s < end; ++s) {
                // Bits 4 and 8 are left out of the vote, so staves that differ only in these still
                // count as agreeing. On a tie the value met first, from the upper stave, wins.
                const int v = list(s).slots[j].kind & ~(4 | 8) & 255;
                if (best < 0 || bins[v] > bins[best])
                    best = v;
            }
            for (int s = f; s < end; ++s) {
                TBarlineRecord& r = list(s).slots[j];
                // The mask 204 keeps a stave's own bits 4, 8, 64 and 128; the rest come from the
                // vote. With kinds 2, 2 and 22, the votes are 2, 2 and 18, so 2 wins and the third
                // becomes 4 | 2 = 6: it keeps its thick bit and loses its dots.
                r.kind = std::int16_t((r.kind & 204) | best);
            }
        }
        f = end;
    }
    return 1;
}

namespace {

// How far (in line distances) from a line's start its clef, key and time signatures may reach.
constexpr int kOpeningLineDistances = 16;

// The barline code of a close pair of lines with kinds a then b.
int pairCode(int a, int b, int gap, int u)
{
    const bool aThin = a & 2, aThick = a & 4, bThin = b & 2, bThick = b & 4;
    const bool aDots = a & 16, bDots = b & 16;
    // A thick and thin pair looks for dots only on its thin line, the outer side of a repeat. Two
    // thick or two thin lines may have them on either side or both.
    if (aThick && bThin)
        return bDots ? 136 : 131;
    if (aThin && bThick)
        return aDots ? 137 : 132;
    if (aThick && bThick)
        return aDots && bDots ? 145 : aDots ? 144 : bDots ? 143 : 131;
    // Repeat dots tell a repeat whatever width the lines were classed as (a thick line of a small stave
    // can be classed thin).
    if (aThin && bThin && 2 * gap < 8 * u + u)
        return aDots && bDots ? 139 : bDots ? 136 : aDots ? 137 : 131;
    // Reached by two thin lines at least four and a half units apart, or when a line is classed
    // neither thin nor thick. With u = 4 a gap of 17 still makes a pair (34 < 36), and 18 does
    // not.
    return 128;
}

} // namespace

// Each system's lists are first made to agree, then read through index j while the merged lines
// are written back through index m. The same walk adds each boundary once to the page result,
// which splits the line there. Stave-start lines are put in last, because they shift the slots
// this walk depends on.
int CPageRecognizer::BuildMeasureColumns(TStaveBlock& block, TBarlineList* table, int /*flag*/,
                                         CRecogPageResult& result)
{
    if (!table)
        return 1;
    AlignSystemBarlines(block, table);
    result.ResetCursor(0);
    if (!result.SelectSystem(0, 0)) {
        AddStaveStartBarlines(table, result);
        return 1;
    }
    const int u = m_pageUnit;
    const int count = block.ValidCount();
    do {
        const TRecogLineGroup* group = result.GetLineGroup(0);
        // In a do-while loop, continue goes to the condition, so a skipped group still moves the
        // cursor on to the next system.
        if (!group || group->Count() < 1)
            continue;
        struct Member
        {
            TRecogStaveEntry* entry;
            TBarlineList* list;
            int left;
        };
        std::vector<Member> staves;
        for (int k = 0; k < group->Count(); ++k) {
            TRecogStaveEntry* entry = group->At(k);
            if (!entry || entry->staveNumber < 0 || entry->staveNumber >= count)
                continue;
            staves.push_back(
                {entry, &table[std::size_t(entry->staveNumber)], block.records[entry->staveNumber].left});
        }
        if (staves.empty())
            continue;
        const int n = int(staves.size());
        TBarlineList& first = *staves[0].list;
        // The first stave's count steers the walk. The other lists may be shorter, so each loop
        // checks the stave's own count before it reads a slot.
        const int countF = BarlineCount(first);
        // Leading lines: those left of the stave start.
        int j0 = 1;
        for (; j0 < countF; ++j0) {
            bool leading = false;
            for (const Member& s : staves)
                leading = leading || (j0 < BarlineCount(*s.list) && s.list->slots[j0].right < s.left - 2 * u);
            if (!leading)
                break;
        }
        // Slot 0 is no barline: its right field stores the index of the first line that is not a
        // leading one. AddStaveStartBarlines raises it when it inserts a line in front.
        for (const Member& s : staves)
            s.list->slots[0].right = std::int16_t(j0);
        // The line at the stave start stands at the stave's left edge.
        if (countF > 1 && j0 < countF && first.slots[1].left - staves[0].left < 4 * u) {
            for (const Member& s : staves) {
                TBarlineList& l = *s.list;
                if (j0 >= BarlineCount(l))
                    continue;
                TBarlineRecord& r = l.slots[j0];
                const int X = s.entry->left;
                const int w = r.right - r.left + 1;
                // A narrow line is widened about the stave's edge, with one extra unit on the
                // left. For u = 4 and w = 3, p is (8 - 3 + 1) / 2 = 3, so the line runs from X - 7
                // to X + 6.
                if (w < 2 * u) {
                    const int p = (2 * u - w + 1) / 2;
                    r.left = std::int16_t(X - u - p);
                    r.right = std::int16_t(X + w + p);
                } else {
                    r.left = std::int16_t(X);
                    r.right = std::int16_t(X + w);
                }
                r.top = l.slots[1].top;
                r.bottom = l.slots[1].bottom;
            }
            ++j0;
        }
        while (j0 < countF) {
            int largest = 0, wide = 0;
            for (const Member& s : staves) {
                const TBarlineList& l = *s.list;
                if (j0 >= BarlineCount(l))
                    continue;
                const int gap = std::abs(l.slots[j0].left - l.slots[j0 - 1].right);
                largest = std::max(largest, gap);
                wide += gap >= 3 * u;
            }
            // Lines crowded against the one before are passed over until a real measure's width
            // opens. A gap of five units in one stave is enough; between three and five, more than
            // (n + 2) / 4 staves must show it, which is two of four.
            if (largest >= 3 * u && (largest >= 5 * u || wide > (n + 2) / 4))
                break;
            ++j0;
        }
        // j reads one line ahead, so that slot j - 1 can be judged with its successor. m is the
        // next slot to write and stays below j, so no unread line is overwritten.
        int m = j0, j = j0 + 1;
        bool split = false;
        while (j < countF) {
            bool pair = false;
            bool reference = true;
            for (const Member& s : staves) {
                TBarlineList& l = *s.list;
                const int c = BarlineCount(l);
                if (j >= c)
                    continue;
                auto gapLeft = [&](int a, int b) { return l.slots[b].left - l.slots[a].left; };
                // When three lines stand close together, j moves to the last of them so that they
                // are merged as one. j is shared, so this step taken for one stave holds for the
                // staves after it.
                if (j >= 3 && j + 1 < c && gapLeft(j - 1, j) < 8 * u && gapLeft(j, j + 1) < 8 * u)
                    ++j;
                if (j >= c)
                    continue;
                int left = 0, right = 0, code = 128;
                const TBarlineRecord& a = l.slots[j - 1];
                const TBarlineRecord& b = l.slots[j];
                // All three lines become one boundary from the first one's left to the last one's
                // right. Only thin, thick, thin gets its own code; other mixtures keep 128.
                if (j >= 3 && gapLeft(j - 2, j - 1) < 8 * u && gapLeft(j - 1, j) < 8 * u) {
                    left = l.slots[j - 2].left;
                    right = b.right;
                    if ((l.slots[j - 2].kind & 6) == 2 && (a.kind & 6) == 4 && (b.kind & 6) == 2)
                        code = 140;
                    pair = true;
                } else if (gapLeft(j - 1, j) < 8 * u) {
                    left = a.left;
                    right = b.right;
                    code = pairCode(a.kind, b.kind, b.left - a.right, u);
                    pair = true;
                } else {
                    // The next line is too far off to belong to this one, so only slot j - 1 is
                    // closed here and slot j is judged in the next round.
                    left = a.left;
                    right = a.right;
                    code = (a.kind & (2 | 4)) ? 129 : 128;
                }
                int rl = left - s.entry->left, rr = right - s.entry->left;
                // Only the first stave that has this line adds a barline to the result, as one
                // boundary splits the whole system; the other staves just update their lists.
                if (reference) {
                    reference = false;
                    // Only the first boundary of a line can open it, and only within 16 line
                    // distances of its start: 160 columns where the distance is 10.
                    const bool nearStart = !split && rl < kOpeningLineDistances * s.entry->lineDistance;
                    // A thick line right after the clef and key, alone or then a thin one, is a start repeat
                    // whose dots or thin line a poor scan lost.
                    const bool thickFirst = pair ? code == 131 && (a.kind & 4) && (b.kind & 2) : (a.kind & 4);
                    if (nearStart && thickFirst)
                        code = 136;
                    const std::int32_t kind = MapLegacyBarlineCode(code);
                    // A start repeat right after the line's clef and key signature opens the line's first
                    // measure; it does not close a measure of its own.
                    const bool opening = kind == CBarlineChunk::kLeftRepeat && nearStart;
                    CBarlineChunk* barline = result.AddBarline(0, opening ? 0 : rl);
                    split = true;
                    if (barline && kind != CBarlineChunk::kSingle)
                        barline->SetParamDirect(CBarlineChunk::kParamKind, kind);
                }
                // The stored span is widened, not the barline already added. With u = 4 and a
                // width of 3, p is 3, so the left edge moves out by 7 and the right by 3.
                if (rr - rl < 2 * u) {
                    const int p = (2 * u - (rr - rl) + 1) / 2;
                    rl -= u + p;
                    rr += p;
                }
                TBarlineRecord& out = l.slots[m];
                const std::int16_t top = a.top, bottom = a.bottom;
                out.left = std::int16_t(rl + s.entry->left);
                out.right = std::int16_t(rr + s.entry->left);
                out.top = top;
                out.bottom = bottom;
            }
            // A pair has used up slot j as well, so j skips one more; otherwise its second line
            // would be read again as a boundary of its own.
            j += 1 + (pair ? 1 : 0);
            ++m;
        }
        // j equals the count only when the last line was not taken into a pair; after a closing
        // pair it is one past it. The loop above needs a successor, so a lone last line is handled
        // here.
        if (j == countF) {
            bool reference = true;
            for (const Member& s : staves) {
                TBarlineList& l = *s.list;
                if (j - 1 >= BarlineCount(l) || m >= kBarlineSlots)
                    continue;
                TBarlineRecord r = l.slots[j - 1];
                // A line within an eighth of the stave's height of its end is centred on that end
                // and adds no barline to the result. For a height of 40 it must be less than 5
                // columns away.
                if (8 * std::abs(r.right - s.entry->right) < s.entry->Height()) {
                    const int half = (r.right - r.left) / 2;
                    r.left = std::int16_t(s.entry->right - half);
                    r.right = std::int16_t(s.entry->right + half);
                } else if (reference) {
                    // A last line short of the stave's end (a line that ends without a barline) still
                    // closes a measure.
                    result.AddBarline(0, r.left - s.entry->left);
                }
                reference = false;
                l.slots[m] = r;
            }
            ++m;
        }
        // m counts slot 0 too, so it is the new list length. It is capped because it was raised
        // even where a full table took no line.
        for (const Member& s : staves)
            SetBarlineCount(*s.list, std::min(m, kBarlineSlots));
    } while (result.SelectSystem(0, CRecogPageResult::kNext));
    AddStaveStartBarlines(table, result);
    return 1;
}

// Two passes over all lines: the first inserts a line at the left edge of staves whose first
// barline stands well inside, the second removes slot 1 where slot 2 already lies at the stave's
// start. The cursor is reset for each pass and again at the end, so the caller finds it at the
// beginning.
void CPageRecognizer::AddStaveStartBarlines(TBarlineList* table, CRecogPageResult& result)
{
    if (!table || !m_staveBlock)
        return;
    const int u = m_pageUnit;
    const int count = m_staveBlock->ValidCount();
    for (int pass = 0; pass < 2; ++pass) {
        result.ResetCursor(0);
        for (int line = 0; result.SelectSystem(0, line); ++line) {
            const TRecogLineGroup* group = result.GetLineGroup(0);
            for (int k = 0; group && k < group->Count(); ++k) {
                const TRecogStaveEntry* entry = group->At(k);
                if (!entry || entry->staveNumber < 0 || entry->staveNumber >= count)
                    continue;
                TBarlineList& l = table[std::size_t(entry->staveNumber)];
                const int c = BarlineCount(l);
                if (pass == 0) {
                    if (c < 2 || l.slots[1].left <= entry->left + m_dpiSixth)
                        continue;
                    // Copied before the insert, which changes slot 1; the new line takes its
                    // height and kind from this one.
                    const TBarlineRecord former = l.slots[1];
                    // A full list takes no more barlines: the insert is dropped.
                    if (!InsertBarlineSlot(l, 1))
                        continue;
                    const int left = m_staveBlock->records[entry->staveNumber].left;
                    l.slots[1] = {std::int16_t(left), former.top, std::int16_t(left + u), former.bottom,
                                  former.kind};
                    // Slot 0 stores an index into the list, and the insert has moved the lines
                    // behind it up by one.
                    l.slots[0].right = std::int16_t(l.slots[0].right + 1);
                } else if (c >= 3 && l.slots[2].left < entry->left + 4 * u) {
                    // Slot 2 starts within four units of the stave's left edge and serves as the
                    // start line, so the one before it goes. At least three slots are needed, or
                    // slot 2 would not be a line of this list.
                    RemoveBarlineSlot(l, 1);
                }
            }
        }
    }
    result.ResetCursor(0);
}
