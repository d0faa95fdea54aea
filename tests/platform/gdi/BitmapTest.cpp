// Bitmaps, memory DCs, blits and device-independent bitmaps.

#include "tests/platform/gdi/GdiTestImage.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using vl::test::Canvas;

namespace {

// A DIB in one buffer: header, colour table, pixels.
struct Dib
{
    // makeDib sizes this vector for the header and colour table together. The pointer from info()
    // goes into it, so it holds only while the vector is neither resized nor replaced.
    std::vector<unsigned char> header;
    std::vector<unsigned char> bits;
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(header.data()); }
};

// A w x h DIB whose pixel (x, y) (y from the top) has a colour that depends on both coordinates.
Dib makeDib(int bitCount, int w, int h, bool topDown)
{
    Dib d;
    // Depths up to 8 bits use a table, 2, 16 or 256 entries long. At 24 and 32 bits colors is 0,
    // which also selects the other modulus for v below.
    const int colors = bitCount <= 8 ? 1 << bitCount : 0;
    // BITMAPINFO itself declares one RGBQUAD, so room for at least one entry is kept even without
    // a table. Otherwise the cast in info() would reach past the buffer.
    d.header.assign(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<size_t>(std::max(colors, 1)), 0);
    BITMAPINFOHEADER& hdr = d.info()->bmiHeader;
    hdr.biSize = sizeof(BITMAPINFOHEADER);
    hdr.biWidth = w;
    // A negative height is how a DIB header says that the first row in memory is the top one.
    hdr.biHeight = topDown ? -h : h;
    hdr.biPlanes = 1;
    hdr.biBitCount = static_cast<WORD>(bitCount);
    // RGBQUAD lists blue, green, red. Blue and red wrap at 256 (entry 7 has blue 259 - 256 = 3),
    // but green is 255 - i, so no two entries share a colour.
    for (int i = 0; i < colors; ++i)
        d.info()->bmiColors[i] =
            RGBQUAD{static_cast<BYTE>(i * 37), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 11), 0};
    // Rows are padded to whole 32-bit words. At 13 pixels, 1 bit gives (13 + 31) / 32 * 4 = 4
    // bytes, and 24 bits give (312 + 31) / 32 * 4 = 40, one more than the 39 used.
    const size_t stride = ((static_cast<size_t>(w) * bitCount + 31) / 32) * 4;
    d.bits.assign(stride * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        // In a bottom-up DIB the top row is stored last: with h = 7, y = 0 goes to row 6 of the
        // buffer.
        unsigned char* row = d.bits.data() + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            // The modulus keeps v a valid table index, or within one byte at the higher depths. At
            // 4 bits, x = 2 and y = 1 give 17 % 16 = 1.
            const int v = (x * 7 + y * 3) % (colors ? colors : 251);
            switch (bitCount) {
            case 1:
                // The leftmost pixel is the highest bit of its byte. OR-ing the pixels in works
                // because the buffer starts out zeroed.
                row[x / 8] |= static_cast<unsigned char>(v << (7 - x % 8));
                break;
            case 4:
                // Two pixels share a byte, the even one in the upper four bits.
                row[x / 2] |= static_cast<unsigned char>(v << (x % 2 ? 0 : 4));
                break;
            case 8:
                row[x] = static_cast<unsigned char>(v);
                break;
            default:
                // The bytes of a pixel are blue, green, red. At 32 bits the fourth byte keeps the
                // zero from the assignment above.
                row[x * (bitCount / 8)] = static_cast<unsigned char>(v);
                row[x * (bitCount / 8) + 1] = static_cast<unsigned char>(x * 9);
                row[x * (bitCount / 8) + 2] = static_cast<unsigned char>(y * 13);
            }
        }
    }
    return d;
}

// Undoes the packing of makeDib to give the colour a test should see, taking size, depth and row
// order from the header. It does no range checks, so x and y must lie inside the picture.
QRgb dibColour(Dib& d, int x, int y) // y from the top
{
    const BITMAPINFOHEADER& h = d.info()->bmiHeader;
    const int height = std::abs(h.biHeight);
    const size_t stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    const unsigned char* row =
        d.bits.data() + stride * static_cast<size_t>(h.biHeight < 0 ? y : height - 1 - y);
    // Depths with a table leave their entry number here and share the lookup at the end; the
    // others return straight from the switch.
    int index = 0;
    switch (h.biBitCount) {
    case 1:
        index = (row[x / 8] >> (7 - x % 8)) & 1;
        break;
    case 4:
        index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        break;
    case 8:
        index = row[x];
        break;
    default: {
        // 3 or 4 bytes per pixel, with red third, hence the reversed offsets in the call to qRgb.
        const int n = h.biBitCount / 8;
        return qRgb(row[x * n + 2], row[x * n + 1], row[x * n]);
    }
    }
    const RGBQUAD q = d.info()->bmiColors[index];
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

} // namespace

