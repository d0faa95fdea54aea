/*
 * Checks page templates, which hold a page's size, margins, offsets and paper, and the set that
 * picks one for each page of a score. The tests cover records of several file versions, the
 * descriptions shown to the user, scaling, and the choice by layout mode. A set holds four fixed
 * templates and a growing list of recognized pages, and the mode decides which of the two supplies
 * a page. Lengths are in units of 1/9144 inch, which is 1/360 mm, so Letter is 77724 x 100584 and
 * A4 is 75600 x 106920.
 */
#include "score/records/PageTemplate.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

using vl::test::bytesOf;
using vl::test::versionedStream;

namespace {

// Margins and offsets all have different values, so two fields swapped in reading or writing would
// show up. Negative values test the sign, and the name has a character outside ASCII to test the
// conversion of text.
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
    // The header page leaves 2.5 inches at the top, 2.5 x 9144 = 22860, and the left page 1.5
    // inches at its right side, 13716.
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
    // A value that is not in the data shows that the field is left alone and not reset to 0.
    partial.m_leftOffset = 99;
    partial.Read(older, true);
    EXPECT_EQ(partial.m_bottomOffset, 5);
    EXPECT_EQ(partial.m_leftOffset, 99);
    EXPECT_EQ(partial.m_rightOffset, 0);
    // The left and right offsets are the last two 32-bit fields, so 8 bytes stay unread. The 6 is
    // the length of the header in front of the record.
    EXPECT_EQ(older.GetPosition(), 6 + static_cast<int>(bytes.size()) - 8); // after the header
}

TEST(CPageTemplate, SetsOlderThan518StoreSixteenBitMarginsAndNoOffsets)
{
    // Numbers are stored high byte first: the width 0, 1, 0, 0 is 65536. The 16-bit margins are
    // unsigned, so 0xFF, 0xFF gives a top margin of 65535 and not -1.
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
    // The copies now differ in the slot alone, 2 against 0, and still count as equal. The right
    // offset, changed next, does matter.
    b.m_slot = 0;
    EXPECT_TRUE(a.Equals(b));
    b.m_rightOffset = 0;
    EXPECT_FALSE(a.Equals(b));
}

