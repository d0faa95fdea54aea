/*
 * Encodes a one-bit page bitmap as run records for rows and for columns, and answers ink,
 * projection, line tracing and curve fitting queries. Rebuild encodes both directions and lists
 * where the records start; searches over the pairs of a record then find the run or the ink at a
 * position. Projections, rectangle growth and line tracing rest on those searches, so they need a
 * successful Rebuild first. Black runs are half-open, [start, end). FitLine and FitParabola stand
 * apart: they read a caller's profile and the page unit, not the records.
 */
#include "recognition/driver/RunLengthImage.h"

#include "images/RasterImage.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <utility>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int kHeaderWords = 8;
// Lines are counted and placed in 16-bit words: the padded row must stay below 32768.
constexpr int kMaxPageSide = 32767 - 31;

// One 32-bit offset, two words, is kept for each 16 rows, with some spare room: height 100 gives
// 12 + 4 = 16 words, or 8 entries, of which 7 are used.
std::uint32_t rowIndexWords(const TPageBitmapInfo& info) { return ((info.height / 8u) & ~1u) + 4; }
std::uint32_t columnIndexWords(const TPageBitmapInfo& info) { return ((info.width / 8u) & ~1u) + 8; }

// The encoders depend on these checks: they read rows as whole 32-bit words and compute row
// addresses from the stride and the height.
bool describesBitmap(const TPageBitmapInfo& info, const BYTE* bits)
{
    return bits && info.width >= 1 && info.height >= 1 && info.width <= kMaxPageSide &&
           info.height <= kMaxPageSide && info.bytesPerRow == ((info.width + 31u) / 32u) * 4u &&
           info.imageSize == std::uint32_t(info.bytesPerRow) * info.height;
}

void storeIndex(TRunBuffer& buffer, std::size_t entry, std::uint32_t offset)
{
    std::memcpy(buffer.data() + 2 * entry, &offset, sizeof offset);
}

std::uint32_t loadIndex(const TRunBuffer& buffer, std::size_t entry)
{
    std::uint32_t offset;
    std::memcpy(&offset, buffer.data() + 2 * entry, sizeof offset);
    return offset;
}

// Four bytes of a row, its first pixel in the top bit.
std::uint32_t bigEndianWord(const BYTE* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           bytes[3];
}

// One line's record under construction: boundaries appended as colours change.
struct LineWriter {
    // Eight header words, then the start and end of each black run. Word 0 holds the record's
    // length in words, word 1 the length of the record before it, word 2 the black pixel count.
    std::vector<std::uint16_t> words;
    bool black = false;
    int runStart = 0;
    int count = 0;

    void reset(std::uint16_t previousLength)
    {
        words.assign(kHeaderWords, 0);
        words[1] = previousLength;
        black = false;
        count = 0;
    }
    void change(int position)
    {
        words.push_back(std::uint16_t(position));
        if (black)
            count += position - runStart;
        else
            runStart = position;
        black = !black;
    }
    // Completes the pairs and makes the last word the line length. A line that ends white gets an
    // empty closing pair: black [3, 7) in 32 pixels is stored as 3, 7, 32, 32, with word 0 = 12
    // and word 2 = 4. In a line that ends black, the length closes the last run.
    void finish(int length)
    {
        words.push_back(std::uint16_t(length));
        if (black)
            count += length - runStart;
        else
            words.push_back(std::uint16_t(length));
        words[0] = std::uint16_t(words.size());
        words[2] = std::uint16_t(count);
    }
};

// The offset of each of `lines` records laid one after another from `first`.
void recordOffsets(const TRunBuffer& buffer, std::uint32_t first, int lines,
                   std::vector<std::uint32_t>& offsets)
{
    offsets.resize(std::size_t(lines));
    for (std::uint32_t& offset : offsets) {
        offset = first;
        first += buffer[first];
    }
}

void reportNoMemory(const char* what)
{
    VL_LOG_ERROR("Not enough memory to encode the page's %s as runs", what);
}

// Index of the first pair of a record whose end lies after p, or the pair count. The halving takes no
// branch on the ends, which no predictor guesses.
int firstPairEndingAfter(const std::uint16_t* record, int p)
{
    // Ends sit two words apart and rise strictly, which the halving needs. They are exclusive, so
    // an end equal to p is not after p: with ends 7, 20 and 32, p = 7 gives pair 1.
    const std::uint16_t* ends = record + kHeaderWords + 1;
    int first = 0, count = (record[0] - kHeaderWords) / 2;
    while (count > 1) {
        const int half = count / 2;
        first = ends[2 * (first + half - 1)] <= p ? first + half : first;
        count -= half;
    }
    return first + (count == 1 && ends[2 * first] <= p ? 1 : 0);
}

