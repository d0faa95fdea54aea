// Pictures handed to the system clipboard as one device-independent bitmap block.
#include "images/ui/ImageClipboard.h"
#include "platform/clip/Clipboard.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/Wnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 2 x 2 picture of 24 bits: the info header, then two rows of 6 bytes padded to 8.
std::vector<BYTE> header(LONG width)
{
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = width;
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::vector<BYTE> bytes(sizeof info);
    std::memcpy(bytes.data(), &info, sizeof info);
    return bytes;
}

TEST(CopyDibToClipboard, PutsHeaderAndPixelsAsOneBlock)
{
    const std::vector<BYTE> head = header(2);
    const std::vector<BYTE> pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    ASSERT_TRUE(CopyDibToClipboard(head.data(), head.size(), pixels.data(), pixels.size()));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE block = GetClipboardData(CF_DIB);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(GlobalSize(block), head.size() + pixels.size());
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    // Size, width, height, planes and bits as given.
    EXPECT_EQ(std::memcmp(bytes, head.data(), 16), 0);
    EXPECT_EQ(std::memcmp(bytes + head.size(), pixels.data(), pixels.size()), 0);
    GlobalUnlock(block);
    EXPECT_TRUE(CloseClipboard());
}

TEST(CopyDibToClipboard, RefusedPicturesReportFailure)
{
    const std::vector<BYTE> pixels(16, 0);
    // A picture without width, rows cut short, or no header at all: false, and the clipboard is closed
    // again (it opens for the next caller).
    const std::vector<BYTE> flat = header(0);
    EXPECT_FALSE(CopyDibToClipboard(flat.data(), flat.size(), pixels.data(), pixels.size()));
    const std::vector<BYTE> head = header(2);
    EXPECT_FALSE(CopyDibToClipboard(head.data(), head.size(), pixels.data(), 9));
    EXPECT_FALSE(CopyDibToClipboard(nullptr, 40, pixels.data(), pixels.size()));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
}

// What a drawing paints of a window's band becomes a 24-bit picture of the band's size; a band past the
// caps, or a window not made, leaves the clipboard as it was.
TEST(PutDrawingOnClipboard, PutsTheDrawnBandAsA24BitPicture)
{
    CWnd window;
    ASSERT_TRUE(window.Create(nullptr, "picture", WS_OVERLAPPED, CRect(0, 0, 60, 40), nullptr, 0));
    const auto red = [](CDC& dc, const CRect& band) {
        CBrush brush(RGB(255, 0, 0));
        dc.FillRect(&band, &brush);
    };
    ASSERT_TRUE(PutDrawingOnClipboard(window, CRect(13, 7, 10, 5), red));
    const auto picture = [] {
        std::vector<BYTE> bytes;
        if (!OpenClipboard(nullptr))
            return bytes;
        if (HANDLE block = GetClipboardData(CF_DIB)) {
            const auto* data = static_cast<const BYTE*>(GlobalLock(block));
            bytes.assign(data, data + GlobalSize(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return bytes;
    };
    const std::vector<BYTE> drawn = picture();
    ASSERT_EQ(drawn.size(), sizeof(BITMAPINFOHEADER) + 2 * 12);
    BITMAPINFOHEADER info{};
    std::memcpy(&info, drawn.data(), sizeof info);
    EXPECT_EQ(info.biWidth, 3);
    EXPECT_EQ(info.biHeight, 2);
    EXPECT_EQ(info.biBitCount, 24);
    // Blue, green, red for each pixel of a row.
    const BYTE* row = drawn.data() + sizeof info;
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ((std::vector<BYTE>(row + 3 * x, row + 3 * x + 3)), (std::vector<BYTE>{0, 0, 255})) << x;

    CWnd unmade;
    EXPECT_FALSE(PutDrawingOnClipboard(window, CRect(0, 0, 16385, 1), red));
    EXPECT_FALSE(PutDrawingOnClipboard(window, CRect(0, 0, 0, 10), red));
    EXPECT_FALSE(PutDrawingOnClipboard(unmade, CRect(0, 0, 2, 2), red));
    EXPECT_EQ(picture(), drawn);
    window.DestroyWindow();
}

} // namespace