TEST(CPageTemplateSet, WritesAndReadsRecognizedPages)
{
    CPageTemplateSet set;
    set.SetLayoutMode(5);
    // The template arrives with slot 2, but the set overwrites that with the position it is stored
    // at, 3.
    set.SetTemplate(3, unusualTemplate());
    set.AddRecognizedPage(unusualTemplate());
    // A page added to the list is named by its number, counted from 1, whatever name it had
    // before.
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

TEST(CPageTemplate, DescriptionsNameThePaperAndOrientation)
{
    // The name is followed by paper and orientation in brackets, leaving out what is unknown.
    // Paper 3 is a custom size and is described by its measurements, paper 4 is none.
    struct Case
    {
        std::int32_t paper, orientation;
        bool metric;
        const char* description;
        const char* size;
    };
    // A page of 77724 x 100584 named "P".
    const Case cases[] = {
        {0, 0, false, "P (Letter, Portrait)", "8.5 x 11.0 in. (Letter, Portrait)"},
        {0, 1, false, "P (Letter, Landscape)", "8.5 x 11.0 in. (Letter, Landscape)"},
        {0, 2, false, "P (Letter)", "8.5 x 11.0 in. (Letter, )"},
        {1, 0, true, "P (A4, Portrait)", "215.9 x 279.4 mm (A4, Portrait)"},
        {1, 1, false, "P (A4, Landscape)", "8.5 x 11.0 in. (A4, Landscape)"},
        {2, 0, false, "P (Legal, Portrait)", "8.5 x 11.0 in. (Legal, Portrait)"},
        {2, 2, true, "P (Legal)", "215.9 x 279.4 mm (Legal, )"},
        {3, 0, false, "P (8.5 x 11.0 in., Portrait)", "8.5 x 11.0 in. (Portrait)"},
        {3, 1, true, "P (215 x 279 mm, Landscape)", "215.9 x 279.4 mm (Landscape)"},
        {3, 2, false, "P (8.5 x 11.0 in.)", "8.5 x 11.0 in."},
        {4, 0, false, "P (Portrait)", "8.5 x 11.0 in. (Portrait)"},
        {4, 1, true, "P (Landscape)", "215.9 x 279.4 mm (Landscape)"},
        {4, 2, false, "P", "8.5 x 11.0 in."}, // a recognized page: just its name, and no " ()"
        {4, 2, true, "P", "215.9 x 279.4 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.paper << "/" << c.orientation << (c.metric ? " metric" : ""));
        CPageTemplate page;
        page.m_name = "P";
        page.m_paperKind = c.paper;
        page.m_orientation = c.orientation;
        EXPECT_EQ(page.GetDescription(c.metric), CString(c.description));
        EXPECT_EQ(page.GetSizeDescription(c.metric), CString(c.size));
    }
    CPageTemplate builtIn;
    // Built-in templates in landscape have their sides already exchanged, so the size reads 11.0 x
    // 8.5. In the table above the orientation changed the words but not the numbers.
    builtIn.LoadBuiltIn(19);
    EXPECT_EQ(builtIn.GetDescription(false), CString("Default Right (Letter, Landscape)"));
    // Without a program the units are inches.
    EXPECT_EQ(builtIn.GetSizeDescription(), CString("11.0 x 8.5 in. (Letter, Landscape)"));
}

TEST(CPageTemplateSet, LayoutModesChooseTheTemplateOfEachPage)
{
    CPageTemplateSet set;
    set.InitFromPaper(CPageTemplate::kA4, CPageTemplate::kPortrait);
    // The set has recognized pages from the start, so modes 1 to 4 are also shown to ignore them.
    for (int i = 0; i < 3; ++i) {
        CPageTemplate page;
        page.m_top = 1000 + i;
        set.AddRecognizedPage(page);
    }
    const char* C = "Default Centered";
    const char* H = "Default Header Page";
    const char* L = "Default Left";
    const char* R = "Default Right";
    struct Case
    {
        int mode;
        const char* pages[5];
    };
    // Mode 1 uses the centered template throughout, and mode 2 puts a header page first. Mode 3
    // alternates left and right, starting with left. Mode 4 has a header page first and then
    // alternates, so page 1 is a left page there and a right page in mode 3.
    const Case cases[] = {
        {1, {C, C, C, C, C}},
        {2, {H, C, C, C, C}},
        {3, {L, R, L, R, L}},
        {4, {H, L, R, L, R}},
    };
    for (const Case& c : cases) {
        set.SetLayoutMode(c.mode);
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(set.GetPageTemplate(p).m_name, CString(c.pages[p]))
                << "mode " << c.mode << " page " << p;
    }
    // Both modes take the recognized pages. Page 7 lies beyond the three in the list, so the last
    // one is used.
    for (int mode : {0, 5}) {
        set.SetLayoutMode(mode);
        EXPECT_EQ(set.GetPageTemplate(7).m_name, CString("Recognized page 3")) << mode;
    }
    // A mode that is not known gives a default template instead of failing.
    set.SetLayoutMode(9);
    EXPECT_EQ(set.GetPageTemplate(0), CPageTemplate());
}

TEST(CPageTemplateSet, CenteringOnPaperGivesNegativeMarginsToTallMusic)
{
    CPageTemplateSet set;
    set.InitFromPaper(CPageTemplate::kA4, CPageTemplate::kPortrait);
    set.SetLayoutMode(5);
    // The music is what the margins leave: 70000 - 4000 - 6000 = 60000 wide and 120000 - 5000 -
    // 5000 = 110000 high. Its size is kept, and the A4 page is laid around it.
    CPageTemplate scan; // music 60000 wide and 110000 high
    scan.m_width = 70000;
    scan.m_height = 120000;
    scan.m_left = 4000;
    scan.m_right = 6000;
    scan.m_top = scan.m_bottom = 5000;
    scan.m_topOffset = 100;
    scan.m_leftOffset = -10;
    set.AddRecognizedPage(scan);
    const CPageTemplate page = set.GetPageTemplate(0);
    EXPECT_EQ(page.m_width, 75600);
    EXPECT_EQ(page.m_height, 106920);
    // Half of the free width goes to each side, 7800. The scan's left offset is then added to the
    // left margin, giving 7790.
    EXPECT_EQ(page.m_right, (75600 - 60000) / 2);
    EXPECT_EQ(page.m_left, (75600 - 60000) / 2 - 10);
    // The music is 3080 higher than the paper, so each half is -1540. The margin is not cut off at
    // 0, which keeps the music centered; with the offset of 100 the top becomes -1440.
    EXPECT_EQ(page.m_bottom, (106920 - 110000) / 2);
    EXPECT_EQ(page.m_top, (106920 - 110000) / 2 + 100);
    EXPECT_LT(page.m_bottom, 0);
    EXPECT_EQ(page.m_paperKind, CPageTemplate::kA4);
    EXPECT_EQ(page.m_orientation, CPageTemplate::kPortrait);
}

TEST(CPageTemplate, ScalesSizesResetsAndTakesImageSizes)
{
    CPageTemplate page;
    page.m_topOffset = -301;
    // The factor is a percentage and applies to size, margins and offsets alike. A scaled page no
    // longer matches a named paper, so its kind becomes custom.
    page.Scale(50);
    EXPECT_EQ(page.m_width, 38862);
    EXPECT_EQ(page.m_height, 50292);
    EXPECT_EQ(page.m_top, 2286);
    EXPECT_EQ(page.m_right, 2286);
    // -301 x 50 / 100 is -150.5, and integer division drops the fraction.
    EXPECT_EQ(page.m_topOffset, -150); // toward zero
    EXPECT_EQ(page.m_paperKind, CPageTemplate::kCustomPaper);

    // 64-bit products: no wrap on large values.
    CPageTemplate big;
    big.m_width = 2000000000;
    // The product before the division is 200000000000, far beyond 32 bits, although the result
    // fits.
    big.Scale(100);
    EXPECT_EQ(big.m_width, 2000000000);

    page.m_name = "Kept";
    page.m_slot = 2;
    // Size, margins, paper, orientation and slot return to their defaults, while the name and the
    // offsets stay.
    page.ResetSize();
    EXPECT_EQ(page.m_width, 77724);
    EXPECT_EQ(page.m_bottom, 4572);
    EXPECT_EQ(page.m_paperKind, CPageTemplate::kNoPaper);
    EXPECT_EQ(page.m_orientation, CPageTemplate::kNoOrientation);
    EXPECT_EQ(page.m_slot, CPageTemplate::kNoSlot);
    EXPECT_EQ(page.m_name, CString("Kept"));
    EXPECT_EQ(page.m_topOffset, -150);

    // Pixels divided by the resolution give inches: 2550 / 300 = 8.5, and 8.5 x 9144 = 77724. A
    // resolution of 0 cannot be divided by, so that call leaves the size as it is.
    page.SetSizeFromPixels(2550, 3300, 300);
    EXPECT_EQ(page.m_width, 77724);
    EXPECT_EQ(page.m_height, 100584);
    page.SetSizeFromPixels(100, 100, 0);
    EXPECT_EQ(page.m_width, 77724);
}

TEST(CPageTemplateSet, ScalesEveryTemplate)
{
    CPageTemplateSet set;
    set.InitFromPaper(CPageTemplate::kLetter, CPageTemplate::kPortrait);
    set.AddRecognizedPage(CPageTemplate());
    // The percentage reaches the four fixed templates as well as the recognized pages.
    set.Scale(200);
    EXPECT_EQ(set.GetRecognizedPages()[0].m_width, 2 * 77724);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(set.GetTemplate(i).m_height, 2 * 100584);
        EXPECT_EQ(set.GetTemplate(i).m_paperKind, CPageTemplate::kCustomPaper);
    }
}

TEST(CPageTemplateSet, MarginDragsAdjustTheOffsetsOfRecognizedPages)
{
    CPageTemplateSet set;
    // Nothing to adjust: the list stays empty.
    set.AdjustTopOffset(0, 5);
    // New pages are copies of the last one, so an empty list has nothing to copy and cannot be
    // extended.
    set.EnsureRecognizedPage(3);
    EXPECT_TRUE(set.GetRecognizedPages().empty());
    EXPECT_EQ(set.GetLastRecognizedPage(), CPageTemplate());

    CPageTemplate first;
    first.m_width = 1234;
    set.AddRecognizedPage(first);
    set.AdjustTopOffset(0, 10);
    set.AdjustBottomOffset(0, -20);
    // Page 2 does not exist yet, so pages 1 and 2 are added first and then just page 2 gets the
    // left offset. The copies already carry the top offset 10 and bottom offset -20 set before, so
    // the order of these calls matters.
    set.AdjustLeftOffset(2, 30); // pads the list with copies of the last page
    set.AdjustRightOffset(2, 40);
    // A negative page number is ignored: the list does not change its length and the 99 appears
    // nowhere.
    set.AdjustRightOffset(-1, 99);
    const auto& pages = set.GetRecognizedPages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].m_topOffset, 10);
    EXPECT_EQ(pages[0].m_bottomOffset, -20);
    EXPECT_EQ(pages[0].m_leftOffset, 0);
    EXPECT_EQ(pages[1].m_topOffset, 10); // a copy of page 0 as it stood
    EXPECT_EQ(pages[2].m_leftOffset, 30);
    EXPECT_EQ(pages[2].m_rightOffset, 40);
    EXPECT_EQ(pages[2].m_width, 1234);
    EXPECT_EQ(set.GetLastRecognizedPage(), pages[2]);

    CPageTemplateSet other;
    other.AppendRecognizedPages(set);
    // Appending a set to itself doubles the list from 3 to 6 pages. The source grows while it is
    // being copied, so the pages to take must be settled before the list changes.
    other.AppendRecognizedPages(other);
    ASSERT_EQ(other.GetRecognizedPages().size(), 6u);
    EXPECT_EQ(other.GetRecognizedPages()[5], pages[2]);
}

