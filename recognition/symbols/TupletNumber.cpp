/*
 * Finds and reads a tuplet's number inside a search rectangle, giving -1 when none is read. Words
 * already recognized on the page come first, if there are any, and a word that is used is taken
 * out of them. Otherwise boxes are grown from the black runs near the rectangle's middle column
 * and passed to the text recognizer, and a digit that proves to be a piece of a larger glyph is
 * refused. A second digit beside the first may be joined, and if nothing is read the search may
 * move off a staff line once. Read sets the stave slice at the search's centre before the row and
 * staff line helpers use it.
 */
#include "recognition/symbols/TupletNumber.h"

#include "recognition/driver/Rect16.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/text/GlyphRecord.h"
#include "recognition/text/TextRecognizer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool same(const TRect32& a, const TRect32& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TRect32 rectOf(const CGlyphRecord& word)
{
    return {word.rect.left, word.rect.top, word.rect.right, word.rect.bottom};
}

// A word's leading digit; O and o are read as 0; -1 for any other word.
int leadingDigit(const CGlyphRecord& word)
{
    if (word.text.IsEmpty())
        return -1;
    const char first = word.text.GetAt(0);
    if (first >= '0' && first <= '9')
        return first - '0';
    return first == 'O' || first == 'o' ? 0 : -1;
}

// The digit of a page word that is a number as a whole ("3", "12", or a lone O read for 0); -1 for any
// other word, so that a name beginning with O is never taken for a tuplet's 0.
int digitOfNumberWord(const CGlyphRecord& word)
{
    // A word "12" gives 1, its first digit. An empty word skips the loop and gets -1 from
    // leadingDigit.
    const int length = word.text.GetLength();
    for (int i = 0; i < length; ++i) {
        const char c = word.text.GetAt(i);
        if (c < '0' || c > '9')
            return length == 1 ? leadingDigit(word) : -1;
    }
    return leadingDigit(word);
}

