// Chord diagrams drawn into images: where the grid, marks, barres, label and name leave ink, what bad
// records draw, and that drawing never changes the chord.

#include "render/GuitarChordChunkDrawer.h"
#include "score/records/GuitarChunkData.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/DcStateProbe.h"

#include <QPainter>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using vl::test::Canvas;
using vl::test::inked;

namespace {

// Draws chord records through CGuitarChordChunkDrawer into small in-memory images and checks where
// ink lands, which line positions come back, and that the record and the device context keep their
// state. chord() packs a record, draw() renders it at a fixed anchor, and inkIn() tells whether a
// rectangle holds a non-white pixel. The rectangles are built from the lengths at size 100 and
// scale 100, the same numbers the first test pins, so a change of spacing there means the
// constants must follow. Later tests cover fonts, a picture for the eye and the splitting of names
// into runs.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kGreen = RGB(0, 160, 0);
// The anchor is the grid's horizontal centre and its last fret line. With 6 strings and 5 fret
// lines the grid spans x 105 to 195 and y 120 to 200, well inside the 320 by 300 canvas.
constexpr int kX = 150, kY = 200;

// At size 100 and scale 100 in percent units: strings 18 apart, frets 20, nut 3, hairlines, marks of
// radius 5 standing 12 above the nut.
constexpr int S = 18, F = 20;

// Bold at scale 100 and kind 0, which by the font test's figures means height -10 and weight 700.
LOGFONT nameFont()
{
    LOGFONT lf;
    MakeChordDiagramFont(&lf, "Arial", true, false, 100, 0);
    return lf;
}

// Each entry pairs a string index, counted from 0, with its 16-bit word. In these words the low
// nibble is the fret row and 0x10 and 0x20 are the mark bits; 0x80 adds a barre with its row in
// bits 8 to 11 and its last string in bits 12 to 15. So 0x5180 on string 1 is a barre over strings
// 1 to 5 at fret 1.
CGuitarChunkData chord(int strings, int frets, int firstFret, std::vector<std::pair<int, int>> entries = {})
{
    CGuitarChunkData c;
    // Strings take the high nibble and frets the low one: 6 and 5 give 0x65. A count above 15
    // would not fit its nibble.
    c.diagramSize = static_cast<std::uint8_t>(strings << 4 | frets);
    c.position = static_cast<std::uint8_t>(firstFret);
    // A string named twice keeps its last word, and the index is not checked here, so callers must
    // stay within the strings array.
    for (auto [s, e] : entries)
        c.strings[static_cast<size_t>(s)] = static_cast<std::uint16_t>(e);
    return c;
}

// Sixteen slots are one more than the 15 lines a nibble can count, so the tail past the last line
// can be examined even for the largest diagram.
struct Drawn
{
    QImage image;
    int xs[16];
    int ys[16];
};

// Mode 0 puts the name above the diagram, mode 1 leaves it out and mode 2 draws the name without
// the grid. Each call has its own canvas and drawer, so two results can be compared pixel by
// pixel.
Drawn draw(const CGuitarChunkData& data, int mode, signed char state = 0, int unit = 0,
           const char* name = "Am7")
{
    Canvas cv(320, 300);
    Drawn out;
    // Filled with -1 so that a slot the drawer never wrote can be told from a grid line.
    std::fill(std::begin(out.xs), std::end(out.xs), -1);
    std::fill(std::begin(out.ys), std::end(out.ys), -1);
    // The drawer's own colour differs from the two passed to DrawDiagram, which lets the colour
    // test see which one the state chose.
    CGuitarChordChunkDrawer drawer(&data, name, nameFont(), kGreen);
    // The unit has to be set before drawing, since the lengths depend on it.
    drawer.SetUnit(unit);
    drawer.DrawDiagram(&cv.dc, kX, kY, 100, 100.0, out.xs, out.ys, kRed, kBlue, state, mode);
    out.image = cv.done();
    return out;
}

bool inkIn(const QImage& img, const QRect& r)
{
    // QRect's right and bottom are the last column and row inside it, hence the inclusive bounds.
    // Areas may run off the canvas, as kBelowGrid does down to y 301; valid() skips those pixels.
    // The mask drops the alpha byte, so opaque white counts as paper.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.valid(x, y) && (img.pixel(x, y) & 0xffffff) != 0xffffff)
                return true;
    return false;
}

// Marks of the 6-string, 5-fret diagram at (kX, kY): x0 105, nut at 120.
constexpr int X0 = kX - 5 * S / 2, Y0 = kY - 4 * F;
QRect markAbove(int s)
{
    // The mark's centre is at Y0 - 12 + 1 = 109, and the square reaches 4 to each side, y 105 to
    // 113, staying clear of the nut that starts at y 117.
    return QRect(X0 + s * S - 4, Y0 - 12 + 1 - 4, 9, 9);
}
// Beside the string line, inside the dot.
QRect dotAt(int s, int fret)
{
    // A dot sits midway between two fret lines: fret 1 gives 121 + 9 = 130 and fret 2 gives 121 +
    // 29 = 150. The cast truncates.
    const int cy = Y0 + 1 + static_cast<int>((fret - 0.5) * F - 0.5);
    // Starting 2 to the right of the string keeps the string line itself from counting as a dot.
    return QRect(X0 + s * S + 2, cy - 2, 3, 5);
}
// Begins 4 to the right of the sixth string, so grid ink cannot pass for a label.
const QRect kLabelArea(X0 + 5 * S + 4, Y0 - 30, 100, 60);
// Ends at y 100, above the marks, whose radius of 5 around 109 reaches up to about 104. A cross or
// circle therefore does not count as a name.
const QRect kNameAbove(0, 30, 320, Y0 - 12 - 5 - 2 - 30);
const QRect kBelowGrid(0, kY + 2, 320, 100);

} // namespace

