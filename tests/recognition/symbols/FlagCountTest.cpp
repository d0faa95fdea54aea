// Flags on drawn stems: curved flags traced from the stem's end in both directions, the hymnal method's
// thick bands, and the profile searches on their own.
#include "recognition/symbols/FlagCount.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/symbols/WorkBuffers.h"
#include "render/MusicGlyphMap.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kFlagCountLeft = 100, kFlagCountRight = 900, kFlagCountTop = 200, kFlagCountSpace = 20,
              kHeight = 4 * kFlagCountSpace;
constexpr int kStemLeft = 300, kStemRight = 303;

struct FlagPage
{
    vl::test::DrawnPage page{1000, 500};
    std::vector<int> rows = page.stave(kFlagCountLeft, kFlagCountRight, kFlagCountTop, kFlagCountSpace, 1);

    // A stem from row top to row bottom (exclusive).
    void stem(int top, int bottom) { page.fill(kStemLeft, top, kStemRight, bottom); }
    // A flag leaving the stem's right edge at row y and curving away from it, 3 spaces long: down the page
    // for direction 1, up for 0; a thick wedge that thins out.
    void flag(int y, int direction)
    {
        const int dy = direction == 1 ? 1 : -1;
        for (double s = 0; s <= 1.0; s += 0.002) {
            const double cx = kStemRight + 1.5 + 2.0 * kFlagCountSpace * (s - 0.35 * s * s);
            const double cy = y + dy * 3.0 * kFlagCountSpace * (0.5 * s + 0.5 * s * s);
            const double r = 3.5 - 2.0 * s;
            for (int py = int(cy - r); py <= int(cy + r); ++py)
                for (int px = int(cx - r); px <= int(cx + r); ++px)
                    if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r)
                        page.ink(px, py);
        }
    }
};

struct Counted
{
    int count = 0;
    TRect32 box;
};

// A flag page prepared, with its stave record, work buffers and the stave context the flag counts read.
struct PreparedFlagPage
{
    explicit PreparedFlagPage(const FlagPage& p)
        : record(vl::test::staveFromRows(p.rows, kFlagCountLeft, kFlagCountRight))
    {
        vl::test::prepare(recognizer, p.page, 300);
        EXPECT_TRUE(work.Allocate(p.page.width(), p.page.height()));
        context.stave = &record;
        context.page = &recognizer.GetPageInfo();
        context.height = kHeight;
        context.first.mean = 24;
        context.workBuffers = work.Data();
    }
    Counted count(const TRect32& stem, int direction, bool hymnal)
    {
        Counted c;
        c.count = hymnal ? CountFlagsHymnal(recognizer.GetRunLengthImage(), stem, direction, c.box, context)
                         : CountFlags(recognizer, stem, direction, c.box, context);
        return c;
    }
    CPageRecognizer recognizer;
    const TStaveRecord record;
    CSymbolWorkBuffers work;
    TStaveContext context;
};

Counted countOn(const FlagPage& p, const TRect32& stem, int direction, bool hymnal)
{
    return PreparedFlagPage(p).count(stem, direction, hymnal);
}

// The duration codes of the chords holding `pitch` on the first stave of a page of tests/data/recognition
// (in engraved/ unless the name gives its folder), left to right; none when the page is not recognized.
std::vector<int> codesOfPitchOnTheFirstStave(const std::string& page, int pitch)
{
    CRecogPageResult result{nullptr, 0};
    std::vector<int> codes;
    const std::string path = page.find('/') == std::string::npos ? "engraved/" + page : page;
    if (!vl::test::recognizeDataPage(path, result))
        return codes;
    for (const CStemChunk* chord : vl::test::staffChords(result, 0))
        for (const CNoteChunk* note : chord->GetNotes())
            if (note->GetMidiPitch(false) == pitch)
                codes.push_back(chord->GetDurationCode());
    return codes;
}

} // namespace