TRect32 uniteInTupletNumber(const TRect32& a, const TRect32& b)
{
    // An empty rectangle is neutral here; its coordinates must not enter the min and max.
    if (IsRect32Empty(a))
        return b;
    if (IsRect32Empty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace

TTupletNumberReader::TTupletNumberReader(const CRunLengthImage& runs, const BITMAPINFOHEADER* bitmap,
                                         const TStaveContext& context)
    : m_runs(runs), m_bitmap(bitmap), m_context(context)
{
    // The division is guarded because the first slice may have no valid line. The widest number is
    // derived from the line distance, so it must come after this block: a distance of 10 gives 17.
    if (const TStaveRecord* record = context.stave) {
        m_distance = record->lineDistance;
        const int lines = TStaveRecord::ValidLineCount(record->slices[0]);
        m_thickness = lines > 0 ? record->lineThickness / lines : 0;
    }
    m_maxWidth = int(1.7 * m_distance);
}

// The black run of the row at x, or the nearer black run beside the white run there.
bool TTupletNumberReader::nearestRun(int x, int y, int& s, int& e) const
{
    if (m_runs.FindRunInRow(x, y, s, e) == 0)
        return e > s;
    const int ws = s, we = e;
    const int width = m_runs.GetInfo().width;
    // In a white run from 10 to 20, x = 13 is 4 pixels from the black on the left and 7 from that
    // on the right, so the left run is taken. A tie goes to the right, and so does a white run
    // that starts at the page's left edge.
    if (x - ws + 1 < we - x && ws - 1 >= 0)
        return m_runs.FindRunInRow(ws - 1, y, s, e) == 0 && e > s;
    if (we < width)
        return m_runs.FindRunInRow(we, y, s, e) == 0 && e > s;
    return false;
}

bool TTupletNumberReader::addRun(TBuild& box, int s, int e, int y, int searchLeft, int searchRight) const
{
    // A run too wide for a number that lies on a staff line counts as an accepted row but leaves
    // the box alone, so a line crossing the number does not end its rows.
    if (e - s > m_maxWidth)
        for (int l = 0; l < TStaveRecord::ValidLineCount(m_slice); ++l)
            if (m_slice.lineY[l] - m_thickness < y && y < m_slice.lineY[l] + m_thickness)
                return true;
    // One end of the run must lie within the search columns; a run that passes over them on both
    // sides is no part of a number.
    const bool inside = (s >= searchLeft && s < searchRight) || (e > searchLeft && e <= searchRight);
    if (!inside || e - s > m_maxWidth)
        return false;
    // Each side moves only while the box stays within m_maxWidth. With a limit of 17 and a box
    // from 100 to 110, a run from 95 to 105 moves the left side to 95; a run from 108 to 114 would
    // then make 19, so the right side stays, yet the row is still accepted.
    if ((!box.hasLeft || s < box.left) && (!box.hasRight || box.right - s <= m_maxWidth)) {
        box.left = s;
        box.hasLeft = true;
    }
    if ((!box.hasRight || e > box.right) && (!box.hasLeft || e - box.left <= m_maxWidth)) {
        box.right = e;
        box.hasRight = true;
    }
    return true;
}

bool TTupletNumberReader::acceptsRow(TBuild& box, int y, const TRect32& search) const
{
    int s = 0, e = 0;
    const int cx = (search.left + search.right) / 2;
    // The row is checked against the page before its runs are looked up, which lets callers step
    // past the top or bottom edge and simply get false.
    return y >= 0 && y < m_runs.GetInfo().height && nearestRun(cx, y, s, e) &&
           addRun(box, s, e, y, search.left, search.right);
}

// Two blocks of rows are grown from the middle, one down and one up, each with its own sides.
// Their bottom edges are exclusive.
TRect32 TTupletNumberReader::FindNumberRows(const TRect32& search) const
{
    const int cy = (search.top + search.bottom) / 2;
    TBuild down;
    down.top = cy;
    down.bottom = search.bottom;
    for (int y = cy; y < search.bottom; ++y) {
        if (acceptsRow(down, y, search))
            continue;
        // Rejected rows before the first accepted one push the start along; after that, the first
        // rejected row closes the block. The upward loop does the same in mirror image.
        if (y != down.top) {
            down.bottom = y;
            break;
        }
        down.top = y + 1;
    }
    TBuild up;
    up.top = search.top;
    up.bottom = cy;
    for (int y = cy - 1; y >= search.top; --y) {
        if (acceptsRow(up, y, search))
            continue;
        if (y != up.bottom - 1) {
            up.top = y + 1;
            break;
        }
        up.bottom -= 1;
    }
    TBuild result = down;
    // The blocks join only if both begin right at the middle; otherwise the taller one wins, and
    // the upper one on a tie. With the middle at 120, an upper block from 112 to 120 and a lower
    // one from 122 to 131 do not meet, and the lower wins by 9 rows to 8.
    if (up.bottom == down.top) {
        result = up;
        result.bottom = down.bottom;
        result.hasLeft = up.hasLeft || down.hasLeft;
        result.hasRight = up.hasRight || down.hasRight;
        result.left = !up.hasLeft ? down.left : !down.hasLeft ? up.left : std::min(up.left, down.left);
        result.right = !up.hasRight ? down.right : !down.hasRight ? up.right : std::max(up.right, down.right);
    } else if (!(up.bottom - up.top < down.bottom - down.top)) {
        result = up;
    }
    // Staff line rows alone are accepted without giving any side, so such a block has no box to
    // return.
    if (!result.hasLeft || !result.hasRight)
        return {};
    return {result.left, result.top, result.right, result.bottom};
}

TRect32 TTupletNumberReader::ExtendNumberRows(const TRect32& search, TRect32 rows) const
{
    if (IsRect32Empty(rows))
        return rows;
    TBuild box{rows.left, rows.top, rows.right, rows.bottom, true, true};
    // Only a block that was stopped by the search's edge goes on beyond it; one that ended at a
    // rejected row is already closed. Columns are still judged against the search, and the page's
    // edge ends the loops.
    if (rows.top == search.top)
        while (acceptsRow(box, box.top - 1, search))
            --box.top;
    if (rows.bottom == search.bottom)
        while (acceptsRow(box, box.bottom, search))
            ++box.bottom;
    return {box.left, box.top, box.right, box.bottom};
}

TRect32 TTupletNumberReader::WidenNumberBox(TRect32 box) const
{
    if (IsRect32Empty(box))
        return box;
    // The probes stay at the original edges while the box moves, so a row widened earlier does not
    // shift where later rows are tested.
    const int left0 = box.left, right0 = box.right;
    for (int y = box.top; y < box.bottom; ++y) {
        int s = 0, e = 0;
        bool black = m_runs.FindRunInRow(left0, y, s, e) == 0;
        // White that starts exactly at the edge column may have ink touching the box from outside,
        // so the column before it is looked at too; the right side is handled likewise.
        if (!black && s == left0 && left0 > 0)
            black = m_runs.FindRunInRow(left0 - 1, y, s, e) == 0;
        if (black && s < box.left && box.right - s <= m_maxWidth)
            box.left = s;
        black = m_runs.FindRunInRow(right0 - 1, y, s, e) == 0;
        if (!black && e == right0)
            black = m_runs.FindRunInRow(right0, y, s, e) == 0;
        if (black && e > box.right && e - box.left <= m_maxWidth)
            box.right = e;
    }
    return box;
}

bool TTupletNumberReader::MoveNumberBoxOffStaffLine(const TRect32& box, TRect32& moved) const
{
    const int h = box.bottom - box.top, cx = (box.left + box.right) / 2;
    const int lines = TStaveRecord::ValidLineCount(m_slice);
    const int height = m_runs.GetInfo().height;
    auto covered = [&](const TRect32& r, int y) {
        int s = 0, e = 0;
        return y >= 0 && y < height && nearestRun(cx, y, s, e) && s <= r.left && e >= r.right;
    };
    if (lines >= 1 && box.top < m_slice.lineY[0] && m_slice.lineY[0] < box.bottom) {
        moved = {box.left, m_slice.lineY[0] - h, box.right, m_slice.lineY[0]};
        while (moved.top > 0 && covered(moved, moved.bottom - 1)) {
            --moved.top;
            --moved.bottom;
        }
        // At the page's edge the box is cut and may lose height.
        moved.top = std::max(moved.top, 0);
        return true;
    }
    if (lines >= 5 && box.top < m_slice.lineY[4] && m_slice.lineY[4] < box.bottom) {
        moved = {box.left, m_slice.lineY[4], box.right, m_slice.lineY[4] + h};
        while (moved.bottom < height && covered(moved, moved.top)) {
            ++moved.top;
            ++moved.bottom;
        }
        moved.bottom = std::min(moved.bottom, height - 1);
        return true;
    }
    return false;
}

// On success `box` shrinks to the word's own rectangle; without a digit it is left untouched.
int TTupletNumberReader::FirstDigitOfWords(const std::vector<CGlyphRecord>& words, TRect32& box)
{
    for (const CGlyphRecord& word : words) {
        const int digit = leadingDigit(word);
        if (digit < 0)
            continue;
        box = rectOf(word);
        return digit;
    }
    return -1;
}

int TTupletNumberReader::TakeDigitFromPageWords(std::vector<CTextLine>& lines, const TRect32& box, TRect32& number)
{
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        CGlyphRecordList& words = line->words;
        for (auto word = words.begin(); word != words.end(); ++word) {
            const TRect32 r = rectOf(*word);
            const int digit = digitOfNumberWord(*word);
            if (digit < 0 || r.left >= box.right || box.left >= r.right || r.top >= box.bottom || box.top >= r.bottom)
                continue;
            // A word that only grazes the box's edge is the number of the group beside it (between two
            // staves, the lower group's number touches the box under the upper group's beam).
            const int wordMiddle = (r.left + r.right) / 2, boxMiddle = (box.left + box.right) / 2;
            // For a box from 100 to 140, a word from 138 to 150 has its middle at 144 and does not
            // reach the box's middle at 120, so it is passed over. A word from 90 to 160 has its
            // middle at 125 and is taken.
            if ((wordMiddle < box.left || wordMiddle >= box.right) && (boxMiddle < r.left || boxMiddle >= r.right))
                continue;
            number = r;
            // Erasing invalidates iterators of these containers, so the function must return
            // without going on with the loops. A line left without words goes too, because front()
            // needs at least one.
            words.erase(word);
            if (words.empty())
                lines.erase(line);
            else
                line->rect = words.front().rect;
            return digit;
        }
    }
    return -1;
}

int TTupletNumberReader::ReadDigitInBox(TRect32& box) const
{
    const int h = box.bottom - box.top;
    // The height must lie between one and three line distances, both included: 10 to 30 pixels for
    // a distance of 10.
    if (!m_bitmap || IsRect32Empty(box) || h > int(3.0 * m_distance) || h < m_distance)
        return -1;
    CTextRecognizer reader(nullptr);
    reader.RecognizeRect(m_bitmap, box.left, box.top, box.right, box.bottom);
    const int digit = FirstDigitOfWords(reader.GetResultList(), box);
    // The glyph test needs the digit's own rectangle, which the step before has put into `box`. A
    // refused digit therefore still leaves `box` changed.
    return digit >= 0 && CutFromWiderGlyph(box) ? -1 : digit;
}

bool TTupletNumberReader::CutFromWiderGlyph(const TRect32& digit) const
{
    // A tuplet's digit stands clear of other ink; a lyric's letter cut by the box (the d of "da" under a
    // beam, its bowl left of the box) runs on past the digit's side, joined to what the box holds, for much
    // of its height. The digit's ink is followed through a window as wide again on either side, and a
    // line distance at least (a chord name's B cut to its bowls has its stem that far off): a staff line,
    // slur or beam through the digit runs out of the window, a letter ends inside it.
    const int w = digit.right - digit.left, h = digit.bottom - digit.top, gap = 2;
    const int width = m_runs.GetInfo().width, height = m_runs.GetInfo().height;
    // A digit from 100 to 112 with a line distance of 10 has a reach of 12, so the window runs
    // from 88 to 124, less whatever lies off the page.
    const int reach = std::max(w, m_distance);
    const int left = std::max(digit.left - reach, 0), right = std::min(digit.right + reach, width);
    const int top = std::max(digit.top, 0), bottom = std::min(digit.bottom, height);
    if (w <= 0 || h <= 0 || right <= left || bottom <= top)
        return false;
    const int cols = right - left;
    std::vector<char> seen(std::size_t(cols) * std::size_t(bottom - top), 0);
    std::vector<std::pair<int, int>> todo;
    auto visit = [&](int x, int y) {
        if (x < left || x >= right || y < top || y >= bottom)
            return;
        char& cell = seen[std::size_t(y - top) * std::size_t(cols) + std::size_t(x - left)];
        int s = 0, e = 0;
        if (cell || m_runs.FindRunInRow(x, y, s, e) != 0)
            return;
        cell = 1;
        todo.emplace_back(x, y);
    };
    // The fill starts from the ink in the digit's columns, so ink nearby counts only if it is
    // joined to it within the digit's rows.
    for (int y = top; y < bottom; ++y)
        for (int x = std::max(digit.left, left); x < std::min(digit.right, right); ++x)
            visit(x, y);
    std::vector<char> beyond(std::size_t(bottom - top), 0);
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        // A single pixel in the window's outermost columns settles it: the ink runs on, and the
        // digit is kept whatever else was found.
        if (x == left || x == right - 1)
            return false;
        // Two columns on either side are tolerated, as a digit's ink may spill a little over its
        // box. Rows are marked rather than pixels counted, so a long flat stroke weighs no more
        // than its height.
        if (x < digit.left - gap || x >= digit.right + gap)
            beyond[std::size_t(y - top)] = 1;
        visit(x - 1, y);
        visit(x + 1, y);
        visit(x, y - 1);
        visit(x, y + 1);
    }
    // A third of the height is enough: a digit 24 pixels high is refused once 8 of its rows have
    // ink beyond the sides.
    return 3 * std::count(beyond.begin(), beyond.end(), 1) >= h;
}

