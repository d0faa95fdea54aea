#include "recognition/symbols/DynamicsFit.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/DynamicsLetters.h"
#include "recognition/symbols/PixelRun.h"
#include "recognition/symbols/ShapeMoments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// What a walk over the page finds at a column or row: blank, ink, or nothing to look at (off the page or
// an empty run), which ends the walk either way.
enum class EScan { Blank, Ink, None };

bool onPage(const CRunLengthImage& runs, int x, int y)
{
    return x >= 0 && y >= 0 && x < runs.GetInfo().width && y < int(runs.GetInfo().height);
}

// Column x is blank over the rectangle's rows: its white run through the top row spans them.
EScan column(const CRunLengthImage& runs, int x, const TRect32& b)
{
    if (!onPage(runs, x, b.top))
        return EScan::None;
    const TPixelRun run = TPixelRun::InColumn(runs, x, b.top);
    if (run.start == run.end)
        return EScan::None;
    return !run.black && run.start <= b.top && run.end >= b.bottom ? EScan::Blank : EScan::Ink;
}

// Row y is blank across the rectangle: its white run through the left column spans it.
EScan row(const CRunLengthImage& runs, int y, const TRect32& b)
{
    if (!onPage(runs, b.left, y))
        return EScan::None;
    const TPixelRun run = TPixelRun::InRow(runs, b.left, y);
    if (run.start == run.end)
        return EScan::None;
    return !run.black && run.start <= b.left && run.end >= b.right ? EScan::Blank : EScan::Ink;
}

// A row above the glyph is almost blank when all it holds is one short stroke at the left (the end of a
// stem or the corner of a letter of the mark before), white on to the right edge.
EScan almostBlankRow(const CRunLengthImage& runs, int y, const TRect32& b, int d)
{
    const EScan blank = row(runs, y, b);
    if (blank != EScan::Ink)
        return blank;
    TPixelRun ink = TPixelRun::InRow(runs, b.left, y);
    if (!ink.black && ink.end < b.right)
        ink = TPixelRun::InRow(runs, ink.end, y);
    if (!ink.black || ink.length() >= 0.2 * d || !onPage(runs, ink.end, y))
        return EScan::Ink;
    const TPixelRun after = TPixelRun::InRow(runs, ink.end, y);
    return !after.black && after.end >= b.right ? EScan::Blank : EScan::Ink;
}

bool growRight(const CRunLengthImage& runs, TRect32& b, int most)
{
    while (column(runs, b.right, b) == EScan::Ink)
        if (++b.right - b.left > most)
            return false;
    return true;
}

bool growUp(const CRunLengthImage& runs, TRect32& b, int d, int most)
{
    while (almostBlankRow(runs, b.top - 1, b, d) == EScan::Ink)
        if (b.bottom - --b.top > most)
            return false;
    return true;
}

// The row of stave i's bottom line (or of the first stave's top line) at x; false without lines there.
bool lineAt(const TStaveRecord& record, int x, bool bottom, int& y)
{
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, record);
    if (slice.lineCount <= 0 || slice.lineCount > kMaxSliceLines)
        return false;
    y = slice.lineY[bottom ? slice.lineCount - 1 : 0];
    return true;
}

double distance(const TDynamicsFeatures& features, const std::int32_t (&reference)[6])
{
    double sum = 0.0;
    for (int k = 0; k < 6; ++k) {
        const double e = double(features.f[k]) - reference[k];
        sum += e * e;
    }
    return std::sqrt(sum);
}

// The black run at or after (x, y) down column x: its start, when it begins above `bottom`.
bool inkDownFrom(const CRunLengthImage& runs, int x, int y, int bottom, int& start)
{
    if (!onPage(runs, x, y))
        return false;
    const TPixelRun run = TPixelRun::InColumn(runs, x, y);
    if (run.black) {
        start = run.start;
        return true;
    }
    if (run.end >= bottom || run.end <= y)
        return false;
    start = run.end;
    return true;
}

