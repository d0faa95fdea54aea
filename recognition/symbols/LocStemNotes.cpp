// The note-head search of a stem: candidate boxes on the staff positions beside it, the heads the shape
// tests accept among them, the duplicates the chord cannot hold, then accidentals, dots and flags.

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/FuzzyScore.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemHeads.h"
#include "recognition/symbols/StemLedgers.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <cstdlib>

namespace {

int heldNotes(const CLocStem& stem)
{
    return std::clamp(stem.headCount, 0, kMaxStemHeads);
}

int centreOf(const TLocNote& note)
{
    return (note.rect.top + note.rect.bottom) / 2;
}

// Removes the notes whose flag is set (slot order kept).
void removeFlagged(CLocStem& stem, const bool* drop)
{
    for (int i = heldNotes(stem) - 1; i >= 0; --i)
        if (drop[i])
            stem.RemoveHead(i);
}

// Picks the better of two notes not yet accepted: the higher score; on equal scores the majority kind,
// and between filled notes the one farther from the stem's free end.
bool betterNote(const TLocNote& a, const TLocNote& best, int direction, int majority)
{
    if (std::abs(a.score - best.score) >= 0.001)
        return a.score > best.score;
    if (a.kind == best.kind)
        return a.kind == kHeadFilled &&
               (direction > 0 ? a.position > best.position : a.position < best.position);
    return a.kind == majority;
}

// The staff positions of a five-line stave's top and bottom lines.
constexpr int kTopLine = 136, kBottomLine = 128;

// A head a line or more beyond a five-line stave stands on ledger lines that reach it: the stem's
// farthest one lies within three quarters of a space of its middle. A letter's bowl at the far end of a
// note's stem (a dynamic's p set against it, a lyric's or chord name's letter) has none.
bool offLedgers(const TLocNote& note, const TRect32& ledgers, int space)
{
    const int reach = 3 * space / 4, c = centreOf(note);
    const bool none = ledgers.bottom <= ledgers.top;
    if (note.position >= kTopLine + 2)
        return none || ledgers.top > c + reach;
    if (note.position <= kBottomLine - 2)
        return none || ledgers.bottom - 1 < c - reach;
    return false;
}

} // namespace

int CLocStem::FindNoteTries(const TStaveContext& context)
{
    tryCount = 0;
    if (!m_owner || !context.stave || context.stave->ValidSliceCount() < 1)
        return 0;
    const CRunLengthImage& runs = m_owner->Recognizer().GetRunLengthImage();
    TStaveSlice slice;
    slice.x = (stem.left + 1 + stem.right) / 2;
    GetStaveSliceAtX(slice, *context.stave);
    const int lines = std::min(TStaveRecord::ValidLineCount(slice), 5);
    const int s = lines > 1 ? (slice.lineY[lines - 1] - slice.lineY[0] + 2) / (lines - 1) : 0;
    const int w = 9 * context.first.mean / 8;
    if (w <= 2 || s - 2 <= 2)
        return 0;
    TStaffPositions at;
    MeasureStemLedgers(runs, *this, context, &at);
    // Heads lie between the stem's ends, a little beyond them, and never across the beams at an end.
    const int m = (context.height + 4) / 8;
    int near = stem.top - m, far = stem.bottom + m;
    const TLocStemEnd& top = ends[0];
    const TLocStemEnd& bottom = ends[1];
    if (top.left > 0)
        near = std::max(near, top.lastLeftY + top.pitch / 2);
    if (top.right > 0)
        near = std::max(near, top.lastRightY + top.pitch / 2);
    if (bottom.left > 0)
        far = std::min(far, bottom.lastLeftY + bottom.pitch / 2);
    if (bottom.right > 0)
        far = std::min(far, bottom.lastRightY + bottom.pitch / 2);
    const TPageBitmapInfo& page = runs.GetInfo();
    for (int side = 0; side < 2; ++side) {
        const int left = side == 0 ? std::max(0, stem.left - w) : stem.right;
        const int right = side == 0 ? stem.left : std::min<int>(page.width, stem.right + w);
        if (right <= left)
            continue;
        // A sloped beam on this side comes nearer the heads across a head's width: the limits hold where
        // it stands at the far side of the box too.
        int low = near, high = far;
        const int across = side == 0 ? -w : w;
        if (side == 0 ? top.left > 0 : top.right > 0)
            low = std::max(low, (side == 0 ? top.lastLeftY : top.lastRightY) + top.pitch / 2 +
                                    int(top.slope * across));
        if (side == 0 ? bottom.left > 0 : bottom.right > 0)
            high = std::min(high, (side == 0 ? bottom.lastLeftY : bottom.lastRightY) + bottom.pitch / 2 +
                                      int(bottom.slope * across));
        int first = 0;
        while (first < at.count && at.rows[first] < low)
            ++first;
        if (first >= at.count)
            continue;
        // False once the box would leave the page: the walk ends there.
        const auto add = [&](int centre, int height, int code) {
            const int boxTop = centre - height / 2, boxBottom = boxTop + height;
            if (height < 1 || boxBottom > int(page.height))
                return false;
            if (tryCount >= kMaxNoteTries)
                throw CLocExc_NoEmptyNoteTry();
            tries[tryCount++] = TLocNoteTry{TRect32{left, std::max(boxTop, 0), right, boxBottom}, side, code};
            return true;
        };
        const int y = at.rows[first], code = at.topCode - 2 * first;
        const int d = first > 0 ? y - at.rows[first - 1] : s;
        if (low < y - 3 * s / 4 && !add(y - d / 2, d - 2, code + 1))
            continue;
        // The line itself when it lies more than a quarter space below the limit, or half a space below a
        // beam's (a head on a line nearer would cross it: a sixteenth's short beam lying on the line then
        // passes for a head), then space and line in turn downward.
        bool onLine = y - low > (low > stem.top - m ? s / 2 : s / 4);
        for (int i = first; i < at.count;) {
            const int row = at.rows[i];
            const int next = i + 1 < at.count ? at.rows[i + 1] : row + s;
            const int height = (7 * (next - row) + 4) / 8;
            const int centre = onLine ? row : (row + next) / 2;
            if (centre >= high - height / 4 || !add(centre, height, at.topCode - 2 * i - (onLine ? 0 : 1)))
                break;
            if (!onLine)
                ++i;
            onLine = !onLine;
        }
    }
    return tryCount;
}

