/*
 * Decides whether a blob on a five-line stave is a rest, and of which kind, by scoring measured
 * proportions against tables. `Recognize` loads the stave's scale and tries the block shapes on
 * the box as given. It then fits the box to the ink and tries the eighth, sixteenth, thirty-second
 * and quarter tests until one accepts. The flagged tests first store stem and flag features in the
 * kind's block, and `ScoreFlagged` adds the box's own and scores them together. Scale, stem,
 * flags, blocks, last score and the projection buffer are shared members, so the order of calls
 * matters.
 */
#include "recognition/symbols/RestRecognizer.h"

#include "recognition/driver/RunLengthImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using TFeatureRow = std::array<double, 3>;

// Each row holds the lower bound, the upper bound and the ideal value of one feature. Here they
// are height and width in line distances and the share of black pixels, in the order `TestBlock`
// fills them.
constexpr TFeatureRow kBlockTable[] = {{0.44, 0.91, 0.65}, {0.923, 1.96, 1.5}, {0.89, 1.01, 1.0}};

// The straightness has no range: its row is scored apart. The upper peak may stand in its band's lowest
// row, as the neck's place may: MuseScore's rest is widest just over the neck band, and a range starting
// above 0 scored its rests just under acceptance.
constexpr TFeatureRow kQuarterTable[] = {{0.79, 1.432, 1.16},   {0.526, 1.006, 0.91},  {0.923, 1.01, 0.999},
                                         {0.69, 1.01, 0.98},    {0.133, 0.843, 0.429}, {0.699, 1.725, 1.274},
                                         {0.022, 0.615, 0.374}, {0.601, 1.288, 1.001}, {-0.01, 0.43, 0.24},
                                         {-0.01, 0.724, 0.271}, {-0.01, 0.524, 0.313}, {0.305, 1.14, 0.725}};

// Rows 0 to 3 are the box features of `CommonFeatures`, 4 to 6 the flag's height, width and fill,
// and 7 and 8 the stem's length and thickness. The order must match the slots that the finding
// methods write.
constexpr TFeatureRow kEighthTable[] = {{0.84, 1.31, 1.034}, {0.57, 1.01, 0.926}, {0.93, 1.01, 1.0},
                                        {0.86, 1.01, 1.0},   {0.19, 1.83, 0.664}, {0.29, 0.93, 0.586},
                                        {0.7, 1.01, 1.0},    {0.39, 1.51, 1.0},   {-0.01, 0.456, 0.242}};

// The lower flag may stand a little taller than clean: where ink spreads, LilyPond's grows to 0.85 space.
constexpr TFeatureRow kSixteenthTable[] = {
    {0.83, 1.245, 1.098}, {0.64, 1.01, 0.882}, {0.99, 1.01, 1.0},    {0.79, 1.01, 1.0},
    {0.46, 0.851, 0.625}, {0.39, 0.81, 0.567}, {0.732, 1.01, 0.865}, {0.39, 0.91, 0.631},
    {0.39, 0.973, 0.599}, {0.69, 1.01, 0.836}, {0.89, 1.91, 1.611},  {0.08, 0.41, 0.21}};

// The three flags take rows 4 to 6, 7 to 9 and 10 to 12 from the top down, and the stem takes 13
// and 14.
constexpr TFeatureRow kThirtySecondTable[] = {
    {0.99, 1.31, 1.15},    {0.49, 0.91, 0.882},  {0.99, 1.01, 1.0},    {0.99, 1.01, 1.0},
    {0.34, 0.76, 0.625},   {0.434, 0.81, 0.567}, {0.732, 1.01, 0.865}, {0.34, 0.81, 0.625},
    {0.434, 0.81, 0.567},  {0.732, 1.01, 0.865}, {0.34, 0.76, 0.625},  {0.434, 0.81, 0.567},
    {0.732, 1.01, 0.865},  {0.79, 1.31, 0.9},    {0.09, 0.41, 0.21}};

// Where each kind keeps its stem's two features.
constexpr int kStemSlot[] = {0, 7, 10, 13};

// Both bounds are exclusive. For the row 0.44, 0.91, 0.65 a value of 0.60 gives 0.95 and a value
// of 0.95 gives 0. Inside a wide range the term can fall below 0: 1.8 against the ideal 0.664 in
// the eighth's flag height gives about -0.14.
double term(const TFeatureRow& row, double value)
{
    return value > row[0] && value < row[1] ? 1.0 - std::abs(value - row[2]) : 0.0;
}

// Returns the plain sum; the caller divides by the number of features, which for the quarter rest
// is one more than the table has rows.
template <std::size_t N> double scoreOf(const TFeatureRow (&table)[N], const double* values)
{
    double sum = 0;
    for (std::size_t k = 0; k < N; ++k)
        sum += term(table[k], values[k]);
    return sum;
}

bool empty(const TRect32& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

int ceilOf(double v)
{
    return int(std::ceil(v));
}

} // namespace

CRestRecognizer::CRestRecognizer(const CRunLengthImage& runs, const TStaveBlock& staves)
    : m_runs(runs), m_staves(staves)
{
}

// Sets the scale and box size that the tests read, so it must run again when the box has changed.
// The record's own line distance serves first as a check that the stave is usable.
bool CRestRecognizer::LoadStave(const TRect32& box, int stave)
{
    if (stave < 0 || stave >= std::min(m_staves.ValidCount(), kMaxStaves))
        return false;
    m_record = m_staves.records[stave];
    m_i = m_record.lineDistance;
    m_t = m_record.lineThickness;
    m_S = m_t + 4 * m_i;
    m_h = box.bottom - box.top;
    m_w = box.right - box.left;
    TStaveSlice slice;
    if (m_i <= 0 || m_record.ValidSliceCount() <= 0 || !SliceAt((box.left + box.right) / 2, slice))
        return false;
    // Lengths are measured in the line distance where the rest stands: the record's is rounded over the
    // whole stave, and a pixel too many makes a full-size rest look a twentieth smaller than it is.
    m_i = std::max(1, (slice.lineY[4] - slice.lineY[0] + 2) / 4);
    // Outer lines at rows 100 and 181 give (81 + 2) / 4 = 20 for the distance. The staff height
    // must follow the new distance, or limits based on it would mix two scales.
    m_S = m_t + 4 * m_i;
    return true;
}

// True means that five lines were found, so callers may read `lineY[0]` to `lineY[4]`; after false
// they must not rely on the slice.
bool CRestRecognizer::SliceAt(int x, TStaveSlice& slice) const
{
    slice = TStaveSlice{};
    slice.x = x;
    GetStaveSliceAtX(slice, m_record);
    return TStaveRecord::ValidLineCount(slice) >= 5;
}

// For a white pixel the run still carries its bounds, which callers use to jump to the next black
// run. An empty run is not black.
CRestRecognizer::TRun CRestRecognizer::RowRun(int x, int y) const
{
    TRun run;
    run.black = m_runs.FindRunInRow(x, y, run.start, run.end) == 0 && run.end > run.start;
    return run;
}

CRestRecognizer::TRun CRestRecognizer::ColumnRun(int x, int y) const
{
    TRun run;
    run.black = m_runs.FindRunInColumn(x, y, run.start, run.end) == 0 && run.end > run.start;
    return run;
}

