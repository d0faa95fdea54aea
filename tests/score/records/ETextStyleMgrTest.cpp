/*
 * Checks a set of text styles and an older size table, mostly by writing bytes to a stream and
 * reading them back under a chosen file version. A new set already holds five standard styles, so
 * added styles start at index 5 and the expected indexes below depend on that. Style 0 has a
 * special part: it is the template for recognition styles and the answer for an index outside the
 * set. Import and lookup depend on which fields make two styles the same, so those rules are
 * tested field by field.
 */
#include "score/records/ETextStyleMgr.h"
#include "score/records/OldSizeTable.h"
#include "tests/score/GridFixture.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

using vl::test::bytesOf;
using vl::test::versionedStream;

TEST(CETextStyleMgr, ANewSetHoldsTheFiveStandardStyles)
{
    const CETextStyleMgr set;
    ASSERT_EQ(set.GetCount(), 5);
    const struct
    {
        // The leading spaces in the last three names belong to them, as names are compared
        // exactly.
        const char* name;
        LONG height, weight;
        BYTE italic;
        COLORREF colour;
    } expected[] = {{"Default", -16, 0, 0, RGB(0, 0, 0)},
                    {"Lyric", -13, 0, 0, RGB(0, 0, 255)},
                    {" Title", -32, 700, 1, RGB(0, 0, 0)},
                    {" Composer", -18, 700, 1, RGB(0, 0, 0)},
                    {" Part names", -12, 700, 1, RGB(0, 0, 0)}};
    for (int i = 0; i < 5; ++i) {
        const tagETextStyle& style = set.GetAt(i);
        EXPECT_STREQ(style.name, expected[i].name);
        // A negative lfHeight is a character height in the Windows font structure, so -16 stands
        // for size 16.
        EXPECT_EQ(style.font.lfHeight, expected[i].height);
        EXPECT_EQ(style.font.lfWeight, expected[i].weight);
        EXPECT_EQ(style.font.lfItalic, expected[i].italic);
        EXPECT_EQ(style.colour, expected[i].colour);
        EXPECT_EQ(style.font.lfCharSet, 1);
        EXPECT_STREQ(style.font.lfFaceName, "Times New Roman");
        EXPECT_EQ(style.reserved, 0u);
    }
}

TEST(CETextStyleMgr, ASetWrittenReadsBackExactly)
{
    CETextStyleMgr set;
    // Starts as a copy of style 0 and then takes unusual values, so a field lost on the way
    // through the stream shows up as a difference.
    tagETextStyle extra = set.GetAt(0);
    std::strcpy(extra.name, "Recognition 12");
    extra.font.lfHeight = -12;
    extra.font.lfEscapement = 900;
    extra.font.lfQuality = 3;
    std::strcpy(extra.font.lfFaceName, "Arial");
    extra.reserved = 0xDEADBEEF;
    set.Add(extra);

    CScoreWriteStream out;
    set.Write(out);
    auto in = versionedStream(582, bytesOf(out));
    // This set begins with its own five standard styles; equality with the six written shows that
    // reading replaces them instead of adding to them.
    CETextStyleMgr read;
    read.Read(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read, set);
    for (int i = 0; i < read.GetCount(); ++i) {
        EXPECT_STREQ(read.GetAt(i).name, set.GetAt(i).name);
        EXPECT_STREQ(read.GetAt(i).font.lfFaceName, set.GetAt(i).font.lfFaceName);
        // Comparing the raw bytes also covers what follows the terminator of each text, which the
        // string checks above ignore.
        EXPECT_EQ(0, std::memcmp(&read.GetAt(i), &set.GetAt(i), sizeof(tagETextStyle))) << i;
    }
}

TEST(CETextStyleMgr, TextsLongerThanTheirFieldsAreCutAndTheNextFieldReadsRight)
{
    // The record is laid out by hand: a 32-bit count, then per style a 70-byte name, five 32-bit
    // numbers, eight single bytes, a 40-byte face name, the colour and the reserved value. Both
    // texts fill their fields without a terminator.
    CScoreWriteStream out;
    out.Write(std::uint32_t{1});
    const std::string name(70, 'n');
    out.WriteBytes(name.data(), 70);
    // Writes 1 to 5 for height, width, escapement, orientation and weight, so the weight must read
    // as 5.
    for (int i = 0; i < 5; ++i)
        out.Write(static_cast<std::uint32_t>(i + 1));
    // Writes 0 to 7; the last byte is the pitch and family, expected as 7.
    for (int i = 0; i < 8; ++i)
        out.Write(static_cast<std::uint8_t>(i));
    const std::string face(40, 'f');
    out.WriteBytes(face.data(), 40);
    out.Write(std::uint32_t{0x00123456});
    out.Write(std::uint32_t{7});
    auto in = versionedStream(582, bytesOf(out));
    CETextStyleMgr read;
    read.Read(in);
    ASSERT_FALSE(in.HasFailed());
    // The four missing standard styles follow the one read.
    ASSERT_EQ(read.GetCount(), 5);
    EXPECT_STREQ(read.GetAt(1).name, "Lyric");
    EXPECT_STREQ(read.GetAt(4).name, " Part names");
    // Of 70 characters 63 are kept, which leaves room for the terminator; the face name likewise
    // keeps 31 of 40.
    EXPECT_EQ(std::string(read.GetAt(0).name), std::string(63, 'n'));
    EXPECT_EQ(std::string(read.GetAt(0).font.lfFaceName), std::string(31, 'f'));
    EXPECT_EQ(read.GetAt(0).font.lfWeight, 5);
    EXPECT_EQ(read.GetAt(0).font.lfPitchAndFamily, 7);
    EXPECT_EQ(read.GetAt(0).colour, 0x00123456u);
    EXPECT_EQ(read.GetAt(0).reserved, 7u);
}