int CLocStem::NoteDirection() const
{
    if (ends[0].HasBeams())
        return 1;
    bool left = false, right = false;
    for (int i = 0; i < heldNotes(*this); ++i)
        (heads[i].leftOfStem ? left : right) = true;
    if (ends[1].HasBeams() || !left)
        return -1;
    if (left && right)
        return headBox.top - stem.top <= stem.bottom - headBox.bottom ? -1 : 1;
    return 1;
}

void CLocStem::AcceptNotesByScore(int height)
{
    UpdateHeadBox();
    direction = NoteDirection();
    int n = heldNotes(*this);
    for (int i = 0; i < n; ++i)
        heads[i].valid = 0;
    // One position holds one head: at a stem end, the one on the stem's far side from that end goes.
    bool drop[kMaxStemHeads] = {};
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const TLocNote &a = heads[i], &b = heads[j];
            if (drop[i] || drop[j] || a.position != b.position || (a.kind == b.kind && n != 2))
                continue;
            const int h = a.rect.bottom - a.rect.top, c = centreOf(a);
            if (c < stem.top + h)
                drop[a.leftOfStem ? i : j] = true;
            else if (c > stem.bottom - h)
                drop[a.leftOfStem ? j : i] = true;
        }
    removeFlagged(*this, drop);
    n = heldNotes(*this);
    // Hollow, filled, hollow on consecutive positions of one side: the "filled" one is the rims of two
    // hollow heads, and so is every filled one of the stem.
    const auto filledCount = [&] {
        return int(std::count_if(heads, heads + heldNotes(*this),
                                 [](const TLocNote& x) { return x.kind == kHeadFilled; }));
    };
    if (n >= 3 && 2 * filledCount() <= n)
        for (int i = 0; i + 2 < n; ++i) {
            const TLocNote &a = heads[i], &b = heads[i + 1], &c = heads[i + 2];
            const bool oneSide = a.leftOfStem == b.leftOfStem && b.leftOfStem == c.leftOfStem;
            const bool stepped =
                std::abs(a.position - b.position) == 1 && std::abs(b.position - c.position) == 1;
            if (oneSide && stepped && a.kind == kHeadHollow && b.kind == kHeadFilled &&
                c.kind == kHeadHollow) {
                for (int k = 0; k < n; ++k)
                    drop[k] = heads[k].kind == kHeadFilled;
                removeFlagged(*this, drop);
                break;
            }
        }
    n = heldNotes(*this);
    // Best first: a head stays unless an accepted one on its side lies less than a line away, or one on
    // the other side holds its position on a stem too short for two voices.
    const int majority = 2 * filledCount() >= n ? kHeadFilled : kHeadHollow;
    const bool shortStem = stem.bottom - stem.top < (7 * height + 2) / 4;
    bool picked[kMaxStemHeads] = {};
    for (int round = 0; round < n; ++round) {
        int best = -1;
        for (int i = 0; i < n; ++i)
            if (!picked[i] && (best < 0 || betterNote(heads[i], heads[best], direction, majority)))
                best = i;
        picked[best] = true;
        bool clash = false;
        for (int j = 0; j < n && !clash; ++j) {
            const TLocNote& other = heads[j];
            if (!other.valid)
                continue;
            clash = other.leftOfStem == heads[best].leftOfStem
                        ? std::abs(other.position - heads[best].position) < 2
                        : other.position == heads[best].position && shortStem;
        }
        heads[best].valid = clash ? 0 : 1;
    }
    for (int i = 0; i < n; ++i)
        drop[i] = !heads[i].valid;
    removeFlagged(*this, drop);
    n = heldNotes(*this);
    // A hollow head under filled ones right of the stem, near its bottom, is the rim of the stem's end.
    if (n >= 2) {
        int highest = 0, lowest = 0;
        for (int i = 1; i < n; ++i) {
            if (heads[i].position > heads[highest].position)
                highest = i;
            if (heads[i].position < heads[lowest].position)
                lowest = i;
        }
        const TLocNote &hi = heads[highest], &lo = heads[lowest];
        if (hi.kind == kHeadFilled && lo.kind == kHeadHollow && !hi.leftOfStem && !lo.leftOfStem) {
            const int h = lo.rect.bottom - lo.rect.top;
            if (std::abs(stem.bottom - lo.rect.bottom) < std::min(2 * h, (stem.bottom - stem.top) / 2))
                RemoveHead(lowest);
        }
    }
    UpdateHeadBox();
}

