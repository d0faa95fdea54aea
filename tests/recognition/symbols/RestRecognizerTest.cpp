// The rest recognizer on staves drawn with the music font at the corpus's smallest and largest interlines
// (17, 23): every kind at its usual place and off the staff, whole and half told by the line they meet,
// blocks between ledger lines, windows, and the flagged rests' stem and flag relations.
#include "recognition/symbols/RestRecognizer.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/FreeSymbolSearch.h"
#include "recognition/symbols/LocMgr.h"
#include "recognition/symbols/PageLocalizer.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SignCorpus.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kRestRecognizerLeft = 60, kRestRecognizerRight = 1540, kRestRecognizerTop = 300;
constexpr BYTE kRestGlyph[] = {0, 0, 0x61, 0x63, 0x64, 0x65, 0x66, 0x67}; // by duration code

struct RestPage
{
    int space;
    int thickness;
    vl::test::GlyphPage page{1600, 900};
    CPageRecognizer recognizer;
    TStaveBlock block;

    explicit RestPage(int interline) : space(interline), thickness(interline > 20 ? 3 : 2)
    {
        for (int l = 0; l < 5; ++l)
            page.fill(kRestRecognizerLeft, line(l) - thickness / 2,
                      kRestRecognizerRight - kRestRecognizerLeft, thickness);
    }
    int line(int l) const { return kRestRecognizerTop + l * space; }
    // The rest's black box centred at x and at row `centre`; the box of its ink on the page.
    TRect32 rest(int kind, int x, double centre)
    {
        page.glyph(kRestGlyph[kind], x, centre, space);
        // The same glyph alone, drawn where it falls on a small page.
        const QRectF box = vl::test::GlyphPage::glyphBox(kRestGlyph[kind], space);
        const int margin = 4, left = int(x - box.width() / 2) - margin, top = int(centre - box.height() / 2) - margin;
        vl::test::GlyphPage alone(int(box.width()) + 2 * margin + 2, int(box.height()) + 2 * margin + 2);
        alone.glyph(kRestGlyph[kind], x - left, centre - top, space);
        TRect32 ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < alone.image.height(); ++y)
            for (int c = 0; c < alone.image.width(); ++c)
                if (qGray(alone.image.pixel(c, y)) < 128) {
                    ink.left = std::min(ink.left, left + c);
                    ink.top = std::min(ink.top, top + y);
                    ink.right = std::max(ink.right, left + c + 1);
                    ink.bottom = std::max(ink.bottom, top + y + 1);
                }
        return ink;
    }
    // The usual place of each kind: whole hanging from the second line, half on the middle line, the
    // others with the font's origin on the middle line, as engravers set them (the program's code table
    // raises the flagged rests by these spaces).
    double usualCentre(int kind) const
    {
        static constexpr double kRaised[] = {0, 0, 0, 0, 1.5, 1, 1.5, 1.5};
        const QRectF box = vl::test::GlyphPage::glyphBox(kRestGlyph[kind], space);
        switch (kind) {
        case 2:
            return line(1) + box.height() / 2;
        case 3:
            return line(2) - box.height() / 2;
        default:
            return line(2) + box.top() + kRaised[kind] * space + box.height() / 2;
        }
    }
    void white(int left, int top, int width, int height)
    {
        QPainter(&page.image).fillRect(left, top, width, height, Qt::white);
    }
    void finish()
    {
        ASSERT_NE(vl::test::prepare(recognizer, page.drawn(), 300), 0);
        block.count = 1;
        block.records[0] =
            vl::test::staveFromRows(std::vector<int>{line(0), line(1), line(2), line(3), line(4)},
                                    kRestRecognizerLeft, kRestRecognizerRight, 5 * thickness);
    }
};

bool near(const TRect32& a, const TRect32& b, int tolerance)
{
    return std::abs(a.left - b.left) <= tolerance && std::abs(a.top - b.top) <= tolerance &&
           std::abs(a.right - b.right) <= tolerance && std::abs(a.bottom - b.bottom) <= tolerance;
}

} // namespace