TEST(Dib, RoundTripsThroughABitmapAtEveryDepthAndRowOrder)
{
    // A width of 13 fills no whole number of bytes at 1 or 4 bits and leaves padding at each depth
    // here except 32, so unfinished bytes and row padding are covered too.
    for (int bits : {1, 4, 8, 24, 32}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << (topDown ? "top-down" : "bottom-up"));
            Dib in = makeDib(bits, 13, 7, topDown);
            // A DIB section holds the palette, so lower depths come back index for index.
            void* sectionBits = nullptr;
            HBITMAP section = CreateDIBSection(nullptr, in.info(), DIB_RGB_COLORS, &sectionBits, nullptr, 0);
            ASSERT_NE(section, nullptr);
            CBitmap bmp;
            ASSERT_TRUE(bmp.Attach(section));
            // The result is the number of rows copied, so 7 means the whole picture.
            ASSERT_EQ(SetDIBits(nullptr, bmp, 0, 7, in.bits.data(), in.info(), DIB_RGB_COLORS), 7);

            // The second DIB supplies the header that asks for the same format. Its pixels are
            // overwritten with 0xAB so that bytes the read-back fails to write show up as
            // differences.
            Dib out = makeDib(bits, 13, 7, topDown);
            std::fill(out.bits.begin(), out.bits.end(), 0xAB);
            ASSERT_EQ(GetDIBits(nullptr, bmp, 0, 7, out.bits.data(), out.info(), DIB_RGB_COLORS), 7);
            // This compares the padding as well, which is zero in the input, so GetDIBits has to
            // write zeros over the 0xAB there.
            EXPECT_EQ(out.bits, in.bits);
            // The 20 bytes are 4 + 4 + 4 + 2 + 2 + 4 and end just before biSizeImage, so that
            // field and those after it may differ.
            EXPECT_EQ(std::memcmp(out.header.data(), in.header.data(), 20),
                      0); // size, dimensions, planes, depth, compression

            // And it draws with the rows the right way up.
            Canvas cv(13, 7);
            EXPECT_EQ(StretchDIBits(cv.dc, 0, 0, 13, 7, 0, 0, 13, 7, in.bits.data(), in.info(),
                                    DIB_RGB_COLORS, SRCCOPY),
                      7);
            const QImage img = cv.done();
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 13; ++x)
                    ASSERT_EQ(img.pixel(x, y) & 0xffffff, dibColour(in, x, y) & 0xffffff) << x << "," << y;
        }
    }
}

TEST(Dib, PartialCopiesCountBottomUpRowsFromTheBottom)
{
    // At 24 bits green is x * 9 and red is y * 13, so a copy that is off by one column or row
    // gives a wrong colour.
    Dib d = makeDib(24, 10, 8, false);
    // Source row 2 from the bottom, 3 rows high: top rows 3..5 of the picture.
    Canvas cv(10, 8, 0xff000000);
    StretchDIBits(cv.dc, 0, 0, 4, 3, 1, 2, 4, 3, d.bits.data(), d.info(), DIB_RGB_COLORS, SRCCOPY);
    Canvas cv2(10, 8, 0xff000000);
    SetDIBitsToDevice(cv2.dc, 0, 0, 4, 3, 1, 2, 0, 8, d.bits.data(), d.info(), DIB_RGB_COLORS);
    const QImage a = cv.done(), b = cv2.done();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Column 1 is the source's left edge, and its top row is 8 - 2 - 3 = 3, hence x + 1
            // and y + 3.
            EXPECT_EQ(a.pixel(x, y) & 0xffffff, dibColour(d, x + 1, y + 3) & 0xffffff);
            EXPECT_EQ(b.pixel(x, y) & 0xffffff, dibColour(d, x + 1, y + 3) & 0xffffff);
        }
}