// Returns a reference to the shared buffer, which the next projection of rows or columns
// overwrites; callers that measure again while still using the counts take a copy. Entries are
// indexed from the box's own edge, and those off the page stay 0.
const std::vector<int>& CRestRecognizer::Project(const TRect32& box, bool rows)
{
    const int from = rows ? box.top : box.left, to = rows ? box.bottom : box.right;
    m_counts.assign(std::size_t(std::max(to - from, 0)), 0);
    TRect32 clipped = box;
    m_runs.ClampRect32ToPage(clipped);
    if (empty(clipped))
        return m_counts;
    const int first = rows ? clipped.top : clipped.left, last = rows ? clipped.bottom : clipped.right;
    std::vector<std::int16_t> counts(static_cast<std::size_t>(last - first));
    TRect16 r;
    SetRect16(r, clipped.left, clipped.top, clipped.right, clipped.bottom);
    int minimum = 0, maximum = 0, mean = 0;
    if (rows)
        m_runs.ProjectRows(r, minimum, maximum, mean, counts.data());
    else
        m_runs.ProjectColumns(r, minimum, maximum, mean, counts.data());
    // The counts start at the clipped edge: for a box from row -3 the first count goes to entry 3.
    for (std::size_t k = 0; k < counts.size(); ++k)
        m_counts[std::size_t(first - from) + k] = counts[k];
    return m_counts;
}

// ---- Box fitting ----

bool CRestRecognizer::BlankColumn(int x, int a, int b) const
{
    // Row `b` is included: the run's end is exclusive, so the white run through row `a` must end
    // beyond `b`.
    const TRun run = ColumnRun(x, a);
    return !run.black && run.end > b;
}

// Moves each side out to the nearest column that is white over rows `a` to `b`, looking at most
// one staff height away. A side that finds none stays where it is. The right edge is exclusive and
// may stand on the blank column, while the left edge is left on it for `FitBox` to correct.
void CRestRecognizer::WidenToBlankColumns(TRect32& box, int a, int b) const
{
    if (a >= b)
        return;
    const int width = m_runs.GetInfo().width;
    for (int x = box.right; x <= box.left + m_S; ++x) {
        if (x >= width) {
            box.right = width;
            break;
        }
        if (BlankColumn(x, a, b)) {
            box.right = x;
            break;
        }
    }
    for (int x = box.left; x >= box.left - m_S; --x) {
        if (x < 0) {
            box.left = 0;
            break;
        }
        if (BlankColumn(x, a, b)) {
            box.left = x;
            break;
        }
    }
}

// A row is black or white when the single run through column `a` covers the whole span up to `b`,
// which is exclusive; a change of colour inside makes it mixed.
CRestRecognizer::ERow CRestRecognizer::RowState(int y, int a, int b) const
{
    const TRun run = RowRun(a, y);
    if (run.start <= a && run.end >= b)
        return run.black ? ERow::Black : ERow::White;
    return ERow::Mixed;
}

// Rows judged over columns a..b-1 only; staff-line rows count as white.
void CRestRecognizer::TrimRows(TRect32& box, int a, int b) const
{
    TStaveSlice slice;
    if (!SliceAt((box.left + box.right) / 2, slice) || box.bottom <= box.top)
        return;
    // With a line distance of 20, black rows within 6 pixels of a line's centre are passed over as
    // line rows.
    const int m = int(0.3 * m_i);
    const int height = m_runs.GetInfo().height;
    const auto passable = [&](int y) {
        const ERow state = RowState(y, a, b);
        if (state == ERow::White)
            return true;
        if (state != ERow::Black)
            return false;
        for (int l = 0; l < 5; ++l)
            if (std::abs(y - slice.lineY[l]) <= m)
                return true;
        return false;
    };
    // Trimming works inwards from the bottom and then from the top. A single mixed row is skipped
    // together with a passable row behind it, so a speck one row high does not stop the trimming.
    int last = box.bottom - 1;
    while (last >= box.top) {
        if (passable(last))
            --last;
        else if (RowState(last, a, b) == ERow::Mixed && last - 1 >= box.top && passable(last - 1))
            last -= 2;
        else
            break;
    }
    int top = box.top;
    while (top <= last) {
        if (passable(top))
            ++top;
        else if (RowState(top, a, b) == ERow::Mixed && top + 1 <= last && passable(top + 1))
            top += 2;
        else
            break;
    }
    // Nothing but passable rows was found, so the box comes back with no height and callers see it
    // as empty.
    if (top > last) {
        box.bottom = box.top = top;
        return;
    }
    // The trimmed box grows back over adjoining mixed rows, which are ink that the given box had
    // cut off, until it is one staff height tall.
    while (last + 1 < height && last + 1 - top < m_S && RowState(last + 1, a, b) == ERow::Mixed)
        ++last;
    while (top - 1 >= 0 && last - (top - 1) < m_S && RowState(top - 1, a, b) == ERow::Mixed)
        --top;
    box.top = top;
    box.bottom = last + 1;
}

void CRestRecognizer::FitBox(TRect32& box) const
{
    TrimRows(box, box.left, box.right);
    TStaveSlice slice;
    if (empty(box) || !SliceAt((box.left + box.right) / 2, slice))
        return;
    // Inside the staff a column crosses black lines and could not be blank over its full height,
    // so the widening is done in bands that leave out the rows around the lines. With a line
    // distance of 20 and lines at 100 and 120, the band is rows 106 to 114.
    const int m = int(0.3 * m_i);
    const int last = box.bottom - 1;
    if (last < slice.lineY[0] - m || box.top > slice.lineY[4] + m) {
        WidenToBlankColumns(box, box.top, last);
    } else {
        const auto band = [&](int a, int b) { WidenToBlankColumns(box, std::max(a, box.top), std::min(b, last)); };
        band(box.top, slice.lineY[0] - m);
        for (int k = 0; k < 4; ++k)
            band(slice.lineY[k] + m, slice.lineY[k + 1] - m);
        band(slice.lineY[4] + m, last);
    }
    // The left search stops on the blank column itself, so the box begins one column further
    // right.
    ++box.left;
}

// Says whether a column has ink that a staff line does not explain. Away from the staff any black
// run counts; on it, a black pixel must lie more than `margin` from the lines, or the run must go
// on more than 10 rows below a line it crosses.
bool CRestRecognizer::ColumnHoldsContent(int x, const TRect32& box, const TStaveSlice& slice, int margin,
                                         bool outside) const
{
    for (int y = box.top; y < box.bottom;) {
        const TRun run = ColumnRun(x, y);
        const int from = std::max(run.start, box.top), to = std::min(run.end, box.bottom);
        if (run.black) {
            if (outside)
                return true;
            for (int r = from; r < to; ++r) {
                bool nearLine = false;
                for (int l = 0; l < 5 && !nearLine; ++l)
                    nearLine = std::abs(r - slice.lineY[l]) <= margin;
                if (!nearLine)
                    return true;
            }
            // A run through a line that goes on well below it is a stroke, not the line.
            for (int l = 0; l < 5; ++l)
                if (run.start <= slice.lineY[l] && run.end - 1 > slice.lineY[l] + 10)
                    return true;
        }
        y = std::max(run.end, y + 1);
    }
    return false;
}

