// The score font set: slot heights from the staff space, lazy creation, release on a new DC or scale,
// and the fixed faces that stand in for the text-symbol slots without document settings.

#include "render/ScoreFontSet.h"
#include "app/settings/DocumentCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertySet.h"
#include "tests/host/settings/SettingsStoreFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>
#include <string>

using vl::test::Canvas;

namespace {

// Reads the font back from the DC itself, so the tests check what the device would draw with and
// not what the set reports about it.
LOGFONT selectedLogFont(CDC& dc)
{
    LOGFONT lf{};
    dc.GetCurrentFont()->GetLogFont(&lf);
    return lf;
}

} // namespace

// Heights are multiples of the staff space cut to whole units: bar numbers take 1.6 spaces, so
// space 10 gives 16 and space 3 gives 4.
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
        // A new set for each case keeps a font made for an earlier slot or space from satisfying
        // the check.
        CScoreFontSet set;
        set.Attach(&cv.dc, c.space);
        set.SelectFont(c.slot);
        EXPECT_TRUE(set.IsFontCreated(c.slot));
        EXPECT_EQ(set.GetFontHeight(c.slot), c.height);
        EXPECT_EQ(selectedLogFont(cv.dc).lfHeight, c.height);
    }
}

// A font stays only while both the DC and the staff space passed to Attach are unchanged. Each
// half of the test changes just one of them, so a failure shows which one was missed.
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

    // Same DC, doubled space: the font of height 64 is dropped, and the next selection makes one
    // of 128.
    set.Attach(&a.dc, 20);
    EXPECT_FALSE(set.IsFontCreated(CScoreFontSet::kMusic));
    // The font has to be made again here, or the check after moving to the other DC would pass
    // without any release.
    set.SelectFont(CScoreFontSet::kMusic);
    EXPECT_EQ(set.GetFontHeight(CScoreFontSet::kMusic), 128);

    set.Attach(&b.dc, 20);
    EXPECT_FALSE(set.IsFontCreated(CScoreFontSet::kMusic));

    // Detached: nothing is selected or made.
    set.Attach(nullptr, 20);
    // Selecting on a detached set must return quietly and leave the slot empty.
    set.SelectFont(CScoreFontSet::kMusic);
    EXPECT_FALSE(set.IsFontCreated(CScoreFontSet::kMusic));
    EXPECT_EQ(set.GetDC(), nullptr);
}

TEST(CScoreFontSet, AttachPreparesTheDeviceForTextOnTheBaseline)
{
    Canvas cv(50, 50);
    // Both modes start at values other than the expected ones. The comparison with TA_BASELINE is
    // exact, so Attach has to replace the old alignment and not merely add a flag: a leftover
    // TA_CENTER would fail.
    cv.dc.SetBkMode(OPAQUE);
    cv.dc.SetTextAlign(TA_TOP | TA_CENTER);
    CScoreFontSet set;
    set.Attach(&cv.dc, 10);
    EXPECT_EQ(cv.dc.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(cv.dc.GetTextAlign(), static_cast<UINT>(TA_BASELINE));
    // Again with the same scale: the DC is prepared again.
    cv.dc.SetTextAlign(TA_TOP);
    // Keeping the fonts on an unchanged Attach must not skip the DC set-up, since other drawing
    // code may have altered the alignment in between.
    set.Attach(&cv.dc, 10);
    EXPECT_EQ(cv.dc.GetTextAlign(), static_cast<UINT>(TA_BASELINE));
}

// Without a settings source the request is redirected: the font is made in the replacement slot
// and the requested slot stays empty.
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
        // Several cases share one replacement slot, so a reused set would already hold that font
        // from the case before.
        CScoreFontSet set;
        set.Attach(&cv.dc, 10);
        set.SelectFont(c.slot);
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
    // The answer depends on the font selected in the DC, so the music font has to be selected
    // before asking.
    set.SelectFont(CScoreFontSet::kMusic);
    EXPECT_TRUE(GlyphExists(&cv.dc, 0x6F));  // G clef
    EXPECT_FALSE(GlyphExists(&cv.dc, 0xFE)); // no symbol there
    EXPECT_FALSE(GlyphExists(nullptr, 0x6F));
}

