#include "score/records/ETextStyleMgr.h"
#include "tests/score/GridFixture.h"

#include <cstring>
#include <gtest/gtest.h>

using vl::test::bytesOf;
using vl::test::versionedStream;

TEST(CETextStyleMgr, ANewSetHoldsTheFiveStandardStyles)
{
    const CETextStyleMgr set;
    ASSERT_EQ(set.GetCount(), 5);
    const struct
    {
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
    CETextStyleMgr read;
    read.Read(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read, set);
}

TEST(CETextStyleMgr, TextsLongerThanTheirFieldsAreCutAndTheNextFieldReadsRight)
{
    CScoreWriteStream out;
    out.Write(std::uint32_t{1});
    const std::string name(70, 'n');
    out.WriteBytes(name.data(), 70);
    for (int i = 0; i < 5; ++i)
        out.Write(static_cast<std::uint32_t>(i + 1));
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
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(std::string(read.GetAt(0).name), std::string(63, 'n'));
    EXPECT_EQ(std::string(read.GetAt(0).font.lfFaceName), std::string(31, 'f'));
    EXPECT_EQ(read.GetAt(0).font.lfWeight, 5);
    EXPECT_EQ(read.GetAt(0).font.lfPitchAndFamily, 7);
    EXPECT_EQ(read.GetAt(0).colour, 0x00123456u);
    EXPECT_EQ(read.GetAt(0).reserved, 7u);
}

TEST(CETextStyleMgr, ACountBeyondTheDataIsDamageAndKeepsTheSet)
{
    auto in = versionedStream(582, {0x10, 0, 0, 0, 0, 0});
    CETextStyleMgr read;
    read.Read(in);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(read, CETextStyleMgr());
}