void CRestRecognizer::TrimColumns(TRect32& box) const
{
    TStaveSlice slice;
    if (empty(box) || !SliceAt((box.left + box.right) / 2, slice))
        return;
    const int m = int(0.35 * m_i);
    // A box clear of the staff has no lines to discount, so its columns are judged by plain ink.
    const bool outside = box.bottom - 1 < slice.lineY[0] - m || box.top > slice.lineY[4] + m;
    while (box.left < box.right && !ColumnHoldsContent(box.left, box, slice, m, outside))
        ++box.left;
    while (box.right > box.left && !ColumnHoldsContent(box.right - 1, box, slice, m, outside))
        --box.right;
}

// ---- Whole and half rests ----

bool CRestRecognizer::TestBlock(TRect32& box)
{
    m_hangs = m_sits = false;
    const int h = box.bottom - box.top;
    if (h <= 0 || box.right <= box.left || h > 5 * m_i)
        return false;
    TStaveSlice slice;
    if (!SliceAt((box.left + box.right) / 2, slice))
        return false;
    const int c = (box.top + box.bottom) / 2;
    // An allowance of about a quarter of one line's thickness, rounded: a total thickness of 10
    // gives (2 + 2) / 4 = 1. With a line distance of 20 the centre may then lie 0 to 9 rows below
    // the second line to hang, or 0 to 9 above the third to sit.
    const int T = (m_t / 5 + 2) / 4;
    const int half = int(0.5 * m_i);
    m_hangs = -T < c - slice.lineY[1] && c - slice.lineY[1] < half;
    m_sits = -T < slice.lineY[2] - c && slice.lineY[2] - c < half;
    const int width = m_runs.GetInfo().width;
    for (;;) {
        if (box.right >= width || box.right - box.left > m_S)
            break;
        const TRun run = ColumnRun(box.right, c);
        if (!run.black || run.end - c <= 0.85 * h)
            break;
        ++box.right;
    }
    const int w = box.right - box.left;
    // Away from those two lines a ledger line can decide instead: a run longer than the block by
    // over half a line distance, near its top row for hanging or its bottom row for sitting.
    // Finding both leaves the kind open, so the block is refused.
    if (!m_hangs && !m_sits) {
        const int reach = int(0.2 * m_i);
        for (int k = -reach; k <= reach; ++k) {
            const TRun above = RowRun(box.left, box.top - k);
            if (above.black && above.length() > w + 0.5 * m_i)
                m_hangs = true;
            const TRun below = RowRun(box.left, box.bottom - 1 + k);
            if (below.black && below.length() > w + 0.5 * m_i)
                m_sits = true;
        }
        if (m_hangs && m_sits)
            return false;
    }
    long long total = 0;
    for (int count : Rows(box))
        total += count;
    const double values[] = {double(h) / m_i, double(w) / m_i, double(total) / (double(w) * h)};
    // With a line distance of 20, a block 13 high and 30 wide that is 95 percent black measures
    // 0.65, 1.5 and 0.95. The terms are 1, 1 and 0.95, and the mean is about 0.98.
    const double score = scoreOf(kBlockTable, values) / 3;
    return score >= 0.85 && (m_hangs || m_sits);
}

// ---- Scoring ----

bool CRestRecognizer::IsColumnProfileIrregular(const TRect32& box)
{
    const std::vector<int>& columns = Columns(box);
    // A jump between neighbouring columns above `d` is irregular at once; smaller rises above `e`
    // are counted, and a new one counts after a fall. With a line distance of 20 the limits are 15
    // and 6, so the counts 10, 18, 10, 18 hold two rises and are irregular.
    const int d = m_i >= 20 ? int(0.75 * m_i) : m_i;
    const int e = int(0.3 * m_i);
    int rises = 0;
    bool armed = true;
    for (std::size_t k = 0; k + 1 < columns.size(); ++k) {
        const int diff = columns[k + 1] - columns[k];
        if (std::abs(diff) > d)
            return true;
        if (diff > e && armed) {
            ++rises;
            armed = false;
        } else if (diff < -e) {
            armed = true;
        }
    }
    return rises >= 2;
}

// Height ratio, width closeness, column fill and row fill of the box.
void CRestRecognizer::CommonFeatures(const TRect32& box, double heightUnit, double* values)
{
    const int h = box.bottom - box.top, w = box.right - box.left;
    values[0] = h / (heightUnit * m_i);
    // Width is compared with 1.12 line distances and turned into a closeness of at most 1, so too
    // wide and too narrow both lower it. At a distance of 25 the ideal is 28: a width of 35 gives
    // 0.8 and one of 21 gives 0.75.
    double r = w / (1.12 * m_i);
    values[1] = r > 1 ? 1 / r : r;
    int full = 0;
    for (int count : Columns(box))
        full += count >= h ? 1 : 0;
    // The share of columns that are not black from top to bottom; a box without solid columns gets
    // 1.
    values[2] = w > 0 ? 1.0 - double(full) / w : 0;
    TStaveSlice slice;
    const bool lines = SliceAt((box.left + box.right) / 2, slice);
    const std::vector<int>& rows = Rows(box);
    full = 0;
    for (int k = 0; k < h; ++k) {
        if (rows[std::size_t(k)] < w)
            continue;
        // Full rows close to a staff line are not held against the shape, since the line itself
        // fills them. Without a valid slice no row is excused.
        bool nearLine = false;
        for (int l = 0; lines && l < 5 && !nearLine; ++l)
            nearLine = std::abs(box.top + k - slice.lineY[l]) < 0.3 * m_i;
        full += nearLine ? 0 : 1;
    }
    values[3] = h > 0 ? 1.0 - double(full) / h : 0;
}

// The longest straight stretch of the stroke from top to bottom, in interlines.
double CRestRecognizer::Straightness(const TRect32& box) const
{
    // Each row's run is compared with the first run of the current streak, and the streak lasts
    // while either the left or the right edge stays within this tolerance. Rows count only if the
    // streak began with a run no thicker than 0.3 of a line distance.
    const double tol = std::max(1.0, 0.05 * m_i);
    const auto firstBlackFrom = [&](int x, int y) {
        while (x < box.right) {
            const TRun run = RowRun(x, y);
            if (run.black)
                return run;
            x = std::max(run.end, x + 1);
        }
        return TRun{};
    };
    TRun previous = firstBlackFrom(box.left, box.top);
    TRun first = previous;
    bool counting = previous.black && previous.length() <= 0.3 * m_i;
    int streak = counting ? 1 : 0, best = 0;
    const int middle = (box.top + box.bottom) / 2;
    for (int y = box.top + 1; y < box.bottom; ++y) {
        TRun run = RowRun((previous.start + previous.end) / 2, y);
        if (!run.black)
            run = RowRun(box.left, y);
        if (!run.black)
            run = firstBlackFrom(run.end, y);
        // A run that leaves the box, such as a staff line, is replaced by the previous one, so a
        // crossing line does not end the streak.
        if (!run.black || run.start < box.left || run.end > box.right)
            run = previous;
        if (std::abs(run.start - first.start) <= tol || std::abs(run.end - first.end) <= tol) {
            streak += counting ? 1 : 0;
        } else {
            // A streak that ends in the upper half is not recorded; one that ends lower, or lasts
            // to the bottom, can become the result.
            if (y - 1 >= middle)
                best = std::max(best, streak);
            first = run;
            counting = run.length() <= 0.3 * m_i;
            streak = counting ? 1 : 0;
        }
        previous = run;
    }
    // The last streak counts when it is the longest.
    return std::max(best, streak) / double(m_i);
}

