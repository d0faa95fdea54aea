// The symbol and word painters: which glyph each draws where, what they leave out, and a page of every
// symbol on staves to look at.

#include "render/MusicGlyphMap.h"
#include "render/ScoreFontSet.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QRect>
#include <functional>
#include <gtest/gtest.h>

using vl::test::Canvas;
using vl::test::inked;

namespace {

// Staff space in pixels that paint() attaches, so expected positions can be written as multiples
// of it. The divisions in the tests are integer ones: at 12, (12 + 1) / 2 is 6 and (12 + 2) / 4 is
// 3.
constexpr int kSpace = 12;

// The smallest box around the inked pixels, built by uniting 1x1 rectangles. A picture without ink
// gives a null rectangle. QRect's right() and bottom() name the last inked column and row, not the
// ones after them.
QRect inkBox(const QImage& img)
{
    QRect r;
    for (auto [x, y] : inked(img))
        r = r.united(QRect(x, y, 1, 1));
    return r;
}

// The ink a painter leaves on a fresh canvas at staff space kSpace.
QImage paint(const std::function<void(CScoreFontSet&)>& painter, int w = 30 * kSpace, int h = 20 * kSpace)
{
    // Canvas and font set are new on each call, so no font or alignment carries over from one
    // painter to the next. The set is declared after the canvas and is therefore destroyed first,
    // while the device it was attached to still exists.
    Canvas cv(w, h);
    CScoreFontSet set;
    set.Attach(&cv.dc, kSpace);
    painter(set);
    return cv.done();
}

// One glyph of the map drawn directly in the music font.
QImage glyph(int index, int x, int y, UINT align)
{
    // The reference picture for the comparisons: index is a position in kMusicGlyphMap, not a
    // character code. Font and alignment are set here explicitly because TextOut uses whatever the
    // device holds. The length of 1 is needed since code is a single char without a terminator.
    return paint([&](CScoreFontSet& set) {
        set.SelectFont(CScoreFontSet::kMusic);
        set.GetDC()->SetTextAlign(align);
        const char code = static_cast<char>(vl::kMusicGlyphMap[index]);
        set.GetDC()->TextOut(x, y, &code, 1);
    });
}

} // namespace

// The set is never attached, so each painter has to return without touching a device. Getting
// through the calls is most of the test; the last check adds that none of them made a device
// appear.
TEST(Painters, DrawNothingWithoutADevice)
{
    CScoreFontSet set;
    set.DrawNoteHead(10, 10, 0, true, false, 2);
    set.DrawClef(1, false, 10, 10);
    set.DrawArpeggio(10, 0, 100, true);
    set.DrawMetronomeMark(10, 10, 4, 1, 120);
    set.DrawFretNumber(10, 10, 5, 2);
    set.DrawDynamic(10, 10, 8);
    set.DrawToCoda(10, 10);
    set.DrawTextCentre(10, 10, CScoreFontSet::kPlain, "x");
    EXPECT_EQ(set.GetDC(), nullptr);
}

TEST(Painters, ClefKindsWithoutASymbolDrawNothing)
{
    // Kind 11 is in neither list, because it is drawn as letters and has a test of its own.
    for (int kind : {0, 3, 5, 6, 7, 8, 9, 12}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(inked(paint([&](CScoreFontSet& s) { s.DrawClef(kind, false, 50, 100); })).empty());
    }
    // These are drawn with the flag set to true, the ones above with false.
    for (int kind : {1, 2, 4, 10})
        EXPECT_FALSE(inked(paint([&](CScoreFontSet& s) { s.DrawClef(kind, true, 50, 100); })).empty());
}

