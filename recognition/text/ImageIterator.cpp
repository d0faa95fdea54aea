/*
 * Holds the cursor moves that look up the row again instead of stepping to it.
 */
#include "recognition/text/ImageIterator.h"

CBilevelImageIterator::CBilevelImageIterator(CImage* image)
    : m_image(image), m_rowStep(image->GetRowStep()), m_byte(image->GetRow(0)), m_row(m_byte)
{
}

void CBilevelImageIterator::SetY(int y)
{
    m_y = y;
    m_row = m_image->GetRow(y);
    m_byte = m_row + (m_x >> 3);
}

void CBilevelImageIterator::SetPos(int x, int y)
{
    // SetY goes first because SetX counts its byte from the row pointer SetY stores.
    SetY(y);
    SetX(x);
}

void CBilevelImageIterator::GetRGB(double& r, double& g, double& b) const { r = g = b = GetValue(); }
