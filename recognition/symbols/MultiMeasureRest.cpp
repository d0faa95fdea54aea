/*
 * Finds a thick bar between two upright strokes by walking columns along the middle line of a
 * five-line stave, then reads the number above it. One cursor passes through the left stroke, the
 * middle and the right stroke in that order; each helper moves it over the columns it scored and
 * returns a ratio. When a ratio fails, the search resumes where the cursor stopped. The helpers
 * compare runs with the stave lines held in m_slice, so TryMeasure has to fill it first.
 */
#include "recognition/symbols/MultiMeasureRest.h"

#include "recognition/driver/RunLengthImage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int kMultiMeasureRestLines = 5;

// The digit a read character stands for, -1 for none.
int digitOf(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    switch (c) {
    case 'B':
        return 9;
    case 'I':
    case 'l':
    case 't':
        return 1;
    case 'O':
        return 0;
    case 'g':
        return 3;
    default:
        return -1;
    }
}

} // namespace

int ReadMeasureCount(const std::vector<TReadGlyph>& characters)
{
    int count = 0;
    for (const TReadGlyph& c : characters) {
        int digit = c.text.IsEmpty() ? -1 : digitOf(c.text[0]);
        // The first alternative counts only when the text gives no digit. A character with neither
        // is skipped without ending the number, so 'l', 'x', '2' reads as 12.
        if (digit < 0 && !c.alternatives.IsEmpty())
            digit = digitOf(c.alternatives[0]);
        if (digit < 0)
            continue;
        // More digits than a count holds: the number is taken as unread.
        if (count > (INT_MAX - digit) / 10)
            return 0;
        count = count * 10 + digit;
    }
    return count;
}

CMultiMeasureRestFinder::CMultiMeasureRestFinder(const CRunLengthImage& runs, const TStaveRecord& record)
    : m_runs(runs), m_record(record)
{
    // The record's thickness is the five lines' together; the strokes' rows may miss a line's middle by one
    // line's thickness.
    m_t = record.lineThickness / kMultiMeasureRestLines;
}

bool CMultiMeasureRestFinder::Accepts(double r1, double r2, double r3)
{
    // The three minimums together are not enough: 0.3 * (0.33 + 0.5) + 0.4 * 0.4 = 0.409, so some
    // part has to exceed its own.
    return r1 >= 0.33 && r2 >= 0.4 && r3 >= 0.5 && 0.3 * (r1 + r3) + 0.4 * r2 >= 0.47;
}

bool CMultiMeasureRestFinder::RunAt(int x, int& first, int& last) const
{
    int start = 0, end = 0;
    if (m_runs.FindRunInColumn(x, m_slice.lineY[2], start, end) != 0 || end <= start)
        return false;
    first = start;
    // The run's end is one past its last row, while callers get inclusive rows and compute heights
    // as last - first + 1.
    last = end - 1;
    return true;
}

bool CMultiMeasureRestFinder::IsStroke(int first, int last) const
{
    const int y1 = m_slice.lineY[1], y3 = m_slice.lineY[3];
    return std::abs(first - y1) <= m_t && last >= y3 - m_t && last <= y3 + m_t + 2;
}

bool CMultiMeasureRestFinder::RunsPastStroke(int from, int to) const
{
    const int y1 = m_slice.lineY[1], y3 = m_slice.lineY[3];
    // Lines two and four are two spaces apart, so a quarter is half a space: with rows 100 and
    // 140, ink above 90 or below 150 counts as running past.
    const int half = (y3 - y1) / 4;
    for (int x = from, first = 0, last = 0; x < to; ++x)
        if (RunAt(x, first, last) && (first < y1 - half || last > y3 + half))
            return true;
    return false;
}

// The left stroke: the first stroke column from `start`, its bar extended left over thick ink (not before
// `start`), the cursor past its stroke columns. 0 when there is none.
double CMultiMeasureRestFinder::LeftStroke(int start, int right, int& left, int& cursor) const
{
    int first = 0, last = 0;
    int s = start;
    while (s < right && !(RunAt(s, first, last) && IsStroke(first, last)))
        ++s;
    if (s >= right)
        return 0.0;
    left = s;
    while (left - 1 >= start && RunAt(left - 1, first, last) && last - first + 1 > m_t + 1)
        --left;
    cursor = s + 1;
    while (cursor < right && RunAt(cursor, first, last) && IsStroke(first, last))
        ++cursor;
    // The share of stroke columns in the whole left part: stroke columns 50 to 53 with two thick
    // columns before them give 4 / 6 = 0.67.
    return double(cursor - s) / double(cursor - left);
}