// The quarter rest's features on the box; false when the stroke is too straight to be one.
bool CRestRecognizer::QuarterFeatures(const TRect32& box, double& score)
{
    TBlock& block = m_blocks[kQuarter];
    double* v = block.value.data();
    double common[4];
    CommonFeatures(box, 2.55, common);
    v[0] = common[0];
    v[1] = common[1];
    // The quarter's table has the row fill before the column fill, the reverse of the order in
    // `CommonFeatures`.
    v[2] = common[3];
    v[3] = common[2];
    const int h = box.bottom - box.top;
    const double straightness = Straightness(box);
    v[12] = straightness;
    if (straightness > 1.0 || h <= 0)
        return false;
    const std::vector<int> columns = Columns(box);
    int peakColumn = 0, peak = -1;
    // Equal columns move the peak on, so it is the rightmost of the tallest columns.
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (columns[k] >= peak) {
            peak = columns[k];
            peakColumn = int(k);
        }
    v[4] = double(peakColumn) / m_i;
    v[5] = peak / (2.0 * m_i);
    const std::vector<int> rows = Rows(box);
    const int cx = (box.left + box.right) / 2;
    // The lower peak is the fullest row from the bottom up to 1.5 line distances below the top;
    // ties keep the lower row. A row whose run through the centre reaches more than 1.3 line
    // distances to the right is left out, which drops staff lines.
    int lower = -1, lowerCount = -1;
    for (int y = box.bottom - 1; y >= box.top + int(1.5 * m_i); --y) {
        const int count = rows[std::size_t(y - box.top)];
        if (count > lowerCount && RowRun(cx, y).end - cx <= 1.3 * m_i) {
            lower = y;
            lowerCount = count;
        }
    }
    v[6] = lower >= 0 ? (box.bottom - 1 - lower) / (2.0 * m_i) : 0;
    v[7] = lower >= 0 ? double(lowerCount) / m_i : 0;
    // The neck is the emptiest row in the line distance above the lower peak, and ties keep the
    // upper row. Its features are the distance from the top of this band and its ink count.
    const int neckTop = std::max(box.top, lower - m_i);
    int neck = -1, neckMin = 0;
    for (int y = neckTop; lower >= 0 && y < lower; ++y) {
        const int count = rows[std::size_t(y - box.top)];
        if (neck < 0 || count < neckMin) {
            neck = y;
            neckMin = count;
        }
    }
    v[8] = neck >= 0 ? (neck - neckTop) / (2.0 * m_i) : 0;
    v[9] = neck >= 0 ? double(neckMin) / m_i : 0;
    int upper = -1, upperCount = -1;
    // The upper peak is sought above the neck's band, or over the whole box if there is no lower
    // peak. Here the first black run of a row must be no longer than 1.3 line distances.
    const int upperBottom = lower >= 0 ? neckTop : box.bottom;
    for (int y = upperBottom - 1; y >= box.top + int(0.3 * m_i); --y) {
        int x = box.left;
        TRun run = RowRun(x, y);
        while (!run.black && run.end < box.right) {
            x = std::max(run.end, x + 1);
            run = RowRun(x, y);
        }
        const int count = rows[std::size_t(y - box.top)];
        if (run.black && run.length() <= 1.3 * m_i && count > upperCount) {
            upper = y;
            upperCount = count;
        }
    }
    v[10] = upper >= 0 ? (upperBottom - 1 - upper) / (2.0 * m_i) : 0;
    v[11] = upper >= 0 ? double(upperCount) / m_i : 0;
    // Twelve table terms and the straightness term make 13. Straightness is best at 0.2, so 0.35
    // contributes 0.85.
    score = (scoreOf(kQuarterTable, v) + (1.0 - std::abs(straightness - 0.2))) / 13;
    block.score = score;
    m_lastScore = score;
    return true;
}

bool CRestRecognizer::TestQuarter(TRect32& box)
{
    // Kept so that the features can be measured once more on the untrimmed box if the trimmed one
    // scores only fairly well.
    const TRect32 handed = box;
    TRect32 b = box;
    const auto fullRow = [&](int y) {
        const TRun run = RowRun(b.left, y);
        return run.black && run.start <= b.left && run.end >= b.right;
    };
    // Looking three rows ahead takes off a staff line at the top together with up to two rows of
    // remains above it.
    while (b.top < b.bottom && (fullRow(b.top) || fullRow(b.top + 1) || fullRow(b.top + 2)))
        ++b.top;
    if (empty(b) || IsColumnProfileIrregular(b))
        return false;
    {
        const std::vector<int>& rows = Rows(b);
        const int white = int(std::count(rows.begin(), rows.end(), 0));
        // The stroke must be nearly unbroken from top to bottom: in a box 60 rows high, 3 white
        // rows are accepted and 4 are not.
        if (white > 0.05 * (b.bottom - b.top))
            return false;
        const int w = b.right - b.left;
        // Rows at the bottom at least half black are cut off, so a staff line there is not taken
        // for the rest's lower end.
        while (b.bottom > b.top && 2 * rows[std::size_t(b.bottom - 1 - b.top)] >= w)
            --b.bottom;
    }
    if (empty(b))
        return false;
    // The stroke's thin runs widen the box; lines through it do not.
    {
        const int h = handed.bottom - handed.top;
        const auto firstBlackFrom = [&](int x, int y) {
            while (x < b.right) {
                const TRun run = RowRun(x, y);
                if (run.black)
                    return run;
                x = std::max(run.end, x + 1);
            }
            return TRun{};
        };
        const auto clippedMiddle = [&](const TRun& run) {
            return (std::max(run.start, b.left) + std::min(run.end, b.right)) / 2;
        };
        TRun below = firstBlackFrom(b.left, b.bottom - 1);
        const int top = b.top;
        // The stroke is followed upwards through the middle of the run below, clipped to the box.
        // A row widens the box only when it and both its neighbours have runs shorter than two
        // line distances; a white row at the expected place ends the walk.
        for (int y = b.bottom - 2, k = 1; k < h - 1 && y >= top && below.black; --y, ++k) {
            const TRun run = RowRun(clippedMiddle(below), y);
            if (!run.black)
                break;
            const TRun above = RowRun(clippedMiddle(run), y - 1);
            if (run.length() < 2 * m_i && below.length() < 2 * m_i && above.black && above.length() < 2 * m_i) {
                b.left = std::min(b.left, run.start);
                b.right = std::max(b.right, run.end);
            }
            below = run;
        }
    }
    double score = 0;
    if (!QuarterFeatures(b, score))
        return false;
    // A score from 0.7 up to 0.835 gets a second chance on the box as handed in, where trimming
    // may have done harm; below 0.7 there is no retry.
    if (score < 0.835) {
        if (score < 0.7)
            return false;
        b = handed;
        if (!QuarterFeatures(b, score) || score < 0.835)
            return false;
    }
    TStaveSlice slice;
    if (!SliceAt((b.left + b.right) / 2, slice))
        return false;
    // A box clear of the staff has no lines to bridge gaps, so even one white row refuses it,
    // apart from a tenth of a line distance at the top and bottom.
    if (!(b.top < slice.lineY[4] && b.bottom > slice.lineY[0])) {
        const int cut = int(0.1 * m_i);
        const TRect32 inner{b.left, b.top + cut, b.right, b.bottom - cut};
        if (!empty(inner)) {
            const std::vector<int>& rows = Rows(inner);
            if (std::find(rows.begin(), rows.end(), 0) != rows.end())
                return false;
        }
    }
    box = b;
    return true;
}