TEST(RestRecognizer, EveryKindOnAndOffTheStaff)
{
    for (int interline : {17, 23}) {
        RestPage p(interline);
        struct Drawn
        {
            int kind;
            TRect32 box;
        };
        std::vector<Drawn> drawn;
        for (int kind = 2; kind <= 7; ++kind)
            drawn.push_back({kind, p.rest(kind, 120 + 130 * (kind - 2), p.usualCentre(kind))});
        // Off the staff: a whole rest hanging from a ledger line above, a half rest on one below, a quarter
        // and an eighth rest above and below the staff.
        const int s = interline;
        p.page.fill(920 - 3 * s / 2, p.line(0) - 2 * s - p.thickness / 2, 3 * s, p.thickness);
        const QRectF whole = vl::test::GlyphPage::glyphBox(kRestGlyph[2], s);
        drawn.push_back({2, p.rest(2, 920, p.line(0) - 2 * s + whole.height() / 2)});
        p.page.fill(1040 - 3 * s / 2, p.line(4) + 2 * s - p.thickness / 2, 3 * s, p.thickness);
        drawn.push_back({3, p.rest(3, 1040, p.line(4) + 2 * s - whole.height() / 2)});
        drawn.push_back({4, p.rest(4, 1160, p.usualCentre(4) - 5 * s)});
        drawn.push_back({4, p.rest(4, 1260, p.usualCentre(4) + 5 * s)});
        drawn.push_back({5, p.rest(5, 1360, p.usualCentre(5) - 4 * s)});
        drawn.push_back({5, p.rest(5, 1460, p.usualCentre(5) + 4 * s)});
        p.finish();
        CRestRecognizer recognizer(p.recognizer.GetRunLengthImage(), p.block);
        for (const Drawn& d : drawn) {
            TRect32 box = d.box;
            int kind = 0, score = 0;
            ASSERT_TRUE(recognizer.Recognize(box, 0, kind, score)) << interline << " " << d.box.left;
            EXPECT_EQ(kind, d.kind) << interline << " " << d.box.left;
            // Blocks keep their box; the fitted boxes stay on the ink.
            EXPECT_TRUE(near(box, d.box, kind <= 3 ? 0 : 2)) << interline << " " << d.box.left;
            EXPECT_EQ(score == 0, kind <= 3);
        }
    }
}

TEST(RestRecognizer, BlocksMeetTheirLineOrAreNone)
{
    for (int interline : {17, 23}) {
        RestPage p(interline);
        const int s = interline, w = 3 * s / 2, h = s / 2;
        // Middles a quarter space below line 1 and a quarter space above line 2.
        const TRect32 whole{200, p.line(1) + s / 4 - h / 2, 200 + w, p.line(1) + s / 4 - h / 2 + h};
        const TRect32 half{400, p.line(2) - s / 4 - h / 2, 400 + w, p.line(2) - s / 4 - h / 2 + h};
        p.page.fill(whole.left, whole.top, w, h);
        p.page.fill(half.left, half.top, w, h);
        // Above the staff between two ledger lines (each longer than the block by more than half a space).
        const int top = p.line(0) - 3 * s;
        p.page.fill(600 - s, top - p.thickness, w + 2 * s, p.thickness);
        p.page.fill(600, top, w, h);
        p.page.fill(600 - s, top + h, w + 2 * s, p.thickness);
        // A stroke six spaces tall is taller than any rest.
        p.page.fill(800, p.line(0) - s, s, 6 * s);
        p.finish();
        CRestRecognizer recognizer(p.recognizer.GetRunLengthImage(), p.block);
        const auto answer = [&](TRect32 box, int stave = 0) {
            int kind = -1, score = -1;
            const bool ok = recognizer.Recognize(box, stave, kind, score);
            return ok ? kind : -kind;
        };
        EXPECT_EQ(answer(whole), 2) << s;
        EXPECT_EQ(answer(half), 3) << s;
        EXPECT_EQ(answer({600, top, 600 + w, top + h}), 0) << s;
        EXPECT_EQ(answer({800, p.line(0) - s, 800 + s, p.line(0) + 5 * s}), 0) << s;
        // Bad staves and empty boxes answer "no" before anything is measured.
        for (int stave : {-1, 1, 36, 1000})
            EXPECT_EQ(answer(whole, stave), 0) << stave;
        EXPECT_EQ(answer({200, 320, 200, 340}), 0);
        EXPECT_EQ(answer({200, 320, 240, 320}), 0);
        EXPECT_EQ(answer({-50, -40, -10, -5}), 0);
        p.block.records[0].lineDistance = 0;
        EXPECT_EQ(answer(whole), 0);
    }
}