// Black pixels of the line at a <= p < b (a < b), from pair k on, the first pair ending after a.
int countInkFromPair(int k, int a, int b, const std::uint16_t* record)
{
    const int pairs = (record[0] - kHeaderWords) / 2;
    int count = 0;
    for (; k < pairs; ++k) {
        const int s = record[kHeaderWords + 2 * k], e = record[kHeaderWords + 2 * k + 1];
        if (b <= s)
            break;
        // Clips the run to [a, b): a = 5 and b = 25 over the runs 3..7 and 20..32 count 2 + 5 = 7.
        count += std::min(b, e) - std::max(a, s);
        if (b < e)
            break;
    }
    return count;
}

// The same search tried first at `hint`, the answer of a neighbouring line, which crosses mostly the
// same lines of the page.
int firstPairEndingAfter(const std::uint16_t* record, int p, int hint)
{
    const int pairs = (record[0] - kHeaderWords) / 2;
    const std::uint16_t* ends = record + kHeaderWords + 1;
    // The hint comes from another record, so it can exceed this one's pair count. It is accepted
    // only if its pair ends after p and the pair before it does not, which is the answer the
    // search would give.
    if (hint <= pairs && (hint == pairs || ends[2 * hint] > p) && (hint == 0 || ends[2 * (hint - 1)] <= p))
        return hint;
    return firstPairEndingAfter(record, p);
}

// The ink of `lines` consecutive records, the records across the projection: each black run adds one
// to the counts of the positions in [from, to) it covers, marked at its ends and summed once at the end.
void countInkAcross(const std::uint16_t* record, int lines, int from, int to, std::int16_t* counts)
{
    std::fill(counts, counts + (to - from), std::int16_t(0));
    for (int i = 0, k = 0; i < lines; ++i, record += record[0]) {
        const int pairs = (record[0] - kHeaderWords) / 2;
        k = firstPairEndingAfter(record, from, k);
        for (int pair = k; pair < pairs; ++pair) {
            const int s = record[kHeaderWords + 2 * pair], e = record[kHeaderWords + 2 * pair + 1];
            if (s >= to)
                break;
            // A run adds 1 where it enters the range and takes 1 away where it leaves: for [10,
            // 20) the run 5..13 changes counts[0] and counts[3]. An end at or beyond `to` gets no
            // mark, because it would fall outside the array.
            ++counts[std::max(s, from) - from];
            if (e >= to)
                break;
            --counts[e - from];
        }
    }
    for (int i = 1; i < to - from; ++i)
        counts[i] = std::int16_t(counts[i] + counts[i - 1]);
}

// The extremes of `n` counts (each at most `most`) and their rounded mean; returns the spread.
int countsSpread(const std::int16_t* counts, int n, int most, int& minimum, int& maximum, int& mean)
{
    minimum = most;
    maximum = 0;
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += counts[i];
        minimum = std::min<int>(minimum, counts[i]);
        maximum = std::max<int>(maximum, counts[i]);
    }
    mean = (sum + n / 2) / n;
    return maximum - minimum;
}

// Follows a line from one end of its longest run into the neighbouring rows (or columns) while one of
// them carries it further, one or two lines over. `runAt(along, across)` gives the run through a point;
// `forward` follows the far end. Returns the end reached as (along, across).
template <class RunAt> std::pair<int, int> followLine(const RunAt& runAt, int along, int across, int d, bool forward)
{
    for (;;) {
        // Going forward, `along` is an exclusive end, so the run's last pixel is one before it;
        // going backward it is the first pixel itself.
        const int probe = forward ? along - 1 : along;
        auto before1 = runAt(probe, across - 1), before2 = runAt(probe, across - 2);
        auto after1 = runAt(probe, across + 1), after2 = runAt(probe, across + 2);
        // The second line over replaces the first only if it extends more than d further in the
        // direction followed.
        const auto reachesFurther = [&](const auto& near, const auto& far) {
            return forward ? far.end - near.end > d : near.start - far.start > d;
        };
        int before = before1.black ? 1 : 0, after = after1.black ? 1 : 0;
        if (before1.black && before2.black && reachesFurther(before1, before2)) {
            before1 = before2;
            before = 2;
        }
        if (after1.black && after2.black && reachesFurther(after1, after2)) {
            after1 = after2;
            after = 2;
        }
        if (before && after) {
            if (after1.length() > before1.length())
                before = 0;
            else
                after = 0;
        }
        if (!before && !after)
            break;
        const auto& chosen = before ? before1 : after1;
        // A step of two lines doubles the demand: with d = 38 the chosen run must be longer than
        // 76 and overlap the current line by more than 19, against 38 and 9 for one line. The gain
        // must be positive, so `along` moves on at each step and the loop ends.
        const int q = d << ((before ? before : after) - 1);
        const int gain = forward ? chosen.end - along : along - chosen.start;
        const int overlap = forward ? along - chosen.start : chosen.end - along;
        if (gain <= 0 || q >= chosen.length() || q / 4 >= overlap)
            break;
        along = forward ? chosen.end : chosen.start;
        across = before ? across - before : across + after;
    }
    return {along, across};
}

} // namespace