TEST(GuitarChordDrawer, LengthsFollowSizeScaleAndUnit)
{
    const CGuitarChunkData c;
    CGuitarChordChunkDrawer drawer(&c, "", nameFont(), 0);
    // Scale 100 is the baseline. At scale 1000 the spacings and nut grow tenfold, while the line
    // width becomes 5 and the cross's extra drops to 0, so those two do not simply scale.
    auto l = drawer.ComputeLengths(100, 100.0);
    EXPECT_EQ(std::tie(l.stringSpacing, l.fretSpacing, l.nut, l.lineWidth, l.crossExtra, l.markRadius,
                       l.markHeight, l.markShift),
              std::make_tuple(18, 20, 3, 1, 1, 5, 12, 1));
    l = drawer.ComputeLengths(100, 1000.0);
    EXPECT_EQ(std::tie(l.stringSpacing, l.fretSpacing, l.nut, l.lineWidth, l.crossExtra),
              std::make_tuple(180, 200, 30, 5, 0));
    drawer.SetUnit(1); // centimetres in points
    // Fractions are cut, not rounded: 20 * 28.35 / 10 is 56.7 and the fret spacing comes out as
    // 56.
    l = drawer.ComputeLengths(100, 10.0);
    EXPECT_EQ(l.stringSpacing, 51); // 18 * 28.35 / 10
    EXPECT_EQ(l.fretSpacing, 56);
    // A unit with no conversion yields zero spacings, which goes with the blank picture
    // NothingForOtherModesAndUnits expects for unit 2.
    drawer.SetUnit(2);
    l = drawer.ComputeLengths(100, 100.0);
    EXPECT_EQ(l.stringSpacing, 0);
    EXPECT_EQ(l.fretSpacing, 0);
}