// The letter s of an sf: its box cut from the left half of the mark, and its stroke's widths.
int matchSforzato(const CRunLengthImage& runs, const TRect32& b, double D, int d)
{
    TRect32 q{b.left, b.top, (b.left + b.right) / 2, b.bottom};
    const int qMiddle = (q.left + q.right) / 2;
    const std::vector<int> counts = BlackCounts(runs, q, false);
    if (counts.empty())
        return -1;
    // Above the s: thin rows, or rows white from the left edge past the middle (the f's hook).
    for (int k = 0; q.top < q.bottom; ++k, ++q.top) {
        const TPixelRun edge = TPixelRun::InRow(runs, q.left, q.top);
        if (counts[std::size_t(k)] > 0.2 * d && !(!edge.black && edge.end > qMiddle))
            break;
    }
    if (q.top >= q.bottom)
        return -1;
    // Below it: the first row white from the left edge past the middle, or the one reaching farthest.
    int farthest = q.top, reach = -1;
    for (int y = q.top + int(0.5 * d); y < q.bottom; ++y) {
        const TPixelRun edge = TPixelRun::InRow(runs, b.left, y);
        const int end = edge.black ? b.left : edge.end;
        if (end > qMiddle) {
            q.bottom = y;
            break;
        }
        if (end > reach) {
            reach = end;
            farthest = y;
        }
        if (q.bottom - y < 0.2 * d) {
            q.bottom = farthest;
            break;
        }
    }
    if (q.bottom <= q.top)
        return -1;
    // Its right edge: the thinnest columns where the s meets the f.
    q.left = q.right - int(0.3 * d);
    std::vector<int> columns = BlackCounts(runs, q, true);
    if (columns.empty())
        return -1;
    const int least = *std::min_element(columns.begin(), columns.end());
    int k = int(columns.size()) - 1;
    while (columns[std::size_t(k)] != least)
        --k;
    while (k > 0 && columns[std::size_t(k - 1)] == least)
        --k;
    q.right = q.left + k;
    q.left = (b.left + q.right) / 2;
    columns = BlackCounts(runs, q, true);
    const auto empty = std::find(columns.begin(), columns.end(), 0);
    if (empty != columns.end()) {
        if (std::any_of(columns.begin(), empty, [&](int c) { return c >= q.bottom - q.top; }))
            return -1;
        q.right = q.left + int(empty - columns.begin());
    }
    q.left = b.left;
    while (q.right - (q.left - 1) <= 2 * d && column(runs, q.left - 1, q) == EScan::Ink)
        --q.left;
    const TRect32 s = q;

    // The stroke of the s: wide at its top and bottom, thin between.
    int top = 0, bottom = 0, between = 0;
    TPixelRun previous{s.left, s.left + 1, true};
    for (int y = s.top; y < s.bottom; ++y) {
        TPixelRun run = TPixelRun::InRow(runs, previous.start, y);
        if (!run.black) {
            run = TPixelRun::InRow(runs, run.end, y);
            if (!run.black || run.end > s.right + 0.2 * d)
                break;
        }
        if (y - s.top < 0.3 * d)
            top = std::max(top, run.length());
        else if (s.bottom - y < 0.3 * d)
            bottom = std::max(bottom, run.length());
        else if ((between = std::max(between, run.length())) >= top)
            return -1;
        previous = run;
    }
    if (bottom == 0 || between >= bottom || !TestLetterF(runs, b, d))
        return -1;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    if (sw < 0.8 * d || sw > 1.4 * d || sh < 0.8 * d || sh > 1.5 * d)
        return -1;
    return int(D);
}

} // namespace

