#pragma once
// Wipes recognized symbols from the page's one-bit bitmap so that later passes do not see them again,
// without cutting the staff lines: either it spares thin strips along every staff line while erasing
// (mode 0), or it erases through them and redraws the strips afterwards (mode 1). The run-length page is
// rebuilt from the bitmap when the caller asks. A snapshot of the bitmap lets a pass run on the page as it
// was before erasing, by swapping bitmaps.
//
// The bitmap is the page recognizer's: header, two palette entries, rows bottom-up, each padded to 4 bytes.

#include "platform/core/Dib.h"
#include "recognition/driver/Rect16.h"
#include "recognition/driver/RunLengthImage.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TStaveBlock;

class CBitmapEraser
{
public:
    explicit CBitmapEraser(CRunLengthImage& runs);

    // Binds the eraser to the bitmap that `image` points to (the slot is kept for SwapBitmap) and builds
    // the staff-line strips: each line between two neighbouring slices of a stave in 2^level pieces. False,
    // and nothing is erased, when the header does not describe the page of the run-length image.
    bool Begin(BITMAPINFOHEADER*& image, const TStaveBlock& staves, int level);
    void SetMode(int mode) { m_mode = mode; }
    // Rows top..bottom-1, columns left..right-1; nothing for an empty rectangle.
    void EraseRect(const TRect32& rect);
    // The four-sided area between the left side (x1, top1..bottom1) and the right side (x2, top2..bottom2).
    void EraseQuad(int x1, int top1, int bottom1, int x2, int top2, int bottom2);
    // Every strip's rows top..bottom (inclusive) back to ink from left to right-1.
    void RestoreStrips();
    // The run-length page from the bitmap; false when it could not be built.
    bool Rebuild();
    // A copy of the whole bitmap (header, palette, rows); null when idle or out of memory.
    std::unique_ptr<BYTE[]> Snapshot() const;
    // The image slot takes `other` (which must describe the same page); the previous bitmap is returned.
    BITMAPINFOHEADER* SwapBitmap(BITMAPINFOHEADER* other);
    void Release();

    bool IsBegun() const { return m_image != nullptr; }
    // The run-length page as it was when last rebuilt: the ink around a rectangle before this pass erased.
    const CRunLengthImage& Runs() const { return m_runs; }
    int StripCount() const { return int(m_strips.size()); }
    const TRect32& Strip(int i) const { return m_strips[std::size_t(i)]; }
    int Step() const { return m_step; }

private:
    void AddStrips(const TStaveBlock& staves, int level);
    void EraseSpan(int y, int x0, int x1);
    void PaintSpan(BYTE* row, int a, int b, bool ink) const;
    BYTE* Row(int y) const;

    CRunLengthImage& m_runs;
    BITMAPINFOHEADER** m_image = nullptr;
    BYTE* m_bits = nullptr;
    TPageBitmapInfo m_info;
    std::vector<TRect32> m_strips;
    int m_step = 1;
    int m_mode = 0;
};
