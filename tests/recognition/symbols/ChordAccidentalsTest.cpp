// The accidentals in front of note heads on staves drawn with the music font (spaces of 20 and 14
// pixels, clean and degraded), with the overlap, union and slanted run profile that the search uses.
#include "recognition/symbols/ChordAccidentals.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/SignProfiles.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TRect16 R(int l, int t, int r, int b)
{
    TRect16 rect;
    SetRect16(rect, l, t, r, b);
    return rect;
}

} // namespace

TEST(OverlapPerMille, CornersAreasAndEmptyRectangles)
{
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(0, 0, 10, 10)), 1000);
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(20, 20, 30, 30)), 0);
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(5, 0, 15, 10)), 500);
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(3, 3, 6, 6)), 90) << "b inside a";
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(0, 0, 3, 7)), 210);
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(10, 0, 20, 10)), 0) << "touching edges share no area";
    // A cross: no corner of either lies in the other.
    EXPECT_EQ(OverlapPerMille(R(0, 4, 10, 6), R(4, 0, 6, 10)), 0);
    EXPECT_EQ(OverlapPerMille(R(5, 5, 5, 9), R(0, 0, 10, 10)), 0) << "an empty rectangle";
    EXPECT_EQ(OverlapPerMille(R(0, 0, 0, 0), R(0, 0, 0, 0)), 0);

    TRect16 u;
    BoundingRect16(u, R(5, 2, 8, 9), R(1, 4, 12, 6));
    EXPECT_EQ(u.left, 1);
    EXPECT_EQ(u.top, 2);
    EXPECT_EQ(u.right, 12);
    EXPECT_EQ(u.bottom, 9);
}

TEST(SlantedRunProfile, RunsFromARisingOrFallingBaseline)
{
    vl::test::DrawnPage page(100, 100);
    page.fill(10, 20, 30, 40); // a block: from a baseline inside it, the run reaches row 40
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    std::int16_t profile[64] = {};
    int maximum = -1, minimum = -1;
    EXPECT_EQ(SlantedRunProfile(recognizer.GetRunLengthImage(), R(10, 20, 30, 40), profile, 64, maximum,
                                minimum, 1),
              20);
    EXPECT_EQ(profile[0], 20);
    EXPECT_EQ(profile[10], 10);
    EXPECT_EQ(profile[19], 1);
    EXPECT_EQ(maximum, 20);
    EXPECT_EQ(minimum, 1);
    SlantedRunProfile(recognizer.GetRunLengthImage(), R(10, 20, 30, 40), profile, 64, maximum, minimum, -1);
    EXPECT_EQ(profile[0], 0) << "the baseline starts at the bottom row, below the block";
    EXPECT_EQ(profile[10], 10);
    // White columns give 0; the buffer's end stops the profile.
    EXPECT_EQ(
        SlantedRunProfile(recognizer.GetRunLengthImage(), R(50, 0, 90, 50), profile, 8, maximum, minimum, 1),
        8);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(minimum, 0);
}

namespace {

constexpr int kStaveTop = 150, kStaveLeft = 40, kStaveRight = 760;

// A stave with quarter heads and the accidentals drawn in front of them.
struct ChordPage : vl::test::GlyphPage
{
    int space;
    std::vector<int> rows;
    std::vector<TRect16> zones;
    std::vector<std::int16_t> positions;
    explicit ChordPage(int staffSpace) : GlyphPage(800, 500), space(staffSpace)
    {
        const int thickness = std::max(space / 10, 2);
        for (int l = 0; l < 5; ++l) {
            rows.push_back(kStaveTop + l * space);
            fill(kStaveLeft, kStaveTop + l * space - thickness / 2, kStaveRight - kStaveLeft, thickness);
        }
    }
    // Row of a staff position code: 128 the bottom line, 136 the top line.
    double rowOf(int position) const { return rows[4] - (position - 128) * space / 2.0; }
    // A head at x (its centre); returns its left x.
    int head(int x, int position)
    {
        const double y = rowOf(position);
        ellipse(x, y, 0.6 * space, 0.45 * space);
        TRect16 zone;
        SetRect16(zone, x - int(0.6 * space), int(y - 0.45 * space), 0, int(y + 0.45 * space) + 1);
        zones.push_back(zone);
        positions.push_back(std::int16_t(position));
        return zone.left;
    }
    // An accidental glyph whose black box ends `gap` spaces before x, on the row of the position; its
    // left x.
    int accidental(BYTE c, int x, int position, double gap = 0.25)
    {
        const QRectF box = glyphBox(c, space);
        const double left = x - gap * space - box.width();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::black);
        vl::MusicFont::instance().draw(painter, QPointF(left - box.left(), rowOf(position)), &c, 1,
                                       4.0 * space);
        return int(left);
    }
};