TEST(RestRecognizer, ShapesThatAreNoRest)
{
    for (int interline : {17, 23}) {
        RestPage p(interline);
        const int s = interline;
        // A quarter rest below the staff, whole and with a white row through its middle.
        const TRect32 quarter = p.rest(4, 200, p.usualCentre(4) + 5 * s);
        const TRect32 cut = p.rest(4, 350, p.usualCentre(4) + 5 * s);
        p.white(cut.left - 2, (cut.top + cut.bottom) / 2, cut.right - cut.left + 4, 1);
        // An eighth rest whose knob is taller than half the staff.
        const TRect32 eighth = p.rest(5, 500, p.usualCentre(5));
        const TRect32 tall = p.rest(5, 650, p.usualCentre(5));
        p.page.fill(tall.left, tall.top, (tall.right - tall.left) / 2, 3 * s);
        // A sixteenth rest whose lower flag is much wider than the top one.
        const TRect32 sixteenth = p.rest(6, 800, p.usualCentre(6));
        const TRect32 wide = p.rest(6, 950, p.usualCentre(6));
        p.page.fill(wide.left - s, wide.top + s + s / 4, s + s / 2, s / 2);
        p.finish();
        CRestRecognizer recognizer(p.recognizer.GetRunLengthImage(), p.block);
        const auto kindOf = [&](TRect32 box) {
            int kind = 0, score = 0;
            return recognizer.Recognize(box, 0, kind, score) ? kind : 0;
        };
        EXPECT_EQ(kindOf(quarter), 4) << s;
        EXPECT_NE(kindOf(cut), 4) << s;
        EXPECT_EQ(kindOf(eighth), 5) << s;
        EXPECT_NE(kindOf(TRect32{tall.left, tall.top, tall.right, std::max(tall.bottom, tall.top + 3 * s)}), 5) << s;
        EXPECT_EQ(kindOf(sixteenth), 6) << s;
        EXPECT_NE(kindOf(TRect32{wide.left - s, wide.top, wide.right, wide.bottom}), 6) << s;
    }
}

// The stem box and the flag slots are cleared for every candidate: an answer never depends on the one
// before.
TEST(RestRecognizer, AnswersDoNotDependOnTheCandidateBefore)
{
    RestPage p(23);
    std::vector<TRect32> boxes;
    for (int kind = 4; kind <= 7; ++kind)
        boxes.push_back(p.rest(kind, 150 + 150 * (kind - 4), p.usualCentre(kind)));
    p.finish();
    struct Answer
    {
        bool ok = false;
        int kind = 0, score = 0;
        TRect32 box, stem, flags[3];
    };
    const auto ask = [&](CRestRecognizer& r, TRect32 box) {
        Answer a;
        a.ok = r.Recognize(box, 0, a.kind, a.score);
        a.box = box;
        a.stem = r.StemBox();
        for (int f = 0; f < 3; ++f)
            a.flags[f] = r.FlagBox(f);
        return a;
    };
    const auto same = [](const Answer& a, const Answer& b) {
        bool flags = true;
        for (int f = 0; f < 3; ++f)
            flags = flags && near(a.flags[f], b.flags[f], 0);
        return a.ok == b.ok && a.kind == b.kind && a.score == b.score && near(a.box, b.box, 0) &&
               near(a.stem, b.stem, 0) && flags;
    };
    for (const TRect32& before : boxes)
        for (const TRect32& after : boxes) {
            CRestRecognizer fresh(p.recognizer.GetRunLengthImage(), p.block);
            const Answer alone = ask(fresh, after);
            CRestRecognizer used(p.recognizer.GetRunLengthImage(), p.block);
            ask(used, before);
            EXPECT_TRUE(same(ask(used, after), alone)) << before.left << " then " << after.left;
        }
}