void CLocStem::ReleaseNote()
{
    if (headCount < 1)
        throw CLocExc_NoTakenNote();
    --headCount;
    heads[headCount] = TLocNote();
}

int CLocStem::FindNotes(TStaveContext& context)
{
    while (headCount > 0)
        ReleaseNote();
    if (FindNoteTries(context) == 0)
        return 0;
    const int height = context.height;
    const CRunLengthImage& runs = m_owner->Recognizer().GetRunLengthImage();
    try {
        for (int k = 0; k < tryCount; ++k) {
            if (headCount >= kMaxStemHeads - 1)
                throw CLocExc_NoEmptyNote();
            const TLocNoteTry& t = tries[k];
            TLocNote& slot = heads[headCount++];
            slot = TLocNote();
            if (!slot.Build(runs, t.side == 0, t.position, t.rect, stem, context))
                ReleaseNote();
        }
        if (TStaveRecord::ValidLineCount(context.stave->slices[0]) == 5) {
            bool drop[kMaxStemHeads] = {};
            int kept = 0;
            bool filled = false;
            for (int i = 0; i < heldNotes(*this); ++i) {
                drop[i] = offLedgers(heads[i], ledgerBox, context.stave->lineDistance);
                kept += drop[i] ? 0 : 1;
                filled = filled || (!drop[i] && heads[i].kind == kHeadFilled);
            }
            // A ring at the end of a filled note's stem may be its own flag's curl (Gonville's): it stays,
            // for the flag count to stop at, and goes with the stem's clean-up. Heads that are all off the
            // ledger lines may stand in the gap to the next stave, where the stem's copy there and the
            // copies' rules decide. A stem that has no copy and only such heads three ledger lines or more
            // out is a letter's stroke (a title's M over the first stave); nearer, a ledger line may have
            // gone unmeasured.
            bool farOut = true;
            for (int i = 0; i < heldNotes(*this); ++i) {
                drop[i] = drop[i] && !(filled && heads[i].kind == kHeadHollow);
                farOut =
                    farOut && (heads[i].position >= kTopLine + 6 || heads[i].position <= kBottomLine - 6);
            }
            if (kept > 0 || (!transferMark && farOut))
                removeFlagged(*this, drop);
        }
        if (headCount > 0)
            AcceptNotesByScore(height);
    } catch (const CLocExc&) {
    }
    SortHeads();
    UpdateHeadBox();
    // Only heads of a full-length stem teach the running widths.
    if (headCount > 0 && stem.bottom - stem.top >= (3 * height + 2) / 4)
        for (int i = 0; i < headCount; ++i)
            (heads[i].kind == kHeadFilled
                 ? context.AddFirstSample(heads[i].rect.right - heads[i].rect.left)
                 : context.AddSecondSample(heads[i].rect.right - heads[i].rect.left));
    return headCount;
}