bool FitDynamicsBox(const CRunLengthImage& runs, const TStaveBlock& staves, TRect32& b, int stave)
{
    const int count = std::min(staves.ValidCount(), kMaxStaves);
    if (stave < 0 || stave >= count)
        return false;
    const int d = staves.records[stave].lineDistance;
    runs.ClampRect32ToPage(b);
    if (d <= 0 || b.left >= b.right || b.top >= b.bottom)
        return false;
    const int most = 4 * d, x = (b.left + b.right) / 2;
    int first = 0, last = 0;
    if (lineAt(staves.records[0], x, false, first) && first - b.bottom > 4 * staves.records[0].lineDistance)
        return false;
    if (lineAt(staves.records[count - 1], x, true, last) && b.top - last > 4 * staves.records[count - 1].lineDistance)
        return false;

    while (column(runs, b.left, b) == EScan::Blank)
        if (++b.left >= b.right)
            return false;
    if (!growRight(runs, b, most))
        return false;
    while (column(runs, b.left - 1, b) == EScan::Ink)
        if (b.right - --b.left > most)
            return false;
    while (row(runs, b.bottom, b) == EScan::Ink)
        if (++b.bottom - b.top > most)
            return false;
    if (!growUp(runs, b, d, most))
        return false;
    int bottomLine = 0;
    if (lineAt(staves.records[stave], x, true, bottomLine) && b.top < bottomLine && b.bottom > bottomLine)
        return false;

    // A white row in the upper half parts the glyph from what stands above it.
    const std::vector<int> rows = BlackCounts(runs, b, false);
    for (int k = int(rows.size()) / 2 - 1; k >= 0; --k)
        if (rows[std::size_t(k)] == 0) {
            b.top += k;
            break;
        }
    while (b.top < b.bottom && row(runs, b.top, b) == EScan::Blank)
        ++b.top;
    while (b.bottom > b.top && row(runs, b.bottom - 1, b) == EScan::Blank)
        --b.bottom;

    if (!growRight(runs, b, most))
        return false;
    while (column(runs, b.right - 1, b) == EScan::Blank)
        if (--b.right <= b.left)
            return false;
    if (!growUp(runs, b, d, most))
        return false;
    return b.bottom - b.top >= d;
}

TDynamicsFeatures ComputeDynamicsFeatures(const CRunLengthImage& runs, const TRect32& rect)
{
    TShapeMoments moments(runs);
    moments.Compute(rect.left, rect.top, rect.right, rect.bottom);
    const double values[6] = {moments.Spread(), moments.Elongation(), moments.Skew3(),
                              moments.Skew4(),  moments.Invariant5(), moments.Invariant6()};
    TDynamicsFeatures features;
    for (int k = 0; k < 6; ++k)
        features.f[k] = std::int32_t(1000.0 * values[k]);
    features.count = moments.count;
    return features;
}

bool TestLetterM(const CRunLengthImage& runs, const TRect32& rect, int d)
{
    const int half = (rect.right - rect.left) / 2;
    if (half < 3 || d <= 0)
        return false;
    const std::vector<int> p =
        BlackCounts(runs, TRect32{rect.left, rect.top, (rect.left + rect.right) / 2 + 1, rect.bottom}, true);
    const auto at = [&](int k) { return k >= 0 && k < int(p.size()) ? p[std::size_t(k)] : 0; };
    const int limit = int(0.8 * d);
    int peaks = 0, previous = 0, y0 = 0;
    for (int x = 2; x < half; ++x) {
        const int c = at(x);
        if ((peaks == 1 || peaks == 2) && c == 0)
            return false;
        if (c < limit || c < at(x - 1) || c < at(x - 2) || c < at(x + 1) || c < at(x + 2))
            continue;
        if (peaks > 0 && x - previous <= 0.3 * d)
            continue;
        if (peaks == 3)
            return false;
        // The legs hang from one arched top: the arch between two legs starts where the first leg does.
        if (peaks == 0) {
            if (!inkDownFrom(runs, rect.left + x, rect.top, rect.bottom, y0))
                return false;
        } else {
            int start = 0;
            if (!inkDownFrom(runs, rect.left + (previous + x) / 2, y0, rect.bottom, start) ||
                std::abs(start - y0) > 0.3 * d)
                return false;
        }
        ++peaks;
        previous = x;
    }
    return peaks == 3;
}

