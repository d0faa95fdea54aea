#pragma once
// A small one-bit image over a raster record, addressed top-down (row 0 is the top row, stored last).
// Pixel access checks nothing: callers keep 0 <= x < width and 0 <= y < height.

#include "platform/core/Types.h"

struct RasterImage;

class CImage
{
public:
    CImage() = default;
    // Keeps a copy of the record; the caller keeps its own.
    explicit CImage(const RasterImage* image);
    // Pixels undefined until filled; an impossible size leaves the image empty.
    CImage(int width, int height);
    virtual ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Refers to `image` from now on and owns it; the record held before is not freed.
    void Attach(RasterImage* image);
    RasterImage* GetRasterImage() const { return m_image; }
    bool IsEmpty() const { return m_image == nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    void Fill(int value);
    int GetPixel(int x, int y) const { return (GetRow(y)[x >> 3] >> (7 - (x & 7))) & 1; }
    void SetPixel(int x, int y, int value)
    {
        BYTE* byte = GetRow(y) + (x >> 3);
        const BYTE mask = BYTE(0x80 >> (x & 7));
        *byte = value ? BYTE(*byte | mask) : BYTE(*byte & ~mask);
    }
    // Copies the source (clear pixels too) with its top-left corner at (x, y), clipped at the right and
    // bottom edges; x and y must not be negative.
    void Paste(int x, int y, const CImage& source);
    BYTE* GetRow(int y) const;
    int GetRowStep() const;

private:
    RasterImage* m_image = nullptr;
    int m_width = 0;
    int m_height = 0;
};