bool CLocStem::LocateNotes(TStaveContext& context)
{
    if (stem.right <= stem.left || stem.bottom <= stem.top)
        throw CLocExc_BadRect(stem.left, stem.top, stem.right, stem.bottom);
    direction = 0;
    flagCount = 0;
    flagBox = TRect32();
    if (FindNotes(context) == 0)
        return false;
    FindAccidentals(context);
    FindNoteDots(context);
    CountGroupDots();
    direction = NoteDirection();
    // Heads at the wrong end: a stem up whose heads reach its top and that goes on below them, and
    // the other way round.
    const bool reachTop = headBox.top - stem.top < 1, reachBottom = stem.bottom - headBox.bottom < 1;
    if ((direction > 0 && reachTop && !reachBottom) || (direction < 0 && !reachTop && reachBottom)) {
        headCount = 0;
        direction = 0;
        UpdateHeadBox();
        return false;
    }
    CountStemFlags(context);
    UpdateHeadBox();
    return true;
}

void CLocStem::FindNoteDots(const TStaveContext& context)
{
    const int n = heldNotes(*this);
    for (int i = 0; i < n; ++i) {
        heads[i].dotCount = 0;
        heads[i].dotBox = TRect32();
    }
    if (!m_owner || !context.stave || !context.workBuffers || n == 0)
        return;
    const bool filled =
        std::any_of(heads, heads + n, [](const TLocNote& x) { return x.kind == kHeadFilled; });
    const int W = filled ? context.first.mean : context.second.mean;
    if (W < 1)
        return;
    std::int16_t* rows = context.GetWorkBuffer(4);
    std::int16_t* edges = context.GetWorkBuffer(5);
    const int words = context.ProfileWords();
    const TRect32 page{0, 0, int(context.page->width), int(context.page->height)};
    int limit = headBox.top - context.stave->lineDistance;
    // The heads lie lowest first: the search goes down from the top one.
    for (int i = n - 1; i >= 0; --i) {
        TLocNote& note = heads[i];
        const int h = note.rect.bottom - note.rect.top, c = centreOf(note);
        int top = note.rect.top, bottom = note.rect.bottom;
        if (note.position % 2 != 0) {
            if (note.position > 134)
                top -= h / 2;
            if (note.position < 128)
                bottom += h / 2;
        } else {
            top = std::max(c - h, limit);
            bottom = std::max(c + h, limit);
        }
        int x = headBox.right + W / 5;
        TRect32 dots;
        for (int k = 0; k < 3; ++k) {
            TRect32 window{std::max(x, page.left), std::max(top, page.top),
                           std::min(x + 3 * W / 2, page.right), std::min(bottom, page.bottom)};
            if (window.right <= window.left || window.bottom <= window.top)
                break;
            TRect16 zone, dot;
            Rect32To16(zone, window);
            if (FindDot(m_owner->Recognizer(), zone, W / 5, 3 * W / 5 + 1, 0, dot, rows, edges, words) == 0)
                break;
            const TRect32 found{dot.left, dot.top, dot.right, dot.bottom};
            dots = note.dotCount == 0
                       ? found
                       : TRect32{std::min(dots.left, found.left), std::min(dots.top, found.top),
                                 std::max(dots.right, found.right), std::max(dots.bottom, found.bottom)};
            ++note.dotCount;
            x = found.right + 1;
        }
        note.dotBox = dots;
        if (note.dotCount > 0)
            limit = dots.bottom;
    }
}

void CLocStem::CountGroupDots()
{
    const int n = heldNotes(*this);
    int counts[4] = {};
    for (int i = 0; i < n; ++i)
        ++counts[std::clamp(heads[i].dotCount, 0, 3)];
    dotCount = 0;
    for (int k = 1; k < 4; ++k)
        if (counts[k] > counts[dotCount])
            dotCount = k;
    dotRight = 0;
    if (dotCount < 1)
        return;
    dotRight = headBox.right;
    for (int i = 0; i < n; ++i)
        if (heads[i].dotCount == dotCount)
            dotRight = std::max(dotRight, heads[i].dotBox.right);
}