bool TestLetterF(const CRunLengthImage& runs, const TRect32& rect, int d)
{
    if (d <= 0)
        return false;
    const TRect32 r{(rect.left + (rect.left + rect.right) / 2) / 2, rect.top, rect.right, rect.bottom};
    const std::vector<int> rows = BlackCounts(runs, r, false);
    if (rows.empty() || std::find(rows.begin(), rows.end(), 0) != rows.end())
        return false;
    // The top rows: at most a short stroke at the left, then white past the middle (the hook is right).
    const int middle = (r.left + r.right) / 2;
    int bad = 0;
    for (int y = r.top; y < r.top + 0.5 * d && y < r.bottom; ++y) {
        const TPixelRun first = TPixelRun::InRow(runs, r.left, y);
        bool good = false;
        if (first.black) {
            const TPixelRun white = TPixelRun::InRow(runs, first.end, y);
            good = first.end - r.left < 0.3 * d && !white.black && white.end > middle;
        } else if (first.end > middle) {
            good = true;
        } else {
            const TPixelRun stroke = TPixelRun::InRow(runs, first.end, y);
            const TPixelRun white = TPixelRun::InRow(runs, stroke.end, y);
            good = stroke.black && stroke.length() < 0.3 * d && !white.black && white.end > middle &&
                   white.end < r.right - 0.5 * d;
        }
        bad += good ? 0 : 1;
    }
    if (bad > 0.3 * d)
        return false;
    if (*std::min_element(rows.begin(), rows.end()) >= 0.3 * d)
        return true;

    // The stem, followed down from the end of the top row's ink.
    TPixelRun previous = TPixelRun::InRow(runs, r.right - 1, r.top);
    if (!previous.black)
        previous = TPixelRun::InRow(runs, previous.start - 1, r.top);
    if (!previous.black)
        return false;
    int followed = 0, widest = 0;
    long long sum = 0;
    for (int y = r.top; y <= rect.bottom && y < int(runs.GetInfo().height); ++y) {
        TPixelRun run = TPixelRun::InRow(runs, previous.start, y);
        if (!run.black)
            run = TPixelRun::InRow(runs, previous.middle(), y);
        if (!run.black)
            break;
        ++followed;
        sum += run.length();
        widest = std::max(widest, run.length());
        previous = run;
    }
    return followed > 0 && sum / followed >= int(0.3 * d) && widest >= int(0.4 * d);
}

int MatchForteMark(EMark mark, const CRunLengthImage& runs, const TRect32& b, const TDynamicsFeatures& features, int d)
{
    if (d <= 0)
        return -1;
    const int w = b.right - b.left, h = b.bottom - b.top;
    const TMarkReference& reference = MarkReference(mark);
    switch (mark) {
    case EMark::MF: {
        const double D = distance(features, reference.values);
        if (w < 2 * d || h < 2 * d || D > reference.maximum)
            return -1;
        return TestLetterM(runs, b, d) && TestLetterF(runs, b, d) ? int(D) : -1;
    }
    case EMark::F: {
        if (w < d || h < 2 * d || h > 4 * d || w >= 1.5 * h)
            return -1;
        const double D = distance(features, reference.values);
        if (D > reference.maximum)
            return -1;
        // No column black from top to bottom (a stem or a barline), no gap across, some row as wide as
        // the crossbar, and few thin rows.
        const std::vector<int> columns = BlackCounts(runs, b, true), rows = BlackCounts(runs, b, false);
        if (columns.empty() || std::any_of(columns.begin(), columns.end(), [&](int c) { return c >= h; }))
            return -1;
        if (std::find(rows.begin(), rows.end(), 0) != rows.end() || *std::max_element(rows.begin(), rows.end()) < 0.5 * d)
            return -1;
        if (std::count_if(rows.begin(), rows.end(), [&](int c) { return c < 0.2 * d; }) > d)
            return -1;
        return int(D);
    }
    case EMark::FF: {
        if (w < 2 * d || h < 2.1 * d || w > 1.5 * h)
            return -1;
        const std::vector<int> columns = BlackCounts(runs, b, true), rows = BlackCounts(runs, b, false);
        if (columns.empty() || std::find(rows.begin(), rows.end(), 0) != rows.end() ||
            std::find(columns.begin(), columns.end(), 0) != columns.end() ||
            *std::max_element(columns.begin(), columns.end()) >= h - 2)
            return -1;
        if (double(features.count) / (double(w) * h) < 0.2)
            return -1;
        // Two references: the pair set close and set apart.
        static constexpr std::int32_t kClose[6] = {265, 156, 11, 12, 0, 4}, kApart[6] = {250, 164, 11, 10, 0, 0};
        const double D = std::min(distance(features, kClose), distance(features, kApart));
        return D > reference.maximum ? -1 : int(D);
    }
    case EMark::SF: {
        const double D = distance(features, reference.values);
        if (w < 2 * d || h < 2 * d || D > reference.maximum)
            return -1;
        return matchSforzato(runs, b, D, d);
    }
    case EMark::SFZ: {
        const double D = distance(features, reference.values);
        if (w < 2.8 * d || h < 2.8 * d || D > reference.maximum)
            return -1;
        return int(D);
    }
    default:
        return -1;
    }
}
