/*
 * Puts text and pictures on the clipboard and reads them back, then checks how memory handles
 * behave once freed. A block is filled by globalFrom, handed over while the clipboard is open, and
 * fetched in a second open session. A block that is accepted passes to the clipboard, while a
 * refused one stays with the caller, who must free it. The clipboard is shared state, so each test
 * that opens it must close it again.
 */
#include "platform/clip/Clipboard.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The address from GlobalLock is used only until the unlock; the handle is what gets passed on.
HGLOBAL globalFrom(const void* data, size_t size)
{
    HGLOBAL h = GlobalAlloc(GHND, size);
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

// A 3 x 2 picture, 8 bits with a palette, bottom-up, rows padded to 4 bytes.
std::vector<BYTE> paletteDib()
{
    // 40 bytes of header, 1024 of palette and two rows of 4 make 1072 bytes. The fields not set
    // below stay zero.
    std::vector<BYTE> dib(40 + 4 * 256 + 4 * 2, 0);
    // Writes the value low byte first, as the header stores it.
    auto put32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 3);
    put32(8, 2);
    dib[12] = 1;
    dib[14] = 8;
    // Palette: 1 red, 2 blue (b, g, r, 0).
    dib[40 + 4 * 1 + 2] = 255;
    dib[40 + 4 * 2 + 0] = 255;
    const size_t bits = 40 + 4 * 256;
    dib[bits + 0] = 1; // bottom row: red, blue, black
    dib[bits + 1] = 2;
    dib[bits + 4 + 0] = 2; // top row: blue, black, red
    dib[bits + 4 + 2] = 1;
    return dib;
}

TEST(Clipboard, TextRoundTripsInBothEncodings)
{
    const std::string text = "Allegro \xE2\x99\xA9 ma non troppo";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // The size includes the terminating zero.
    ASSERT_NE(SetClipboardData(CF_TEXT, globalFrom(text.c_str(), text.size() + 1)), nullptr);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE utf8 = GetClipboardData(CF_TEXT);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(utf8))), text);
    GlobalUnlock(utf8);
    HANDLE utf16 = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(utf16, nullptr);
    const auto* wide = static_cast<const char16_t*>(GlobalLock(utf16));
    // "Allegro " fills units 0 to 7, and the note's three UTF-8 bytes become one UTF-16 unit at 8.
    EXPECT_EQ(wide[8], u'\u2669');
    GlobalUnlock(utf16);
    EXPECT_TRUE(CloseClipboard());
    // Handed-out blocks are gone after closing.
    EXPECT_EQ(GlobalLock(utf8), nullptr);
    HGLOBAL refused = globalFrom("x", 2);
    EXPECT_EQ(SetClipboardData(CF_TEXT, refused), nullptr); // closed; the block stays the caller's
    // Null means the free succeeded, so the refused block was still alive.
    EXPECT_EQ(GlobalFree(refused), nullptr);
}

TEST(Clipboard, PicturesRoundTripAndDamagedOnesAreRefused)
{
    const std::vector<BYTE> dib = paletteDib();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_DIB, globalFrom(dib.data(), dib.size())), nullptr);
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE back = GetClipboardData(CF_DIB);
    ASSERT_NE(back, nullptr);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(back));
    // The picture comes back as 24 bits without a palette: 40 bytes of header and two rows of 12.
    // The block may be larger than asked for.
    ASSERT_GE(GlobalSize(back), 40u + 2 * 12);
    EXPECT_EQ(bytes[4], 3); // width
    EXPECT_EQ(bytes[8], 2); // height, bottom-up
    EXPECT_EQ(bytes[14], 24);
    const BYTE* bottom = bytes + 40;
    const BYTE* top = bottom + 12; // 9 bytes padded to 12
    EXPECT_EQ(bottom[2], 255);     // red (b, g, r)
    EXPECT_EQ(bottom[3], 255);     // blue
    EXPECT_EQ(top[0], 255);        // blue
    EXPECT_EQ(top[8], 255);        // red
    GlobalUnlock(back);

    // In turn: zero width, 7 bits per pixel, a compression value of 1, a header size of 200, and a
    // height of 0x8002 = 32770 rows, which needs far more data than the block holds.
    struct Damage
    {
        size_t offset;
        BYTE value;
    } damages[] = {{4, 0}, {14, 7}, {16, 1}, {0, 200}, {9, 0x80}};
    for (const Damage& d : damages) {
        std::vector<BYTE> broken = dib;
        broken[d.offset] = d.value;
        HGLOBAL h = globalFrom(broken.data(), broken.size());
        EXPECT_EQ(SetClipboardData(CF_DIB, h), nullptr) << d.offset;
        GlobalFree(h);
    }
    // One missing pixel byte is enough for a refusal.
    const std::vector<BYTE> truncated(dib.begin(), dib.end() - 1);
    HGLOBAL h = globalFrom(truncated.data(), truncated.size());
    EXPECT_EQ(SetClipboardData(CF_DIB, h), nullptr);
    GlobalFree(h);
    CloseClipboard();
}

TEST(GlobalMemory, StaleHandlesAreHarmless)
{
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 16u);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    EXPECT_EQ(p[15], 0);
    // False here means that the last lock is gone, not that the call failed.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    // GlobalFree reports failure by returning the handle itself.
    EXPECT_EQ(GlobalFree(h), h);
}

} // namespace
