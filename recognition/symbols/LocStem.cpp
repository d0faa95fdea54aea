#include "recognition/symbols/LocStem.h"

#include "host/settings/PropertiesOwner.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/ChordAccidentals.h"
#include "recognition/symbols/FlagCount.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemHeads.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <climits>

void CLocStem::Reset()
{
    CPageLocalizer* owner = m_owner;
    *this = CLocStem(owner);
}

bool CLocStem::AddHead(int position, const TRect32& rect)
{
    if (headCount < 0 || headCount >= kMaxStemHeads)
        return false;
    heads[headCount].rect = rect;
    heads[headCount].position = position;
    ++headCount;
    return true;
}

void CLocStem::SortHeads()
{
    const int n = std::clamp(headCount, 0, kMaxStemHeads);
    std::stable_sort(heads, heads + n, [](const TLocNote& a, const TLocNote& b) {
        return a.position != b.position ? a.position < b.position : a.rect.left < b.rect.left;
    });
}

void CLocStem::RemoveHead(int i)
{
    const int n = std::clamp(headCount, 0, kMaxStemHeads);
    if (i < 0 || i >= n)
        return;
    std::copy(heads + i + 1, heads + n, heads + i);
    headCount = n - 1;
}

TLocNote& CLocStem::Head(int i)
{
    if (i < 0 || i >= kMaxStemHeads)
        throw CLocExc_BadNumNote(i);
    return heads[i];
}

const TLocNote& CLocStem::Head(int i) const
{
    if (i < 0 || i >= kMaxStemHeads)
        throw CLocExc_BadNumNote(i);
    return heads[i];
}

bool CLocStem::ClipStem(int top, int bottom)
{
    const int newTop = std::max(stem.top, top), newBottom = std::min(stem.bottom, bottom);
    if (newTop == stem.top && newBottom == stem.bottom)
        return false;
    stem.top = newTop;
    stem.bottom = newBottom;
    int removed = 0;
    for (int i = std::clamp(headCount, 0, kMaxStemHeads) - 1; i >= 0; --i) {
        const TRect32& r = heads[i].rect;
        const int sixth = ((r.bottom - r.top) * 2 + 6) / 12;
        if (!(r.top < newBottom - sixth && r.bottom > newTop + sixth)) {
            RemoveHead(i);
            ++removed;
        }
    }
    if (removed)
        UpdateHeadBox();
    return removed > 0;
}

void CLocStem::Examine(TStaveContext& context)
{
    context.ClampRect(stem);
}

void CLocStem::RecognizeHeads(TStaveContext& context)
{
    LocateNotes(context);
}

int CLocStem::FindAccidentals(const TStaveContext& context, int pass)
{
    const int n = std::clamp(headCount, 0, kMaxStemHeads);
    if (!m_owner || !context.stave || n == 0)
        return 0;
    const int space = context.stave->lineDistance;
    if (space < 4)
        return 0;
    std::int16_t* P = nullptr;
    try {
        P = context.GetWorkBuffer(5);
    } catch (const CLocExc&) {
        return 0;
    }
    // The search runs left of each head: a head right of the stem starts at the stem.
    TRect16 zones[kMaxStemHeads];
    std::int16_t codes[kMaxStemHeads];
    for (int i = 0; i < n; ++i) {
        const TLocNote& h = heads[i];
        const int row = (h.rect.top + h.rect.bottom) / 2;
        const int left = h.rect.left >= stem.left ? stem.left : stem.left - space * 6 / 5;
        SetRect16(zones[i], std::max(left, 0), std::max(row - space / 2, 0), 0, row + space / 2 + 1);
        codes[i] = std::int16_t(h.position);
    }
    if (!FindChordAccidentals(m_owner->Recognizer(), zones, codes, n, P, *context.stave))
        return 0;
    int found = 0;
    for (int i = 0; i < n; ++i) {
        // On the erased page the accidentals found with the heads are gone: a head keeps its own.
        if (pass == 0)
            heads[i].accidental = codes[i];
        if (codes[i] != 0) {
            heads[i].accidental = codes[i];
            heads[i].accidentalRect = TRect32{zones[i].left, zones[i].top, zones[i].right, zones[i].bottom};
            heads[i].accidentalPass = pass;
            ++found;
        }
    }
    return found;
}