TPageBitmapInfo PageBitmapInfoOf(const RasterImage* page)
{
    TPageBitmapInfo info;
    const int w = GetImageWidth(page), h = GetImageHeight(page);
    if (GetImageBitCount(page) != 1 || w < 1 || h < 1 || w > kMaxPageSide || h > kMaxPageSide)
        return info;
    info.width = std::uint16_t(w);
    info.height = std::uint16_t(h);
    info.bytesPerRow = std::uint16_t(GetImageStride(page));
    info.imageSize = std::uint32_t(info.bytesPerRow) * info.height;
    info.blackIsZero = true;
    return info;
}

int CountInkInSpan(int a, int b, const std::uint16_t* record)
{
    if (!record || b - a <= 0 || b < record[kHeaderWords] || a >= record[record[0] - 1])
        return 0;
    return countInkFromPair(firstPairEndingAfter(record, a), a, b, record);
}
std::span<const std::uint16_t> RunPairs(const std::uint16_t* record)
{
    if (!record || record[0] < kHeaderWords)
        return {};
    // A line that ends white contributes its closing empty pair too, so a caller can meet a pair
    // whose start equals its end.
    return {record + kHeaderWords, std::size_t((record[0] - kHeaderWords) / 2 * 2)};
}
// Returns 0 when p lies in a black run and 1 when it lies in white, with the bounds cut to
// `limit`. Row records cover the padded row, so passing the page width as limit keeps the padding
// out. The first pair is tried without a search.
int FindRunInLine(int p, int& start, int& end, const std::uint16_t* record, int limit)
{
    const int firstStart = record[kHeaderWords], firstEnd = record[kHeaderWords + 1];
    if (p < firstEnd) {
        if (p >= firstStart) {
            start = firstStart;
            end = std::min(firstEnd, limit);
            return 0;
        }
        start = 0;
        end = std::min(firstStart, limit);
        return 1;
    }
    const int pairs = (record[0] - kHeaderWords) / 2;
    const int k = firstPairEndingAfter(record, p);
    // This is p at or past the line's length. FindRunInRow and FindRunInColumn answer positions
    // past the page before they get here.
    if (k >= pairs) {
        start = end = std::min<int>(record[record[0] - 1], limit);
        return 0;
    }
    const int s = record[kHeaderWords + 2 * k], e = record[kHeaderWords + 2 * k + 1];
    if (p >= s) {
        start = std::min(s, limit);
        end = std::min(e, limit);
        return 0;
    }
    // p lies in white between two runs. k is at least 1, because p below the first end was
    // answered above, so the word before pair k is the previous run's end.
    start = std::min<int>(record[kHeaderWords + 2 * k - 1], limit);
    end = std::min(s, limit);
    return 1;
}

CRunLengthImage::CRunLengthImage(const TPageBitmapInfo& info, const std::int16_t& dpiSixth,
                                 const std::int16_t& pageUnit)
    : m_info(info), m_dpiSixth(dpiSixth), m_pageUnit(pageUnit)
{
}

// Returns the buffer's size in words, or 0 for an unsuitable bitmap or lack of memory. The buffer
// starts with the index, followed by one record for each row; the index lists the position of rows
// 0, 16, 32 and so on.
std::uint32_t CRunLengthImage::BuildRowRuns(const TPageBitmapInfo& info, const BYTE* bits, TRunBuffer& buffer)
{
    if (!describesBitmap(info, bits))
        return 0;
    try {
        buffer.assign(rowIndexWords(info), 0);
        buffer.reserve(std::size_t(info.imageSize) / 2);
        const std::uint32_t flip = info.blackIsZero ? 0xffffffffu : 0u;
        const int length = info.bytesPerRow * 8;
        LineWriter line;
        std::uint16_t previous = 0;
        for (int r = 0; r < info.height; ++r) {
            if (r % 16 == 0)
                storeIndex(buffer, std::size_t(r / 16), std::uint32_t(buffer.size()));
            line.reset(previous);
            // Row 0 is the last row in memory, so rows are read from the end of the bitmap
            // backward.
            const BYTE* row = bits + std::size_t(info.height - 1 - r) * info.bytesPerRow;
            // Four bytes at a time (a row is whole words), the leftmost pixel in the top bit: a word all of
            // the run's colour is passed over, else each set bit of `changes` starts a run.
            for (int byteIndex = 0; byteIndex < info.bytesPerRow; byteIndex += 4) {
                const std::uint32_t ink = bigEndianWord(row + byteIndex) ^ flip;
                const std::uint32_t before = line.black ? 0xffffffffu : 0u;
                if (ink == before)
                    continue;
                // Each pixel is compared with its left neighbour, the first one with the colour
                // carried over from the word before. After white, ink 0x1F000000 gives changes
                // 0x10800000: black starts at bit 3 and ends at bit 8.
                std::uint32_t changes = ink ^ (ink >> 1 | (before << 31));
                while (changes) {
                    const int bit = std::countl_zero(changes);
                    line.change(byteIndex * 8 + bit);
                    changes &= ~(0x80000000u >> bit);
                }
            }
            line.finish(length);
            buffer.insert(buffer.end(), line.words.begin(), line.words.end());
            previous = line.words[0];
        }
        return std::uint32_t(buffer.size());
    } catch (const std::bad_alloc&) {
        reportNoMemory("rows");
        return 0;
    }
}

