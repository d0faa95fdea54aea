#include "recognition/text/ImageIterator.h"

CBilevelImageIterator::CBilevelImageIterator(CImage* image)
    : m_image(image), m_rowStep(image->GetRowStep()), m_byte(image->GetRow(0)), m_row(m_byte)
{
}

void CBilevelImageIterator::SetX(int x)
{
    m_x = x;
    m_byte = m_row + (x >> 3);
    m_mask = 0x80u >> (x & 7);
}

void CBilevelImageIterator::SetY(int y)
{
    m_y = y;
    m_row = m_image->GetRow(y);
    m_byte = m_row + (m_x >> 3);
}

void CBilevelImageIterator::SetPos(int x, int y)
{
    SetY(y);
    SetX(x);
}

void CBilevelImageIterator::NextX()
{
    ++m_x;
    if (m_mask == 1) {
        m_mask = 0x80;
        ++m_byte;
    } else {
        m_mask >>= 1;
    }
}

void CBilevelImageIterator::PrevX()
{
    --m_x;
    if (m_mask == 0x80) {
        m_mask = 1;
        --m_byte;
    } else {
        m_mask <<= 1;
    }
}

void CBilevelImageIterator::NextY()
{
    ++m_y;
    m_byte += m_rowStep;
    m_row += m_rowStep;
}

void CBilevelImageIterator::PrevY()
{
    --m_y;
    m_byte -= m_rowStep;
    m_row -= m_rowStep;
}

void CBilevelImageIterator::SetValue(int value)
{
    if (value < 127)
        *m_byte = BYTE(*m_byte | m_mask);
    else
        *m_byte = BYTE(*m_byte & ~m_mask);
}

void CBilevelImageIterator::GetRGB(double& r, double& g, double& b) const { r = g = b = GetValue(); }