TEST(GuitarChordDrawer, InkWhereTheRecordSaysAndNowhereElse)
{
    struct Region
    {
        const char* what;
        QRect rect;
        bool inked;
    };
    struct Case
    {
        const char* what;
        CGuitarChunkData chord;
        int mode;
        std::vector<Region> regions;
    };
    // Rectangles for strings lie between fret lines and those for fret lines lie between strings,
    // so one line's ink cannot stand in for another's. The mode 2 case uses first fret 5 so that a
    // label drawn by mistake would show in its empty region too.
    const Case cases[] = {
        {"counts 0 and 0 drawn as 6 by 5, no label at first fret 0",
         chord(0, 0, 0),
         1,
         {{"first string", QRect(X0, Y0 + 5, 1, 10), true},
          {"sixth string", QRect(X0 + 5 * S, Y0 + 5, 1, 10), true},
          {"seventh string", QRect(X0 + 6 * S, Y0 + 5, 1, 10), false},
          {"last fret line", QRect(X0 + 5, kY, 5, 1), true},
          {"nut", QRect(X0 + 5, Y0 - 3, 5, 3), true},
          {"label", kLabelArea, false},
          {"name", kNameAbove, false}}},
        {"first fret 1: no label", chord(6, 5, 1), 1, {{"label", kLabelArea, false}}},
        {"first fret 5: label beside the top fret", chord(6, 5, 5), 1, {{"label", kLabelArea, true}}},
        {"open, muted and fretted strings",
         chord(6, 5, 1, {{0, 0x20}, {1, 0x10}, {2, 0x12}, {3, 0x11}, {4, 0x00}}),
         1,
         {{"cross on 0", markAbove(0), true},
          {"circle on 1", markAbove(1), true},
          {"no mark on 2 above", markAbove(2), false},
          {"dot on 2 at fret 2", dotAt(2, 2), true},
          {"dot on 3 at fret 1", dotAt(3, 1), true},
          {"nothing on 4", markAbove(4), false},
          {"nothing on 4 at fret 1", dotAt(4, 1), false}}},
        {"name above in mode 0",
         chord(6, 5, 1),
         0,
         {{"name", kNameAbove, true}, {"below", kBelowGrid, false}}},
        {"mode 2: the name below, no grid",
         chord(6, 5, 5),
         2,
         {{"grid", QRect(0, 0, 320, kY - 40), false}, {"name", QRect(0, kY - 40, 320, 60), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied before drawing so the bytes can be compared afterwards: defaults such as 6 by 5
        // must be applied while drawing and not written back into the record.
        const CGuitarChunkData before = c.chord;
        const Drawn d = draw(c.chord, c.mode);
        for (const Region& r : c.regions)
            EXPECT_EQ(inkIn(d.image, r.rect), r.inked) << r.what;
        EXPECT_EQ(std::memcmp(&before, &c.chord, sizeof before), 0);
    }
}

// Five frets means five fret lines and so four rows between them, which is why 0x15, a mark at
// fret 5, is already off the diagram. In 0x9280 the end string 9 is cut to 5, the last index of
// six strings, while ends 2 and 3 on a barre starting at string 3 leave nothing to span.
TEST(GuitarChordDrawer, BadRecordsDrawLikeTheirSoundParts)
{
    // The second of each pair is what the first must look like.
    const std::pair<CGuitarChunkData, CGuitarChunkData> pairs[] = {
        // A barre whose end lies past the last string ends there.
        {chord(6, 5, 1, {{1, 0x9280}}), chord(6, 5, 1, {{1, 0x5280}})},
        // A barre ending on or before its start draws nothing.
        {chord(6, 5, 1, {{3, 0x2180}}), chord(6, 5, 1)},
        {chord(6, 5, 1, {{3, 0x3180}}), chord(6, 5, 1)},
        // Marks and barres on rows the diagram does not show are left out.
        {chord(6, 5, 1, {{2, 0x17}, {0, 0x5780}}), chord(6, 5, 1)},
        {chord(6, 5, 1, {{2, 0x15}}), chord(6, 5, 1)},
        // Both mark bits: no mark kind.
        {chord(6, 5, 1, {{2, 0x31}}), chord(6, 5, 1)},
        // The size byte's counts of 0 are the defaults.
        {chord(0, 5, 1), chord(6, 5, 1)},
        {chord(6, 0, 1), chord(6, 5, 1)},
    };
    for (size_t i = 0; i < std::size(pairs); ++i) {
        SCOPED_TRACE(i);
        // Whole images are compared, so a bad entry that moved the name in mode 0 would fail as
        // surely as one that left a stray mark.
        for (int mode : {0, 1})
            EXPECT_EQ(draw(pairs[i].first, mode).image, draw(pairs[i].second, mode).image);
    }
}

TEST(GuitarChordDrawer, BarreArcSpansItsStrings)
{
    // Strings 1 to 5 at fret 1: the arc rises from half a fret above fret 1 by a quarter of its width.
    const QImage plain = draw(chord(6, 5, 1), 1).image;
    const QImage barre = draw(chord(6, 5, 1, {{1, 0x5180}}), 1).image;
    // Grows from an empty rectangle to the bounding box of the pixels that differ, which isolates
    // the arc from the grid under it.
    QRect changed;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != barre.pixel(x, y))
                changed = changed.united(QRect(x, y, 1, 1));
    // An empty box has no meaningful edges, so the test stops here if the barre drew nothing.
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.left(), X0 + S);
    EXPECT_NEAR(changed.right(), X0 + 5 * S, 1);
    EXPECT_EQ(changed.bottom(), Y0 + F / 2);
    // The arc spans 4 * 18 = 72, a quarter of that is 18, and three quarters of 18 is 13 in whole
    // numbers. With 4 more for the arc's thickness the top is expected near 130 - 13 - 4 = 113,
    // give or take 2.
    EXPECT_NEAR(changed.top(), Y0 + F / 2 - (4 * S / 4) * 3 / 4 - 4, 2);
}

TEST(GuitarChordDrawer, NothingForOtherModesAndUnits)
{
    // Holds a label, a cross and a dot, so there is plenty that could leak into a picture that
    // must stay blank. The last check, in unit 1, shows that the same record does draw when unit
    // and mode are known.
    const CGuitarChunkData c = chord(6, 5, 5, {{0, 0x20}, {1, 0x11}});
    EXPECT_TRUE(inked(draw(c, 3).image).empty());
    EXPECT_TRUE(inked(draw(c, -1).image).empty());
    EXPECT_TRUE(inked(draw(c, 0, 0, 2).image).empty());
    EXPECT_FALSE(inked(draw(c, 0, 0, 1).image).empty());
}

TEST(GuitarChordDrawer, OutputsAreTheGridLines)
{
    struct Case
    {
        int strings, frets;
    };
    for (const Case& c : {Case{6, 5}, Case{4, 4}, Case{0, 0}, Case{15, 15}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.strings << "x" << c.frets);
        const Drawn d = draw(chord(c.strings, c.frets, 1), 1);
        const int n = c.strings ? c.strings : 6, f = c.frets ? c.frets : 5;
        // The grid hangs upward from the anchor: 4 strings start at 150 - 27 = 123, and 15 frets
        // start at 200 - 280 = -80. Lines above the canvas are still reported, and since those
        // positions are multiples of 20 none can be mistaken for -1.
        const int x0 = kX - static_cast<int>((n - 1) * 0.5 * S), y0 = kY - (f - 1) * F;
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ(d.xs[s], s < n ? x0 + s * S : -1) << "string " << s;
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(d.ys[k], k < f ? y0 + k * F : -1) << "fret " << k;
    }
}

// State 0 takes the first colour passed to DrawDiagram, a state with bit 8 takes the drawer's own
// colour, here also with 16 added, and -1 gives black, which is neither.
TEST(GuitarChordDrawer, TextColourFollowsTheState)
{
    // Text edges are smoothed toward the paper: the strongest ink of the texts is their colour.
    auto textColour = [](signed char state) {
        // Mode 0 with first fret 5 draws both name and label, so both text areas have ink to
        // sample.
        const QImage img = draw(chord(6, 5, 5), 0, state).image;
        // Starting from white means that missing text returns white and fails all the comparisons.
        QRgb darkest = 0xffffff;
        auto weight = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
        for (auto [x, y] : inked(img))
            if ((kNameAbove.contains(x, y) || kLabelArea.contains(x, y)) &&
                weight(img.pixel(x, y)) < weight(darkest))
                darkest = img.pixel(x, y) & 0xffffff;
        return darkest;
    };
    // COLORREF keeps red in its low byte while QRgb keeps it above green and blue, so the channels
    // are put in order before comparing. Alpha is left at zero, as in the masked pixel.
    auto rgb = [](COLORREF c) {
        return static_cast<QRgb>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    };
    EXPECT_EQ(textColour(0), rgb(kRed));
    EXPECT_EQ(textColour(8), rgb(kGreen));
    EXPECT_EQ(textColour(-1), rgb(kBlack));
    EXPECT_EQ(textColour(8 | 16), rgb(kGreen));
}

TEST(GuitarChordDrawer, CentredAndFromLeftPlaceTheDefaultGrid)
{
    const CGuitarChunkData zero; // drawn as 6 by 5
    CGuitarChordChunkDrawer drawer(&zero, "", nameFont(), 0);
    int xs[16], ys[16];
    Canvas cv(320, 300);
    // The 80-high grid is centred on y 150, giving lines from 110 to 190. DrawFromLeft keeps that
    // vertical centring but takes x as the first string.
    drawer.DrawCentred(&cv.dc, 150, 150, 100, 100.0, xs, ys, kBlack, kBlack, 0, 1);
    EXPECT_EQ(xs[0], 150 - 45);
    EXPECT_EQ(ys[0], 150 - 40);
    EXPECT_EQ(ys[4], 150 + 40);
    drawer.DrawFromLeft(&cv.dc, 100, 150, 100, 100.0, xs, ys, kBlack, kBlack, 0, 1);
    EXPECT_EQ(xs[0], 100);
    EXPECT_EQ(xs[5], 100 + 5 * S);
    EXPECT_EQ(ys[0], 150 - 40);
    // Compared with a fresh record, this shows that the counts of 0 stayed 0 although 6 by 5 was
    // drawn.
    const CGuitarChunkData cleared;
    EXPECT_EQ(std::memcmp(&zero, &cleared, sizeof zero), 0);
}

TEST(GuitarChordDrawer, LeavesTheDcAsItFoundIt)
{
    Canvas cv(320, 300);
    vl::test::DcStateProbe probe(cv.dc);
    // Taken after the probe is set up, so whatever the probe does to the context belongs to the
    // state each draw must restore.
    const auto before = vl::test::dcState(cv.dc);
    // String 1 is listed twice and ends as 0x5190, a barre and an open mark in one word.
    const CGuitarChunkData c = chord(6, 5, 5, {{0, 0x20}, {1, 0x10}, {2, 0x11}, {1, 0x5180 | 0x10}});
    CGuitarChordChunkDrawer drawer(&c, "G", nameFont(), 0);
    for (int mode : {0, 1, 2, 3}) {
        // The position arrays are optional, so null is passed for both.
        drawer.DrawDiagram(&cv.dc, kX, kY, 100, 100.0, nullptr, nullptr, kBlack, kBlack, 0, mode);
        EXPECT_EQ(vl::test::dcState(cv.dc), before) << mode;
    }
    // With no device context the call must simply return; reaching the end of the test is the
    // check.
    drawer.DrawDiagram(nullptr, kX, kY, 100, 100.0, nullptr, nullptr, kBlack, kBlack, 0, 0);
}

TEST(GuitarChordDrawer, ChordDiagramFonts)
{
    struct Case
    {
        bool bold, italic;
        int scale, kind;
        LONG height, weight;
    };
    // Heights are a base of 10, or 14 for kind 2, times scale over 100, negated and cut toward
    // zero: 14 at 55 is 7.7 and gives -7, 10 at 5 is 0.5 and gives 0. A negative scale turns the
    // height positive.
    const Case cases[] = {
        {false, false, 100, 0, -10, 0}, {true, false, 100, 2, -14, 700}, {false, true, 250, 1, -25, 0},
        {true, true, 55, 2, -7, 700},   {false, false, 5, 0, 0, 0},      {false, false, -100, 2, 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " kind " << c.kind);
        LOGFONT lf;
        // Filled with a nonzero pattern so that a field the function forgets to set shows up
        // instead of happening to be zero.
        std::memset(&lf, 0x5A, sizeof lf);
        MakeChordDiagramFont(&lf, "Times New Roman", c.bold, c.italic, c.scale, c.kind);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic ? 1 : 0);
        EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfCharSet, 0);
    }
    LOGFONT lf;
    // The name must be cut to leave room for its terminator, without which strlen would run past
    // the array.
    MakeChordDiagramFont(&lf, "A very long face name that does not fit in a LOGFONT", false, false, 100, 0);
    EXPECT_EQ(std::strlen(lf.lfFaceName), static_cast<size_t>(LF_FACESIZE - 1));
}