// The bar's middle: columns whose run keeps within the half spaces around the middle line and is thick.
double CMultiMeasureRestFinder::Middle(int right, int& cursor) const
{
    const int y1 = m_slice.lineY[1], y2 = m_slice.lineY[2], y3 = m_slice.lineY[3];
    const int minimum = 3 * m_record.lineThickness / kMultiMeasureRestLines;
    int good = 0, bad = 0;
    for (int first = 0, last = 0; cursor < right && RunAt(cursor, first, last); ++cursor) {
        // Ink this thin is a stave line or little more, so the bar has broken off; the cursor
        // stays here for the next search.
        if (last - first + 1 <= m_t + 2)
            return 0.0;
        // Reaching line two or four marks the right stroke, but only after a good column; before
        // that, such columns still belong to the left stroke and count as bad.
        if (good > 0 && (std::abs(first - y1) <= m_t || std::abs(last - y3) <= m_t))
            break;
        if (first >= (y1 + y2) / 2 && last <= (y2 + y3) / 2 && last - first + 1 >= minimum)
            ++good;
        else
            ++bad;
    }
    return good + bad > 0 ? double(good) / double(good + bad) : 0.0;
}

// The right stroke: each column scores one for reaching the second line and one for the fourth.
double CMultiMeasureRestFinder::RightStroke(int right, int& cursor) const
{
    const int y1 = m_slice.lineY[1], y3 = m_slice.lineY[3];
    int score = 0, columns = 0;
    for (int first = 0, last = 0; cursor < right && RunAt(cursor, first, last); ++cursor, ++columns) {
        if (last - first + 1 <= m_t + 2)
            break;
        score += (std::abs(first - y1) <= m_t) + (std::abs(last - y3) <= m_t);
    }
    // Half a point per edge: five columns, four reaching both lines and one reaching a single
    // line, give 9 / 2 / 5 = 0.9. A zero score also covers the case of no columns.
    return score > 0 ? score / 2.0 / columns : 0.0;
}

void CMultiMeasureRestFinder::PlaceNumber(const TRect32& measure, int left, int cursor)
{
    const int w = cursor - left;
    TRect32& r = m_number;
    r = TRect32{left + w / 4, std::max(measure.top, 0), cursor - w / 4, m_slice.lineY[0]};
    const int width = r.right - r.left;
    if (width <= 0 || r.bottom <= r.top)
        return;
    const auto ink = [&](int y) { return CountInkInSpan(r.left, r.right, m_runs.GetRowRecord(y)); };
    // The top moves up while the row above has ink in a tenth of the width, so a digit cut by the
    // measure's top is taken whole.
    while (r.top > 0 && 10 * ink(r.top - 1) >= width)
        --r.top;
    // Rows at least nine tenths black are taken off the bottom, which keeps the top stave line out
    // of the number.
    while (r.bottom > r.top && 10 * ink(r.bottom - 1) >= 9 * width)
        --r.bottom;
    r.top = std::max(r.top - 5, 0);
}

bool CMultiMeasureRestFinder::TryMeasure(const TRect32& measure, const TGlyphReader& reader)
{
    if (m_record.ValidSliceCount() < 1 ||
        TStaveRecord::ValidLineCount(m_record.slices[0]) != kMultiMeasureRestLines)
        return false;
    m_slice = TStaveSlice();
    m_slice.x = (measure.left + measure.right) / 2;
    GetStaveSliceAtX(m_slice, m_record);
    if (TStaveRecord::ValidLineCount(m_slice) != kMultiMeasureRestLines)
        return false;
    const int left = std::max(measure.left, 0);
    const int right = std::min(measure.right, int(m_runs.GetInfo().width));
    // A found stroke moves the cursor at least one column, so the loop ends. A false return leaves
    // the bar, number and count of an earlier call in place.
    for (int cursor = left; cursor < right;) {
        int barLeft = cursor, next = cursor;
        const double r1 = LeftStroke(cursor, right, barLeft, next);
        if (r1 <= 0.0)
            return false;
        cursor = next;
        if (r1 < 0.33)
            continue;
        const double r2 = Middle(right, cursor);
        if (r2 < 0.4)
            continue;
        const int rightStroke = cursor;
        const double r3 = RightStroke(right, cursor);
        if (!Accepts(r1, r2, r3) || RunsPastStroke(barLeft, next) || RunsPastStroke(rightStroke, cursor))
            continue;
        m_bar = TRect32{barLeft, m_slice.lineY[1], cursor, m_slice.lineY[3]};
        PlaceNumber(measure, barLeft, cursor);
        m_count = reader ? ReadMeasureCount(reader(m_number)) : 0;
        if (m_count <= 0)
            m_count = 2;
        return true;
    }
    return false;
}