void CLocStem::CountStemFlags(const TStaveContext& context)
{
    flagCount = 0;
    flagBox = TRect32();
    const bool filled =
        std::any_of(heads, heads + std::clamp(headCount, 0, kMaxStemHeads),
                    [](const TLocNote& x) { return x.kind == kHeadFilled; });
    if (!m_owner || direction == 0 || !filled || ends[0].HasBeams() || ends[1].HasBeams())
        return;
    // Flags hang from the top of a stem up and rise from the bottom of a stem down.
    const int hang = direction > 0 ? 1 : 0;
    // Only the stem beyond its heads carries flags: a head right of a stem down is no flag.
    TRect32 free = stem;
    if (headCount > 0) {
        if (hang)
            free.bottom = std::min(free.bottom, headBox.top);
        else
            free.top = std::max(free.top, headBox.bottom);
    }
    if (free.bottom <= free.top)
        return;
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    if (settings && settings->GetSettingBool(kHymnalFontsSetting))
        flagCount = CountFlagsHymnal(m_owner->Recognizer().GetRunLengthImage(), free, hang, flagBox, context);
    else
        flagCount = CountFlags(m_owner->Recognizer(), free, hang, flagBox, context,
                               headCount > 0 ? headBox.bottom - headBox.top : 0);
}

bool CornersInGrownZone(const TRect32& zone, const TRect32& rect)
{
    const std::int64_t dx = (std::int64_t(zone.right) - zone.left) / 2;
    const std::int64_t dy = (std::int64_t(zone.bottom) - zone.top) / 2;
    const std::int64_t l = zone.left - dx, r = zone.right + dx, t = zone.top - dy, b = zone.bottom + dy;
    const auto inside = [&](std::int64_t x, std::int64_t y) { return x >= l && x <= r && y >= t && y <= b; };
    return inside(rect.left, rect.top) && inside(rect.right, rect.bottom);
}

bool CLocStem::IsInMarkZone(const TRect32& rect) const
{
    const std::uint32_t bits[2] = {kStemFermataAbove, kStemFermataBelow};
    for (int k = 0; k < 2; ++k)
        if ((markFlags & bits[k]) && CornersInGrownZone(markZones[2 + k], rect))
            return true;
    return false;
}