// Diagrams to compare by eye with printed chord charts.
TEST(GuitarChordDrawer, Specimen)
{
    Canvas cv(1400, 330);
    cv.dc.setAntialias(true);
    struct Chart
    {
        const char* name;
        CGuitarChunkData chord;
    };
    // Rows count from the chart's first fret: in the Bm7 chart, which starts at fret 2, 0x13 is
    // the third row shown. Words such as 0x5180 | 0x11 carry a barre and a dot on the same string.
    const Chart charts[] = {
        {"C", chord(6, 5, 1, {{0, 0x20}, {1, 0x13}, {2, 0x12}, {3, 0x10}, {4, 0x11}, {5, 0x10}})},
        {"F", chord(6, 5, 1, {{0, 0x5180 | 0x11}, {1, 0x13}, {2, 0x13}, {3, 0x12}, {4, 0x11}, {5, 0x11}})},
        {"Bm7", chord(6, 5, 2, {{0, 0x20}, {1, 0x4180 | 0x11}, {2, 0x13}, {3, 0x11}, {4, 0x13}, {5, 0x11}})},
        {"D7", chord(6, 5, 1, {{0, 0x20}, {1, 0x20}, {2, 0x10}, {3, 0x12}, {4, 0x11}, {5, 0x12}})},
        {"G", chord(4, 5, 1, {{0, 0x10}, {1, 0x12}, {2, 0x13}, {3, 0x12}})},
        {"Am", chord(4, 4, 5, {{0, 0x3180 | 0x11}, {1, 0x10}, {2, 0x10}, {3, 0x13}})},
        {"F#m7(b5)", chord(6, 5, 1, {{0, 0x12}, {1, 0x10}, {2, 0x12}, {3, 0x12}, {4, 0x11}, {5, 0x20}})},
    };
    int x = 80;
    for (const Chart& c : charts) {
        CGuitarChordChunkDrawer drawer(&c.chord, c.name, nameFont(), kBlack);
        // Seven charts 190 apart put the last anchor at x 1220 on a canvas 1400 wide; adding a
        // chart means widening the canvas. State 8 draws the texts in the drawer's colour.
        drawer.DrawDiagram(&cv.dc, x, 250, 150, 100.0, nullptr, nullptr, kBlack, kBlack, 8, 0);
        x += 190;
    }
    const QImage img = cv.done();
    EXPECT_FALSE(inked(img).empty());
    EXPECT_TRUE(img.save(QString::fromStdString(vl::test::picturePath("chord-diagrams.png"))));
}