TEST(Painters, TablatureClefIsThreeLettersWhateverTheSize)
{
    const QImage big = paint([](CScoreFontSet& s) { s.DrawClef(11, false, 50, 100); });
    const QImage small = paint([](CScoreFontSet& s) { s.DrawClef(11, true, 50, 100); });
    EXPECT_EQ(big, small);
    // With kSpace 12 the letters are centred on x = 62 at y = 100, 118 and 136, so each stands one
    // and a half spaces below the one before.
    const QImage letters = paint([](CScoreFontSet& s) {
        s.DrawTextCentre(50 + kSpace, 100, CScoreFontSet::kTimesBoldItalic, "T");
        s.DrawTextCentre(50 + kSpace, 100 + 2 * kSpace - kSpace / 2, CScoreFontSet::kTimesBoldItalic, "A");
        s.DrawTextCentre(50 + kSpace, 100 + 3 * kSpace, CScoreFontSet::kTimesBoldItalic, "B");
    });
    EXPECT_EQ(big, letters);
}

// Compares each painter's picture with the same glyph put directly at a position worked out by
// hand. This pins down the glyph index, the offset and the alignment together.
TEST(Painters, NoteHeadsAndRestsStandWhereTheirGlyphIsPlaced)
{
    const int s = kSpace, x = 100, y = 100;
    struct Case
    {
        // The label is only for the failure trace. The last four fields are passed to glyph() as
        // they are.
        const char* what;
        std::function<void(CScoreFontSet&)> painter;
        int index, gx, gy;
        UINT align;
    };
    // With s = 12 and x = y = 100, the black head is right-aligned at (102, 107), the breve starts
    // at (97, 110), and the quarter rest has its baseline at 118. The tremolo below ends at 100 +
    // 6 + 24 = 130 and the one above starts at 100 - 12 - 12 = 76. Two cases fix fallbacks: an
    // unknown articulation gives glyph 0, an unknown trill accidental gives glyph 70.
    const Case cases[] = {
        {"black head, stem up", [&](CScoreFontSet& f) { f.DrawNoteHead(x, y, 0, true, false, 2); }, 13, x + 2,
         y + (s + 1) / 2 + 1, TA_BASELINE | TA_RIGHT},
        {"hollow head, stem down", [&](CScoreFontSet& f) { f.DrawNoteHead(x, y, 0, false, true, 2); }, 12, x,
         y + (s + 1) / 2 + 1, TA_BASELINE | TA_LEFT},
        {"diamond head", [&](CScoreFontSet& f) { f.DrawNoteHead(x, y, 1, false, true, 2); }, 139, x,
         y + (s + 1) / 2 + 1, TA_BASELINE | TA_LEFT},
        {"breve", [&](CScoreFontSet& f) { f.DrawLongNoteHead(x, y, 1, false); }, 10, x - s / 4,
         y + (s + 1) / 2 + (s + 2) / 4 + 1, TA_BASELINE | TA_LEFT},
        {"whole rest", [&](CScoreFontSet& f) { f.DrawRest(x, y, 2); }, 44, x, y - s, TA_BASELINE | TA_LEFT},
        {"half rest", [&](CScoreFontSet& f) { f.DrawRest(x, y, 3); }, 45, x, y, TA_BASELINE | TA_LEFT},
        {"quarter rest", [&](CScoreFontSet& f) { f.DrawRest(x, y, 4); }, 46, x, y + s / 2 + s,
         TA_BASELINE | TA_LEFT},
        {"128th rest", [&](CScoreFontSet& f) { f.DrawRest(x, y, 9); }, 51, x, y + 2 * s,
         TA_BASELINE | TA_LEFT},
        {"flags down", [&](CScoreFontSet& f) { f.DrawFlags(x, y, 2, true); }, 20, x, y + 3 * s,
         TA_BOTTOM | TA_LEFT},
        {"small sharp, right", [&](CScoreFontSet& f) { f.DrawSmallAccidental(x, y, 0x80, true); }, 95, x, y,
         TA_BASELINE | TA_RIGHT},
        {"trill with flat", [&](CScoreFontSet& f) { f.DrawTrillAccidental(x, y, 0x20); }, 72, x, y + s / 2,
         TA_BASELINE | TA_LEFT},
        {"trill, unknown accidental", [&](CScoreFontSet& f) { f.DrawTrillAccidental(x, y, 0x44); }, 70, x,
         y + s / 2, TA_BASELINE | TA_LEFT},
        {"unknown articulation", [&](CScoreFontSet& f) { f.DrawArticulation(x, y, 42, false); }, 0, x, y,
         TA_BASELINE | TA_CENTER},
        {"fermata above", [&](CScoreFontSet& f) { f.DrawArticulation(x, y, 9, true); }, 68, x, y,
         TA_BASELINE | TA_CENTER},
        {"cut time", [&](CScoreFontSet& f) { f.DrawTimeSignature(x, y, 2, 0); }, 42, x, y + s,
         TA_BASELINE | TA_CENTER},
        {"common time", [&](CScoreFontSet& f) { f.DrawTimeSignature(x, y, 3, 0); }, 41, x, y + s,
         TA_BASELINE | TA_CENTER},
        {"pedal up", [&](CScoreFontSet& f) { f.DrawPedalMark(x, y, 1); }, 115, x, y + s,
         TA_BASELINE | TA_LEFT},
        {"rehearsal, second style", [&](CScoreFontSet& f) { f.DrawRehearsalGlyph(x, y, 3, true); }, 132, x,
         y + s, TA_BASELINE | TA_LEFT},
        {"tremolo below", [&](CScoreFontSet& f) { f.DrawStemMark(x, y, 2, true); }, 75, x, y + s / 2 + 2 * s,
         TA_BOTTOM | TA_CENTER},
        {"tremolo above", [&](CScoreFontSet& f) { f.DrawStemMark(x, y, 3, false); }, 76, x,
         y - 2 * (s / 2) - s, TA_TOP | TA_CENTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole pictures are compared, so an extra or shifted pixel anywhere fails the case.
        EXPECT_EQ(paint(c.painter), glyph(c.index, c.gx, c.gy, c.align));
    }
}

TEST(Painters, TimeSignatureNumbersStandTwoSpacesApart)
{
    const QImage sig = paint([](CScoreFontSet& s) { s.DrawTimeSignature(100, 100, 6, 8); });
    // The upper number has its baseline at 100 and the lower one at 100 + 24 = 124, both centred
    // on the same x.
    const QImage six = glyph(6, 100, 100, TA_BASELINE | TA_CENTER);
    const QImage eight = glyph(8, 100, 100 + 2 * kSpace, TA_BASELINE | TA_CENTER);
    // The counts add up only if the two numbers share no pixel. The box check then fixes where
    // they stand.
    EXPECT_EQ(inked(sig).size(), inked(six).size() + inked(eight).size());
    EXPECT_EQ(inkBox(sig), inkBox(six).united(inkBox(eight)));
}

// Codes outside what a painter knows leave the page blank, unlike the articulation and trill
// fallbacks above. Rest 10 lies just past 9, the last one the page of symbols draws, and a trill
// wave of length 0 has no elements.
TEST(Painters, UnknownCodesDrawNothing)
{
    EXPECT_TRUE(inked(paint([](CScoreFontSet& s) { s.DrawAccidental(50, 50, 0x40, false); })).empty());
    EXPECT_TRUE(inked(paint([](CScoreFontSet& s) { s.DrawRest(50, 50, 10); })).empty());
    EXPECT_TRUE(inked(paint([](CScoreFontSet& s) { s.DrawDynamic(50, 50, 2); })).empty());
    EXPECT_TRUE(inked(paint([](CScoreFontSet& s) { s.DrawDynamic(50, 50, 16); })).empty());
    EXPECT_TRUE(inked(paint([](CScoreFontSet& s) { s.DrawTempoChangeWord(50, 50, 5); })).empty());
    EXPECT_TRUE(inked(paint([](CScoreFontSet& s) { s.DrawTempoWord(50, 50, 10); })).empty());
    EXPECT_TRUE(inked(paint([](CScoreFontSet& s) { s.DrawTrillWave(50, 50, 0); })).empty());
}

TEST(Painters, WordsByKindAreTheWordsAsText)
{
    // The slot is the font the word is expected in, so a right word in a wrong font fails too.
    struct Case
    {
        std::function<void(CScoreFontSet&)> painter;
        int slot;
        const char* word;
    };
    const Case cases[] = {
        {[](CScoreFontSet& s) { s.DrawDynamic(40, 100, 12); }, CScoreFontSet::kDynamics, "sfz"},
        {[](CScoreFontSet& s) { s.DrawDynamic(40, 100, 11); }, CScoreFontSet::kDynamics, "sf"},
        {[](CScoreFontSet& s) { s.DrawHairpinWord(40, 100, false); }, CScoreFontSet::kDynamics,
         "decrescendo"},
        {[](CScoreFontSet& s) { s.DrawTempoWord(40, 100, 9); }, CScoreFontSet::kTempo, "a tempo"},
        {[](CScoreFontSet& s) { s.DrawTempoChangeWord(40, 100, 9); }, CScoreFontSet::kTempo, "rit."},
        {[](CScoreFontSet& s) { s.DrawOttavaWord(40, 100, false); }, CScoreFontSet::kOctava, "8vb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // The word painters put the baseline half a space below the y they are given: 100 becomes
        // 106.
        const QImage text =
            paint([&](CScoreFontSet& s) { s.DrawTextLeft(40, 100 + kSpace / 2, c.slot, c.word); });
        // Without this check, two blank pictures would count as equal and the case would pass.
        EXPECT_FALSE(inked(text).empty());
        EXPECT_EQ(paint(c.painter), text);
    }
    // Without document settings the words are in bold italic Times New Roman.
    EXPECT_EQ(paint([](CScoreFontSet& s) { s.DrawDynamic(40, 100, 8); }), paint([](CScoreFontSet& s) {
                  s.DrawTextLeft(40, 100 + kSpace / 2, CScoreFontSet::kTimesBoldItalic, "f");
              }));
}

TEST(Painters, TrillWaveCountsWholeElements)
{
    // This canvas only serves to measure one wave element in the music font at the same staff
    // space that paint() uses. The lengths below are built from that width.
    Canvas probe(10, 10);
    CScoreFontSet set;
    set.Attach(&probe.dc, kSpace);
    set.SelectFont(CScoreFontSet::kMusic);
    const char element = static_cast<char>(vl::kMusicGlyphMap[94]);
    const int w = probe.dc.GetTextExtent(&element, 1).cx;
    // A width of 0 would turn the lengths below into 0 and -1, so the test stops here.
    ASSERT_GT(w, 0);
    const std::string three(3, element);
    const QImage direct = paint([&](CScoreFontSet& s) {
        s.SelectFont(CScoreFontSet::kMusic);
        s.GetDC()->SetTextAlign(TA_BASELINE | TA_LEFT);
        s.GetDC()->TextOut(20, 100, three.data(), 3);
    });
    // Both lengths must give exactly three elements. With w = 10 they are 25 and 34: two and a
    // half elements go up to three, and just under three and a half go down to three.
    EXPECT_EQ(paint([&](CScoreFontSet& s) { s.DrawTrillWave(20, 100, 5 * w / 2); }), direct);
    EXPECT_EQ(paint([&](CScoreFontSet& s) { s.DrawTrillWave(20, 100, 3 * w + w / 2 - 1); }), direct);
}

TEST(Painters, ArpeggioCoversItsRangeAndPointsDown)
{
    const int top = 60, bottom = 160, x = 100;
    const QImage plain = paint([&](CScoreFontSet& s) { s.DrawArpeggio(x, top, bottom, false); });
    const QImage arrow = paint([&](CScoreFontSet& s) { s.DrawArpeggio(x, top, bottom, true); });
    const QRect box = inkBox(plain);
    // The line may start or end up to one space short of its range, here at 72 and 148 at the
    // latest. Its ink lies to the left of x, with one pixel of tolerance.
    EXPECT_LE(box.top(), top + kSpace);
    EXPECT_GE(box.bottom(), bottom - kSpace);
    EXPECT_LE(box.right(), x + 1);
    EXPECT_GT(inkBox(arrow).bottom(), box.bottom()); // the head hangs below the last element
}

TEST(Painters, FretNumbersCentreOnTheirLineAndHaloCoversThem)
{
    // The last argument is the halo: 0 draws the number alone, 3 adds the halo around it.
    const QImage number = paint([](CScoreFontSet& s) { s.DrawFretNumber(100, 100, 12, 0); });
    const QImage halo = paint([](CScoreFontSet& s) { s.DrawFretNumber(100, 100, 12, 3); });
    const QRect n = inkBox(number), h = inkBox(halo);
    EXPECT_NEAR(n.center().y(), 100, 2);
    EXPECT_NEAR(n.center().x(), 100, 2);
    // contains() also accepts equal boxes, so the width check after it is what shows that the halo
    // reaches beyond the number.
    EXPECT_TRUE(h.contains(n)) << "halo must cover the number";
    EXPECT_GT(h.width(), n.width());
}

TEST(Painters, MetronomeMarkSitsOnItsLine)
{
    for (int beat : {2, 3, 4, 5, 7, 11}) {
        SCOPED_TRACE(beat);
        const QImage img = paint([&](CScoreFontSet& s) { s.DrawMetronomeMark(30, 100, beat, 1, 96); });
        const QRect box = inkBox(img);
        EXPECT_NEAR(box.left(), 30, 1);
        // bottom() is the last inked row, so adding 1 gives the lower edge of the ink, which
        // should lie on the line y = 100.
        EXPECT_NEAR(box.bottom() + 1, 100, 2);
    }
}

TEST(Painters, ToCodaEndsTheWordsWhereTheSignBegins)
{
    const QImage img = paint([](CScoreFontSet& s) { s.DrawToCoda(200, 100); });
    const QImage words =
        paint([](CScoreFontSet& s) { s.DrawTextRight(200, 100, CScoreFontSet::kCoda, "To Coda"); });
    // The words alone end before x = 200, so ink more than a space to the right of it in the full
    // picture has to come from the sign.
    EXPECT_LT(inkBox(words).right(), 200);
    EXPECT_GT(inkBox(img).right(), 200 + kSpace);
}

// Every painter on staves, to compare by eye with engraved music.
TEST(Painters, PageOfSymbols)
{
    const int s = 14, w = 60 * s, h = 40 * s;
    Canvas cv(w, h);
    // Smoothing is for the eye only; nothing on this page is compared pixel by pixel.
    cv.dc.setAntialias(true);
    CScoreFontSet set;
    set.Attach(&cv.dc, s);
    // A GDI pen of width 0 is one pixel wide.
    CPen staffPen(PS_SOLID, 0, RGB(0, 0, 0));
    cv.dc.SelectObject(&staffPen);
    auto staff = [&](int top) {
        for (int i = 0; i < 5; ++i) {
            cv.dc.MoveTo(s, top + i * s);
            cv.dc.LineTo(w - s, top + i * s);
        }
    };
    // Rectangle fills with the selected brush, and the stems are drawn as narrow rectangles.
    CBrush black(RGB(0, 0, 0));
    cv.dc.SelectObject(&black);
    // Taking the smaller and larger y lets callers give the head first for stems in both
    // directions.
    auto stem = [&](int x, int y0, int y1) { cv.dc.Rectangle(x, std::min(y0, y1), x + 2, std::max(y0, y1)); };
    // y of a step: top line 32776 at top.
    auto Y = [&](int top, int step) { return top + (32776 - step) * s / 2; };

    int top = 4 * s;
    staff(top);
    // A step is half a space, 7 pixels here, and larger steps stand higher. The lines of a staff
    // are the even steps from 32776 at the top to 32768 at the bottom, so 32770 is the second line
    // from below: 56 + 6 * 7 = 98.
    set.DrawClef(1, false, 2 * s, Y(top, 32770));
    set.DrawTimeSignature(7 * s, Y(top, 32772), 3, 4);
    set.DrawAccidental(10 * s, Y(top, 32776), 0x80, false);
    int x = 13 * s;
    // Quarter with stem up, eighth with flag, half, whole, dotted quarter, stem down sixteenth.
    set.DrawNoteHead(x, Y(top, 32770), 0, true, false, 2);
    // Full-size notes on this page get stems of seven steps, three and a half spaces.
    stem(x, Y(top, 32770), Y(top, 32777));
    x += 3 * s;
    set.DrawNoteHead(x, Y(top, 32772), 0, true, false, 2);
    stem(x, Y(top, 32772), Y(top, 32779));
    // Flags are placed at the free end of the stem, not at the head, so this step must match the
    // stem's end.
    set.DrawFlags(x, Y(top, 32779), 1, false);
    x += 3 * s;
    set.DrawNoteHead(x, Y(top, 32774), 0, true, true, 2);
    stem(x, Y(top, 32774), Y(top, 32781));
    x += 3 * s;
    set.DrawLongNoteHead(x, Y(top, 32771), 2, false);
    x += 3 * s;
    set.DrawNoteHead(x, Y(top, 32775), 0, false, false, 2);
    stem(x, Y(top, 32775), Y(top, 32768));
    set.DrawFlags(x, Y(top, 32768), 2, true);
    set.DrawDot(x + 2 * s, Y(top, 32775));
    x += 4 * s;
    // Accidentals before a note stand one and a half spaces, 21 pixels, to the left of its head.
    set.DrawAccidental(x - 3 * s / 2, Y(top, 32769), 0x20, true);
    set.DrawNoteHead(x, Y(top, 32769), 0, true, false, 2);
    stem(x, Y(top, 32769), Y(top, 32776));
    set.DrawStemMark(x, Y(top, 32776), 3, false);
    x += 3 * s;
    set.DrawAccidental(x - 3 * s / 2, Y(top, 32773), 0x0C, true);
    set.DrawNoteHead(x, Y(top, 32773), 0, true, false, 2);
    stem(x, Y(top, 32773), Y(top, 32780));
    set.DrawArticulation(x + s / 2, Y(top, 32771), 0, false);
    set.DrawArticulation(x + s / 2, Y(top, 32782), 9, true);
    x += 3 * s;
    // The loop header moves x as well, so after nine rests it is 18 spaces further on, where the
    // small note follows.
    for (int d = 1; d <= 9; ++d, x += 2 * s)
        set.DrawRest(x, Y(top, 32772), d);
    set.DrawSmallNoteHead(x, Y(top, 32774), true, 2);
    stem(x, Y(top, 32774), Y(top, 32779));
    set.DrawAltFlags(x, Y(top, 32779), 1, false);
    x += 3 * s;
    set.DrawClef(2, true, x, Y(top, 32774));

    top = 14 * s;
    staff(top);
    set.DrawClef(2, false, 2 * s, Y(top, 32774));
    // Each accidental is one space further right. The product is taken before the remainder, so i
    // * 3 % 7 gives 0, 3, 6 and 2 steps below the top line.
    for (int i = 0; i < 4; ++i)
        set.DrawAccidental(7 * s + i * s, Y(top, 32776 - i * 3 % 7), 0x20, false);
    set.DrawTimeSignature(12 * s, Y(top, 32772), 2, 0);
    set.DrawMultiRestSign(18 * s, Y(top, 32772));
    set.DrawTextCentre(18 * s, Y(top, 32777), CScoreFontSet::kMultiRest, "12");
    set.DrawMeasureRepeatSign(25 * s, Y(top, 32772));
    // Ten steps long, from the top line to one space below the bottom line.
    set.DrawArpeggio(30 * s, Y(top, 32776), Y(top, 32766), true);
    set.DrawTrillAccidental(33 * s, Y(top, 32782), 0x80);
    set.DrawTrillWave(35 * s, Y(top, 32782), 8 * s);
    set.DrawSegno(46 * s, Y(top, 32784));
    set.DrawCoda(50 * s, Y(top, 32784));
    set.DrawBreathMark(54 * s, Y(top, 32778));
    // The signs stand two spaces apart, from 35 to 49 spaces, and two spaces below the bottom
    // line.
    for (int k = 1; k <= 8; ++k)
        set.DrawArticulation(33 * s + k * 2 * s, Y(top, 32768 - 4), k, false);

    top = 26 * s;
    staff(top);
    set.DrawClef(4, false, 2 * s, Y(top, 32772));
    set.DrawClef(10, false, 6 * s, Y(top, 32772));
    // Placed by the top line, unlike the other clefs here, because its letters run downwards from
    // the y it is given.
    set.DrawClef(11, false, 10 * s, Y(top, 32776));
    // Step 32770 is a staff line, so the page shows how the halo meets the line behind the number.
    set.DrawFretNumber(15 * s, Y(top, 32770), 12, 3);
    set.DrawMetronomeMark(18 * s, Y(top, 32782), 4, 1, 96);
    set.DrawMetronomeMark(28 * s, Y(top, 32782), 5, 0, 120);
    set.DrawDynamic(18 * s, Y(top, 32764), 7);
    set.DrawHairpinWord(22 * s, Y(top, 32764), true);
    set.DrawToCoda(46 * s, Y(top, 32784));
    set.DrawPedalMark(34 * s, Y(top, 32760), 0);
    set.DrawPedalMark(40 * s, Y(top, 32760), 1);
    set.DrawRehearsalGlyph(52 * s, Y(top, 32786), 1, false);
    // The two ends belong to one bracket: the upper at the top line, the lower four spaces down at
    // the bottom line.
    set.DrawBracketEnd(true, 55 * s, top);
    set.DrawBracketEnd(false, 55 * s, top + 4 * s);
    set.DrawOttavaWord(44 * s, Y(top, 32764), true);

    const QImage img = cv.done();
    // The checks only ask for some ink and a saved file; whether the symbols look right is judged
    // from the picture.
    EXPECT_FALSE(inked(img).empty());
    EXPECT_TRUE(img.save(QString::fromStdString(vl::test::picturePath("score-painters.png"))));
}

TEST(Painters, EveryGlyphThePaintersDrawHasAPicture)
{
    Canvas cv(10, 10);
    CScoreFontSet set;
    set.Attach(&cv.dc, kSpace);
    // GlyphExists is given only the device and a code, so the music font has to be selected before
    // the loop.
    set.SelectFont(CScoreFontSet::kMusic);
    // Indexes 30, 59-66 and 78-87 are not drawn by any painter.
    for (int index = 0; index < static_cast<int>(vl::kMusicGlyphMap.size()); ++index) {
        // Keep these ranges in step with the painters: an index skipped here is not checked, so
        // one that a painter starts to draw must be taken out.
        if (index == 30 || (index >= 59 && index <= 66) || (index >= 78 && index <= 87))
            continue;
        EXPECT_TRUE(GlyphExists(&cv.dc, vl::kMusicGlyphMap[index])) << "glyph " << index;
    }
    // These codes are used directly and not through the map, so the loop above does not cover
    // them. The space is cast to BYTE because a braced list in a range-for needs one common type,
    // and code is printed as int to show its number instead of a character.
    for (BYTE code : {vl::kMetronomeWholeNote, vl::kMetronomeHalfNote, vl::kMetronomeQuarterNote,
                      vl::kMetronomeDot, BYTE(' ')})
        EXPECT_TRUE(GlyphExists(&cv.dc, code)) << int(code);
}