int TTupletNumberReader::ReadSecondDigit(TRect32& box, int digit) const
{
    const int w = box.right - box.left, g = w / 4, width = m_runs.GetInfo().width;
    auto onPage = [&](int x) { return x >= 0 && x < width; };
    // The second box is as wide as the first and a quarter width away: a digit 12 wide at 100 is
    // checked from 85 to 97, then on its right from 115 to 127.
    TRect32 left{box.left - g - w, box.top, box.left - g, box.bottom};
    if (onPage(left.left) && onPage(left.right)) {
        const int tens = ReadDigitInBox(left);
        // A 0 counts as no digit here, just like a failed read. With a 0 found first and a 1 on
        // its left the result is 1 * 10 + 0 = 10, and the right side is not looked at.
        if (tens > 0) {
            box = uniteInTupletNumber(box, left);
            return tens * 10 + digit;
        }
    }
    TRect32 right{box.right + g, box.top, box.right + g + w, box.bottom};
    if (onPage(right.left) && onPage(right.right)) {
        const int units = ReadDigitInBox(right);
        if (units > 0) {
            box = uniteInTupletNumber(box, right);
            return digit * 10 + units;
        }
    }
    return digit;
}

int TTupletNumberReader::Read(TRect32& number, const TRect32& search, bool singleDigit, std::vector<TRect32>* tried,
                              bool moved) const
{
    // Set first so that `number` holds a rectangle even when nothing is read.
    number = search;
    if (m_words) {
        const int digit = TakeDigitFromPageWords(*m_words, search, number);
        if (digit >= 0)
            return singleDigit ? digit : ReadSecondDigit(number, digit);
    }
    std::vector<TRect32> own;
    // The list of tried boxes is shared with the caller, if one is passed, and with the second
    // round below, so the same box is not sent to the recognizer twice.
    std::vector<TRect32>& list = tried ? *tried : own;
    m_slice = TStaveSlice{};
    m_slice.x = (search.left + search.right) / 2;
    if (m_context.stave)
        GetStaveSliceAtX(m_slice, *m_context.stave);
    const TRect32 rows = FindNumberRows(search);
    const TRect32 extended = ExtendNumberRows(search, rows);
    const TRect32 widened = WidenNumberBox(extended);
    // The boxes go from the tightest to the widest, and the first digit ends the search. Each is a
    // copy because reading changes it, and it is listed before that, in the form later boxes are
    // compared with.
    for (TRect32 box : {rows, extended, widened, uniteInTupletNumber(extended, widened)}) {
        if (std::any_of(list.begin(), list.end(), [&](const TRect32& r) { return same(r, box); }))
            continue;
        list.push_back(box);
        const int digit = ReadDigitInBox(box);
        if (digit < 0)
            continue;
        const int value = singleDigit ? digit : ReadSecondDigit(box, digit);
        number = box;
        return value;
    }
    TRect32 off;
    // A single digit search does not move, and `moved` stops the second round from moving again,
    // which bounds the recursion to one step.
    if (singleDigit || moved || !MoveNumberBoxOffStaffLine(search, off) || same(off, search) ||
        std::any_of(list.begin(), list.end(), [&](const TRect32& r) { return same(r, off); }))
        return -1;
    list.push_back(off);
    return Read(number, off, false, &list, true);
}
