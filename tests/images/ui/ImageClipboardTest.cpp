// Pictures handed to the system clipboard as one device-independent bitmap block.
#include "images/ui/ImageClipboard.h"
#include "platform/clip/Clipboard.h"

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

} // namespace