TEST(CETextStyleMgr, ACountBeyondTheDataIsDamageAndKeepsTheSet)
{
    // The count is 16 but only two bytes follow it.
    auto in = versionedStream(582, {0x10, 0, 0, 0, 0, 0});
    CETextStyleMgr read;
    read.Read(in);
    EXPECT_TRUE(in.HasFailed());
    // The set still equals a new one, so nothing from the damaged record was taken over.
    EXPECT_EQ(read, CETextStyleMgr());
}

namespace {

tagETextStyle styleNamed(const char* name, LONG height, LONG weight = 0)
{
    // Copying a standard style gives the remaining fields equal values, so two results differ only
    // in what the caller passes.
    tagETextStyle style = CETextStyleMgr().GetAt(0);
    CETextStyleMgr::SetName(style, name);
    style.font.lfHeight = height;
    style.font.lfWeight = weight;
    return style;
}

} // namespace

TEST(CETextStyleMgr, ImportMapsToTheFirstSameStyleIgnoringWeight)
{
    CETextStyleMgr set;
    set.Add(styleNamed("Big", -40, 400));
    CETextStyleMgr other;
    other.Add(styleNamed("Big", -40, 700)); // differs only in weight: the same style
    other.Add(styleNamed("Small", -8));
    std::map<int, int> map;
    set.ImportStyles(other, map);
    // Keys are indexes in the imported set, values indexes in the receiving one. "Big" finds the
    // existing 5, while "Small" has no match and is appended as 6.
    EXPECT_EQ(map, (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
    EXPECT_EQ(set.GetCount(), 7);
    EXPECT_STREQ(set.GetAt(6).name, "Small");
    // A match keeps the receiving set's style: the weight stays 400 and does not become 700.
    EXPECT_EQ(set.GetAt(5).font.lfWeight, 400);

    // A set into itself: every index to the first equal style at or before it.
    CETextStyleMgr twice;
    twice.Add(styleNamed("A", -20));
    twice.Add(styleNamed("A", -20, 900));
    std::map<int, int> self;
    twice.ImportStyles(twice, self);
    EXPECT_EQ(self, (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5}}));
    // Importing a set into itself adds nothing, as each style finds at least itself.
    EXPECT_EQ(twice.GetCount(), 7);
}