TEST(FlagCount, CurvedFlagsAreTracedFromEitherEndOfTheStem)
{
    struct Case
    {
        int flags, direction;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
    for (const Case& c : cases) {
        FlagPage p;
        // The stem runs 3.5 spaces from its head; flags start at its free end, 0.8 spaces apart.
        const int top = kFlagCountTop + 10, bottom = kFlagCountTop + 10 + 4 * kFlagCountSpace;
        p.stem(top, bottom);
        for (int f = 0; f < c.flags; ++f)
            p.flag(c.direction == 1 ? top + f * 16 : bottom - 1 - f * 16, c.direction);
        const Counted found = countOn(p, TRect32{kStemLeft, top, kStemRight, bottom}, c.direction, false);
        EXPECT_EQ(found.count, c.flags) << c.flags << " flags, direction " << c.direction;
        if (c.flags > 0) {
            EXPECT_EQ(found.box.left, kStemRight);
            EXPECT_GE(found.box.right, kStemRight + kFlagCountSpace);
        }
    }
}

TEST(FlagCount, HymnalBandsCountByQuarterStaveHeights)
{
    struct Case
    {
        const char* name;
        int rows, width, flags;
    };
    // a = 24 (the stave's mean head width), H = 80: bands are counted in 20-row units.
    const Case cases[] = {
        {"two quarter heights", 40, 12, 2},
        {"1.4 quarter heights", 28, 12, 1},
        {"no more than an eighth of the height", 10, 12, 0},
        {"a solid block is no flag", 40, 24, 0},
        {"the right edge white: nothing", 0, 0, 0},
    };
    for (const Case& c : cases) {
        FlagPage p;
        const int top = kFlagCountTop + 10, bottom = kFlagCountTop + 10 + 4 * kFlagCountSpace;
        p.stem(top, bottom);
        if (c.rows > 0)
            p.page.fill(kStemRight, top + 2, kStemRight + c.width, top + 2 + c.rows);
        const Counted found = countOn(p, TRect32{kStemLeft, top, kStemRight, bottom}, 1, true);
        EXPECT_EQ(found.count, c.flags) << c.name;
    }
}

TEST(FlagCount, HymnalCountIsCappedAndNeedsAStaveOfFourPixels)
{
    FlagPage p;
    p.stem(kFlagCountTop, kFlagCountTop + 290);
    // A band 8 quarter heights tall would count 8: capped at 6.
    p.page.fill(kStemRight, kFlagCountTop, kStemRight + 12, kFlagCountTop + 200);
    PreparedFlagPage prepared(p);
    const TRect32 stem{kStemLeft, kFlagCountTop, kStemRight, kFlagCountTop + 290};
    EXPECT_EQ(prepared.count(stem, 1, true).count, kMaxFlags);
    prepared.context.height = 3;
    EXPECT_EQ(prepared.count(stem, 1, true).count, 0);
}

TEST(FlagCount, PeaksOfTheProfile)
{
    // Two humps parted by a valley above a third of the first plus one are one peak.
    const std::vector<std::int16_t> joined = {0, 3, 6, 9, 5, 8, 4, 1, 0, 0};
    int end = int(joined.size());
    EXPECT_EQ(FindNextPeak(joined.data(), 1, end), 3);
    EXPECT_EQ(end, 9);
    // A valley at a third plus one parts them.
    const std::vector<std::int16_t> parted = {0, 3, 6, 9, 4, 8, 4, 1, 0, 0};
    end = int(parted.size());
    EXPECT_EQ(FindNextPeak(parted.data(), 1, end), 3);
    EXPECT_EQ(end, 4);
    end = int(parted.size());
    EXPECT_EQ(FindNextPeak(parted.data(), 5, end), 5);
    end = 3;
    EXPECT_EQ(FindNextPeak(parted.data(), 3, end), -1) << "no room left";
    // A peak that falls steeply towards the stem's end is not distinct; one that thins out is.
    const std::vector<std::int16_t> steep = {1, 1, 2, 9, 9, 7, 5, 3, 1};
    EXPECT_FALSE(IsDistinctPeak(steep.data(), 3, 9, 1));
    EXPECT_TRUE(IsDistinctPeak(steep.data(), 4, 9, 0));
}

// Flags of the music font on a stem: one and two flags hanging from an up-stem's top and rising from a
// down-stem's bottom.
TEST(FlagCount, FontFlagsOnAStave)
{
    struct Case
    {
        int glyph, direction, flags;
    };
    const Case cases[] = {{14, 1, 1}, {15, 1, 2}, {19, 0, 1}, {20, 0, 2}};
    for (const Case& c : cases) {
        vl::test::GlyphPage glyphs(1000, 500);
        for (int l = 0; l < 5; ++l)
            glyphs.fill(kFlagCountLeft, kFlagCountTop + l * kFlagCountSpace, kFlagCountRight - kFlagCountLeft,
                        1);
        const int top = kFlagCountTop - 10, bottom = kFlagCountTop + 3 * kFlagCountSpace + 10;
        glyphs.fill(kStemLeft, top, kStemRight - kStemLeft, bottom - top);
        const BYTE code = vl::kMusicGlyphMap[std::size_t(c.glyph)];
        const QRectF box = vl::test::GlyphPage::glyphBox(code, kFlagCountSpace);
        const double y = c.direction == 1 ? top + box.height() / 2 : bottom - box.height() / 2;
        glyphs.glyph(code, kStemRight + box.width() / 2 - 1, y, kFlagCountSpace);
        FlagPage p;
        p.page = glyphs.drawn();
        const Counted found = countOn(p, TRect32{kStemLeft, top, kStemRight, bottom}, c.direction, false);
        EXPECT_EQ(found.count, c.flags) << "glyph " << c.glyph;
    }
}

// Stems the caller should not give still end cleanly: no stave record, an empty stem, and a stem with a
// flag that runs past the page's top and bottom.
TEST(FlagCount, DegenerateStemsAndStaves)
{
    FlagPage p;
    p.stem(0, 500);
    p.flag(2, 0);
    p.flag(490, 1);
    PreparedFlagPage prepared(p);
    prepared.context.stave = nullptr;
    EXPECT_EQ(prepared.count(TRect32{kStemLeft, 0, kStemRight, 500}, 1, false).count, 0) << "no stave";
    prepared.context.stave = &prepared.record;
    EXPECT_EQ(prepared.count(TRect32{kStemLeft, 200, kStemRight, 200}, 1, false).count, 0) << "empty";
    for (int direction = 0; direction <= 1; ++direction)
        EXPECT_LE(prepared.count(TRect32{kStemLeft, -40, kStemRight, 540}, direction, false).count, kMaxFlags);
}

// MuseScore shortens the stem of a head above the stave, so the eighth's flag runs on beside the head, past
// the end of the stem's free part; the 6/8 page's quarters and flagged eighths, stems up and down, keep
// their durations (a quarter's code 4, an eighth's 5).
TEST(FlagCount, ShortStemsFlagRunsOnBesideTheHead)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("flagged-eighths-musescore.tif", result));
    std::vector<int> codes;
    for (const CStemChunk* chord : vl::test::staffChords(result, 0))
        codes.push_back(chord->GetDurationCode());
    const std::vector<int> expected{4, 5, 4, 5, 4, 5, 4, 5, 5, 4, 5, 4};
    EXPECT_EQ(codes, expected);
}

