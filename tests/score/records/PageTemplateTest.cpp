#include "score/records/PageTemplate.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

using vl::test::bytesOf;
using vl::test::versionedStream;

namespace {

CPageTemplate unusualTemplate()
{
    CPageTemplate page;
    page.m_width = 81000;
    page.m_height = -5;
    page.m_top = 70000; // beyond 16 bits
    page.m_bottom = 1;
    page.m_left = 2;
    page.m_right = 3;
    page.m_topOffset = -4;
    page.m_bottomOffset = 5;
    page.m_leftOffset = -6;
    page.m_rightOffset = 7;
    page.m_paperKind = CPageTemplate::kCustomPaper;
    page.m_orientation = CPageTemplate::kLandscape;
    page.m_name = "Seite \xc3\xa4"; // stored as Windows-1252
    page.m_slot = 2;
    return page;
}

} // namespace

TEST(CPageTemplateSet, ANewA4PortraitSetHoldsTheFourDefaultTemplates)
{
    CPageTemplateSet set;
    set.InitFromPaper(CPageTemplate::kA4, CPageTemplate::kPortrait);
    EXPECT_EQ(set.GetLayoutMode(), 1);
    const char* names[] = {"Default Centered", "Default Header Page", "Default Left", "Default Right"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(set.GetTemplate(i).m_name, CString(names[i])) << i;
    EXPECT_EQ(set.GetTemplate(CPageTemplateSet::kHeader).m_top, 22860);
    EXPECT_EQ(set.GetTemplate(CPageTemplateSet::kLeft).m_right, 13716);
    EXPECT_EQ(set.GetTemplate(CPageTemplateSet::kCentered).m_width, 75600);

    // Without a program the preferences' defaults, Letter portrait, apply.
    CPageTemplateSet letter;
    EXPECT_EQ(letter.GetTemplate(0).m_width, 77724);
    EXPECT_EQ(letter.GetTemplate(0).m_height, 100584);
}

TEST(CPageTemplate, RecordsReadBackByVersion)
{
    const CPageTemplate page = unusualTemplate();
    CScoreWriteStream out;
    page.Write(out);
    const auto bytes = bytesOf(out);

    auto current = versionedStream(582, bytes);
    CPageTemplate read;
    read.Read(current, true);
    EXPECT_FALSE(current.HasFailed());
    EXPECT_TRUE(current.AtEnd());
    EXPECT_EQ(read, page);

    // Before 578 the record ends after the top and bottom offsets: the others keep what they held.
    auto older = versionedStream(576, bytes);
    CPageTemplate partial;
    partial.m_leftOffset = 99;
    partial.Read(older, true);
    EXPECT_EQ(partial.m_bottomOffset, 5);
    EXPECT_EQ(partial.m_leftOffset, 99);
    EXPECT_EQ(partial.m_rightOffset, 0);
    EXPECT_EQ(older.GetPosition(), 6 + static_cast<int>(bytes.size()) - 8); // after the header
}

TEST(CPageTemplate, SetsOlderThan518StoreSixteenBitMarginsAndNoOffsets)
{
    const std::vector<BYTE> bytes = {0,    1,    0, 0, 0,   2, 0, 0, // width, height
                                     0xFF, 0xFF, 0, 1, 0,   2, 0, 3, // margins
                                     1,    0,    0, 1, 'A', 9};      // paper, orientation, name, slot
    auto in = versionedStream(517, bytes);
    CPageTemplate page;
    page.Read(in, true);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(page.m_width, 65536);
    EXPECT_EQ(page.m_top, 65535);
    EXPECT_EQ(page.m_right, 3);
    EXPECT_EQ(page.m_name, CString("A"));
    EXPECT_EQ(page.m_slot, CPageTemplate::kNoSlot); // 9 names no slot
}

TEST(CPageTemplate, EqualityIgnoresTheSlot)
{
    CPageTemplate a = unusualTemplate();
    CPageTemplate b = a;
    b.m_slot = 0;
    EXPECT_TRUE(a.Equals(b));
    b.m_rightOffset = 0;
    EXPECT_FALSE(a.Equals(b));
}

TEST(CPageTemplateSet, WritesAndReadsRecognizedPages)
{
    CPageTemplateSet set;
    set.SetLayoutMode(5);
    set.SetTemplate(3, unusualTemplate());
    set.AddRecognizedPage(unusualTemplate());
    set.AddRecognizedPage(CPageTemplate());
    EXPECT_EQ(set.GetRecognizedPages()[1].m_name, CString("Recognized page 2"));
    EXPECT_EQ(set.GetTemplate(3).m_slot, 3);

    CScoreWriteStream out;
    set.Write(out);
    auto in = versionedStream(582, bytesOf(out));
    CPageTemplateSet read;
    read.Read(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read, set);
}

TEST(CPageTemplateSet, ARecognizedPageCountBeyondTheDataIsDamage)
{
    CPageTemplateSet set;
    CScoreWriteStream out;
    set.Write(out);
    auto bytes = bytesOf(out);
    // The count is the last word of a set without recognized pages.
    bytes[bytes.size() - 4] = 0x7F;
    auto in = versionedStream(582, bytes);
    CPageTemplateSet read;
    read.Read(in);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_TRUE(read.GetRecognizedPages().empty());
}