// Builds 32 column records at once while going through the rows, so the bitmap is not read again
// for each column. The result means the same as in BuildRowRuns. Padding columns get records as
// well.
std::uint32_t CRunLengthImage::BuildColumnRuns(const TPageBitmapInfo& info, const BYTE* bits,
                                               TRunBuffer& buffer)
{
    if (!describesBitmap(info, bits))
        return 0;
    try {
        buffer.assign(columnIndexWords(info), 0);
        buffer.reserve(std::size_t(info.imageSize) / 2);
        const std::uint32_t flip = info.blackIsZero ? 0xffffffffu : 0u;
        LineWriter columns[32];
        std::uint16_t previous = 0;
        // Two groups of 16 columns a pass (rows are whole words), so that the page is read half as often.
        for (int g = 0; 2 * g < info.bytesPerRow; g += 2) {
            for (LineWriter& c : columns)
                c.reset(0);
            // Bits set where a column is inside a black run, column 16g in the top bit.
            std::uint32_t state = 0;
            for (int r = 0; r < info.height; ++r) {
                const std::uint32_t ink =
                    bigEndianWord(bits + std::size_t(info.height - 1 - r) * info.bytesPerRow + 2 * g) ^ flip;
                // A set bit marks a column whose colour differs from the row before. The top bit
                // is the first column of the pass, hence 31 minus the bit number below.
                std::uint32_t changes = ink ^ state;
                while (changes) {
                    columns[31 - std::countr_zero(changes)].change(r);
                    changes &= changes - 1;
                }
                state = ink;
            }
            for (int c = 0; c < 32; ++c) {
                if (c % 16 == 0)
                    storeIndex(buffer, std::size_t(g + c / 16), std::uint32_t(buffer.size()));
                LineWriter& column = columns[c];
                column.finish(info.height);
                // The length of the preceding record is known only now, since all 32 columns grew
                // side by side.
                column.words[1] = previous;
                previous = column.words[0];
                buffer.insert(buffer.end(), column.words.begin(), column.words.end());
            }
        }
        return std::uint32_t(buffer.size());
    } catch (const std::bad_alloc&) {
        reportNoMemory("columns");
        return 0;
    }
}

// Either both directions are usable or neither: if one encoding fails, the built size becomes 0
// and the record getters return null. The buffers are rewritten, so record pointers obtained
// earlier must not be used afterwards.
bool CRunLengthImage::Rebuild(const TPageBitmapInfo& info, const BYTE* bits)
{
    const bool rows = BuildRowRuns(info, bits, m_rows) != 0;
    const bool columns = BuildColumnRuns(info, bits, m_columns) != 0;
    if (!rows)
        m_rows.clear();
    if (!columns)
        m_columns.clear();
    if (rows && columns) {
        // Entry 0 of an index is the position of the first record. Padding columns come after the
        // page's own and get no offset.
        recordOffsets(m_rows, loadIndex(m_rows, 0), info.height, m_rowOffsets);
        recordOffsets(m_columns, loadIndex(m_columns, 0), info.width, m_columnOffsets);
    }
    m_builtWidth = rows && columns ? info.width : 0;
    m_builtHeight = rows && columns ? info.height : 0;
    return rows && columns;
}

void CRunLengthImage::Release()
{
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    TRunBuffer().swap(m_rows);
    TRunBuffer().swap(m_columns);
    std::vector<std::uint32_t>().swap(m_rowOffsets);
    std::vector<std::uint32_t>().swap(m_columnOffsets);
    m_builtWidth = m_builtHeight = 0;
}