// The free-symbol search hands the blobs of a stave to the rest recognizer and keeps the rests it accepts
// in the rest manager, each with its stave and fitted box.
TEST(RestRecognizer, TheFreeSymbolSearchKeepsTheRestsOfAPage)
{
    RestPage p(20);
    std::vector<std::pair<int, TRect32>> drawn;
    for (int kind = 2; kind <= 7; ++kind)
        drawn.emplace_back(kind, p.rest(kind, 200 + 180 * (kind - 2), p.usualCentre(kind)));
    p.finish();
    CFreeSymbolSearch search(p.recognizer.GetRunLengthImage(), p.block);
    CRestRecognizer recognizer(p.recognizer.GetRunLengthImage(), p.block);
    CLocMgrRest rests;
    search.SetMask(kFreeStaveZones | kFreeGapZones | kFreeRests | kFreePairs);
    search.SetRests(&recognizer, &rests);
    ASSERT_TRUE(search.Run(nullptr));
    ASSERT_EQ(rests.Count(), int(drawn.size()));
    for (const auto& [kind, box] : drawn) {
        int found = 0;
        for (int i = 0; i < rests.Count(); ++i)
            if (rests.At(i).value == kind && rests.At(i).stave == 0 && near(rests.At(i).rect, box, 2))
                ++found;
        EXPECT_EQ(found, 1) << kind;
    }
    // Without the rest bit the recognizer is not asked.
    CLocMgrRest none;
    CFreeSymbolSearch quiet(p.recognizer.GetRunLengthImage(), p.block);
    quiet.SetMask(kFreeStaveZones | kFreeGapZones);
    quiet.SetRests(&recognizer, &none);
    ASSERT_TRUE(quiet.Run(nullptr));
    EXPECT_EQ(none.Count(), 0);
}

// A guitar system engraved by LilyPond at 23 pt (tab-clef-23pt.ly): the tablature stave's clef letters
// fit a quarter rest's box, but a tablature prints no rests; the notation stave keeps its two.
TEST(RestRecognizer, TheClefLettersOfATablatureStaveAreNoRest)
{
    CPageRecognizer pageRecognizer;
    ASSERT_TRUE(vl::test::signs::preparePage(
        pageRecognizer, vl::test::sourceDir() + "/tests/data/recognition/engraved/tab-clef-23pt.tif"));
    const TStaveBlock& block = *pageRecognizer.GetStaveBlock();
    ASSERT_EQ(block.count, 2);
    ASSERT_TRUE(IsTablatureStave(block.records[1]));
    CFreeSymbolSearch search(pageRecognizer.GetRunLengthImage(), block);
    CRestRecognizer recognizer(pageRecognizer.GetRunLengthImage(), block);
    CLocMgrRest rests;
    search.SetMask(kFreeStaveZones | kFreeGapZones | kFreeRests | kFreePairs);
    search.SetRests(&recognizer, &rests);
    ASSERT_TRUE(search.Run(nullptr));
    int onStave[2] = {0, 0};
    for (int i = 0; i < rests.Count(); ++i)
        ++onStave[rests.At(i).stave == 0 ? 0 : 1];
    EXPECT_EQ(onStave[0], 2);
    EXPECT_EQ(onStave[1], 0);
}

// A rest in the column of a stem's heads, above or below the note group, is another voice's rest and is
// committed like the rests beside no heads (the measure's columns set the voices apart); a rest inside the
// group's box (beside its stem) is a misread of the group's ink and is left out.
TEST(RestRecognizer, TheLocalizerKeepsOtherVoicesRestsInTheColumnOfHeads)
{
    CPageRecognizer recognizer;
    CPageLocalizer localizer(recognizer);
    CLocStem stem;
    stem.stem = TRect32{520, 300, 522, 370};
    stem.headCount = 1;
    stem.direction = 1;
    stem.headBox = TRect32{500, 360, 521, 376};
    localizer.GetStemStore(0).InsertAt(0, stem);
    CLocStem bare;
    bare.stem = TRect32{820, 300, 822, 370};
    localizer.GetStemStore(0).InsertAt(1, bare);
    localizer.rests.Add(0, TRect32{505, 300, 520, 340}, 3); // beside the stem, inside the group
    localizer.rests.Add(0, TRect32{503, 380, 518, 420}, 4); // below the head: another voice
    localizer.rests.Add(0, TRect32{600, 300, 615, 340}, 5);
    localizer.rests.Add(0, TRect32{812, 300, 830, 340}, 4);
    localizer.rests.Add(1, TRect32{505, 500, 520, 540}, 4); // the same column on another stave
    CRecogPageResult result{nullptr, 0};
    localizer.CommitAll(result);
    std::vector<int> left;
    for (int i = 0; i < localizer.rests.Count(); ++i)
        left.push_back(localizer.rests.At(i).rect.left);
    EXPECT_EQ(left, (std::vector<int>{812, 600, 503, 505})); // sorted right to left per stave
}