// Below the stave, a stem down's end: one flag or two count; a ring right of the stem's end (a letter's
// bowl) does not.
TEST(FlagCount, ARingAtAStemDownsEndIsNoFlag)
{
    struct Case
    {
        const char* name;
        int flags, bowls, expected;
    };
    const Case cases[] = {
        {"a flag", 1, 0, 1},
        {"a bowl", 0, 1, 0},
        {"two flags", 2, 0, 2},
    };
    const int top = kFlagCountTop + 5 * kFlagCountSpace, bottom = top + 4 * kFlagCountSpace;
    for (const Case& c : cases) {
        FlagPage p;
        p.stem(top, bottom);
        for (int f = 0; f < c.flags; ++f)
            p.flag(bottom - 1 - f * 16, 0);
        for (int b = 0; b < c.bowls; ++b)
            for (int py = bottom - 24; py < bottom; ++py)
                for (int px = kStemRight; px < kStemRight + 14; ++px) {
                    const double u = (px - kStemRight - 6.5) / 7.0, v = (py - bottom + 12.5) / 12.0;
                    const double r = u * u + v * v;
                    if (r <= 1.0 && r >= 0.4)
                        p.page.ink(px, py);
                }
        const Counted found = countOn(p, TRect32{kStemLeft, top, kStemRight, bottom}, 0, false);
        EXPECT_EQ(found.count, c.expected) << c.name;
    }
}