// Returns a copy of the bitmap with short gaps in its rows painted as ink, or an empty vector if
// the bitmap is unsuitable. A gap is filled when it is at most `gap` wide and the runs on both
// sides are at least `dash` long.
std::vector<BYTE> BridgeRowGaps(const TPageBitmapInfo& info, const BYTE* bits, int gap, int dash)
{
    if (!describesBitmap(info, bits))
        return {};
    std::vector<BYTE> copy(bits, bits + info.imageSize);
    const BYTE paper = info.blackIsZero ? 0xFF : 0x00;
    const auto isInk = [&](const BYTE* row, int x) {
        return (((row[x >> 3] >> (7 - (x & 7))) & 1) != 0) != info.blackIsZero;
    };
    const auto paint = [&](BYTE* row, int x) {
        const BYTE bit = BYTE(0x80 >> (x & 7));
        row[x >> 3] = info.blackIsZero ? BYTE(row[x >> 3] & ~bit) : BYTE(row[x >> 3] | bit);
    };
    for (int y = 0; y < info.height; ++y) {
        BYTE* row = copy.data() + std::size_t(y) * info.bytesPerRow;
        // The ink run before the current one (start, end), and the current run's start.
        int lastStart = -1, lastEnd = -1, start = -1;
        const auto endRun = [&](int end) {
            // With gap 4 and dash 10, the runs 0..12 and 15..30 become 0..30, and the joined run
            // is then the left neighbour of the next one. A run shorter than `dash` becomes the
            // previous run itself, so nothing is joined across it.
            if (lastStart >= 0 && start - lastEnd <= gap && lastEnd - lastStart >= dash &&
                end - start >= dash) {
                for (int k = lastEnd; k < start; ++k)
                    paint(row, k);
                start = lastStart;
            }
            lastStart = start;
            lastEnd = end;
            start = -1;
        };
        for (int x = 0; x < info.width;) {
            // A whole byte of paper is skipped only while no run is open, or the end of that run
            // would be missed. x may pass the width here, which just ends the loop.
            if (start < 0 && (x & 7) == 0 && row[x >> 3] == paper) {
                x += 8;
                continue;
            }
            const bool ink = isInk(row, x);
            if (ink && start < 0)
                start = x;
            else if (!ink && start >= 0)
                endRun(x);
            ++x;
        }
        // A run that reaches the right edge has met no paper pixel to close it.
        if (start >= 0)
            endRun(info.width);
    }
    return copy;
}

// Null means that y is off the page or that no records are built. The pointer leads into the row
// buffer, so it must not be kept across Rebuild or Release.
const std::uint16_t* CRunLengthImage::GetRowRecord(int y) const
{
    if (y < 0 || y >= height() || y >= m_builtHeight)
        return nullptr;
    return m_rows.data() + m_rowOffsets[std::size_t(y)];
}

const std::uint16_t* CRunLengthImage::GetColumnRecord(int x) const
{
    if (x < 0 || x >= width() || x >= m_builtWidth)
        return nullptr;
    return m_columns.data() + m_columnOffsets[std::size_t(x)];
}

// Stores the ink of each row of the rectangle in `counts`, which needs bottom - top entries, and
// returns maximum minus minimum. An empty rectangle, one that leaves the page or a lack of records
// gives 0 and zeroed statistics, with `counts` untouched.
int CRunLengthImage::ProjectRows(const TRect16& rect, int& minimum, int& maximum, int& mean,
                                 std::int16_t* counts) const
{
    minimum = maximum = mean = 0;
    if (rect.top < 0 || rect.left < 0 || rect.bottom > height() || rect.right > width() ||
        rect.top >= rect.bottom || rect.left >= rect.right || !counts || !GetRowRecord(rect.bottom - 1))
        return 0;
    const int rows = rect.bottom - rect.top, span = rect.right - rect.left;
    // Both directions give the same counts, so the one with fewer records is read: 200 rows by 10
    // columns take 10 column records in place of 200 row records.
    if (rows <= span)
        return project(GetRowRecord(rect.top), rows, rect.left, rect.right, minimum, maximum, mean, counts);
    // A tall, narrow rectangle is read down its few columns.
    countInkAcross(GetColumnRecord(rect.left), span, rect.top, rect.bottom, counts);
    return countsSpread(counts, rows, span, minimum, maximum, mean);
}

// The counterpart of ProjectRows: `counts` needs right - left entries, one for each column.
int CRunLengthImage::ProjectColumns(const TRect16& rect, int& minimum, int& maximum, int& mean,
                                    std::int16_t* counts) const
{
    minimum = maximum = mean = 0;
    if (rect.top < 0 || rect.left < 0 || rect.bottom > height() || rect.right > width() ||
        rect.top >= rect.bottom || rect.left >= rect.right || !counts || !GetColumnRecord(rect.right - 1))
        return 0;
    const int columns = rect.right - rect.left, span = rect.bottom - rect.top;
    if (columns <= span)
        return project(GetColumnRecord(rect.left), columns, rect.top, rect.bottom, minimum, maximum, mean,
                       counts);
    // A wide, low rectangle is read along its few rows.
    countInkAcross(GetRowRecord(rect.top), span, rect.left, rect.right, counts);
    return countsSpread(counts, columns, span, minimum, maximum, mean);
}