// ---- Flagged rests ----

// The bottom rises to the lowest row that starts three rows each at most 0.85 of the width black.
void CRestRecognizer::ThreeRowBottom(TRect32& box)
{
    const std::vector<int> rows = Rows(box);
    const double limit = 0.85 * (box.right - box.left);
    int y = box.bottom - 1;
    while (y - 2 >= box.top && !(rows[std::size_t(y - box.top)] <= limit &&
                                 rows[std::size_t(y - 1 - box.top)] <= limit &&
                                 rows[std::size_t(y - 2 - box.top)] <= limit))
        --y;
    // If no three such rows exist, the box keeps its bottom. For a width of 20 the limit is 17
    // black pixels a row.
    if (y - 2 >= box.top)
        box.bottom = y + 1;
}

// A line row is black at `x`, passes the box on both sides and is more than twice as long as the
// box is wide, which keeps the rest's own strokes from matching.
bool CRestRecognizer::LineRow(int y, int x, const TRect32& box) const
{
    const TRun run = RowRun(x, y);
    return run.black && run.start < box.left && run.end > box.right &&
           run.length() > 2 * (box.right - box.left);
}

// Follows the stroke up from the start run; false when it never accepted a row.
bool CRestRecognizer::FollowStroke(const TRect32& box, const TRun& start, int d, int& upper, double& mean,
                                   int& accepted) const
{
    TRun last = start;
    double sum = start.length();
    int count = 1;
    accepted = 0;
    upper = box.top + 1;
    // The walk begins two rows above the box's last row, with the middle of the last accepted run
    // as its probe.
    for (int y = box.bottom - 3; y >= box.top + 1; --y) {
        const int mid = (last.start + last.end - 1) / 2;
        TRun run = RowRun(mid, y);
        // A slanting stroke may have left the probe column: the next run to the right is tried in
        // the same row, or, when white reaches the box's right edge, the row above.
        if (!run.black) {
            if (run.end < box.right) {
                run = RowRun(run.end, y);
            } else if (y - 1 >= box.top) {
                const TRun above = RowRun(mid, y - 1);
                if (above.black) {
                    run = above;
                    --y;
                }
            }
        }
        if (!run.black) {
            upper = y + 1;
            break;
        }
        const int w = run.length(), lastW = last.length();
        const double meanW = sum / count;
        // A row is too wide when it grows by more than `d`, doubles, or reaches 1.6 times a last
        // width above 4. After more than five accepted rows, a last width of twice the mean also
        // ends the stroke.
        const bool fails = w > lastW + d || (lastW > 1 && w >= 2 * lastW) || (lastW > 4 && w >= 1.6 * lastW) ||
                           (accepted > 5 && lastW >= 2 * meanW);
        if (fails) {
            // A widened row is skipped instead of ending the stroke when its run goes at least `d`
            // beyond the box, as a staff line does, or when a gap of at most `d` leads to another
            // long run. Skipped rows do not enter the mean.
            bool passOver = run.end - box.right >= d;
            if (!passOver && run.end < box.right) {
                const TRun gap = RowRun(run.end, y);
                if (!gap.black && gap.length() <= d) {
                    const TRun next = RowRun(gap.end, y);
                    passOver = next.black && next.length() > 2 * d;
                }
            }
            if (passOver)
                continue;
            upper = y + 1;
            break;
        }
        last = run;
        sum += w;
        ++count;
        ++accepted;
    }
    mean = sum / count;
    return accepted > 0;
}

void CRestRecognizer::FindStem(const TRect32& box, int extensionLimit)
{
    const int d = std::max(5, m_t / 5 + 2);
    // With no start run the stem stays empty at the box's lower left corner, and its length and
    // thickness count as 0.
    m_stem = TRect32{box.left, box.bottom, box.left, box.bottom};
    double length = 0, thickness = 0;
    int row = box.bottom - 1, x = box.left;
    for (;;) {
        // The next start run: rows from the bottom up, at most d of them, each scanned left to right.
        TRun start;
        int startRow = -1;
        while (startRow < 0 && row >= box.bottom - d && row >= box.top) {
            while (x < box.right) {
                const TRun run = RowRun(x, row);
                x = std::max(run.end, x + 1);
                // A run that begins more than 0.3 of a line distance left of the box is not a stem
                // start, which excludes staff lines reaching in from the left.
                if (run.black && run.start > box.left - 0.3 * m_i) {
                    start = run;
                    startRow = row;
                    break;
                }
            }
            if (startRow < 0) {
                --row;
                x = box.left;
            }
        }
        if (startRow < 0)
            break;
        int upper = box.top + 1, accepted = 0;
        double mean = start.length();
        FollowStroke(box, start, d, upper, mean, accepted);
        const int meanUp = ceilOf(mean);
        // A stroke shorter than 0.8 of a line distance may have been broken off. It goes on
        // through rows holding no more ink than its mean width, or through line rows, until the
        // extension limit is reached or more than 0.2 of a line distance of sparse rows has been
        // met.
        if (accepted >= 1 && box.bottom - upper < 0.8 * m_i) {
            // A short stroke goes on up through thin rows (and lines crossing it) towards the flag.
            const TRect32 band{start.start, box.top, box.right, box.bottom};
            const std::vector<int> rows = Rows(band);
            const int width = band.right - band.left;
            int sparse = 0;
            for (int y = upper - 1; y > extensionLimit && y >= box.top; --y) {
                const int count = rows[std::size_t(y - box.top)];
                if ((count != 0 && count <= meanUp) || (count >= width && LineRow(y, start.start, box)))
                    upper = y;
                if (count == 0 || (meanUp > 5 && 2 * count <= meanUp))
                    if (++sparse > 0.2 * m_i)
                        break;
            }
        }
        int stemLength = box.bottom - 1 - upper;
        // A stem this long may end in a staff line at its top, so line rows are taken off there,
        // including one that has a single other row above it.
        if (stemLength >= 1.5 * m_i) {
            const int cx = (box.left + box.right) / 2;
            while (upper < box.bottom - 1) {
                if (LineRow(upper, cx, box))
                    ++upper;
                else if (upper + 1 < box.bottom - 1 && LineRow(upper + 1, cx, box))
                    upper += 2;
                else
                    break;
            }
            stemLength = box.bottom - 1 - upper;
        }
        m_stem = TRect32{start.start, upper, start.start + meanUp, box.bottom};
        length = double(stemLength) / m_i;
        thickness = mean / m_i;
        // A stem must be longer than 0.4 of a line distance and thinner than half of one: at 20,
        // more than 8 rows and a mean below 10. Otherwise the next start run is tried, and when
        // none is left the last one stands.
        if (!(stemLength <= 0.4 * m_i || mean >= 0.5 * m_i))
            break;
    }
    // The stem is written for the three flagged kinds at once, so each test must call this method
    // for its own box before scoring.
    for (int kind : {kEighth, kSixteenth, kThirtySecond}) {
        m_blocks[std::size_t(kind)].value[std::size_t(kStemSlot[kind])] = length;
        m_blocks[std::size_t(kind)].value[std::size_t(kStemSlot[kind] + 1)] = thickness;
    }
}