TEST(GuitarChordDrawer, NamesTakeSharpsAndFlatsFromTheMusicFont)
{
    // Each run as text in quotes, or # and b for the music font's sharp and flat.
    const auto describe = [](const std::string& name) {
        // An empty text run would print as a pair of quotes, so the expected strings also rule out
        // empty runs before, between or after accidentals.
        std::string out;
        for (const CGuitarChordChunkDrawer::NameRun& run : CGuitarChordChunkDrawer::SplitName(name))
            out += run.accidental == CGuitarChordChunkDrawer::kSharpCode  ? "#"
                   : run.accidental == CGuitarChordChunkDrawer::kFlatCode ? "b"
                                                                          : "'" + run.text + "'";
        return out;
    };
    // A capital B is a note letter and stays text, while the lower-case b becomes a flat after a
    // note, as in Absus4, or before a degree, as in (b5). An empty name yields no runs at all.
    const struct
    {
        const char* name;
        const char* runs;
    } cases[] = {
        {"C", "'C'"},
        {"F#m7", "'F'#'m7'"},
        {"Bbmaj7", "'B'b'maj7'"},
        {"Ebm7(b5)", "'E'b'm7('b'5)'"},
        {"C7#9", "'C7'#'9'"},
        {"Cadd9/Bb", "'Cadd9/B'b"},
        {"Cdim", "'Cdim'"},
        {"Absus4", "'A'b'sus4'"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.name), c.runs) << c.name;
}