// Ink counts of `lines` consecutive run records over [from, to), with their extremes and rounded mean;
// returns the spread (maximum - minimum).
int CRunLengthImage::project(const std::uint16_t* record, int lines, int from, int to, int& minimum,
                             int& maximum, int& mean, std::int16_t* counts)
{
    // The pair found in one line is the hint for the next. Word 0 leads to the following record,
    // so the lines must be adjacent in the buffer.
    for (int i = 0, k = 0; i < lines; ++i, record += record[0]) {
        k = firstPairEndingAfter(record, from, k);
        counts[i] = std::int16_t(countInkFromPair(k, from, to, record));
    }
    return countsSpread(counts, lines, to - from, minimum, maximum, mean);
}

// Returns 0 for black and 1 for white. A negative x or a row without a record gives the empty
// white run 0..0, and x past the page gives width..width, so callers that walk from run to run
// must stop when the end does not advance.
int CRunLengthImage::FindRunInRow(int x, int y, int& start, int& end) const
{
    const std::uint16_t* record = GetRowRecord(y);
    if (!record || x < 0) {
        start = end = 0;
        return 1;
    }
    if (x >= width()) {
        start = end = width();
        return 1;
    }
    return FindRunInLine(x, start, end, record, width());
}

int CRunLengthImage::FindRunInColumn(int x, int y, int& start, int& end) const
{
    const std::uint16_t* record = GetColumnRecord(x);
    if (!record || y < 0) {
        start = end = 0;
        return 1;
    }
    if (y >= height()) {
        start = end = height();
        return 1;
    }
    return FindRunInLine(y, start, end, record, height());
}

CRunLengthImage::Run CRunLengthImage::rowRun(int x, int y) const
{
    Run run;
    run.black = FindRunInRow(x, y, run.start, run.end) == 0;
    return run;
}

CRunLengthImage::Run CRunLengthImage::columnRun(int x, int y) const
{
    Run run;
    run.black = FindRunInColumn(x, y, run.start, run.end) == 0;
    return run;
}

// True when a single white run covers `from` to `to`, both inclusive, on a column or a row; `at`
// is the position that selects the run. With from = 10 and to = 20 the run must start by 10 and
// end at 21 or later.
bool CRunLengthImage::blankAcross(bool column, int line, int at, int from, int to) const
{
    const Run run = column ? columnRun(line, at) : rowRun(at, line);
    return !run.black && run.start <= from && run.end > to;
}

// Moves the right edge, then the left, one column at a time until column right + 1 or left - 1 is
// blank over the rectangle's height, or the page edge is reached.
int CRunLengthImage::ExtendRectToBlankColumns(TRect16& rect) const
{
    while (rect.right < width() - 1 && !blankAcross(true, rect.right + 1, rect.top, rect.top, rect.bottom))
        ++rect.right;
    while (rect.left > 0 && !blankAcross(true, rect.left - 1, rect.top, rect.top, rect.bottom))
        --rect.left;
    return 1;
}

// Moves the bottom down until row bottom + 1 is blank from left to right. A row also counts as
// blank if its first ink run is shorter than `gap` and white follows it past the right edge.
int CRunLengthImage::ExtendRectDownToBlankRow(TRect16& rect, int gap) const
{
    while (rect.bottom < height() - 1) {
        const int y = rect.bottom + 1;
        Run run = rowRun(rect.left, y);
        if (!run.black) {
            if (run.start <= rect.left && run.end > rect.right)
                break;
            run = rowRun(run.end, y);
        }
        if (run.length() < gap) {
            const Run after = rowRun(run.end, y);
            if (!after.black && after.end > rect.right)
                break;
        }
        ++rect.bottom;
    }
    return 1;
}

// Grows to the right, then to the left, then upward, then downward. Each direction stops at the
// minimum size, at the page edge or before a blank line, and the next one of the pair supplies
// what is still lacking. Returns 1 only if width and height both stay below the minimum.
int CRunLengthImage::GrowRectToMinSize(TRect16& rect, int minimum) const
{
    while (rect.right - rect.left < minimum) {
        if (rect.right >= width() - 1 || blankAcross(true, rect.right + 1, rect.top, rect.top, rect.bottom))
            break;
        ++rect.right;
    }
    while (rect.right - rect.left < minimum) {
        if (rect.left < 1 || blankAcross(true, rect.left - 1, rect.top, rect.top, rect.bottom))
            break;
        --rect.left;
    }
    while (rect.bottom - rect.top < minimum) {
        if (rect.top < 1 || blankAcross(false, rect.top - 1, rect.left, rect.left, rect.right))
            break;
        --rect.top;
    }
    while (rect.bottom - rect.top < minimum) {
        if (rect.bottom >= height() - 1 || blankAcross(false, rect.bottom + 1, rect.left, rect.left, rect.right))
            break;
        ++rect.bottom;
    }
    return rect.bottom - rect.top < minimum && rect.right - rect.left < minimum ? 1 : 0;
}

