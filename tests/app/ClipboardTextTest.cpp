/*
 * Checks that copying text replaces what the clipboard held, and gives null while the clipboard is
 * already open.
 */
#include "app/ClipboardText.h"

#include "platform/clip/Clipboard.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(CopyTextToClipboard, ReplacesTheClipboardWithTheText)
{
    ASSERT_NE(CopyTextToClipboard("C major \xE2\x99\xAF 7"), nullptr);
    ASSERT_NE(CopyTextToClipboard("Allegro"), nullptr);
    // Stays open until the end, so the last copy finds the clipboard taken.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(text))), "Allegro");
    GlobalUnlock(text);
    // While another holds the clipboard open, nothing is copied.
    EXPECT_EQ(CopyTextToClipboard("refused"), nullptr);
    CloseClipboard();
}

} // namespace
