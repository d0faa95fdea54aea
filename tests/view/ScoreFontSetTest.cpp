// The score font set: slot heights from the staff space, lazy creation, release on a new DC or scale,
// and the fixed faces that stand in for the text-symbol slots without document settings.

#include "view/ScoreFontSet.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>

using vl::test::Canvas;

namespace {

// Reads the font back from the DC itself, so the tests check what the device would draw with and
// not only what the set reports about its slots.
LOGFONT selectedLogFont(CDC& dc)
{
    LOGFONT lf{};
    dc.GetCurrentFont()->GetLogFont(&lf);
    return lf;
}

} // namespace

TEST(CScoreFontSet, SlotHeightsFollowTheStaffSpace)
{
    struct Case
    {
        int space, slot, height;
    };
    const Case cases[] = {
        {10, CScoreFontSet::kMusic, 64},     {10, CScoreFontSet::kBarNumbers, 16},
        {10, CScoreFontSet::kFretHalo, 13},  {10, CScoreFontSet::kFret, 13},
        {10, CScoreFontSet::kMusicCoda, 76}, {3, CScoreFontSet::kFretHalo, 4},
        {3, CScoreFontSet::kFret, 4},        {3, CScoreFontSet::kBarNumbers, 4}, // 4.8 truncated
    };
    Canvas cv(50, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << c.space << " slot " << c.slot);
        // A new set for each case, so a created slot can only come from this case's SelectFont.
        CScoreFontSet set;
        set.Attach(&cv.dc, c.space);
        set.SelectFont(c.slot);
        EXPECT_TRUE(set.IsFontCreated(c.slot));
        EXPECT_EQ(set.GetFontHeight(c.slot), c.height);
        // The sign counts: GDI takes a positive lfHeight as the cell height and a negative one as
        // the character height.
        EXPECT_EQ(selectedLogFont(cv.dc).lfHeight, c.height);
    }
}

TEST(CScoreFontSet, FontsLiveUntilTheDeviceOrScaleChanges)
{
    Canvas a(50, 50), b(50, 50);
    CScoreFontSet set;
    set.Attach(&a.dc, 10);
    set.SelectFont(CScoreFontSet::kMusic);
    set.SelectFont(CScoreFontSet::kPlain);
    set.Attach(&a.dc, 10); // unchanged: both fonts stay
    EXPECT_TRUE(set.IsFontCreated(CScoreFontSet::kMusic));
    EXPECT_TRUE(set.IsFontCreated(CScoreFontSet::kPlain));
    EXPECT_FALSE(set.IsFontCreated(CScoreFontSet::kBold)); // never selected, never made

    // Same DC, other scale: the scale alone must drop the fonts. The music slot then comes back at
    // twice its height, 6.4 * 20 = 128.
    set.Attach(&a.dc, 20);
    EXPECT_FALSE(set.IsFontCreated(CScoreFontSet::kMusic));
    set.SelectFont(CScoreFontSet::kMusic);
    EXPECT_EQ(set.GetFontHeight(CScoreFontSet::kMusic), 128);

    // Same scale, other DC. The music font was made again just above, so its absence here is due
    // to the device change.
    set.Attach(&b.dc, 20);
    EXPECT_FALSE(set.IsFontCreated(CScoreFontSet::kMusic));

    // Detached: nothing is selected or made.
    set.Attach(nullptr, 20);
    set.SelectFont(CScoreFontSet::kMusic);
    EXPECT_FALSE(set.IsFontCreated(CScoreFontSet::kMusic));
    EXPECT_EQ(set.GetDC(), nullptr);
}

TEST(CScoreFontSet, AttachPreparesTheDeviceForTextOnTheBaseline)
{
    Canvas cv(50, 50);
    // Both settings start out different from what Attach must leave, so the checks cannot pass by
    // default.
    cv.dc.SetBkMode(OPAQUE);
    cv.dc.SetTextAlign(TA_TOP | TA_CENTER);
    CScoreFontSet set;
    set.Attach(&cv.dc, 10);
    EXPECT_EQ(cv.dc.GetBkMode(), TRANSPARENT);
    // TA_LEFT and TA_NOUPDATECP are zero, so equality with TA_BASELINE also proves that the
    // centring is gone.
    EXPECT_EQ(cv.dc.GetTextAlign(), static_cast<UINT>(TA_BASELINE));
    // Again with the same scale: the DC is prepared again.
    cv.dc.SetTextAlign(TA_TOP);
    // An Attach that returned early on an unchanged DC and scale would fail here.
    set.Attach(&cv.dc, 10);
    EXPECT_EQ(cv.dc.GetTextAlign(), static_cast<UINT>(TA_BASELINE));
}

TEST(CScoreFontSet, TextSymbolSlotsFallBackToFixedFacesWithoutDocumentSettings)
{
    struct Case
    {
        int slot, replacement;
        const char* face;
        LONG weight;
        BYTE italic;
    };
    const Case cases[] = {
        {CScoreFontSet::kDynamics, CScoreFontSet::kTimesBoldItalic, "Times New Roman", FW_BOLD, 1},
        {CScoreFontSet::kTempo, CScoreFontSet::kTimesBoldItalic, "Times New Roman", FW_BOLD, 1},
        {CScoreFontSet::kCoda, CScoreFontSet::kTimesBoldItalic, "Times New Roman", FW_BOLD, 1},
        {CScoreFontSet::kExpression, CScoreFontSet::kTimesBoldItalic, "Times New Roman", FW_BOLD, 1},
        {CScoreFontSet::kOctava, CScoreFontSet::kTimesBoldItalic, "Times New Roman", FW_BOLD, 1},
        {CScoreFontSet::kMultiRest, CScoreFontSet::kBarNumbers, "Arial", 0, 0},
        {CScoreFontSet::kTuplets, CScoreFontSet::kBarNumbers, "Arial", 0, 0},
    };
    Canvas cv(50, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // Several cases share a replacement slot; a set kept across cases would already hold that
        // font and prove nothing.
        CScoreFontSet set;
        set.Attach(&cv.dc, 10);
        set.SelectFont(c.slot);
        // The requested slot stays empty: the fallback font is made and kept under the
        // replacement's slot.
        EXPECT_FALSE(set.IsFontCreated(c.slot));
        EXPECT_TRUE(set.IsFontCreated(c.replacement));
        const LOGFONT lf = selectedLogFont(cv.dc);
        EXPECT_STREQ(lf.lfFaceName, c.face);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    }
}

TEST(CScoreFontSet, GlyphExistsAsksTheSelectedFont)
{
    Canvas cv(50, 50);
    CScoreFontSet set;
    set.Attach(&cv.dc, 10);
    set.SelectFont(CScoreFontSet::kMusic);
    EXPECT_TRUE(GlyphExists(&cv.dc, 0x6F));  // G clef
    EXPECT_FALSE(GlyphExists(&cv.dc, 0xFE)); // no symbol there
    EXPECT_FALSE(GlyphExists(nullptr, 0x6F));
}