struct Found
{
    std::vector<std::int16_t> codes;
    std::vector<TRect16> rects;
    int result = 0;
};

Found search(const ChordPage& page, int count = -1)
{
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page.drawn(), 300);
    const TStaveRecord record = vl::test::staveFromRows(page.rows, kStaveLeft, kStaveRight);
    std::vector<std::int16_t> P(std::size_t(ProjectionCapacity(recognizer.GetRunLengthImage())));
    Found f;
    f.rects = page.zones;
    f.codes = page.positions;
    const int n = count < 0 ? int(f.codes.size()) : count;
    f.result = FindChordAccidentals(recognizer, f.rects.data(), f.codes.data(), n, P.data(), record);
    return f;
}

const char* nameOf(int code)
{
    switch (code) {
    case kAccNatural:
        return "natural";
    case kAccFlat:
        return "flat";
    case kAccDoubleFlat:
        return "double flat";
    case kAccSharp:
        return "sharp";
    case kAccDoubleSharp:
        return "double sharp";
    default:
        return "none";
    }
}

} // namespace

TEST(ChordAccidentals, DoubleSharpPointsBecomeAScore)
{
    const int cases[][2] = {{0, 0}, {17, 0}, {18, 818}, {20, 909}, {22, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(DoubleSharpScoreOfPoints(c[0]), c[1]) << c[0];
}

TEST(ChordAccidentals, DrawnSignsInFrontOfSingleHeads)
{
    struct Case
    {
        const char* name;
        BYTE glyph, second; // second: a sign drawn left of the first, touching it
        int code;
    };
    const Case cases[] = {
        {"sharp", 0x72, 0, kAccSharp},
        {"natural", 0x76, 0, kAccNatural},
        {"flat", 0x74, 0, kAccFlat},
        {"double flat", 0x75, 0, kAccDoubleFlat},
        {"double sharp", 0x73, 0, kAccDoubleSharp},
        {"natural-flat", 0x74, 0x76, kAccFlat},
        {"nothing", 0, 0, 0},
    };
    int clean = 0, cleanFound = 0, degraded = 0, degradedFound = 0;
    for (const int space : {20, 14})
        for (const bool rough : {false, true})
            for (const int position : {131, 134, 128})
                for (const Case& c : cases) {
                    ChordPage page(space);
                    const int x = 500;
                    const int left = page.head(x, position);
                    if (c.glyph) {
                        const int signLeft = page.accidental(c.glyph, left, position);
                        if (c.second)
                            page.accidental(c.second, signLeft, position, 0.05);
                    }
                    if (rough)
                        page.degrade();
                    const Found f = search(page);
                    const bool right = f.codes[0] == c.code;
                    (rough ? degraded : clean) += 1;
                    (rough ? degradedFound : cleanFound) += right ? 1 : 0;
                    SCOPED_TRACE(std::string(c.name) + " space " + std::to_string(space) + " position " +
                                 std::to_string(position) + (rough ? " degraded" : ""));
                    if (!right)
                        std::printf("%s at %d, space %d%s: found %s\n", c.name, position, space,
                                    rough ? " degraded" : "", nameOf(f.codes[0]));
                    EXPECT_EQ(f.result, f.codes[0] != 0 ? 1 : 0);
                    // A double flat may lose its left half; no sign is ever taken for another.
                    const bool halfDoubleFlat = c.code == kAccDoubleFlat && f.codes[0] == kAccFlat;
                    if (c.code == 0 || (!rough && c.code != kAccDoubleFlat)) {
                        EXPECT_EQ(f.codes[0], c.code);
                    } else {
                        EXPECT_TRUE(right || f.codes[0] == 0 || halfDoubleFlat) << nameOf(f.codes[0]);
                    }
                    if (f.codes[0] != 0) {
                        // The rectangle lies in front of the head, on its row.
                        EXPECT_LT(f.rects[0].right, left + 2);
                        EXPECT_GT(f.rects[0].left, left - 3 * space);
                        EXPECT_LT(f.rects[0].top, int(page.rowOf(position)));
                        EXPECT_GT(f.rects[0].bottom, int(page.rowOf(position)));
                    }
                }
    std::printf("accidentals right: clean %d of %d, degraded %d of %d\n", cleanFound, clean, degradedFound,
                degraded);
    EXPECT_GE(cleanFound, clean - 1);
    EXPECT_GE(4 * degradedFound, 3 * degraded);
}

TEST(ChordAccidentals, HeadsAThirdApartWithStaggeredSigns)
{
    for (const int space : {20, 14}) {
        SCOPED_TRACE(space);
        ChordPage page(space);
        const int lowerLeft = page.head(500, 130);
        page.head(500, 132);
        // The upper head's sharp stands next to the heads, the lower one's left of it.
        const int upperSign = page.accidental(0x72, lowerLeft, 132);
        page.accidental(0x72, upperSign, 130, 0.15);
        const Found f = search(page);
        EXPECT_EQ(f.result, 1);
        EXPECT_EQ(f.codes[0], kAccSharp);
        EXPECT_EQ(f.codes[1], kAccSharp);
        // Each head keeps its own sign: the first sign found for the lower head is the upper head's,
        // whose score wins; the lower head searches again left of it.
        EXPECT_LT(f.rects[0].right, f.rects[1].left + space / 2);
        EXPECT_LE(OverlapPerMille(f.rects[0], f.rects[1]), 500);
    }
}

TEST(ChordAccidentals, DegenerateStavesZonesOffThePageAndLargeChords)
{
    ChordPage page(20);
    const int left = page.head(500, 131);
    page.accidental(0x72, left, 131);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page.drawn(), 300);
    std::vector<std::int16_t> P(std::size_t(ProjectionCapacity(recognizer.GetRunLengthImage())));
    const TStaveRecord stave = vl::test::staveFromRows(page.rows, kStaveLeft, kStaveRight);

    // No lines, or all lines on one row: nothing is searched.
    for (const std::vector<int>& rows : {std::vector<int>{}, std::vector<int>{200, 200, 200, 200, 200}}) {
        TRect16 zone = page.zones[0];
        std::int16_t code = 131;
        EXPECT_EQ(FindChordAccidentals(recognizer, &zone, &code, 1, P.data(),
                                       vl::test::staveFromRows(rows, kStaveLeft, kStaveRight)),
                  0);
        EXPECT_EQ(code, 0);
    }
    // Zones beyond each edge of the page.
    const TRect16 off[] = {R(-60, 180, 0, 200), R(5, 180, 0, 200), R(900, 180, 0, 200), R(500, -40, 0, -20),
                           R(500, 600, 0, 620)};
    for (const TRect16& z : off) {
        TRect16 zone = z;
        std::int16_t code = 131;
        EXPECT_EQ(FindChordAccidentals(recognizer, &zone, &code, 1, P.data(), stave), 0);
        EXPECT_EQ(code, 0);
    }
    // A chord of 20 heads: the first 16 are searched, the rest get no accidental.
    std::vector<TRect16> zones(20, page.zones[0]);
    std::vector<std::int16_t> codes(20, 131);
    EXPECT_EQ(FindChordAccidentals(recognizer, zones.data(), codes.data(), 20, P.data(), stave), 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(codes[std::size_t(i)], 131) << i;
    for (int i = 16; i < 20; ++i)
        EXPECT_EQ(codes[std::size_t(i)], 0) << i;
}

TEST(ChordAccidentals, ChoiceBetweenTheCandidatesOfAHead)
{
    // A page with one tall stroke at x 80..83: a flat and a sharp whose boxes it fills are one sign.
    vl::test::DrawnPage page(100, 100);
    page.fill(80, 10, 83, 90);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    std::vector<std::int16_t> P(std::size_t(ProjectionCapacity(recognizer.GetRunLengthImage())));
    struct Case
    {
        int sharpScore, sharpCode, flatScore, flatCode, doubleSharpScore;
        TRect16 sharpRect, flatRect;
        int decided; // 0: no decision
    };
    const TRect16 apart = R(60, 20, 70, 60), flatBox = R(20, 20, 30, 60), tall = R(78, 20, 85, 60);
    const Case cases[] = {
        {400, kAccSharp, 300, kAccFlat, 0, apart, flatBox, kAccSharp},
        {300, kAccNatural, 400, kAccFlat, 0, apart, flatBox, kAccFlat},
        {300, kAccSharp, 300, kAccFlat, 0, apart, flatBox, kAccSharp}, // equal and nonzero
        {0, kAccSharp, 0, 0, 0, apart, flatBox, 0},                    // equal and zero
        {200, kAccSharp, 900, kAccFlat, 818, apart, flatBox, kAccDoubleSharp},
        {0, kAccSharp, 500, kAccDoubleFlat, 0, apart, flatBox, kAccDoubleFlat},
        {200, kAccNatural, 900, kAccFlat, 0, tall, tall, kAccNatural}, // the flat is part of the natural
    };
    for (const Case& c : cases) {
        TAccidentalSlot slot;
        slot.sharpOrNatural = {c.sharpRect, c.sharpCode, c.sharpScore};
        slot.flat = {c.flatRect, c.flatCode, c.flatScore};
        slot.doubleSharp = {apart, c.doubleSharpScore ? kAccDoubleSharp : 0, c.doubleSharpScore};
        const bool decided = ChooseAccidental(recognizer.GetRunLengthImage(), slot, P.data());
        EXPECT_EQ(decided, c.decided != 0) << c.decided;
        EXPECT_EQ(slot.decidedCode, c.decided);
    }
}
