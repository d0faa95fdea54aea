#pragma once
// A small copy of the page around a head candidate whose enclosed white specks are filled: a speckled
// scan pierces a filled head with round white holes far smaller than a half note's hollow, and the
// filled-head test reads such a head again through the copy. Only holes inside the head's own box are
// filled: the bowls of a dynamic's letters set against a head stand partly outside it.

#include "recognition/driver/Rect16.h"
#include "recognition/driver/RunLengthImage.h"

#include <cstdint>
#include <memory>

class CImage;

class CHeadPatch
{
public:
    // The page's ink over `area` (clamped to the page), with every white hole that lies inside `head`
    // and spans at most `largest` pixels across and down filled.
    CHeadPatch(const CRunLengthImage& page, const TRect32& area, const TRect32& head, int largest);
    ~CHeadPatch();
    CHeadPatch(const CHeadPatch&) = delete;
    CHeadPatch& operator=(const CHeadPatch&) = delete;

    // Holes filled; the copy holds no runs when none was.
    int Filled() const { return m_filled; }
    const CRunLengthImage& Runs() const { return m_runs; }
    // The page position of the copy's first column and row.
    int Left() const { return m_left; }
    int Top() const { return m_top; }

private:
    TPageBitmapInfo m_info;
    std::int16_t m_dpiSixth = 0, m_pageUnit = 0;
    std::unique_ptr<CImage> m_image;
    CRunLengthImage m_runs;
    int m_left = 0, m_top = 0, m_filled = 0;
};