// Takes the longest black run that crosses the rectangle, measured in full even where it leaves
// the rectangle, and follows it outward from both ends. Without ink both points become the top
// left corner; the result is 1 either way. rightEnd.x is an exclusive end.
int CRunLengthImage::TraceHorizontalLine(const TRect16& rect, TPoint16& leftEnd, TPoint16& rightEnd) const
{
    const int d = m_dpiSixth - (m_dpiSixth >> 2);
    Run best;
    int bestRow = rect.top;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left;;) {
            const Run run = rowRun(x, y);
            if (run.black && run.length() > best.length()) {
                best = run;
                bestRow = y;
            }
            // An empty run at the page edge does not advance x; the second test keeps that from
            // looping forever.
            if (run.end >= rect.right || run.end <= x)
                break;
            x = run.end;
        }
    }
    if (best.length() == 0) {
        leftEnd = rightEnd = TPoint16{rect.left, rect.top};
        return 1;
    }
    // Follow the line on both ends while a neighbouring row carries it on further.
    const auto rowAt = [this](int along, int across) { return rowRun(along, across); };
    const auto left = followLine(rowAt, best.start, bestRow, d, false);
    leftEnd = TPoint16{std::int16_t(left.first), std::int16_t(left.second)};
    const auto right = followLine(rowAt, best.end, bestRow, d, true);
    rightEnd = TPoint16{std::int16_t(right.first), std::int16_t(right.second)};
    return 1;
}

// Works like TraceHorizontalLine on columns, but is stricter about which run it takes, and can
// bridge a short break at each end before following the line.
int CRunLengthImage::TraceVerticalLine(const TRect16& rect, int gap, TPoint16& topEnd, TPoint16& bottomEnd) const
{
    const int d = m_dpiSixth - (m_dpiSixth >> 2);
    Run best;
    int bestColumn = rect.left;
    for (int x = rect.left; x < rect.right; ++x) {
        for (int y = rect.top;;) {
            Run run = columnRun(x, y);
            if (run.end == run.start)
                break;
            // A run that starts inside and leaves through the bottom is cut halfway beyond it:
            // bottom = 100 and end = 140 give 120. With a start at 70, the 30 rows inside then
            // exceed the 20 beyond, and the run qualifies below.
            if (run.start > rect.top && run.end > rect.bottom)
                run.end = (rect.bottom + run.end) / 2;
            // Accepted are runs that span the whole height, and runs with one end inside that have
            // more rows inside the rectangle than beyond the edge they cross.
            const bool inside = (run.start <= rect.top && run.end >= rect.bottom) ||
                                (rect.top < run.start && run.start < rect.bottom &&
                                 rect.bottom - run.start > run.end - rect.bottom) ||
                                (rect.top < run.end && run.end < rect.bottom &&
                                 rect.top - run.start < run.end - rect.top);
            if (run.black && run.length() > best.length() && inside) {
                best = run;
                bestColumn = x;
            }
            if (run.end >= rect.bottom || run.end <= y)
                break;
            y = run.end;
        }
    }
    if (best.length() == 0) {
        topEnd = bottomEnd = TPoint16{rect.left, rect.top};
        return 1;
    }
    // Joins one more piece at each end if the white between is shorter than `gap` and the piece is
    // longer than a quarter of the best length or of twice the page unit, whichever is larger.
    // With length 80 and unit 10 it needs more than 20 rows.
    if (gap > 0) {
        const int unitTwice = 2 * m_pageUnit;
        const Run before = columnRun(bestColumn, best.start - 1);
        if (!before.black && before.length() < gap) {
            const Run piece = columnRun(bestColumn, before.start - 1);
            if (piece.black && piece.length() > (std::max(best.length(), unitTwice) >> 2))
                best.start = piece.start;
        }
        // A run that was cut halfway still has ink at its end, so `after` is black and nothing is
        // joined here.
        const Run after = columnRun(bestColumn, best.end);
        if (!after.black && after.length() > 0 && after.length() < gap) {
            const Run piece = columnRun(bestColumn, after.end);
            if (piece.black && piece.length() > 0 && piece.length() > (std::max(best.length(), unitTwice) >> 2))
                best.end = piece.end;
        }
    }
    // followLine takes the position along the line first, which is y for a vertical line. The
    // arguments are therefore swapped here and the results swapped back below.
    const auto columnAt = [this](int along, int across) { return columnRun(across, along); };
    const auto top = followLine(columnAt, best.start, bestColumn, d, false);
    topEnd = TPoint16{std::int16_t(top.second), std::int16_t(top.first)};
    const auto bottom = followLine(columnAt, best.end, bestColumn, d, true);
    bottomEnd = TPoint16{std::int16_t(bottom.second), std::int16_t(bottom.first)};
    return 1;
}

// Only right and bottom are held to the page size, so a rectangle wholly beyond the page keeps its
// left or top and comes out empty.
void CRunLengthImage::ClampRectToPage(TRect16& rect) const
{
    rect.left = std::max<std::int16_t>(rect.left, 0);
    rect.top = std::max<std::int16_t>(rect.top, 0);
    rect.right = std::int16_t(std::min<int>(std::max<std::int16_t>(rect.right, 0), width()));
    rect.bottom = std::int16_t(std::min<int>(std::max<std::int16_t>(rect.bottom, 0), height()));
}