// The right edge follows the knob down from its first row black at the left edge, while its rows grow by
// at most 2 pixels.
void CRestRecognizer::FlagRightEdge(TRect32& flag) const
{
    int previous = -1;
    for (int y = flag.top + 1; y < flag.bottom; ++y) {
        const TRun run = RowRun(flag.left, y);
        if (!run.black && previous < 0)
            continue;
        // A right edge at 40 may go on to 42 in the next row, but 43 ends the knob. A shorter row
        // is followed as well, so the flag takes the edge of the last row accepted.
        if (!run.black || (previous >= 0 && run.end > previous + 2))
            break;
        flag.right = run.end;
        previous = run.end;
    }
}

void CRestRecognizer::FlagFeatures(const TRect32& flag, double* values)
{
    values[0] = values[1] = values[2] = 0;
    if (empty(flag))
        return;
    const int h = flag.bottom - flag.top, w = flag.right - flag.left;
    long long black = 0;
    for (int count : Rows(flag))
        black += count;
    // Height and width are in line distances and the fill is a share of the area. An empty flag
    // keeps three zeros, which lie outside the ranges in the tables and earn nothing.
    values[0] = double(h) / m_i;
    values[1] = double(w) / m_i;
    values[2] = black > 0 ? double(black) / (double(h) * w) : 0;
}

namespace {

// The wide-flag step: a flag at least an interline wide ends where the first black row at `probe` ends.
template <class RowRunFn> bool wideFlag(TRect32& flag, int interline, int probe, RowRunFn rowRun)
{
    if (flag.right - flag.left < interline)
        return false;
    for (int y = flag.top; y < flag.bottom; ++y) {
        const auto run = rowRun(probe, y);
        if (run.black) {
            // The end is kept at least one column right of the flag's left edge, so this step
            // cannot empty the flag.
            flag.right = std::max(run.end, flag.left + 1);
            return true;
        }
    }
    return false;
}

} // namespace

void CRestRecognizer::FindEighthFlag(const TRect32& box)
{
    const int L = box.left, T = box.top, R = box.right, B = box.bottom, w = R - L;
    double* v = m_blocks[kEighth].value.data() + 4;
    TRect32& slot = m_flags[kLowestFlag];
    slot = TRect32{};
    v[0] = v[1] = v[2] = 0;
    const auto rowRun = [this](int x, int y) { return RowRun(x, y); };
    // The search starts from a small seed at the upper left. For a line distance of 20 and a box
    // from column 50 to 74 with its top at 100, `r` is 114 and the seed covers columns 50 to 63
    // and rows 104 to 109.
    const int r = int(T + 0.7 * m_i);
    TRect32 F;
    F.left = L;
    F.right = R - int(0.45 * w);
    F.top = T + int(0.35 * (r - T));
    F.bottom = r - int(0.45 * (r - F.top));
    if (empty(F))
        return;
    const int height = m_runs.GetInfo().height;
    // Bottom: down through rows no longer than the row before.
    {
        const auto lengthAt = [&](int y) {
            const TRun run = RowRun((F.left + F.right) / 2, y);
            return std::min(run.end, F.right) - run.start;
        };
        int last = F.right - L;
        for (int y = F.bottom; y < B && y < height;) {
            const int length = lengthAt(y);
            if (length <= last) {
                // Allowing no row longer than the last follows the knob as it narrows; one longer
                // row is skipped if the row after it fits again.
                last = length;
                F.bottom = ++y;
            } else if (y + 1 < B && lengthAt(y + 1) <= last) {
                last = lengthAt(y + 1);
                y += 2;
                F.bottom = y;
            } else {
                break;
            }
        }
    }
    // Top: up through black rows no longer than the row below.
    {
        int last = F.right - L, highest = -1;
        for (int y = F.top; y >= T; --y) {
            const TRun run = RowRun((F.left + F.right) / 2, y);
            const int inside = std::min(run.end, F.right) - std::max(run.start, F.left);
            if (!run.black || inside > last)
                break;
            last = std::min(run.end, F.right) - run.start;
            highest = y;
        }
        // If even the seed's first row fails, the top moves one row down instead of up.
        F.top = highest >= 0 ? highest : F.top + 1;
    }
    if (empty(F))
        return;
    {
        const std::vector<int>& rows = Rows(F);
        const int h = F.bottom - F.top;
        const auto white = std::find(rows.begin(), rows.end(), 0);
        if (white != rows.end()) {
            // A white row splits the seed and the taller part is kept: in 10 rows with row 6
            // white, the upper 6 stay.
            const int j = int(white - rows.begin());
            if (j >= h - j)
                F.bottom = F.top + j;
            else
                F.top = F.top + j;
        }
    }
    // A fifth comes off the right and then a fifth of what is left off the left, 20 columns
    // becoming 13, so that the edges are found again from inside the knob.
    F.right -= int(0.2 * (F.right - F.left));
    F.left += int(0.2 * (F.right - F.left));
    if (empty(F))
        return;
    // Left edge: left through columns no taller than the column before.
    {
        const int middle = (F.top + F.bottom) / 2;
        int last = std::min(B, F.bottom) - T, x = F.left;
        for (; x >= L; --x) {
            const TRun run = ColumnRun(x, middle);
            const int length = std::min(run.end, F.bottom) - std::max(run.start, F.top);
            if (length > last)
                break;
            last = length;
            // Still no edge at more than a staff height means that this is no knob; the slot stays
            // empty and the features 0.
            if (F.right - x > m_S)
                return;
        }
        F.left = x + 1;
    }
    FlagRightEdge(F);
    const int before = F.right - F.left;
    wideFlag(F, m_i, F.left + 1, rowRun);
    if (F.right - F.left == before)
        wideFlag(F, m_i, F.left + 2, rowRun);
    // A flag more than half a staff height high or wide is given up.
    if (empty(F) || 2 * (F.bottom - F.top) > m_S || 2 * (F.right - F.left) > m_S)
        return;
    if (F.right - F.left >= w && F.top > T + 0.2 * m_i) {
        const int middle = (F.left + F.right) / 2;
        const TRun run = RowRun(middle, F.top - 1);
        // The flag reaches the box's full width, so it may have taken in the stroke as well. A
        // white gap in the row just above it, if it lies inside the flag, shows where to cut.
        if (!run.black && run.start > F.left && run.end < F.right) {
            F.right = run.start;
        } else if (run.black && run.end < F.right) {
            const TRun next = RowRun(run.end, F.top - 1);
            if (next.end < F.right) {
                F.right = next.start;
                const TRun column = ColumnRun((F.left + F.right) / 2, F.bottom - 1);
                if (column.black)
                    F.top = std::max(column.start, T);
            }
        }
    } else if (F.right - F.left >= w) {
        // A flag as wide as the box ends at its thinnest column right of the middle.
        const std::vector<int>& columns = Columns(F);
        const int from = w / 2;
        if (from < int(columns.size())) {
            // The thinnest column in the right half is taken as the place where the flag joins the
            // stroke; on a tie the leftmost one is used.
            const int least = *std::min_element(columns.begin() + from, columns.end());
            for (int k = from; k < int(columns.size()); ++k)
                if (columns[std::size_t(k)] == least) {
                    F.right = F.left + std::max(k, 1);
                    break;
                }
        }
    }
    if (empty(F))
        return;
    slot = F;
    FlagFeatures(F, v);
}