namespace {

TRect32 uniteInLocStem(const TRect32& a, const TRect32& b)
{
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return TRect32{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

int centreY(const TLocNote& h)
{
    return (h.rect.top + h.rect.bottom) / 2;
}

int heldHeads(const CLocStem& stem)
{
    return std::clamp(stem.headCount, 0, kMaxStemHeads);
}

int stemLength(const CLocStem& stem)
{
    return stem.stem.bottom - stem.stem.top;
}

// Removes the heads whose flag is set, keeping the marks in step with them.
int removeHeads(CLocStem& stem, const bool* drop, std::uint8_t* marks)
{
    int removed = 0;
    for (int i = heldHeads(stem) - 1; i >= 0; --i) {
        if (!drop[i])
            continue;
        stem.RemoveHead(i);
        if (marks)
            std::copy(marks + i + 1, marks + kMaxStemHeads, marks + i), marks[kMaxStemHeads - 1] = 0;
        ++removed;
    }
    if (removed)
        stem.UpdateHeadBox();
    return removed;
}

// Heads of two stems that cover each other: the same position marks both shared (1), another position
// conflicting (2). A shared head without an accidental takes its twin's. True when anything was marked.
bool markShared(CLocStem& a, CLocStem& b, std::uint8_t* ma, std::uint8_t* mb, int& shared, int& lowest,
                int& highest)
{
    std::fill(ma, ma + kMaxStemHeads, 0);
    std::fill(mb, mb + kMaxStemHeads, 0);
    shared = 0;
    lowest = 255;
    highest = 0;
    bool marked = false;
    for (int i = 0; i < heldHeads(a); ++i) {
        TLocNote& x = a.heads[i];
        if (!Rect32Meets(x.rect, b.headBox))
            continue;
        const int w = x.rect.right - x.rect.left, h = x.rect.bottom - x.rect.top;
        for (int j = 0; j < heldHeads(b); ++j) {
            TLocNote& y = b.heads[j];
            const int ox = std::min(x.rect.right, y.rect.right) - std::max(x.rect.left, y.rect.left);
            const int oy = std::min(x.rect.bottom, y.rect.bottom) - std::max(x.rect.top, y.rect.top);
            if (ox <= 0 || oy <= 0 || ox * 5 < w || oy * 6 < h)
                continue;
            marked = true;
            if (x.position == y.position) {
                ma[i] = mb[j] = 1;
                ++shared;
                lowest = std::min(lowest, x.position);
                highest = std::max(highest, x.position);
                if (x.accidental == 0 && y.accidental != 0)
                    x.accidental = y.accidental, x.accidentalRect = y.accidentalRect;
                else if (y.accidental == 0 && x.accidental != 0)
                    y.accidental = x.accidental, y.accidentalRect = x.accidentalRect;
                break;
            }
            if (!ma[i])
                ma[i] = 2;
            if (!mb[j])
                mb[j] = 2;
        }
    }
    return marked;
}

// Two lone heads a second apart between a stem down on their left and a stem up on their right, each on
// its own stem's side and set off from the other by a third of a head, are two voices meeting at a second
// (crossed or not), not one head read by two stems.
bool voicesAtSecond(const CLocStem& a, const CLocStem& b)
{
    const CLocStem& down = a.direction < 0 ? a : b;
    const CLocStem& up = a.direction < 0 ? b : a;
    const TRect32 &d = down.heads[0].rect, &u = up.heads[0].rect;
    const int width = std::min(d.right - d.left, u.right - u.left);
    return std::abs(down.heads[0].position - up.heads[0].position) == 1 && down.stem.right <= up.stem.left &&
           !down.IsHeadLeft(0) && up.IsHeadLeft(0) &&
           3 * ((u.left + u.right) - (d.left + d.right)) >= 2 * width;
}

// How far, in staff positions, the one head marked shared lies from the stem's nearest other head (a large
// number when the stem has no other); -1 when it is not at the stem's note end (the lowest head of a stem
// up, the highest of a stem down).
int sharedHeadReach(const CLocStem& stem, const std::uint8_t* marks)
{
    const int n = heldHeads(stem);
    const auto shared = std::find(marks, marks + n, 1);
    if (shared == marks + n)
        return -1;
    const TLocNote& head = stem.heads[shared - marks];
    int reach = INT_MAX;
    for (int i = 0; i < n; ++i) {
        const TLocNote& other = stem.heads[i];
        if (&other == &head)
            continue;
        if (stem.direction > 0 ? centreY(other) > centreY(head) : centreY(other) < centreY(head))
            return -1;
        reach = std::min(reach, std::abs(other.position - head.position));
    }
    return reach;
}

// Removes the marked heads (at `position` only, or at every other position); true when none is left.
bool giveUpMarked(CLocStem& stem, const std::uint8_t* marks, int position, bool atPosition)
{
    bool drop[kMaxStemHeads] = {};
    for (int i = 0; i < heldHeads(stem); ++i)
        drop[i] = marks[i] != 0 && (stem.heads[i].position == position) == atPosition;
    removeHeads(stem, drop, nullptr);
    return stem.headCount <= 0;
}

} // namespace

void CLocStem::UpdateHeadBox()
{
    headBox = TRect32();
    for (int i = 0; i < heldHeads(*this); ++i)
        headBox = uniteInLocStem(headBox, heads[i].rect);
}

TRect32 CLocStem::GroupBox() const
{
    TRect32 box = uniteInLocStem(stem, headBox);
    for (int i = 0; i < heldHeads(*this); ++i)
        if (heads[i].accidental != 0)
            box = uniteInLocStem(box, heads[i].accidentalRect);
    if (dotCount > 0)
        box.right = std::max(box.right, dotRight);
    return box;
}

bool CLocStem::IsHeadLeft(int i) const
{
    const TRect32& r = Head(i).rect;
    return r.left + r.right < stem.left + stem.right;
}

bool CLocStem::NeedsSplit(int height) const
{
    const int n = heldHeads(*this);
    if (n >= 2 && ends[0].HasBeams() && ends[1].HasBeams())
        return true;
    bool left = false, right = false;
    for (int i = 0; i < n; ++i)
        (IsHeadLeft(i) ? left : right) = true;
    return left && right && headBox.top - stem.top >= 3 * height / 8 &&
           stem.bottom - headBox.bottom >= 3 * height / 8;
}

void CLocStem::SplitVoices(CLocStem& lower)
{
    const int n = heldHeads(*this);
    CLocStem upper = *this;
    CLocStem moved(m_owner);
    moved.stem = stem;
    moved.second = second;
    moved.part = part;
    bool goes[kMaxStemHeads] = {};
    int cut = 0, movedTop = 0;
    bool filled = false, hollow = false;
    for (int i = 0; i < n; ++i)
        (heads[i].kind == kHeadHollow ? hollow : filled) = true;
    if (filled && hollow) {
        // One voice of each kind: which kind lies lower decides which moves.
        TRect32 boxes[3];
        bool filledRight = false, leftAllFilled = true, filledLeft = false, rightAllFilled = true;
        int heights = 0;
        for (int i = 0; i < n; ++i) {
            const TLocNote& h = heads[i];
            const bool isFilled = h.kind != kHeadHollow;
            boxes[isFilled ? 1 : 2] = uniteInLocStem(boxes[isFilled ? 1 : 2], h.rect);
            heights += h.rect.bottom - h.rect.top;
            if (IsHeadLeft(i)) {
                leftAllFilled = leftAllFilled && isFilled;
                filledLeft = filledLeft || isFilled;
            } else {
                rightAllFilled = rightAllFilled && isFilled;
                filledRight = filledRight || isFilled;
            }
        }
        const bool filledMoves = filledRight && !leftAllFilled &&
                                 (!filledLeft || rightAllFilled || boxes[2].bottom <= boxes[1].bottom);
        const int movingKind = filledMoves ? 1 : 2;
        const int h = heights / std::max(n, 1);
        for (int i = 0; i < n; ++i)
            goes[i] = (heads[i].kind != kHeadHollow) == filledMoves;
        cut = boxes[3 - movingKind].bottom - h / 2;
        movedTop = boxes[movingKind].top + h / 2;
    } else {
        int y = 0, twin = -1;
        for (int i = 0; i + 1 < n && twin < 0; ++i)
            for (int j = i + 1; j < n; ++j)
                if (heads[i].position == heads[j].position) {
                    twin = heads[i].position;
                    y = (centreY(heads[i]) + centreY(heads[j]) + 1) / 2;
                    break;
                }
        if (twin < 0) {
            int rows[kMaxStemHeads];
            for (int i = 0; i < n; ++i)
                rows[i] = centreY(heads[i]);
            std::sort(rows, rows + n);
            int best = 0;
            for (int i = 1; i + 1 < n; ++i)
                if (rows[i + 1] - rows[i] < rows[best + 1] - rows[best])
                    best = i;
            y = n >= 2 ? (rows[best] + rows[best + 1]) / 2 : stem.bottom;
        }
        for (int i = 0; i < n; ++i)
            goes[i] = centreY(heads[i]) > y || (heads[i].position == twin && !IsHeadLeft(i));
        cut = y;
        movedTop = y + 1;
    }
    int moving = 0;
    for (int i = 0; i < n; ++i)
        moving += goes[i] ? 1 : 0;
    if (moving >= kMaxStemHeads)
        throw CLocExc_NoEmptyNote();
    upper.headCount = 0;
    for (int i = 0; i < n; ++i)
        (goes[i] ? moved : upper).heads[(goes[i] ? moved : upper).headCount++] = heads[i];
    upper.stem.bottom = cut;
    moved.stem.top = movedTop;
    moved.ends[1] = ends[1];
    moved.beamLines[1] = beamLines[1];
    upper.ends[1] = TLocStemEnd();
    upper.beamLines[1] = TLocBeamLine();
    for (CLocStem* s : {&upper, &moved}) {
        s->SortHeads();
        s->UpdateHeadBox();
    }
    upper.direction = 1;
    moved.direction = -1;
    *this = upper;
    lower = moved;
}

int CLocStem::Preference(int height, const CLocStem& other) const
{
    const int score = stemLength(*this) > (4 * height + 6) / 7 ? 1 : 0;
    const int q = (height + 2) / 4;
    const int above = headBox.top - stem.top, below = stem.bottom - headBox.bottom;
    int left = 0;
    for (int i = 0; i < heldHeads(*this); ++i)
        left += IsHeadLeft(i) ? 1 : 0;
    const int right = heldHeads(*this) - left;
    if (above > q && below < q && left >= right)
        return score + 1;
    if (above < q && below > q && left <= right)
        return score + 1;
    if (direction > 0 && other.direction < 0 && other.flagCount > 0 && Rect32Meets(stem, other.flagBox) &&
        below > q)
        return score + 1;
    return score;
}

bool CLocStem::IsFlagStrokeOf(const CLocStem& flagged) const
{
    const int n = heldHeads(*this);
    if (&flagged == this || n == 0 || heldHeads(flagged) == 0 || flagged.flagCount <= 0)
        return false;
    const TRect32& flag = flagged.flagBox;
    if (stem.left < flag.left || stem.right > flag.right)
        return false;
    for (int i = 0; i < n; ++i) {
        const int y = centreY(heads[i]);
        if (y < flag.top || y > flag.bottom)
            return false;
    }
    return headBox.left <= flagged.stem.right && headBox.right >= flagged.stem.left;
}

bool CLocStem::ApplyChordRule(std::uint8_t* marks)
{
    const int n = heldHeads(*this);
    if (n == 0 || direction == 0)
        return false;
    SortHeads();
    // From the note end: the lowest head of a stem up, the highest of a stem down.
    const bool up = direction > 0;
    bool drop[kMaxStemHeads] = {};
    int previous = -1;
    for (int k = 0; k < n; ++k) {
        const int i = up ? k : n - 1 - k;
        const bool wrong = IsHeadLeft(i) != up;
        bool invalid = false;
        if (previous < 0) {
            invalid = wrong;
        } else {
            const int step = std::abs(heads[i].position - heads[previous].position);
            invalid = step == 0 || (wrong && step != 1) || (step == 1 && IsHeadLeft(i) == IsHeadLeft(previous));
        }
        if (invalid && (!marks || marks[i] != 0))
            drop[i] = true;
        else
            previous = i;
    }
    return removeHeads(*this, drop, marks) > 0;
}

bool CLocStem::ResolveOverlap(CLocStem& a, CLocStem& b, int& dropFirst, int height)
{
    dropFirst = 0;
    if (!Rect32Meets(a.headBox, b.headBox))
        return false;
    const bool single = heldHeads(a) == 1 && heldHeads(b) == 1;
    std::uint8_t ma[kMaxStemHeads], mb[kMaxStemHeads];
    int shared = 0, lowest = 255, highest = 0;
    // Each round removes a head or ends the loop: at most all heads of both stems.
    for (int round = 0;; ++round) {
        if (!markShared(a, b, ma, mb, shared, lowest, highest))
            return false;
        const bool changedA = a.ApplyChordRule(ma);
        const bool changedB = b.ApplyChordRule(mb);
        if (a.headCount <= 0 || b.headCount <= 0) {
            dropFirst = a.headCount <= 0 ? 1 : 0;
            return true;
        }
        if ((!changedA && !changedB) || round > 2 * kMaxStemHeads)
            break;
    }
    const int pa = a.Preference(height, b), pb = b.Preference(height, a);
    if ((a.direction > 0) != (b.direction > 0)) {
        if (pa != pb) {
            CLocStem& loser = pa < pb ? a : b;
            const std::uint8_t* marks = pa < pb ? ma : mb;
            bool drop[kMaxStemHeads] = {};
            for (int i = 0; i < heldHeads(loser); ++i)
                drop[i] = marks[i] != 0;
            removeHeads(loser, drop, nullptr);
            dropFirst = &loser == &a ? 1 : 0;
            return loser.headCount <= 0;
        }
        if (single) {
            if (shared == 1 || voicesAtSecond(a, b))
                return false;
            dropFirst = stemLength(a) < stemLength(b) ? 1 : 0;
            return true;
        }
        if (shared == 0)
            return false;
        CLocStem& down = a.direction < 0 ? a : b;
        CLocStem& up = a.direction < 0 ? b : a;
        if (shared == 1 && down.stem.right <= up.stem.left) {
            // One head with a stem down on its left and a stem up on its right, at the note end of both.
            // With the stems' other heads more than a third away it is a unison, a note of each voice; a
            // stem whose own next head is a third or less away runs on through the other voice's head.
            const std::uint8_t* downMarks = &down == &a ? ma : mb;
            const std::uint8_t* upMarks = &up == &a ? ma : mb;
            const int downReach = sharedHeadReach(down, downMarks), upReach = sharedHeadReach(up, upMarks);
            if (downReach > 2 && upReach > 2)
                return false;
            const bool downThrough = downReach == 1 || downReach == 2,
                       upThrough = upReach == 1 || upReach == 2;
            if (downThrough != upThrough && downReach > 0 && upReach > 0) {
                giveUpMarked(downThrough ? down : up, downThrough ? downMarks : upMarks, lowest, true);
                return false;
            }
        }
        // The shared heads between the voices: the chosen stem keeps the boundary head. Heads standing
        // between a stem down on their left and a stem up on their right are two voices a third or less
        // apart, each stem running on through the other voice's head: the stem down keeps the lowest.
        CLocStem& chosen = (b.direction < 0 && heldHeads(a) >= 2) || heldHeads(b) == 1 ? b : a;
        CLocStem& other = &chosen == &a ? b : a;
        const bool voices = shared >= 2 && down.stem.right <= up.stem.left;
        const int boundary = (chosen.direction < 0) != voices ? highest : lowest;
        giveUpMarked(other, &chosen == &a ? mb : ma, boundary, true);
        giveUpMarked(chosen, &chosen == &a ? ma : mb, boundary, false);
        return false;
    }
    // One direction: of two stems up the right one stays, of two down the left one.
    bool aLoses = pa < pb;
    if (pa == pb) {
        const bool bLeft = b.stem.left + b.stem.right < a.stem.left + a.stem.right;
        aLoses = !((a.direction > 0 && bLeft) || (a.direction < 0 && !bLeft));
    }
    CLocStem& loser = aLoses ? a : b;
    const bool rightSide = a.direction > 0;
    bool drop[kMaxStemHeads] = {};
    int onSide = 0;
    for (int i = 0; i < heldHeads(loser); ++i)
        onSide += (drop[i] = loser.IsHeadLeft(i) != rightSide) ? 1 : 0;
    if (onSide == 0 || onSide == heldHeads(loser)) {
        dropFirst = aLoses ? 1 : 0;
        return true;
    }
    removeHeads(loser, drop, nullptr);
    return false;
}

bool CLocStem::CutAtAccidental(CLocStem& a, CLocStem& b, int& dropFirst, int height)
{
    dropFirst = 0;
    if (a.stem.left < b.stem.right && b.stem.left < a.stem.right)
        return false;
    const bool aLeft = a.stem.left < b.stem.left;
    CLocStem& l = aLeft ? a : b;
    const CLocStem& r = aLeft ? b : a;
    for (int k = 0; k < heldHeads(r); ++k) {
        const TLocNote& h = r.heads[k];
        if (h.accidental == 0 || !Rect32Meets(h.accidentalRect, l.stem))
            continue;
        const TRect32 sign = h.accidentalRect;
        dropFirst = aLeft ? 1 : 0;
        if (sign.top <= l.stem.top ? sign.bottom >= l.stem.bottom : false)
            return true;
        if (sign.top <= l.stem.top)
            l.ClipStem(sign.bottom, l.stem.bottom);
        else
            l.ClipStem(l.stem.top, sign.top);
        if (stemLength(l) < (3 * height + 2) / 4)
            return true;
        const int reach = (height + 4) / 8;
        bool drop[kMaxStemHeads] = {};
        for (int i = 0; i < heldHeads(l); ++i) {
            const TRect32& n = l.heads[i].rect;
            const int ox = std::min(n.right, sign.right) - std::max(n.left, sign.left);
            const int oy = std::min(n.bottom, sign.bottom) - std::max(n.top, sign.top);
            drop[i] = ox >= reach && oy >= reach;
        }
        removeHeads(l, drop, nullptr);
        if (l.headCount <= 0)
            return true;
    }
    return false;
}

bool CLocStem::Validate(int height)
{
    if (direction == 0 && heldHeads(*this) > 0)
        direction = headBox.top - stem.top > stem.bottom - headBox.bottom ? 1 : -1;
    ApplyChordRule();
    const int n0 = heldHeads(*this);
    if (n0 <= 0)
        return true;
    // A chord of both kinds keeps its filled heads.
    bool hollow[kMaxStemHeads] = {};
    int hollows = 0;
    for (int i = 0; i < n0; ++i)
        hollows += (hollow[i] = heads[i].kind == kHeadHollow) ? 1 : 0;
    if (hollows > 0 && hollows < n0)
        removeHeads(*this, hollow, nullptr);
    SortHeads();
    const bool up = direction > 0;
    const int above = headBox.top - stem.top, below = stem.bottom - headBox.bottom;
    // Heads nearer the far end of a short stem belong to something else.
    if (stemLength(*this) < (3 * height + 2) / 4 && (up ? above < below : below < above))
        return true;
    // A lone head that comes within a space of the stem's far end is a bowl on a stroke (a letter's, a
    // sign's), not a note: a note's stem runs on well past its head.
    if (heldHeads(*this) == 1) {
        const TRect32& r = heads[0].rect;
        if ((up ? r.top - stem.top : stem.bottom - r.bottom) < (height + 2) / 4)
            return true;
    }
    if (stemLength(*this) <= (3 * height + 4) / 8)
        return true;
    // Filled "heads" at the flag end of a chord are the flag.
    if (flagCount > 0 && hollows == 0) {
        for (int i = 0; i < heldHeads(*this) && headCount > 1;) {
            const TRect32& r = heads[i].rect;
            const int h = r.bottom - r.top;
            const int oy = std::min(r.bottom, flagBox.bottom) - std::max(r.top, flagBox.top);
            const bool overlaps = Rect32Meets(r, flagBox) && 2 * oy > h;
            const bool atEnd = up ? r.top - stem.top <= 3 * h / 2 : stem.bottom - r.bottom <= 3 * h / 2;
            if (overlaps && atEnd)
                RemoveHead(i);
            else
                ++i;
        }
        UpdateHeadBox();
    }
    return false;
}

bool CLocStem::FindArticulations(const TStaveContext& context)
{
    markFlags = 0;
    std::fill(markZones, markZones + kStemMarkZones, TRect32());
    if (!m_owner || !context.stave || !context.page || !context.workBuffers || heldHeads(*this) == 0)
        return false;
    // The heads' boxes keep inside the heads (0.9 by 0.5 spaces of about 1.2 by 0.9): the marks lie
    // beyond the whole heads.
    const int space = context.stave->lineDistance;
    const TRect32 heads{headBox.left - space * 3 / 20, headBox.top - space / 4, headBox.right + space * 3 / 20,
                        headBox.bottom + space / 4};
    const TRect32 g = uniteInLocStem(heads, stem);
    TStaveSlice slice;
    slice.x = (g.left + g.right) / 2;
    GetStaveSliceAtX(slice, *context.stave);
    if (TStaveRecord::ValidLineCount(slice) < 5 || space <= 0)
        return false;
    TArticulationInput in;
    in.yTop = slice.lineY[0];
    in.yBottom = slice.lineY[4];
    SetRect16(in.group, g.left, g.top, g.right, g.bottom);
    in.space = space;
    in.average = context.first.mean;
    in.buffers = context.workBuffers;
    in.bufferWords = context.ProfileWords();
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    const bool bowings = settings && settings->GetSettingBool(kBowingsSetting);
    markFlags = DetectStemArticulations(m_owner->Recognizer(), in, bowings, markZones);
    return markFlags != 0;
}