namespace {

class FontSetWithSettings : public vl::test::SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        BuildDocumentPreferences(m_document, {});
    }
    // The cast gives null for an unknown id as well as for an item of another type. ASSERT_NE
    // leaves only this helper, so after such a failure the test goes on with the old value.
    template <class Item, class Value> void set(UINT id, const Value& value)
    {
        auto* item = dynamic_cast<Item*>(m_document.GetPreferences()->Find(id));
        ASSERT_NE(item, nullptr) << id;
        item->SetValue(value);
    }
    // Each call uses a new canvas and set, so settings changed since the last call are picked up.
    // Unlike the fallback case, the requested slot itself must hold the font.
    LOGFONT fontOf(int slot)
    {
        Canvas cv(20, 20);
        CScoreFontSet fonts;
        fonts.SetSettingsSource(&m_document);
        fonts.Attach(&cv.dc, 10);
        fonts.SelectFont(slot);
        EXPECT_TRUE(fonts.IsFontCreated(slot));
        return selectedLogFont(cv.dc);
    }

    IPropertiesOwner m_document;
};

} // namespace

TEST_F(FontSetWithSettings, TextSymbolSlotsTakeTheDocumentsFaceStyleAndSize)
{
    // The defaults of the "Text symbols" page: bold italic Times New Roman at 100 %, expression not bold.
    LOGFONT lf = fontOf(CScoreFontSet::kTempo);
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfHeight, 28);
    // Expression differs from the fallback here: the document default gives weight 0, while the
    // fixed face is bold.
    EXPECT_EQ(fontOf(CScoreFontSet::kExpression).lfWeight, 0);

    // Face, bold, underline and size are changed for the dynamics; italic is left alone and must
    // keep its default.
    set<CPropertyItem_string>(8268, CString("Arial"));
    set<CPropertyItem_bool>(8269, BYTE(0));
    set<CPropertyItem_bool>(8271, BYTE(1));
    set<CPropertyItem_int>(8272, 150);
    lf = fontOf(CScoreFontSet::kDynamics);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfWeight, 0);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfHeight, 39); // base 26 at 150 %

    // The octave words: their own face and size, always bold italic; the coda glyphs follow the coda size.
    set<CPropertyItem_int>(8214, 50);
    // The coda glyphs are 76 high at staff space 10, so 200 % gives 152. Only their size follows
    // the setting; the face remains the music font.
    set<CPropertyItem_int>(8278, 200);
    lf = fontOf(CScoreFontSet::kOctava);
    EXPECT_EQ(lf.lfHeight, 16);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(fontOf(CScoreFontSet::kMusicCoda).lfHeight, 152);
    EXPECT_STREQ(fontOf(CScoreFontSet::kMusicCoda).lfFaceName, "Kadeno11");
}

// Bad values are corrected when the font is made, not refused when they are stored.
TEST_F(FontSetWithSettings, DamagedSettingsGiveUsableFonts)
{
    // A LOGFONT face name holds 32 characters with its terminator, so 31 of them survive.
    set<CPropertyItem_string>(8280, CString("A face name far longer than any LOGFONT holds"));
    set<CPropertyItem_int>(8284, -5);
    LOGFONT lf = fontOf(CScoreFontSet::kTempo);
    EXPECT_EQ(std::string(lf.lfFaceName),
              std::string("A face name far longer than any LOGFONT holds").substr(0, 31));
    EXPECT_EQ(lf.lfHeight, 28); // as at 100 %
    // An excessive size is capped: 280 is ten times the normal 28, so 1000 % is the most that
    // takes effect.
    set<CPropertyItem_int>(8284, 100000);
    EXPECT_EQ(fontOf(CScoreFontSet::kTempo).lfHeight, 280);
    set<CPropertyItem_string>(8280, CString());
    EXPECT_STREQ(fontOf(CScoreFontSet::kTempo).lfFaceName, "Times New Roman");
}