void CRunLengthImage::ClampRect32ToPage(TRect32& rect) const
{
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(std::max(rect.right, 0), width());
    rect.bottom = std::min(std::max(rect.bottom, 0), height());
}

// Scans from the right and returns a page column, although profile entries count from rect.left.
// left - 1 means that no entry qualifies, or that the rectangle has no width.
int CRunLengthImage::LastIndexBelow(int threshold, const TRect16& rect, const std::int16_t* profile) const
{
    for (int i = rect.right - rect.left - 1; i >= 0; --i)
        if (profile[i] < threshold)
            return rect.left + i;
    return rect.left - 1;
}

int CRunLengthImage::LastIndexAtLeast(int threshold, const TRect16& rect, const std::int16_t* profile) const
{
    for (int i = rect.right - rect.left - 1; i >= 0; --i)
        if (profile[i] >= threshold)
            return rect.left + i;
    return rect.left - 1;
}

namespace {

// The run of points (x, p[x]) for x = 1, 2, ... up to the first zero entry; K is where it ends.
int pointRunEnd(const std::int16_t* profile, int n)
{
    // Entry 0 is not looked at, so the points are 1 .. result - 1, and a result of 1 means there
    // are none.
    int k = 1;
    while (k < n && profile[k] != 0)
        ++k;
    return std::min(k, std::max(n, 1));
}

} // namespace

// Least squares fit of y = slope * x + intercept, where x is the index in the profile, not a page
// column. Returns the index where the points end, or 0 for no fit, which leaves slope and
// intercept unchanged and error at 0. `error` is the sum of squared differences divided by the
// returned value.
int CRunLengthImage::FitLine(const std::int16_t* profile, int n, float& slope, float& intercept, float& error) const
{
    error = 0;
    if (!profile || n < 1)
        return 0;
    const int k = pointRunEnd(profile, n);
    // An early zero leaves too little to fit: n = 400 and a page unit of 20 require the points to
    // go on to index 100 at least.
    if (k < std::max(n / 4, 2 * m_pageUnit))
        return 0;
    double sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int x = 1; x < k; ++x) {
        const double y = profile[x];
        sx += x;
        sxx += double(x) * x;
        sy += y;
        sxy += x * y;
    }
    const double count = k;
    const double det = count * sxx - sx * sx;
    if (std::fabs(det) < 1e-10)
        return 0;
    const double m = (count * sxy - sx * sy) / det, c = (sy * sxx - sx * sxy) / det;
    double sum = 0;
    for (int x = 1; x < k; ++x) {
        const double diff = profile[x] - (m * x + c);
        sum += diff * diff;
    }
    slope = float(m);
    intercept = float(c);
    error = float(sum / count);
    return k;
}

// Fits y = a * x * x + b * x + c, with the same choice of points, failure result and error measure
// as FitLine.
int CRunLengthImage::FitParabola(const std::int16_t* profile, int n, float& a, float& b, float& c, float& error) const
{
    error = 0;
    if (!profile || n < 1)
        return 0;
    const int k = pointRunEnd(profile, n);
    if (k < std::max(n / 4, 2 * m_pageUnit))
        return 0;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, sy = 0, sxy = 0, sx2y = 0;
    for (int x = 1; x < k; ++x) {
        const double xd = x, y = profile[x];
        s1 += xd;
        s2 += xd * xd;
        s3 += xd * xd * xd;
        // The sums need double: at x = 300 the fourth power is already 8.1e9, more than 32 bits
        // hold.
        s4 += xd * xd * xd * xd;
        sy += y;
        sxy += xd * y;
        sx2y += xd * xd * y;
    }
    const double count = k;
    auto det3 = [](double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
                   double a33) {
        return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) + a13 * (a21 * a32 - a22 * a31);
    };
    const double det = det3(s4, s3, s2, s3, s2, s1, s2, s1, count);
    if (std::fabs(det) < 1e-10)
        return 0;
    // Cramer's rule: for each coefficient, its own column of the matrix is replaced by sx2y, sxy
    // and sy.
    const double fa = det3(sx2y, s3, s2, sxy, s2, s1, sy, s1, count) / det;
    const double fb = det3(s4, sx2y, s2, s3, sxy, s1, s2, sy, count) / det;
    const double fc = det3(s4, s3, sx2y, s3, s2, sxy, s2, s1, sy) / det;
    double sum = 0;
    for (int x = 1; x < k; ++x) {
        const double diff = profile[x] - (fa * x * x + fb * x + fc);
        sum += diff * diff;
    }
    a = float(fa);
    b = float(fb);
    c = float(fc);
    error = float(sum / count);
    return k;
}