// Flags of the sixteenth (kind kSixteenth) and thirty-second rests. `above` is the slot of the flag fitted
// just before (-1 for a top flag).
void CRestRecognizer::FindStackedFlag(const TRect32& box, int kind, int slot, int k, double a, int above,
                                      int firstValue)
{
    const int L = box.left, T = box.top, R = box.right, B = box.bottom, w = R - L;
    double* v = m_blocks[std::size_t(kind)].value.data() + firstValue;
    TRect32& flag = m_flags[std::size_t(slot)];
    flag = TRect32{};
    v[0] = v[1] = v[2] = 0;
    const bool sixteenth = kind == kSixteenth;
    const bool top = above < 0;
    const bool lowest32 = !sixteenth && slot == kLowestFlag;
    const auto rowRun = [this](int x, int y) { return RowRun(x, y); };
    // The band starts `k` line distances below the top and is `a` high: with a distance of 20 and
    // a top at 100, 1 and 0.6 give rows 120 to 131.
    TRect32 band{L, T + k * m_i, R, int(T + k * m_i + a * m_i)};
    TrimRows(band, L, (L + R) / 2);
    // Trimming can bring this band to the flag already found above. The search then moves one line
    // distance down so the same flag is not counted twice.
    if (!top && !empty(m_flags[std::size_t(above)]) && band.top == m_flags[std::size_t(above)].top) {
        band.top += m_i;
        band.bottom = int(band.top + 0.6 * m_i);
        TrimRows(band, L, (L + R) / 2);
    }
    if (empty(band))
        return;
    {
        const TRun run = RowRun(L, band.top);
        if (!run.black && run.start <= L && run.end >= (L + R) / 2)
            ++band.top;
    }
    if (lowest32)
        while (band.bottom - 1 > band.top) {
            const TRun run = RowRun(L, band.bottom - 1);
            if (run.black || run.start > L || run.end < L + 0.15 * w)
                break;
            --band.bottom;
        }
    TRect32 F{L, band.top, R, band.bottom};
    if (empty(F))
        return;
    // For the top flags and the thirty-second's middle flag, the left edge is the first column at
    // least half black. Without such a column the flag is empty and is given up.
    if (!(sixteenth && !top) && !lowest32) {
        const std::vector<int>& columns = Columns(F);
        const int h = F.bottom - F.top;
        F.left = R;
        for (std::size_t x = 0; x < columns.size(); ++x)
            if (2 * columns[x] >= h) {
                F.left = L + int(x);
                break;
            }
        if (empty(F))
            return;
    }
    FlagRightEdge(F);
    wideFlag(F, m_i, F.left + 1, rowRun);
    {
        const int h = F.bottom - F.top, width = F.right - F.left;
        if (h > m_S || width > m_S || width < 1)
            return;
    }
    if (!top && F.bottom - F.top < 0.3 * m_i) {
        // A thin flag takes its bottom from the short column runs through its bottom row.
        long long sum = 0;
        int taken = 0;
        for (int x = F.left; x < F.right; ++x) {
            const TRun run = ColumnRun(x, F.bottom - 1);
            if (!run.black || run.length() >= m_i)
                continue;
            // Ink above the flag's top is left out unless the run starts there, in which case its
            // full length counts. Depths of 6, 8 and 10 give a flag 8 rows high.
            sum += run.start < F.top ? run.length() : run.end - F.top;
            ++taken;
        }
        if (taken > 0)
            F.bottom = F.top + int(sum / taken);
    }
    const int middle = (F.left + F.right) / 2;
    const auto moveTopUp = [&](auto condition) {
        while (F.top - 1 >= std::max(T, 0)) {
            const TRun run = RowRun(middle, F.top - 1);
            if (!run.black || !condition(run.length()))
                break;
            --F.top;
        }
    };
    const auto moveBottomDown = [&](auto condition) {
        while (F.bottom < B && F.bottom - F.top < m_S) {
            const TRun run = RowRun(middle, F.bottom);
            if (!run.black || !condition(run.length()))
                break;
            ++F.bottom;
        }
    };
    if (sixteenth && top) {
        // An empty row in the upper half cuts off what lies above it.
        const std::vector<int>& rows = Rows(F);
        const int h = F.bottom - F.top;
        for (int j = 0; 2 * j < h; ++j)
            if (rows[std::size_t(j)] == 0) {
                F.top += j + 1;
                break;
            }
        // A flag lower than 0.47 of a line distance is probably cut by a staff line, so it grows
        // through rows whose run is longer than a line distance.
        if (F.bottom - F.top < 0.47 * m_i)
            moveTopUp([&](int length) { return length > m_i; });
    } else if (sixteenth) {
        const std::vector<int> rows = Rows(F);
        const int h = F.bottom - F.top;
        for (int j = h / 2 + 1; j < h; ++j)
            if (rows[std::size_t(j)] > 1.5 * rows[std::size_t(j - 1)]) {
                // In the lower half, a row with more than 1.5 times the ink of the row above ends
                // the flag: 10 followed by 16 does, 10 followed by 15 does not.
                F.bottom = F.top + j;
                break;
            }
        for (int j = 1; j < F.bottom - F.top; ++j)
            if (rows[std::size_t(j)] == 0) {
                F.bottom = F.top + j;
                break;
            }
        if (F.bottom - F.top < 0.47 * m_i)
            moveBottomDown([&](int length) { return length > m_i; });
        if (F.bottom - F.top < 0.47 * m_i)
            moveBottomDown([&](int length) { return length > 0 && length <= m_i; });
    } else if (!top) {
        const std::vector<int>& rows = Rows(F);
        // The first ten rows are kept whatever they hold; a white row after them ends the flag.
        if (F.bottom - F.top > 10)
            for (std::size_t j = 10; j < rows.size(); ++j)
                if (rows[j] == 0) {
                    F.bottom = F.top + int(j);
                    break;
                }
    }
    if (empty(F))
        return;
    flag = F;
    FlagFeatures(F, v);
}

// The box's own features join the stem and flag features of the kind; the kind's table scores them all.
bool CRestRecognizer::ScoreFlagged(int kind, const TFeatureRow* table, std::size_t rows, double heightUnit,
                                   double threshold, const TRect32& fitted, TRect32& box)
{
    // The stem and flag features must already be in this block, since only the first four values
    // are filled here.
    double* v = m_blocks[std::size_t(kind)].value.data();
    CommonFeatures(fitted, heightUnit, v);
    double score = 0;
    for (std::size_t k = 0; k < rows; ++k)
        score += term(table[k], v[k]);
    score /= double(rows);
    // The score is kept even when it is too low, and the box is changed only on success.
    m_blocks[std::size_t(kind)].score = m_lastScore = score;
    if (score < threshold)
        return false;
    box = fitted;
    return true;
}