TEST(CPageTemplate, ReadsTheOldPageRecordInDots)
{
    // ignored, orientation 1, ignored, 300 dpi, ignored, 2550 x 3300 dots, margins 150, 300, 75, 0.
    const std::vector<BYTE> bytes = {0,    9,    0,    1, 0,   9,    0x01, 0x2C, 0,  9, 0x09,
                                     0xF6, 0x0C, 0xE4, 0, 150, 0x01, 0x2C, 0,    75, 0, 0};
    auto in = versionedStream(300, bytes);
    CPageTemplate page;
    page.m_name = "Mine";
    page.m_paperKind = CPageTemplate::kA4;
    // The resolution is returned and also converts dots into page units: a margin of 150 dots is
    // 150 x 9144 / 300 = 4572.
    EXPECT_EQ(page.ReadLegacy(in), 300);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(page.m_orientation, CPageTemplate::kLandscape);
    EXPECT_EQ(page.m_width, 77724);
    EXPECT_EQ(page.m_height, 100584);
    EXPECT_EQ(page.m_top, 4572);
    EXPECT_EQ(page.m_bottom, 9144);
    EXPECT_EQ(page.m_left, 2286);
    EXPECT_EQ(page.m_right, 0);
    // The old record has neither a name nor a paper kind, so both keep what the template held
    // before.
    EXPECT_EQ(page.m_name, CString("Mine"));
    EXPECT_EQ(page.m_paperKind, CPageTemplate::kA4);

    // A resolution of 0 is damage; the template stays as it was.
    auto zero = bytes;
    // Bytes 6 and 7 are the fourth word, the resolution. It is the divisor of the conversion, so 0
    // has to be caught before a field is changed.
    zero[6] = zero[7] = 0;
    auto damaged = versionedStream(300, zero);
    CPageTemplate untouched;
    EXPECT_EQ(untouched.ReadLegacy(damaged), 0);
    EXPECT_TRUE(damaged.HasFailed());
    EXPECT_EQ(untouched, CPageTemplate());
}
