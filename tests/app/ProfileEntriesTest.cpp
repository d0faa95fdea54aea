/*
 * Checks the helpers that address a stored setting by a string-table id, where the string itself
 * carries section, key and default separated by line feeds. The fixture supplies a settings store
 * and adds a few entries of its own to the string table. The tests then write integers, byte
 * blocks and rectangles through the helpers, read them back the same way or from the store
 * directly, and try ids that have no string.
 */
#include "app/ProfileEntries.h"

#include "tests/host/settings/SettingsStoreFixture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class ProfileEntries : public vl::test::SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        // The string table is a single shared instance while SetUp runs for each test, so the
        // entries are loaded only if the first is absent. In the text a real line feed ends an
        // entry, and the two characters \n separate its fields.
        if (!vl::StringTable::instance().find(61900))
            vl::StringTable::instance().loadText("61900\tSettings\\nCount\\n-42\n"
                                                 "61901\tNoLineFeed\n"
                                                 "61902\tSettings\\nEmptyDefault\\n\n"
                                                 "61903\tSettings\\nRect\\n0\n",
                                                 "test", nullptr);
    }
};

TEST_F(ProfileEntries, SplitsSectionKeyAndDefault)
{
    struct Case
    {
        UINT id;
        bool found;
        const char* section;
        const char* key;
        const char* defaultValue;
    };
    // Text without a separator serves as section, key and default alike, as 61901 shows. 61999 has
    // no string at all.
    const Case cases[] = {
        {IDS_PROFILE_WINDOW_RECT, true, "Settings", "WindowRect", "0"},
        {IDS_PROFILE_ZOOM_WND_FLAGS, true, "Settings", "ZoomWndFlags", "65796"},
        {IDS_PROFILE_PALETTES, true, "ControlBars", "Palettes", "0"},
        {61901, true, "NoLineFeed", "NoLineFeed", "NoLineFeed"},
        {61902, true, "Settings", "EmptyDefault", ""},
        {61999, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The outputs start non-empty so that the unknown id has to clear all three, not merely
        // return false.
        CString section = "x", key = "y", def = "z";
        EXPECT_EQ(SplitProfileEntry(c.id, section, key, def), c.found);
        EXPECT_EQ(section, c.section);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(def, c.defaultValue);
    }
    CString bars;
    ASSERT_TRUE(bars.LoadString(IDS_BARSTATE_DEFAULT_TOOLBAR));
    EXPECT_EQ(bars, "ControlBars\\DefaultToolBar");
}

TEST_F(ProfileEntries, IntegersFallBackToTheEntrysDefault)
{
    // Nothing is stored yet, so these come from the strings: an empty default and an unknown id
    // both read as 0.
    EXPECT_EQ(GetProfileIntEntry(IDS_PROFILE_ZOOM_WND_FLAGS), 65796);
    EXPECT_EQ(GetProfileIntEntry(61900), -42);
    EXPECT_EQ(GetProfileIntEntry(61902), 0);
    EXPECT_EQ(GetProfileIntEntry(61999), 0);
    EXPECT_TRUE(WriteProfileIntEntry(61900, 7));
    EXPECT_EQ(GetProfileIntEntry(61900), 7);
    // Reading past the helper proves the value landed under the section and key named by the
    // entry.
    EXPECT_EQ(store().GetProfileInt("Settings", "Count", 0), 7u);
    EXPECT_FALSE(WriteProfileIntEntry(61999, 1));
}

TEST_F(ProfileEntries, BinaryValuesCopyAtMostTheBuffer)
{
    BYTE buffer[4] = {9, 9, 9, 9};
    // The entry's default "0" does not stand in for a missing binary value, so the read fails.
    EXPECT_FALSE(GetProfileBinaryEntry(IDS_PROFILE_PALETTES, buffer, sizeof buffer));
    const BYTE value[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(WriteProfileBinaryEntry(IDS_PROFILE_PALETTES, value, sizeof value));
    ASSERT_TRUE(GetProfileBinaryEntry(IDS_PROFILE_PALETTES, buffer, sizeof buffer));
    EXPECT_EQ(std::memcmp(buffer, value, 4), 0);
    BYTE large[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(GetProfileBinaryEntry(IDS_PROFILE_PALETTES, large, sizeof large));
    EXPECT_EQ(std::memcmp(large, value, 6), 0);
    // Only the six stored bytes are copied; the rest of a larger buffer keeps its contents.
    EXPECT_EQ(large[6], 9);
}

TEST_F(ProfileEntries, RectanglesKeepTheLow16BitsWithTheirSign)
{
    CRect rect;
    EXPECT_FALSE(GetProfileRectEntry(61903, rect));
    ASSERT_TRUE(WriteProfileRectEntry(61903, CRect(-20, 10, 1600, 1200)));
    ASSERT_TRUE(GetProfileRectEntry(61903, rect));
    EXPECT_EQ(rect, CRect(-20, 10, 1600, 1200));

    // Left, top, right and bottom are stored as four 16-bit words, low byte first: -20 is 0xFFEC,
    // hence EC FF, and 1600 is 0x0640, hence 40 06.
    BYTE raw[8] = {};
    ASSERT_TRUE(GetProfileBinaryEntry(61903, raw, sizeof raw));
    const BYTE expected[8] = {0xEC, 0xFF, 0x0A, 0x00, 0x40, 0x06, 0xB0, 0x04};
    EXPECT_EQ(std::memcmp(raw, expected, 8), 0);

    // 40000 and 70000 do not fit 16 bits: 40000 - 65536 and 70000 - 65536.
    ASSERT_TRUE(WriteProfileRectEntry(61903, CRect(0, 0, 40000, 70000)));
    ASSERT_TRUE(GetProfileRectEntry(61903, rect));
    EXPECT_EQ(rect, CRect(0, 0, -25536, 4464));

    // A damaged value is no rectangle.
    const BYTE shortValue[5] = {1, 2, 3, 4, 5};
    WriteProfileBinaryEntry(61903, shortValue, sizeof shortValue);
    EXPECT_FALSE(GetProfileRectEntry(61903, rect));
}

} // namespace