bool CRestRecognizer::TestEighth(TRect32& box)
{
    TRect32 b = box;
    ThreeRowBottom(b);
    {
        // Further up, the bottom moves to each white row, until four rows in a row hold ink.
        const std::vector<int> rows = Rows(b);
        int inked = 0;
        for (int y = b.bottom - 1; y >= b.top && inked < 4; --y) {
            if (rows[std::size_t(y - b.top)] == 0) {
                b.bottom = y;
                inked = 0;
            } else {
                ++inked;
            }
        }
    }
    if (empty(b))
        return false;
    {
        const std::vector<int>& rows = Rows(b);
        // Within the top fifth, the box's top moves to the last row that holds less than 0.2 of a
        // line distance of ink.
        const int first = int(0.2 * (b.bottom - b.top - 1));
        int top = -1;
        for (int k = 0; k < first; ++k)
            if (rows[std::size_t(k)] < 0.2 * m_i)
                top = k;
        if (top >= 0)
            b.top += top;
    }
    if (empty(b))
        return false;
    {
        // Rows are judged over a box a fifth wider to the right, so ink just outside can fill
        // them. With 30 rows, 3 white ones refuse the box.
        const TRect32 wider{b.left, b.top, b.right + int(0.2 * (b.right - b.left)), b.bottom};
        const std::vector<int>& rows = Rows(wider);
        const int white = int(std::count(rows.begin(), rows.end(), 0));
        if (white > 0 && white >= int(0.1 * double(rows.size())))
            return false;
    }
    if (IsColumnProfileIrregular(b))
        return false;
    // The flag comes before the stem because its middle row is the limit for extending a short
    // stem.
    FindEighthFlag(b);
    const TRect32 flag = m_flags[kLowestFlag];
    FindStem(b, empty(flag) ? b.top : (flag.top + flag.bottom) / 2);
    const TRect32& stem = m_stem;
    // The stem must begin near the flag's bottom or higher, be narrower and longer than the flag,
    // and start no more than 2 columns to its right.
    if (!(stem.top - flag.bottom <= 0.5 * m_i && stem.right - stem.left < flag.right - flag.left &&
          stem.bottom - stem.top > flag.bottom - flag.top && stem.left <= flag.right + 2))
        return false;
    TStaveSlice slice;
    // Below the staff, a nearly full row at the very top suggests a line or beam and not a rest.
    if (SliceAt((b.left + b.right) / 2, slice) && b.top >= slice.lineY[4]) {
        const std::vector<int>& rows = Rows(TRect32{b.left, b.top, b.right, b.top + 2});
        for (int count : rows)
            if (count > 0.9 * (b.right - b.left))
                return false;
    }
    return ScoreFlagged(kEighth, kEighthTable, std::size(kEighthTable), 1.7, 0.87, b, box);
}

bool CRestRecognizer::TestSixteenth(TRect32& box)
{
    TRect32 b = box;
    ThreeRowBottom(b);
    if (empty(b))
        return false;
    FindStem(b, b.top + int(1.3 * m_i));
    // The top flag must be fitted first, since the lower one is compared with it to avoid finding
    // the same flag again.
    FindStackedFlag(b, kSixteenth, kTopFlag, 0, 0.7, -1, 4);
    FindStackedFlag(b, kSixteenth, kLowestFlag, 1, 0.6, kTopFlag, 7);
    const TRect32& upper = m_flags[kTopFlag];
    const TRect32& lower = m_flags[kLowestFlag];
    const int w1 = upper.right - upper.left, w2 = lower.right - lower.left;
    // Both flags are needed, with the narrower more than half as wide as the other and the lower
    // one not starting further right. The stem must begin near the lower flag's bottom, be
    // narrower than that flag and at least as long as it is high.
    if (empty(upper) || empty(lower) || 2 * std::abs(w1 - w2) >= std::max(w1, w2) || lower.left > upper.left ||
        std::abs(m_stem.top - lower.bottom) >= 0.5 * m_i || m_stem.right - m_stem.left >= w2 ||
        lower.bottom - lower.top > m_stem.bottom - m_stem.top)
        return false;
    return ScoreFlagged(kSixteenth, kSixteenthTable, std::size(kSixteenthTable), 2.55, 0.85, b, box);
}

bool CRestRecognizer::TestThirtySecond(TRect32& box)
{
    TRect32 b = box;
    ThreeRowBottom(b);
    if (empty(b))
        return false;
    FindStem(b, b.top + int(2.3 * m_i));
    FindStackedFlag(b, kThirtySecond, kTopFlag, 0, 0.7, -1, 4);
    FindStackedFlag(b, kThirtySecond, kMiddleFlag, 1, 0.6, kTopFlag, 7);
    FindStackedFlag(b, kThirtySecond, kLowestFlag, 2, 0.6, kMiddleFlag, 10);
    const TRect32& lowest = m_flags[kLowestFlag];
    // Only the lowest flag is checked here. A missing upper flag loses three of 15 terms, leaving
    // at most 0.8 and so less than the 0.88 needed.
    if (empty(lowest) || std::abs(m_stem.top - lowest.bottom) > 0.3 * m_i)
        return false;
    return ScoreFlagged(kThirtySecond, kThirtySecondTable, std::size(kThirtySecondTable), 3.4, 0.88, b, box);
}

// ---- The answer ----

bool CRestRecognizer::Recognize(TRect32& box, int stave, int& kind, int& score)
{
    // Results of an earlier call are cleared first, so a test that does not run leaves zeros and
    // not old values.
    kind = score = 0;
    m_lastScore = 0;
    m_stem = TRect32{};
    m_flags.fill(TRect32{});
    m_blocks.fill(TBlock{});
    if (stave < 0 || stave >= kMaxStaves)
        return false;
    TRect32 b = box;
    m_runs.ClampRect32ToPage(b);
    if (empty(b) || !LoadStave(b, stave))
        return false;
    {
        // Fitting moves an edge by less than twice the staff height: a blob farther off the staff than
        // the window reaches cannot become a rest.
        TStaveSlice slice;
        if (!SliceAt((b.left + b.right) / 2, slice) || b.bottom + 2 * m_S < slice.lineY[0] - 4 * m_i ||
            b.top - 2 * m_S > slice.lineY[4] + 4 * m_i)
            return false;
    }
    if (TestBlock(b)) {
        // A hanging block is kind 2 and a sitting one kind 3. The score stays 0 and the caller's
        // box is not changed.
        kind = m_hangs ? 2 : 3;
        return true;
    }
    // The block test may have widened its box, so fitting starts again from the one handed in.
    b = box;
    m_runs.ClampRect32ToPage(b);
    FitBox(b);
    // The second pass works from the widened box, where rows and columns can be judged over ink
    // the first pass did not yet cover.
    FitBox(b);
    TrimColumns(b);
    ++b.right;
    m_runs.ClampRect32ToPage(b);
    // The size and the local line distance belong to the box, so they are loaded again after
    // fitting.
    if (empty(b) || !LoadStave(b, stave))
        return false;
    TStaveSlice slice;
    if (!SliceAt((b.left + b.right) / 2, slice))
        return false;
    // At a line distance of 20 and a total line thickness of 10 the staff height is 90, so a
    // height from 21 to 89 and a width from 11 to 89 go on to the tests.
    if (b.bottom < slice.lineY[0] - 4 * m_i || b.top > slice.lineY[4] + 4 * m_i || m_h >= m_S || m_w >= m_S ||
        m_h <= m_i || m_w <= 0.5 * m_i)
        return false;
    bool found = false;
    // Each test gets the fitted box afresh, and the first to accept decides the kind, even if a
    // later one would score higher.
    TRect32 tested = b;
    if (TestEighth(tested))
        found = true, kind = 5;
    else if (tested = b, TestSixteenth(tested))
        found = true, kind = 6;
    else if (tested = b, TestThirtySecond(tested))
        found = true, kind = 7;
    else if (tested = b, TestQuarter(tested))
        found = true, kind = 4;
    // This is the last score computed, cut to a whole percentage: 0.875 gives 87. It is also set
    // when no test accepts, so callers must go by the returned value.
    score = int(m_lastScore * 100);
    if (!found) {
        kind = 0;
        return false;
    }
    box = tested;
    return true;
}
