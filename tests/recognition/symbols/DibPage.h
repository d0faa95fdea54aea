#pragma once
// A drawn page as the recognizer's job holds it (header, two palette entries, rows bottom-up, 0 bits
// black), prepared in the recognizer, for the tests that erase from it and read back what is left.

#include "platform/core/Dib.h"
#include "recognition/driver/PageRecognizer.h"
#include "tests/recognition/driver/StaffPageSupport.h"

#include <QImage>

#include <vector>

namespace vl::test {

class DibPage
{
public:
    DibPage(CPageRecognizer& recognizer, const DrawnPage& drawn)
        : m_width(drawn.width()), m_height(drawn.height()), m_stride((drawn.width() + 31) / 8 & ~3),
          m_bytes(drawn.packedDib())
    {
        prepare(recognizer, drawn, 300);
        slot = reinterpret_cast<BITMAPINFOHEADER*>(m_bytes.data());
    }
    BYTE* row(int y)
    {
        return m_bytes.data() + sizeof(BITMAPINFOHEADER) + 8 +
               std::size_t(m_height - 1 - y) * std::size_t(m_stride);
    }
    bool ink(int x, int y)
    {
        const BITMAPINFOHEADER* h = slot;
        const BYTE* bits = reinterpret_cast<const BYTE*>(h) + h->biSize + 8;
        return (bits[std::size_t(m_height - 1 - y) * std::size_t(m_stride) + std::size_t(x / 8)] &
                (0x80 >> (x % 8))) == 0;
    }
    int inkIn(int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += ink(x, y);
        return n;
    }
    // The page as it now is, black on white.
    QImage image()
    {
        QImage picture(m_width, m_height, QImage::Format_RGB32);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                picture.setPixel(x, y, ink(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        return picture;
    }
    BITMAPINFOHEADER* slot = nullptr;

private:
    int m_width, m_height, m_stride;
    std::vector<BYTE> m_bytes;
};

} // namespace vl::test