TEST(CETextStyleMgr, SameStyleComparesTheNamedFieldsOnly)
{
    const tagETextStyle base = styleNamed("S", -20);
    // Each case changes one field and says whether the styles still count as the same. The last
    // two show that letter case matters in both the name and the face.
    struct Case
    {
        const char* what;
        void (*change)(tagETextStyle&);
        bool same;
    } cases[] = {
        {"weight", [](tagETextStyle& s) { s.font.lfWeight = 700; }, true},
        {"escapement", [](tagETextStyle& s) { s.font.lfEscapement = 900; }, true},
        {"strike-out", [](tagETextStyle& s) { s.font.lfStrikeOut = 1; }, true},
        {"height", [](tagETextStyle& s) { s.font.lfHeight = -21; }, false},
        {"width", [](tagETextStyle& s) { s.font.lfWidth = 3; }, false},
        {"italic", [](tagETextStyle& s) { s.font.lfItalic = 1; }, false},
        {"underline", [](tagETextStyle& s) { s.font.lfUnderline = 1; }, false},
        {"colour", [](tagETextStyle& s) { s.colour = 1; }, false},
        {"reserved", [](tagETextStyle& s) { s.reserved = 1; }, false},
        {"name case", [](tagETextStyle& s) { s.name[0] = 's'; }, false},
        {"face", [](tagETextStyle& s) { s.font.lfFaceName[0] = 't'; }, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from adding up.
        tagETextStyle changed = base;
        c.change(changed);
        EXPECT_EQ(CETextStyleMgr::IsSameStyle(base, changed), c.same) << c.what;
    }
}

TEST(CETextStyleMgr, SizeLookupSkipsTheStandardStylesAndRecognitionAddsCopiesOfStyleZero)
{
    CETextStyleMgr set;
    EXPECT_EQ(set.FindStyleBySize(16, false), -1); // "Default" has that height
    // " Title" is italic with height -32 and would match if the standard styles were searched.
    EXPECT_EQ(set.FindStyleBySize(32, true), -1);
    // The size supplies both the name and the negative height, the second argument sets italic,
    // and face and weight come from style 0.
    const int added = set.AddRecognitionStyle(12, true);
    EXPECT_EQ(added, 5);
    EXPECT_STREQ(set.GetAt(5).name, "Recognition 12");
    EXPECT_EQ(set.GetAt(5).font.lfHeight, -12);
    EXPECT_EQ(set.GetAt(5).font.lfItalic, 1);
    EXPECT_STREQ(set.GetAt(5).font.lfFaceName, "Times New Roman");
    EXPECT_EQ(set.GetAt(5).font.lfWeight, set.GetAt(0).font.lfWeight);
    EXPECT_EQ(set.FindStyleBySize(12, true), 5);
    EXPECT_EQ(set.FindStyleBySize(12, false), -1);
    // Adding does not look for an existing match, so the same request makes a second style; the
    // name lookup below then finds the first of the two.
    EXPECT_EQ(set.AddRecognitionStyle(12, true), 6);
    EXPECT_EQ(set.FindStyleByName("Recognition 12"), 5);
    EXPECT_EQ(set.FindStyleByName("recognition 12"), -1);
    // An index outside the set answers style 0.
    EXPECT_STREQ(set.GetAt(99).name, "Default");
    // A failed lookup returns -1, and passing that on gives style 0 as well.
    EXPECT_STREQ(set.GetAt(-1).name, "Default");
}

TEST(CETextStyleMgr, NamesAreCutToTheirFieldNeverInsideACharacter)
{
    tagETextStyle style;
    CETextStyleMgr::SetName(style, CString(std::string(70, 'x').c_str()));
    EXPECT_EQ(std::string(style.name), std::string(63, 'x'));
    // 62 letters and a two-byte character: the character does not fit and goes whole.
    CETextStyleMgr::SetName(style, CString((std::string(62, 'x') + "\xc3\xa9").c_str()));
    // 62 + 2 bytes is one more than the 63 that fit; cutting at 63 would leave the first byte of
    // the character without its second.
    EXPECT_EQ(std::string(style.name), std::string(62, 'x'));
    // Stored names are Windows-1252 and come back as program text.
    CScoreWriteStream out;
    CETextStyleMgr set;
    CETextStyleMgr::SetName(set.GetAt(0), "Caf\xc3\xa9");
    set.Write(out);
    const std::vector<BYTE> bytes = bytesOf(out);
    const std::string stored(bytes.begin(), bytes.end());
    // In memory the accented letter takes two bytes (UTF-8), in the stream the single byte E9.
    EXPECT_NE(stored.find("Caf\xe9"), std::string::npos);
    auto in = versionedStream(582, bytes);
    CETextStyleMgr read;
    read.Read(in);
    EXPECT_STREQ(read.GetAt(0).name, "Caf\xc3\xa9");
}

TEST(COldSizeTable, KeepsTwentyOneEntriesAndReadsPastTheRest)
{
    CScoreWriteStream out;
    out.Write(static_cast<std::uint16_t>(23));
    for (int i = 0; i < 23; ++i) {
        out.Write(static_cast<std::uint16_t>(i));
        out.Write(static_cast<std::uint16_t>(100 + i));
    }
    // A marker right after the 23 pairs: if reading stopped after the 21 kept, the next value
    // would be 21 and not this one.
    out.Write(static_cast<std::uint16_t>(0xBEEF));
    auto in = versionedStream(300, bytesOf(out));
    COldSizeTable table;
    table.Read(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(table.GetCount(), 21);
    EXPECT_EQ(table.GetAt(20)[1], 120);
    // An index past the kept entries gives zero, although the stream held 121 for it.
    EXPECT_EQ(table.GetAt(21)[1], 0);
    EXPECT_EQ(in.ReadU16(), 0xBEEF);
    // Integer division goes from left to right: 100 / 4 = 25, 25 x 9144 = 228600, and 228600 / 300
    // = 762.
    EXPECT_EQ(table.GetLength(0, 300), 100 / 4 * 9144 / 300);
    // A divisor of 0 gives a length of 0 instead of a division by zero.
    EXPECT_EQ(table.GetLength(0, 0), 0);
    COldSizeTable negative;
    // The count 0xFFFF is -1 as a signed 16-bit number; the table stays empty.
    auto none = versionedStream(300, {0xFF, 0xFF});
    negative.Read(none);
    EXPECT_EQ(negative.GetCount(), 0);
}
