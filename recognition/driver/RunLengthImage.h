#pragma once
// The page as black runs: once along every row and once along every column, each with an index every
// 16 lines. Every recognition pass reads the page through it.
//
// A run buffer starts with its index (32-bit word offsets of the records of lines 0, 16, 32, ...),
// followed by one record per line: word 0 its length in words, word 1 the previous record's length,
// word 2 the black count, words 3 to 7 zero, then ascending boundaries in pairs [first black, first
// white after it); the last word is the line length L, and a line ending in white ends with (L, L).

#include "platform/core/Types.h"
#include "recognition/driver/Rect16.h"

#include <cstdint>
#include <span>
#include <vector>

struct RasterImage;

struct TPageBitmapInfo {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t bytesPerRow = 0; // ((width + 31) / 32) x 4
    std::uint32_t imageSize = 0;   // bytes per row x height
    bool blackIsZero = true;       // clear: a 1 bit is black
};

// The description of a one-bit page record; the page holder keeps the paper as set bits, so a 0 bit
// is black. A page too large for 16-bit coordinates gets an empty description.
TPageBitmapInfo PageBitmapInfoOf(const RasterImage* page);

using TRunBuffer = std::vector<std::uint16_t>;

// A copy of the page's bitmap whose rows have their white gaps of at most `gap` pixels closed where ink
// runs of at least `dash` pixels stand on both sides: a thin line that a scan broke into dashes is whole
// again in it, while specks stay apart.
std::vector<BYTE> BridgeRowGaps(const TPageBitmapInfo& info, const BYTE* bits, int gap, int dash);

// Black pixels of the line at a <= p < b.
int CountInkInSpan(int a, int b, const std::uint16_t* record);
// The boundaries of a line's record in pairs, [first black, first white after it), left to right.
std::span<const std::uint16_t> RunPairs(const std::uint16_t* record);
// The run of the line holding position p, clipped to `limit`: 0 for black, 1 for white.
int FindRunInLine(int p, int& start, int& end, const std::uint16_t* record, int limit);

class CRunLengthImage
{
public:
    CRunLengthImage(const TPageBitmapInfo& info, const std::int16_t& dpiSixth, const std::int16_t& pageUnit);

    // Words used (index and records), or 0 when the page does not fit or memory runs out. `bits` is the
    // first byte of the bottom-up bitmap, imageSize bytes long.
    static std::uint32_t BuildRowRuns(const TPageBitmapInfo& info, const BYTE* bits, TRunBuffer& buffer);
    static std::uint32_t BuildColumnRuns(const TPageBitmapInfo& info, const BYTE* bits, TRunBuffer& buffer);
    // Rows, then columns (columns also when rows failed); true when both succeed.
    bool Rebuild(const TPageBitmapInfo& info, const BYTE* bits);
    // Frees both encodings (before the next page).
    void Release();

    const std::uint16_t* GetRowRecord(int y) const;
    const std::uint16_t* GetColumnRecord(int x) const;

    // Black count per row (or column) of the rectangle (right and bottom exclusive) into counts;
    // maximum minus minimum, or 0 with zero outputs for a rectangle not inside the page.
    int ProjectRows(const TRect16& rect, int& minimum, int& maximum, int& mean, std::int16_t* counts) const;
    int ProjectColumns(const TRect16& rect, int& minimum, int& maximum, int& mean, std::int16_t* counts) const;

    int FindRunInRow(int x, int y, int& start, int& end) const;
    int FindRunInColumn(int x, int y, int& start, int& end) const;

    int ExtendRectToBlankColumns(TRect16& rect) const;
    int ExtendRectDownToBlankRow(TRect16& rect, int gap) const;
    int GrowRectToMinSize(TRect16& rect, int minimum) const;
    int TraceHorizontalLine(const TRect16& rect, TPoint16& leftEnd, TPoint16& rightEnd) const;
    int TraceVerticalLine(const TRect16& rect, int gap, TPoint16& topEnd, TPoint16& bottomEnd) const;
    void ClampRectToPage(TRect16& rect) const;
    void ClampRect32ToPage(TRect32& rect) const;

    // Profile searches: the largest x in [left, right) whose value (profile[x - left]) is below, or
    // at least, the threshold; left - 1 when none.
    int LastIndexBelow(int threshold, const TRect16& rect, const std::int16_t* profile) const;
    int LastIndexAtLeast(int threshold, const TRect16& rect, const std::int16_t* profile) const;
    // Least-squares fits over profile[1..K-1], K the first zero entry (or n); K, or 0 on failure.
    int FitLine(const std::int16_t* profile, int n, float& slope, float& intercept, float& error) const;
    int FitParabola(const std::int16_t* profile, int n, float& a, float& b, float& c, float& error) const;

    const TPageBitmapInfo& GetInfo() const { return m_info; }

private:
    int width() const { return m_info.width; }
    int height() const { return m_info.height; }
    // A white run of `line` holding `at` that covers [from, to] (the tests of the growth operations).
    bool blankAcross(bool column, int line, int at, int from, int to) const;
    struct Run {
        int start = 0, end = 0;
        bool black = false;
        int length() const { return end - start; }
    };
    Run rowRun(int x, int y) const;
    Run columnRun(int x, int y) const;
    static int project(const std::uint16_t* record, int lines, int from, int to, int& minimum, int& maximum,
                       int& mean, std::int16_t* counts);

    const TPageBitmapInfo& m_info;
    const std::int16_t& m_dpiSixth;
    const std::int16_t& m_pageUnit;
    TRunBuffer m_rows;
    TRunBuffer m_columns;
    // Every line's record offset, so that a look-up does not walk from the index's line.
    std::vector<std::uint32_t> m_rowOffsets;
    std::vector<std::uint32_t> m_columnOffsets;
    int m_builtWidth = 0;
    int m_builtHeight = 0;
};
