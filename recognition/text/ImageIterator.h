#pragma once
// Pixel cursors over images: the abstract cursor and its one-bit form, which keeps the byte and the
// bit of the current pixel so that a step costs a shift and at most one pointer move. No bounds checks.

#include "recognition/text/Image.h"

class CImageIterator
{
public:
    virtual ~CImageIterator() = default;
    virtual void SetX(int x) = 0;
    virtual void SetY(int y) = 0;
    virtual void SetPos(int x, int y) = 0;
    virtual void NextX() = 0;
    virtual void PrevX() = 0;
    virtual void NextY() = 0;
    virtual void PrevY() = 0;
    // Grey level of the pixel: 0 for a set bit, 255 for a clear one.
    virtual int GetValue() const = 0;
    virtual void SetValue(int value) = 0;
    virtual double GetGrey() const = 0;
    virtual void GetRGB(double& r, double& g, double& b) const = 0;
};

class CBilevelImageIterator final : public CImageIterator
{
public:
    explicit CBilevelImageIterator(CImage* image);

    void SetX(int x) override
    {
        m_x = x;
        m_byte = m_row + (x >> 3);
        m_mask = 0x80u >> (x & 7);
    }
    void SetY(int y) override;
    void SetPos(int x, int y) override;
    void NextX() override
    {
        ++m_x;
        if (m_mask == 1) {
            m_mask = 0x80;
            ++m_byte;
        } else {
            m_mask >>= 1;
        }
    }
    void PrevX() override
    {
        --m_x;
        if (m_mask == 0x80) {
            m_mask = 1;
            --m_byte;
        } else {
            m_mask <<= 1;
        }
    }
    void NextY() override
    {
        ++m_y;
        m_byte += m_rowStep;
        m_row += m_rowStep;
    }
    void PrevY() override
    {
        --m_y;
        m_byte -= m_rowStep;
        m_row -= m_rowStep;
    }
    int GetValue() const override { return (*m_byte & m_mask) ? 0 : 255; }
    // Values below 127 set the bit.
    void SetValue(int value) override { *m_byte = value < 127 ? BYTE(*m_byte | m_mask) : BYTE(*m_byte & ~m_mask); }
    double GetGrey() const override { return GetValue(); }
    void GetRGB(double& r, double& g, double& b) const override;

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    bool IsSet() const { return *m_byte & m_mask; }

private:
    CImage* m_image;
    int m_x = 0;
    int m_y = 0;
    unsigned m_mask = 0x80;
    int m_rowStep;
    BYTE* m_byte;
    BYTE* m_row;
};