// Starts from a good 8-bit header and spoils one aspect at a time. Both drawing from the DIB and
// creating a section from it must then fail.
TEST(Dib, DamagedHeadersAreRefused)
{
    Dib d = makeDib(8, 4, 4, false);
    struct Case
    {
        const char* what;
        void (*damage)(BITMAPINFOHEADER&);
    };
    // The limits behind some cases: an 8-bit index reaches 256 colours, so 300 are too many; a
    // BITMAPINFOHEADER is 40 bytes, so 12 is too short; and 2^20 by 2^20 pixels need 2^40 bytes,
    // more than 32-bit arithmetic can hold.
    const Case cases[] = {
        {"odd depth", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
        {"zero height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }},
        {"huge", [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 1 << 20; }},
        {"too many colours", [](BITMAPINFOHEADER& h) { h.biClrUsed = 300; }},
        {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
    };
    for (const Case& c : cases) {
        // Damaging a copy keeps the cases apart. The copy owns its own vectors, so info() on it
        // leaves d untouched.
        Dib bad = d;
        c.damage(bad.info()->bmiHeader);
        Canvas cv(4, 4);
        EXPECT_EQ(StretchDIBits(cv.dc, 0, 0, 4, 4, 0, 0, 4, 4, bad.bits.data(), bad.info(), DIB_RGB_COLORS,
                                SRCCOPY),
                  0)
            << c.what;
        void* bits = nullptr;
        EXPECT_EQ(CreateDIBSection(nullptr, bad.info(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
            << c.what;
        // A refused section must also leave the caller's pointer null, not aimed at memory that
        // does not exist.
        EXPECT_EQ(bits, nullptr);
    }
}

// The pointer from CreateDIBSection and the bitmap share the same pixels: bytes written through it
// show in GetPixel, and drawing through a DC shows in the bytes.
TEST(Dib, SectionMemoryFollowsDrawing)
{
    Dib d = makeDib(24, 8, 4, false);
    std::fill(d.bits.begin(), d.bits.end(), 0xFF);
    void* bits = nullptr;
    CBitmap bmp;
    bmp.Attach(CreateDIBSection(nullptr, d.info(), DIB_RGB_COLORS, &bits, nullptr, 0));
    std::memcpy(bits, d.bits.data(), d.bits.size()); // white, written through the pointer
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap* old = mem.SelectObject(&bmp);
    EXPECT_EQ(mem.GetPixel(3, 3), RGB(255, 255, 255));
    mem.SetPixel(0, 0, RGB(10, 20, 30)); // top-left: the last row in memory
    // GDI may hold drawing calls back in a batch, so they have to be flushed before the memory is
    // read directly.
    GdiFlush();
    // A row is 8 * 3 = 24 bytes with no padding, so the fourth and last row, the top of the
    // picture, starts at byte 72. Its first pixel reads blue 30, green 20, red 10.
    const auto* p = static_cast<const unsigned char*>(bits) + 3 * 24;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    mem.SelectObject(old);
}

TEST(CBitmap, MemoryDCBlitsWithRasterOperations)
{
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateBitmap(4, 1, 1, 32, nullptr));
    CBitmap* old = mem.SelectObject(&bmp);
    ASSERT_NE(old, nullptr);
    const COLORREF src[4] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0xF0, 0x0F, 0x33), RGB(0x12, 0x34, 0x56)};
    for (int x = 0; x < 4; ++x)
        mem.SetPixel(x, 0, src[x]);
    // The destination mixes set and clear bits so that the operations give different results. For
    // source red 0xF0 over 0x55, SRCAND gives 0x50, SRCPAINT 0xF5 and SRCERASE 0xA0.
    const QRgb dest = qRgb(0x55, 0xAA, 0x0F);
    struct Case
    {
        DWORD rop;
        QRgb (*expect)(QRgb s, QRgb d);
    };
    // The formulas work on whole QRgb values, so ~ and ^ change the alpha byte too. The comparison
    // below masks it off.
    const Case cases[] = {
        {SRCCOPY, [](QRgb s, QRgb) { return s; }},
        {SRCAND, [](QRgb s, QRgb d) { return s & d; }},
        {SRCPAINT, [](QRgb s, QRgb d) { return s | d; }},
        {SRCINVERT, [](QRgb s, QRgb d) { return s ^ d; }},
        {NOTSRCCOPY, [](QRgb s, QRgb) { return ~s; }},
        {SRCERASE, [](QRgb s, QRgb d) { return s & ~d; }},
        {MERGEPAINT, [](QRgb s, QRgb d) { return ~s | d; }},
        {DSTINVERT, [](QRgb, QRgb d) { return ~d; }},
    };
    for (const Case& c : cases) {
        // Each operation needs a fresh destination, since the blit overwrites the one it reads.
        Canvas cv(4, 1, dest);
        EXPECT_TRUE(cv.dc.BitBlt(0, 0, 4, 1, &mem, 0, 0, c.rop));
        const QImage img = cv.done();
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(img.pixel(x, 0) & 0xffffff,
                      c.expect(qRgb(GetRValue(src[x]), GetGValue(src[x]), GetBValue(src[x])), dest) &
                          0xffffff)
                << std::hex << c.rop << " pixel " << x;
    }
    mem.SelectObject(old);
}

TEST(CBitmap, BlitsLeaveTheDestinationWhereTheSourceRunsPastItsPicture)
{
    // A 4x4 black picture; the destination is grey, so anything not drawn stays grey.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::black);
    CDC pictureDC;
    pictureDC.attachImage(&picture);
    constexpr QRgb grey = 0xff808080;
    struct Case
    {
        const char* name;
        int x, y, w, h, xSrc, ySrc, srcW, srcH;
        // The arguments of QRect are x, y, width and height. A default QRect contains no point, so
        // that case expects an all-grey canvas.
        QRect black; // where the picture lands
    };
    // Copying from (-2, -3) puts source pixel (0, 0) at (2, 3). When doubled, source columns 2 and
    // 3 fill 0 to 3, and 4 and 5 lie outside. Mirrored, a width of -8 from 4 runs leftwards, so
    // destination 0 to 3 show source 3 to 0 and the rest falls off the left edge.
    const Case cases[] = {
        {"copy past right and bottom", 0, 0, 8, 8, 0, 0, 8, 8, QRect(0, 0, 4, 4)},
        {"copy from before the picture", 0, 0, 8, 8, -2, -3, 8, 8, QRect(2, 3, 4, 4)},
        {"doubled", 0, 0, 8, 8, 2, 2, 4, 4, QRect(0, 0, 4, 4)},
        {"mirrored across", 0, 0, 8, 4, 4, 0, -8, 4, QRect(0, 0, 4, 4)},
        {"wholly outside", 0, 0, 8, 8, 6, 6, 4, 4, QRect()},
    };
    for (const Case& c : cases) {
        Canvas cv(8, 8, grey);
        // The call reports success even in the case where no source pixel lies inside the picture.
        EXPECT_TRUE(cv.dc.StretchBlt(c.x, c.y, c.w, c.h, &pictureDC, c.xSrc, c.ySrc, c.srcW, c.srcH, SRCCOPY))
            << c.name;
        const QImage img = cv.done();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(img.pixel(x, y), c.black.contains(x, y) ? 0xff000000 : grey)
                    << c.name << " at " << x << "," << y;
    }
    pictureDC.detachImage();
}

TEST(CBitmap, MonochromeBitmapsTranslateThroughTextAndBackgroundColours)
{
    CDC mono;
    mono.CreateCompatibleDC(nullptr);
    CBitmap bits;
    // CreateBitmap expects rows padded to 16 bits, so the one row takes two bytes although four
    // bits are used.
    const unsigned char rows[2] = {0xA0, 0}; // 1 0 1 0: white black white black
    ASSERT_TRUE(bits.CreateBitmap(4, 1, 1, 1, rows));
    BITMAP info;
    ASSERT_EQ(bits.GetBitmap(&info), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(info.bmBitsPixel, 1);
    CBitmap* old = mono.SelectObject(&bits);
    EXPECT_EQ(mono.GetDeviceCaps(BITSPIXEL), 1);

    Canvas cv(4, 1);
    // On a blit from monochrome to colour, 0 bits take the text colour and 1 bits the background
    // colour. The row 1 0 1 0 therefore comes out blue, red, blue, red.
    cv.dc.SetTextColor(RGB(200, 0, 0));
    cv.dc.SetBkColor(RGB(0, 0, 200));
    cv.dc.BitBlt(0, 0, 4, 1, &mono, 0, 0, SRCCOPY);
    EXPECT_EQ(cv.dc.GetPixel(0, 0), RGB(0, 0, 200));
    EXPECT_EQ(cv.dc.GetPixel(1, 0), RGB(200, 0, 0));

    // Colour to monochrome: the source's background colour becomes white, the rest black.
    cv.dc.SetBkColor(RGB(200, 0, 0));
    // The canvas now holds blue, red, blue, red and its background colour is red, so the bitmap
    // becomes 0 1 0 1, the reverse of its first content.
    mono.BitBlt(0, 0, 4, 1, &cv.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mono.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(mono.GetPixel(1, 0), RGB(255, 255, 255));

    // Drawing into a monochrome bitmap keeps it black and white.
    CPen grey(PS_SOLID, 0, RGB(180, 180, 180));
    mono.SelectObject(&grey);
    mono.MoveTo(0, 0);
    mono.LineTo(4, 0);
    // The blit above left this pixel black, so reading white shows that the line was drawn and
    // that its light grey was turned into white.
    EXPECT_EQ(mono.GetPixel(2, 0), RGB(255, 255, 255));

    // A compatible bitmap of a DC holding a monochrome bitmap is monochrome too.
    CBitmap compat;
    compat.CreateCompatibleBitmap(&mono, 5, 5);
    compat.GetBitmap(&info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    mono.SelectObject(old);
    cv.done();
}

TEST(CBitmap, MaskBltKeepsInkOfBothPictures)
{
    // Where the mask is white the source is ANDed in; where it is black the result is black.
    CDC src, maskDC;
    src.CreateCompatibleDC(nullptr);
    CBitmap srcBmp, mask;
    srcBmp.CreateBitmap(3, 1, 1, 32, nullptr);
    src.SelectObject(&srcBmp);
    src.SetPixel(0, 0, RGB(255, 255, 255));
    src.SetPixel(1, 0, RGB(0, 0, 0));
    src.SetPixel(2, 0, RGB(255, 255, 255));
    const unsigned char maskRow[2] = {0xC0, 0}; // white white black
    mask.CreateBitmap(3, 1, 1, 1, maskRow);
    Canvas cv(3, 1, qRgb(100, 150, 200));
    // The first operation applies where the mask bit is 1, the second where it is 0. Pixel 0 is
    // white AND destination, which keeps the destination; pixel 1 is black in the source; pixel 2
    // is white there but masked out.
    EXPECT_TRUE(cv.dc.MaskBlt(0, 0, 3, 1, &src, 0, 0, mask, 0, 0, MAKEROP4(SRCAND, BLACKNESS)));
    EXPECT_EQ(cv.dc.GetPixel(0, 0), RGB(100, 150, 200));
    EXPECT_EQ(cv.dc.GetPixel(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(cv.dc.GetPixel(2, 0), RGB(0, 0, 0));
    CBitmap colourMask;
    colourMask.CreateBitmap(3, 1, 1, 32, nullptr);
    // A mask has to be monochrome, so one with 32 bits per pixel is refused.
    EXPECT_FALSE(cv.dc.MaskBlt(0, 0, 3, 1, &src, 0, 0, colourMask, 0, 0, SRCCOPY));
    cv.done();
}

TEST(CBitmap, ShrinkingBlackOnWhiteKeepsThinLines)
{
    QImage page(200, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    CDC pageDC;
    pageDC.attachImage(&page);
    // Draws ten one-pixel lines at y = 10, 30, up to 190. Reduced four to one they belong to rows
    // 2, 7, up to 47, no two in the same row.
    for (int y = 10; y < 200; y += 20) {
        pageDC.MoveTo(0, y);
        pageDC.LineTo(200, y);
    }
    // BLACKONWHITE combines the merged rows with AND, so a black line survives among white ones
    // and all ten remain. COLORONCOLOR drops rows instead, and lines on dropped rows vanish.
    for (int mode : {BLACKONWHITE, COLORONCOLOR}) {
        Canvas cv(50, 50);
        cv.dc.SetStretchBltMode(mode);
        cv.dc.StretchBlt(0, 0, 50, 50, &pageDC, 0, 0, 200, 200, SRCCOPY);
        int black = 0;
        const QImage img = cv.done();
        for (int y = 0; y < 50; ++y)
            black += (img.pixel(25, y) & 0xffffff) == 0;
        if (mode == BLACKONWHITE)
            EXPECT_EQ(black, 10);
        else
            EXPECT_LT(black, 10);
    }
}

TEST(CBitmap, RefusesSizesItCannotHold)
{
    Dib d = makeDib(8, 4, 4, false);
    Canvas cv(8, 8);
    // The source is valid here, so the refusal comes from the destination size alone.
    EXPECT_EQ(StretchDIBits(cv.dc, 0, 0, 1 << 30, 1 << 30, 0, 0, 4, 4, d.bits.data(), d.info(),
                            DIB_RGB_COLORS, SRCCOPY),
              0);
    cv.done();
    CBitmap huge;
    // At 4 bytes a pixel this would take 40,000,000,000 bytes.
    EXPECT_FALSE(huge.CreateBitmap(100000, 100000, 1, 32, nullptr));
    EXPECT_FALSE(huge.CreateBitmap(-3, 10, 1, 32, nullptr));
    CBitmap empty;
    // A size of zero is not an error: it yields a bitmap of one monochrome pixel.
    EXPECT_TRUE(empty.CreateCompatibleBitmap(nullptr, 0, 0));
    BITMAP info;
    empty.GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
}