// A p set where a stem down ends, under middle C, as MuseScore sets it (a system cut from one of its pages):
// the stem stops beside the p's own stroke, with the bowl to its right. The bowl closes a loop, which no
// flag does: the note stays a quarter (code 4).
TEST(FlagCount, ALettersBowlAtTheStemsEndIsNoFlag)
{
    EXPECT_EQ(codesOfPitchOnTheFirstStave("dynamic-under-middle-c-musescore.tif", 60), std::vector<int>{4});
}

// A slur ending over an eighth's flag crosses the flag where it is widest beside the stem (a system cut
// from a MuseScore page, the F at the end of the violin's second measure): the flag is traced from the row
// above the slur's, and the note stays an eighth (code 5) where it became a quarter.
TEST(FlagCount, AFlagUnderASlursEndIsTracedAboveTheSlur)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("flag-under-slur-musescore.tif", result));
    const std::vector<const CStemChunk*> chords = vl::test::staffChords(result, 0);
    ASSERT_FALSE(chords.empty());
    const CStemChunk* last = chords.back();
    ASSERT_EQ(last->GetNotes().size(), 1u);
    EXPECT_EQ(last->GetNotes().front()->GetMidiPitch(false), 77);
    EXPECT_EQ(last->GetDurationCode(), 5);
}

// Followed from inside a flag down to a stem down's end, ink that crosses to the stem's left before the stem
// runs bare is a letter's stroke (an f drawn across the stem); a flag does not cross, nor does it with a
// letter under the bare stem's end, a piece of a broken staff line beside the stem, or a speck.
TEST(FlagCount, AStrokeCrossingAStemDownsEndIsNoFlag)
{
    struct Case
    {
        const char* name;
        int flagAbove;    // the flag's first row above the stem's last, -1 for none (a stroke instead)
        int leftRows;     // rows of ink left of the stem from 4 rows above its last (a line's piece, a speck)
        bool line;        // a staff line across the row above those rows
        bool letterUnder; // a letter's ink left of the stem's last 4 rows
        bool crosses;
    };
    const Case cases[] = {
        {"a flag", 0, 0, false, false, false},
        {"a stroke from right of the stem down to its left", -1, 0, false, false, true},
        {"a flag, and a letter under the bare stem's end", 12, 0, false, true, false},
        {"a flag, and a broken staff line's piece beside the stem", 8, 3, true, false, false},
        {"a flag, and a speck beside the stem", 8, 1, false, false, false},
    };
    const int top = kFlagCountTop + 5 * kFlagCountSpace, bottom = top + 4 * kFlagCountSpace;
    for (const Case& c : cases) {
        FlagPage p;
        p.stem(top, bottom);
        // Followed from where the flag or the stroke meets the stem.
        const int flagRow = bottom - 1 - c.flagAbove, from = c.flagAbove >= 0 ? flagRow - 2 : bottom - 18;
        if (c.flagAbove >= 0)
            p.flag(flagRow, 0);
        else
            for (int k = 0; k <= 30; ++k)
                p.page.fill(kStemRight + 12 - k, bottom - 30 + k, kStemRight + 18 - k, bottom - 29 + k);
        if (c.line)
            p.page.fill(kFlagCountLeft, bottom - 5, kFlagCountRight, bottom - 4);
        if (c.leftRows > 0)
            p.page.fill(kStemLeft - 6, bottom - 4, kStemLeft, bottom - 4 + c.leftRows);
        if (c.letterUnder)
            p.page.fill(kStemLeft - 10, bottom - 4, kStemLeft, bottom);
        const TFlagStem stem{kStemRight,      top, bottom - top, kStemRight - kStemLeft, 0, kHeight, 5,
                             kFlagCountSpace, 2};
        EXPECT_EQ(StrokeCrossesStemDown(PreparedFlagPage(p).recognizer.GetRunLengthImage(), stem, from),
                  c.crosses)
            << c.name;
    }
}

