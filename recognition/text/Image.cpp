/*
 * Implements the one-bit image on top of the raster functions, freeing the record it holds on
 * destruction.
 */
#include "recognition/text/Image.h"

#include "images/ImageOps.h"

#include <algorithm>

CImage::CImage(const RasterImage* image)
{
    if (image)
        Attach(CropImage(image, 0, 0, GetImageWidth(image), GetImageHeight(image)));
}

// The raster function takes the height first.
CImage::CImage(int width, int height) { Attach(CreateBilevelImage(height, width)); }

CImage::~CImage() { DeleteImage(m_image); }

// A null record gives size 0 by 0, so loops over the pixels do nothing.
void CImage::Attach(RasterImage* image)
{
    m_image = image;
    m_width = image ? GetImageWidth(image) : 0;
    m_height = image ? GetImageHeight(image) : 0;
}

void CImage::Fill(int value)
{
    if (m_image)
        SetBitsInRect(m_image, 0, 0, m_width, m_height, value);
}

void CImage::Paste(int x, int y, const CImage& source)
{
    if (x < 0 || y < 0)
        return;
    // A position past the right or bottom edge makes a count zero or negative, and nothing is
    // copied. At x = 8 in a width of 10, two columns are.
    const int columns = std::min(source.m_width, m_width - x), rows = std::min(source.m_height, m_height - y);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            SetPixel(x + i, y + j, source.GetPixel(i, j));
}

BYTE* CImage::GetRow(int y) const { return GetImageRow(m_image, y); }

int CImage::GetRowStep() const { return GetImageRowStep(m_image); }