// A quarter rest a fifth smaller than its staff's scores about 0.8: below the acceptance of 0.835 but above
// 0.7, so it is measured a second time over the box it was handed, scores the same and is refused; at its
// size it is taken at the first measurement.
TEST(RestRecognizer, AQuarterScoringAboutEightyTwiceIsRefused)
{
    for (int interline : {17, 23}) {
        const int s = interline;
        for (const double scale : {0.8, 1.0}) {
            RestPage p(interline);
            const double y = p.usualCentre(4) - 5 * s;
            p.page.glyph(kRestGlyph[4], 400, y, scale * s);
            p.finish();
            CRestRecognizer recognizer(p.recognizer.GetRunLengthImage(), p.block);
            TRect32 box{400 - s, int(y - 2 * s), 400 + s, int(y + 2 * s)};
            int kind = 0, score = 0;
            const bool found = recognizer.Recognize(box, 0, kind, score);
            if (scale < 1.0) {
                EXPECT_FALSE(found) << s;
                EXPECT_GE(score, 70) << s; // the last measurement's score
                EXPECT_LT(score, 83) << s;
            } else {
                EXPECT_TRUE(found) << s;
                EXPECT_EQ(kind, 4) << s;
                EXPECT_GE(score, 84) << s;
            }
        }
    }
}

namespace {

// A rest cut from an engraved page, with the stave record the staff finder gave that page.
struct CutRest
{
    const char* file;
    std::vector<int> lines;
    int lineDistance;
    TRect32 box;
};

void expectCutRestsRead(const std::vector<CutRest>& cases, int expectedKind, int minimumScore)
{
    for (const CutRest& c : cases) {
        const std::string file = vl::test::sourceDir() + "/tests/data/recognition/rests/" + c.file;
        RasterImage* image = vl::test::loadPage(file);
        ASSERT_NE(image, nullptr) << file;
        CPageRecognizer page;
        const int prepared = vl::test::prepare(page, image);
        DeleteImage(image);
        ASSERT_NE(prepared, 0) << c.file;
        TStaveBlock block;
        block.count = 1;
        block.records[0] = vl::test::staveFromRows(c.lines, 0, 200, 10);
        block.records[0].lineDistance = c.lineDistance;
        CRestRecognizer recognizer(page.GetRunLengthImage(), block);
        TRect32 box = c.box;
        int kind = 0, score = 0;
        ASSERT_TRUE(recognizer.Recognize(box, 0, kind, score)) << c.file << " " << score;
        EXPECT_EQ(kind, expectedKind) << c.file;
        EXPECT_GE(score, minimumScore) << c.file;
    }
}

} // namespace

// Quarter rests as MuseScore engraves them, cut from its pages at 300 dpi with lines 21 pixels apart. On a
// stave record whose line distance says 22 (as the staff finder rounded it for that page), measured in the
// record's distance the first looked a twentieth smaller than it is and scored just below acceptance. The
// second, another voice's rest set low under a head, is widest just over its neck and scored just below
// acceptance too.
TEST(RestRecognizer, QuarterRestsOfAnotherEngraverAreFound)
{
    expectCutRestsRead({{"musescore-quarter-rest.tif", {31, 52, 73, 94, 115}, 22, {80, 36, 110, 104}},
                        {"musescore-low-quarter-rest.tif", {10, 31, 52, 73, 94}, 21, {86, 58, 114, 124}}},
                       4, 83);
}

// LilyPond's sixteenth rests on pages whose ink has spread by a pixel or two: the lower flag stands 0.83 and
// 0.84 space tall where a clean one stands 0.61, and the rest, about 2.7 spaces tall, was taken for a quarter
// rest.
TEST(RestRecognizer, SixteenthRestsOfSpreadInkAreFound)
{
    expectCutRestsRead({{"lilypond-spread-sixteenth-rest.tif", {40, 58, 76, 93, 110}, 18, {84, 56, 116, 113}},
                        {"lilypond-spread-sixteenth-rest-wide.tif", {40, 58, 78, 96, 114}, 19, {84, 59, 117, 117}}},
                       6, 85);
}