// A slur passing over the end of a stem up, as MuseScore sets it (a bass stave cut from one of its pages,
// the F quarter in the second measure under the slur from the measure's first note): the arc runs on right
// of the stem far past where a flag ends, and the F stays a quarter (code 4) beside the half before it, the
// triplet's eighths and the dotted quarter after.
TEST(FlagCount, ASlurOverAStemsEndIsNoFlag)
{
    EXPECT_EQ(codesOfPitchOnTheFirstStave("slur-over-a-stems-end-musescore.tif", 53),
              (std::vector<int>{3, 4, 5, 5, 5, 4}));
}

// An f set across the end of a stem down, as MuseScore sets it (a system cut from one of its pages, the
// lower voice's D at the start of the upper stave's second measure): its crossbar and its stroke up to the
// hook are no flag, and the D stays a quarter (code 4) like the D's around it.
TEST(FlagCount, ADynamicsFAcrossAStemsEndIsNoFlag)
{
    EXPECT_EQ(codesOfPitchOnTheFirstStave("dynamic-across-a-stems-end-musescore.tif", 62),
              (std::vector<int>{3, 4, 4, 4, 4, 4}));
}

// The same f lower down (a system cut from a MuseScore page, the lower voice's F at the start of the
// violin's first measure): the stem ends in the crossbar, and the f's stroke runs on from under the crossbar
// through the stem's column to its left. The F stays a quarter (code 4) like the F's of the next measures.
TEST(FlagCount, ADynamicsFWhoseStrokeCrossesUnderTheStemIsNoFlag)
{
    EXPECT_EQ(codesOfPitchOnTheFirstStave("dynamic-across-a-stems-end-under-its-crossbar-musescore.tif", 65),
              (std::vector<int>{4, 4, 4}));
}

// A letter of a dynamic set under an eighth's stem down, as MuseScore sets it (a measure of a cello stave
// cut from one of its pages, after the stave's clef and key): an f whose stroke crosses the stem's end,
// under the A, and a p whose bowl closes a loop with the flag's end, under the F sharp. A letter alone
// reaches about a line distance up the stem; each flag runs on twice that, and the notes stay eighths
// (code 5).
TEST(FlagCount, AFlagTouchedByALetterUnderItStaysAFlag)
{
    struct Case
    {
        const char* page;
        int pitch;
    };
    for (const Case& c : {Case{"flag-touching-a-dynamics-f-musescore.tif", 45},
                          Case{"flag-over-a-dynamics-p-musescore.tif", 42}}) {
        EXPECT_EQ(codesOfPitchOnTheFirstStave(c.page, c.pitch), std::vector<int>{5}) << c.page;
    }
}

// A stave cut from a MuseScore page scanned at 200 dpi, a degree off and blurred, levelled and scaled as
// the run does it (tests/data/recognition/barlines): the blur broke the lines into dashes, so that the
// stave's plain weight reads as two lines. The E's eighths stem down inside the stave, and each flag meets
// its stem in rows merged with the fourth line: it is traced on past them, and both E's stay eighths
// (code 5).
TEST(FlagCount, AFlagMeetingItsStemAtALineOfDashesIsTraced)
{
    EXPECT_EQ(codesOfPitchOnTheFirstStave("barlines/musescore-200dpi-lines-blurred-into-dashes.tif", 76),
              (std::vector<int>{5, 5}));
}
