// Grace notes before main notes on staves of interline 17 and 23 drawn with the music font: the small
// note with and without its slash found with its head's staff position, the classifier's answers, the
// stem lengths the shape test takes, the position code of a rectangle above, on and below the stave, a
// main note with nothing on its left, and a region cut at the page's left edge. The stave metrics start
// from the head widths the symbol stage gives them.
#include "recognition/symbols/GraceNotes.h"

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "platform/music_font/MusicFont.h"
#include "recognition/classify/ClassifierModels.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/ChordAccidentals.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SymbolStage.h"
#include "recognition/symbols/WorkBuffers.h"
#include "render/MusicGlyphMap.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/CorpusPageRun.h"
#include "tests/recognition/symbols/DrawnRun.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/LocalizerStave.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr BYTE kFilledHead = 0x4D, kSmallHead = 0x5B, kGraceNotesFlagUp1 = 0x46, kSlashedFlag = 0x3A;

struct GracePage
{
    // `height` 0: the stave's own band. A page of a run sets its height and the stave's top line.
    GracePage(int d, int width, int left = 20, int height = 0, int topLine = 120)
        : space(d), left(left), top(topLine), glyphs(width, height > 0 ? height : 2 * top + 12 * d)
    {
        for (int k = 0; k < 5; ++k)
            glyphs.fill(left, row(k), width - left - 20, 2);
    }
    int row(int line) const { return top + line * space; }
    // Staff position (128 the bottom line) to its row.
    int rowOf(int position) const { return row(4) - (position - 128) * space / 2 + 1; }

    // A quarter with its stem up at x, `quarters` quarter spaces long, and its head on its left; the
    // stem's rectangle.
    TRect32 mainNote(int x, int position, int quarters = 14)
    {
        const int y = rowOf(position), t = y - space * quarters / 4;
        const QRectF head = vl::test::GlyphPage::glyphBox(kFilledHead, space);
        // The stem overlaps the head's edge, as engraved.
        glyphs.glyph(kFilledHead, x + 2 - head.width() / 2, y, space);
        glyphs.fill(x, t, 3, y - t);
        ledgers(x - int(head.width()), int(head.width()) + 3, position);
        return TRect32{x, t, x + 3, y};
    }
    // Ledger lines below the stave down to the position, a quarter space beyond the head on both sides.
    void ledgers(int left, int width, int position)
    {
        for (int p = 126; p >= position; p -= 2)
            glyphs.fill(left - space / 4, rowOf(p) - 1, width + space / 2, 2);
    }
    // A grace eighth whose stem (up, 2.5 spaces) stands at x: the small head on its left, the flag at its
    // top, crossed by the slash when asked; ledger lines under the stave.
    void graceNote(int x, int position, bool slashed)
    {
        const int y = rowOf(position), t = y - space * 5 / 2;
        const QRectF head = vl::test::GlyphPage::glyphBox(kSmallHead, space);
        glyphs.glyph(kSmallHead, x + 1 - head.width() / 2, y, space);
        glyphs.fill(x, t, 2, y - t);
        {
            QPainter painter(&glyphs.image);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(Qt::black);
            // The slashed flag hangs from the stem's tip; the plain one, drawn small, three of its spaces
            // above its origin.
            const double small = 0.7 * space;
            const BYTE flag = slashed ? kSlashedFlag : kGraceNotesFlagUp1;
            vl::MusicFont::instance().draw(painter, QPointF(x, slashed ? t : t + 3 * small), &flag, 1,
                                           4.0 * (slashed ? space : small));
        }
        ledgers(x - int(head.width()), int(head.width()), position);
    }
    // Heads of the main notes, then the grace notes beside them.
    void locate(const std::vector<TRect32>& stems)
    {
        vl::test::prepare(recognizer, glyphs.drawn(), 300);
        record = vl::test::staveFromRows(std::vector<int>{row(0), row(1), row(2), row(3), row(4)}, left,
                                         glyphs.image.width() - 20);
        localizer = vl::test::localizerWithStems(recognizer, record, work, space, stems);
        auto block = std::make_unique<TStaveBlock>();
        block->count = 1;
        block->records[0] = record;
        const int heads = HeadSizeWord(*block, 0);
        context().Setup(&record, &recognizer.GetPageInfo(), heads >> 8, heads & 0xff);
        localizer->LocateBeams();
        localizer->RecognizeHeads();
        localizer->LocateGraceNotes();
    }
    CLocStem& stem(int i) { return localizer->GetStemStore(0).At(i); }
    TStaveContext& context() { return localizer->GetStemStore(0).Context(); }
    void save(const std::string& name, const std::vector<TRect32>& boxes)
    {
        QImage picture = glyphs.image.copy();
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::red, 1));
        for (const TRect32& r : boxes)
            painter.drawRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
        EXPECT_TRUE(picture.save(QString::fromStdString(vl::test::programDir() + "/" + name)));
    }

    int space;
    int left;
    int top;
    vl::test::GlyphPage glyphs;
    CPageRecognizer recognizer;
    TStaveRecord record;
    CSymbolWorkBuffers work;
    std::unique_ptr<CPageLocalizer> localizer;
};

// A classifier table whose answer is the same for every picture: `label`, or the undecided answer when
// no class scores above 0.
vl::TThreeClassModel answering(char label)
{
    vl::TThreeClassModel model;
    std::copy(std::begin(vl::kGraceNoteLabels), std::begin(vl::kGraceNoteLabels) + 3, model.labels);
    model.failure = vl::kGraceNoteFailure;
    for (int c = 0; c < 3; ++c)
        model.biases[c] = model.labels[c] == label ? -1.0 : 1.0;
    return model;
}

// Keeps the grace notes the page's own step finds, every region beside a note group that reaches the
// classifier (found again with a table that takes every shape), and the stems committed with heads.
class GraceKeepingLocalizer : public CPageLocalizer
{
public:
    using CPageLocalizer::CPageLocalizer;
    struct Shape
    {
        int stave;
        TRect32 rect;
        int code;
        int accidental = 0; // a committed stem's first head's
    };
    std::vector<Shape> shapes;
    std::vector<TLocMgrData> found;
    void LocateGraceNotes() override
    {
        CPageLocalizer::LocateGraceNotes();
        const vl::TThreeClassModel any = answering('1');
        for (int s = 0; s < StemStoreCount(); ++s) {
            CLocStemStore& store = GetStemStore(s);
            for (int i = 0; i < store.Count(); ++i) {
                TRect32 rect;
                int code = 0;
                if (store.At(i).headCount > 0 && store.At(i).FindGraceNote(store.Context(), rect, code, &any))
                    shapes.push_back({s, rect, code});
            }
        }
        for (int k = 0; k < graceNotes.Count(); ++k)
            found.push_back(graceNotes.At(k));
        for (int k = 0; k < clefs.Count(); ++k)
            clefBoxes.push_back(clefs.At(k));
    }
    std::vector<TLocMgrData> clefBoxes;
    // The stems that carry heads as the page is committed.
    std::vector<Shape> committed;
    void CommitAll(CRecogPageResult& result) override
    {
        for (int s = 0; s < StemStoreCount(); ++s) {
            CLocStemStore& store = GetStemStore(s);
            for (int i = 0; i < store.Count(); ++i)
                if (store.At(i).headCount > 0)
                    committed.push_back({s, store.At(i).stem, store.At(i).heads[0].position,
                                         store.At(i).heads[0].accidental});
        }
        CPageLocalizer::CommitAll(result);
    }
};

// What a corpus page's grace-note step saw, through the whole page recognizer; the picture `name` in the
// build's bin folder boxes the regions that reached the classifier in blue and the grace notes kept in red.
struct GracePageSeen
{
    std::vector<GraceKeepingLocalizer::Shape> shapes;
    std::vector<TLocMgrData> found;
    std::vector<TLocMgrData> clefs;
};
void runGracePage(const std::string& page, const std::string& name, GracePageSeen& seen)
{
    QImage overlay;
    ASSERT_TRUE(
        vl::test::runCorpusPage<GraceKeepingLocalizer>(page, &overlay, [&](GraceKeepingLocalizer& localizer) {
            seen = {localizer.shapes, localizer.found, localizer.clefBoxes};
        }));
    QPainter painter(&overlay);
    const auto box = [&](const TRect32& r, const QColor& colour) {
        painter.setPen(QPen(colour, 3));
        painter.drawRect(r.left - 3, r.top - 3, r.right - r.left + 6, r.bottom - r.top + 6);
    };
    for (const auto& shape : seen.shapes)
        box(shape.rect, Qt::blue);
    for (const TLocMgrData& r : seen.found)
        box(r.rect, Qt::red);
    painter.end();
    EXPECT_TRUE(overlay.save(QString::fromStdString(vl::test::programDir() + "/" + name)));
}

} // namespace

// Found with the program's own grace-note table: the region, the shape test, the classifier's answer and
// the head's code.
TEST(GraceNotes, SlashedAndPlainGraceNotesAreFoundWithTheirHeadsPosition)
{
    // Grace head and main head: in a space, on a line, in the spaces just above and below the stave, on
    // a ledger line below. Below the stave the main head lies lower: the region's rows end at the main
    // group or the bottom line, and its ink must reach the head's square. A plain grace note in the
    // lowest space is left out: the main head's accidental search takes it for a flat, and the region
    // lies left of it.
    const struct
    {
        int grace, main;
        bool plainToo;
    } cases[] = {{129, 130, false}, {132, 131, true}, {135, 134, true},
                 {137, 136, true},  {127, 126, true}, {126, 125, true}};
    for (const int d : {17, 23})
        for (const bool slashed : {true, false}) {
            SCOPED_TRACE(testing::Message() << "space " << d << (slashed ? " slashed" : " plain"));
            GracePage p(d, 200 + 7 * d * int(std::size(cases)));
            std::vector<TRect32> stems;
            for (size_t i = 0; i < std::size(cases); ++i) {
                const int x = 150 + 7 * d * int(i);
                stems.push_back(p.mainNote(x, cases[i].main));
                if (slashed || cases[i].plainToo)
                    p.graceNote(x - 17 * d / 8, cases[i].grace, slashed);
            }
            p.locate(stems);
            std::vector<TRect32> boxes;
            for (size_t i = 0; i < std::size(cases); ++i) {
                SCOPED_TRACE(cases[i].grace);
                const CLocStem& stem = p.stem(int(i));
                ASSERT_EQ(stem.headCount, 1);
                TRect32 rect;
                int code = 0;
                const bool found = stem.FindGraceNote(p.context(), rect, code);
                EXPECT_EQ(found, slashed || cases[i].plainToo);
                if (!found)
                    continue;
                boxes.push_back(rect);
                const int x = 150 + 7 * d * int(i) - 17 * d / 8;
                EXPECT_EQ(code, cases[i].grace);
                EXPECT_LE(rect.left, x);
                EXPECT_GT(rect.right, x);
                EXPECT_LT(rect.right, stem.GroupBox().left);
                EXPECT_GE(rect.bottom, p.rowOf(cases[i].grace));
                EXPECT_LE(rect.top, p.rowOf(cases[i].grace) - 2 * d);
            }
            p.save("grace-notes-" + std::to_string(d) + (slashed ? "-slashed" : "-plain") + ".png", boxes);
        }
}

// Whatever the classifier answers but '0' is a grace note, its undecided answer too.
TEST(GraceNotes, EveryAnswerButNoneIsAGraceNote)
{
    const struct
    {
        char answer;
        bool found;
    } cases[] = {{'0', false}, {'1', true}, {'2', true}, {vl::kGraceNoteFailure, true}};
    GracePage p(20, 500);
    const TRect32 main = p.mainNote(300, 130);
    p.graceNote(260, 129, true);
    p.locate({main});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const vl::TThreeClassModel model = answering(c.answer);
        TRect32 rect;
        int code = 0;
        EXPECT_EQ(p.stem(0).FindGraceNote(p.context(), rect, code, &model), c.found);
        EXPECT_EQ(code, c.found ? 129 : 0);
    }
}

// The stem a region is narrowed to: 1.5 spaces is the shortest taken, 3.2 spaces too long. The stroke
// stands in the lowest space clear of the lines; a flag beside it gives the region its ink.
TEST(GraceNotes, GraceStemsFromOneAndAHalfSpacesUpToThreePointOne)
{
    const int d = 20;
    const struct
    {
        int length;
        int answer;
    } cases[] = {{29, 0}, {30, 1}, {60, 1}, {64, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        GracePage p(d, 400);
        const int x = 200, foot = 195; // lines at rows 120 .. 200
        p.glyphs.fill(x, foot - c.length, 3, c.length);
        p.glyphs.ellipse(x - d * 0.45 - 1, foot, d * 0.45, d * 0.35);
        p.glyphs.fill(x + 3, foot - c.length, d * 6 / 10, d * 6 / 5);
        const TRect32 main = p.mainNote(300, 130);
        p.locate({main});
        TRect32 region{x - 20, p.row(0), x + 15, p.row(4)};
        ASSERT_EQ(TestGraceShape(p.stem(0), region, p.context()), c.answer);
        if (c.answer) {
            const int wh = p.context().second.mean;
            EXPECT_EQ(region.left, x - wh / 2);
            EXPECT_EQ(region.right, x + wh / 2 + 1);
            EXPECT_EQ(region.top, foot - c.length);
            // The head below the stem is taken in.
            EXPECT_GT(region.bottom, foot + d / 5);
            EXPECT_LE(region.bottom, foot + d / 2);
        }
    }
}

TEST(GraceNotes, PositionCodeOfARectangleAboveOnAndBelowTheStave)
{
    // Lines at rows 100 .. 180, 20 apart: half a space is 10.
    const TStaveRecord stave = vl::test::staveFromRows(std::vector<int>{100, 120, 140, 160, 180}, 0, 800);
    const struct
    {
        int y;
        int code;
    } cases[] = {
        {180, 128}, {170, 129}, {160, 130}, {140, 132}, {100, 136}, // lines and spaces
        {104, 136}, {106, 135}, {95, 137},  {110, 135},              // nearest; equal distances go up
        {90, 137},  {80, 138},  {79, 138},  {70, 139},   {60, 140}, // above the top line: 132 + 5 on
        {190, 127}, {200, 126}, {201, 126}, {210, 125},              // below the bottom line: 132 - 5 down
        {186, 127}, {184, 128},
        {84, 138},  {74, 139},  {85, 138},  {196, 126}, {206, 125}, {195, 127}, // beyond: the nearest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(StaffPositionOfRect(stave, TRect32{400, c.y - 3, 410, c.y + 4}), c.code);
    }
    TStaveRecord none;
    EXPECT_EQ(StaffPositionOfRect(none, TRect32{400, 100, 410, 110}), 0);
}

TEST(GraceNotes, AMainNoteWithNothingOnItsLeftHasNone)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        GracePage p(d, 600);
        p.locate({p.mainNote(300, 130)});
        ASSERT_EQ(p.stem(0).headCount, 1);
        const TRect32 group = p.stem(0).GroupBox();
        // The staff lines alone are too little ink: the region is refused as it was given.
        const TRect32 given{group.left - 3 * p.context().second.mean / 2, p.row(0), group.left - 5, p.row(4)};
        TRect32 region = given;
        EXPECT_EQ(TestGraceShape(p.stem(0), region, p.context()), 0);
        EXPECT_EQ(region.left, given.left);
        EXPECT_EQ(region.right, given.right);
        EXPECT_EQ(region.bottom, given.bottom);
        const vl::TThreeClassModel plain = answering('1');
        TRect32 rect;
        int code = 0;
        EXPECT_FALSE(p.stem(0).FindGraceNote(p.context(), rect, code, &plain));
        EXPECT_EQ(p.localizer->graceNotes.Count(), 0);
    }
}

// The region left of a note group can hold the stem and head of a neighbour note, short enough for the
// shape test; a classifier that takes it for a grace note would commit that note twice. A neighbour the
// head search holds with a head of full size is that note; a grace note, with nothing held on its stem,
// is not. (A grace note whose small head the head search holds as well: dev-l4-002 below, whose own note group
// leaves the list.)
TEST(GraceNotes, ANeighbourNoteTheHeadSearchHoldsIsNoGraceNote)
{
    const vl::TThreeClassModel any = answering('1');
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        GracePage p(d, 600);
        const int neighbour = 150, grace = 380, x = 17 * d / 8;
        const TRect32 note = p.mainNote(neighbour - x, 132, 11);
        p.graceNote(grace - x, 132, true);
        p.locate({p.mainNote(neighbour, 131), note, p.mainNote(grace, 131)});
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(p.stem(i).headCount, 1) << i;
        const struct
        {
            int main;
            bool located;
        } cases[] = {{0, true}, {2, false}};
        std::vector<TRect32> boxes;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.main);
            TRect32 rect;
            int code = 0;
            ASSERT_TRUE(p.stem(c.main).FindGraceNote(p.context(), rect, code, &any));
            EXPECT_EQ(code, 132);
            EXPECT_EQ(IsLocatedNote(p.localizer->GetStemStore(0), rect), c.located);
            boxes.push_back(rect);
        }
        p.save("grace-neighbour-" + std::to_string(d) + ".png", boxes);
    }
}

// A note group near the page's left edge: the region starts at the edge, and a group closer to it than
// the gap before the region has none.
TEST(GraceNotes, TheRegionIsCutAtThePagesLeftEdge)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        GracePage p(d, 400, 0);
        const int grace = 7 * d / 10;
        p.graceNote(grace, 129, true);
        const TRect32 main = p.mainNote(grace + 17 * d / 8, 130);
        const TRect32 edge = p.mainNote(300, 130);
        p.locate({edge, main});
        ASSERT_EQ(p.stem(1).headCount, 1);
        ASSERT_LT(p.stem(1).GroupBox().left + int(std::lround(-1.5 * p.context().second.mean)), 0);
        TRect32 rect;
        int code = 0;
        ASSERT_TRUE(p.stem(1).FindGraceNote(p.context(), rect, code));
        EXPECT_EQ(code, 129);
        EXPECT_GE(rect.left, 0);
        EXPECT_LE(rect.left, grace);

        CLocStem atEdge = p.stem(0);
        atEdge.stem = TRect32{2, main.top, 5, main.bottom};
        atEdge.headBox = TRect32{0, main.bottom - d / 2, 2, main.bottom + d / 2};
        EXPECT_FALSE(atEdge.FindGraceNote(p.context(), rect, code));
    }
}

namespace {

// The notes of a recognized measure in their order: "g" and the staff position code for a grace note,
// the duration code and the position code for any other stem ("4:130" a quarter on the second line).
std::string notesOf(const CMeasure& measure)
{
    std::string notes;
    for (const CVerticalEventChunk* event : measure.GetVerticalEvents())
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot));
            if (!stem)
                continue;
            for (const CNoteBaseChunk* note = stem->GetFirstNote(); note; note = stem->GetNextNote(note)) {
                const auto* head = dynamic_cast<const CNoteChunk*>(note);
                const int code = head ? int(head->GetStep()) - int(32640 & vl::kStepMask) : 0;
                notes += (event->GetGrace() ? std::string("g") : std::to_string(stem->GetDurationCode()) + ":") +
                         std::to_string(code) + " ";
            }
        }
    return notes;
}

} // namespace

// Grace notes through a whole recognition run of a letter page: the slashed grace eighth before a
// quarter, its head in a space and on a line, is a grace note of the score at its head's position, placed
// before its main note, and its stem gives no note of its own. Interline 17 and 23; the pictures are
// grace-run-17.png and grace-run-23.png.
TEST(GraceNotesRun, AGraceEighthBeforeAQuarterIsAGraceNoteOfTheScore)
{
    vl::test::RecognitionSettings settings;
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        GracePage p(d, 2550, 200, 3300, 600);
        p.glyphs.glyph(vl::kMusicGlyphMap[24], 250, p.top + 1.9 * d, d);
        p.glyphs.glyph(vl::kMusicGlyphMap[4], 330, p.row(1), d);
        p.glyphs.glyph(vl::kMusicGlyphMap[4], 330, p.row(3), d);
        for (const int x : {1250, 2527})
            p.glyphs.fill(x, p.row(0), 3, 4 * d + 2);
        const struct
        {
            int x, main, grace;
        } notes[] = {{520, 130, 0},  {760, 131, 132}, {980, 130, 0},  {1170, 129, 0},
                     {1450, 130, 0}, {1800, 130, 131}, {2050, 131, 0}, {2300, 129, 0}};
        for (const auto& n : notes) {
            p.mainNote(n.x, n.main);
            if (n.grace)
                p.graceNote(n.x - 17 * d / 8, n.grace, true);
        }
        vl::test::TempDir dir;
        ASSERT_TRUE(vl::test::saveBilevelTiff(p.glyphs.image, dir.file("page.tif")));
        EXPECT_TRUE(p.glyphs.image.copy(180, p.top - 4 * d, 2370, 12 * d)
                        .save(QString::fromStdString(vl::test::programDir() + "/grace-run-" + std::to_string(d) +
                                                     ".png")));
        CScore score;
        const CStaff* staff = vl::test::recognizedStaff(dir.file("page.tif"), score);
        ASSERT_EQ(score.GetPartCount(), 1);
        ASSERT_NE(staff, nullptr);
        ASSERT_GE(staff->GetMeasureCount(), 2);
        EXPECT_EQ(notesOf(*staff->GetMeasureAt(0)), "4:130 g132 4:131 4:130 4:129 ");
        EXPECT_EQ(notesOf(*staff->GetMeasureAt(1)), "4:130 g131 4:130 4:131 4:129 ");
    }
}

// The grace F sharp before the chord closing the first measure of dev-l4-004's upper stave, through the
// whole page recognizer: it passes the shape test with the code of the lowest space, and the page's own
// step keeps it and nothing else (the bass clef's dots pass the shape test and are refused). The picture
// (grace-overlay-l4-004.png in the build's bin folder) boxes every region that reached the classifier
// in blue and the grace notes the page kept in red.
TEST(GraceNotesCorpus, TheGraceNoteOfAPageReachesTheClassifierWithItsPosition)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    GracePageSeen seen;
    ASSERT_NO_FATAL_FAILURE(runGracePage(dir + "/dev-l4-004/page-1.tif", "grace-overlay-l4-004.png", seen));
    const std::vector<GraceKeepingLocalizer::Shape>& shapes = seen.shapes;
    const std::vector<TLocMgrData>& found = seen.found;
    for (const auto& shape : shapes)
        std::printf("shape: stave %d, %d %d %d %d, code %d\n", shape.stave, shape.rect.left, shape.rect.top,
                    shape.rect.right, shape.rect.bottom, shape.code);
    for (const TLocMgrData& r : found)
        std::printf("grace note: stave %d, %d %d %d %d, code %d\n", r.stave, r.rect.left, r.rect.top,
                    r.rect.right, r.rect.bottom, r.value);
    const bool truth = std::any_of(shapes.begin(), shapes.end(), [](const GraceKeepingLocalizer::Shape& s) {
        return s.stave == 0 && s.rect.left < 1225 && s.rect.right > 1190 && s.code == 129;
    });
    EXPECT_TRUE(truth);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].stave, 0);
    EXPECT_EQ(found[0].value, 129);
    EXPECT_LT(found[0].rect.left, 1225);
    EXPECT_GT(found[0].rect.right, 1190);
}

// Neighbour notes the head search holds, through the whole page recognizer. dev-l3-001: in two triplets
// of eighths (bass stave of the first system, treble stave of the second) the middle note's stem and head
// stand in the region left of the last note and pass the shape test; the page keeps no grace note, as it
// has none. dev-l4-002: the grace C sharp before the second measure's quarter, whose small head the head
// search holds as a note too, stays a grace note. Pictures: grace-overlay-<case>.png.
TEST(GraceNotesCorpus, ANeighbourNoteIsNoGraceNoteAndASmallHeadHeldAsANoteIsOne)

{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    struct Place
    {
        int stave, x;
    };
    const struct
    {
        const char* name;
        std::vector<Place> neighbours;
        std::vector<Place> graces;
    } cases[] = {{"dev-l3-001", {{1, 1808}, {2, 1554}}, {}}, {"dev-l4-002", {}, {{1, 2107}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GracePageSeen seen;
        ASSERT_NO_FATAL_FAILURE(runGracePage(dir + "/" + c.name + "/page-1.tif",
                                             std::string("grace-overlay-") + c.name + ".png", seen));
        const std::vector<GraceKeepingLocalizer::Shape>& shapes = seen.shapes;
        const std::vector<TLocMgrData>& found = seen.found;
        for (const Place& at : c.neighbours)
            EXPECT_TRUE(std::any_of(shapes.begin(), shapes.end(), [&](const GraceKeepingLocalizer::Shape& s) {
                return s.stave == at.stave && s.rect.left < at.x && s.rect.right > at.x;
            })) << at.stave;
        ASSERT_EQ(found.size(), c.graces.size());
        for (size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].stave, c.graces[k].stave);
            EXPECT_LT(found[k].rect.left, c.graces[k].x);
            EXPECT_GT(found[k].rect.right, c.graces[k].x);
        }
    }
}

// Grace notes whose own stems the stem search found and whose small heads the head search took, through
// the whole page recognizer: each is a grace note of its page at its head's position, and no stem with
// heads is left at its stem to be committed as a main note (an eighth, every later note of its measure
// late). dev-l4-006's stands before a flat, its stem beyond the region beside the main group; the region
// beside dev-l4-002's main note cuts its sixteenth's stem at the stem's last column. Systems cut from
// LilyPond pages (tests/data/recognition/engraved): a slashed grace before a quarter over another voice's
// note, whose own group is not the next in the stave's list (its head on the ledger line above the
// stave); a slashed grace across the lines, small-headed, which the classifier refuses; a sixteenth grace
// before a stem-down dotted quarter whose flag ends a row above the stave, where the region beside the
// main note begins; a sixteenth grace on the ledger line below the treble stave, whose flag the main
// head's accidental search took for a flat; a slashed grace resting on the ledger line above the treble
// stave, which the head's foot takes along (read a step low, on the ledger line, until the foot left the
// line's rows); a sixteenth grace with its stem going down in the bass stave's lower voice, its small head
// on the middle line (read as a sixteenth note, every later note of its measure late). Cut from a
// MuseScore page: a slashed grace over the ledger line above the treble stave before a high eighth, which
// ends above the main group's rows (its head read a step low while the places beyond the stave were
// counted down to the whole half space instead of the nearest).
TEST(GraceNotesCorpus, AGraceNoteOnItsOwnStemIsNoNoteGroup)
{
    const std::string dir = vl::test::omrDir();
    const std::string engraved = vl::test::sourceDir() + "/tests/data/recognition/engraved/";
    const struct
    {
        std::string page;
        int stave, stemX, code;
    } cases[] = {{dir + "/dev-l4-006/page-1.tif", 3, 1004, 134},
                 {dir + "/dev-l4-002/page-1.tif", 1, 2107, 126},
                 {engraved + "grace-over-another-voices-note.tif", 1, 720, 138},
                 {engraved + "slashed-grace-across-the-lines.tif", 1, 1202, 130},
                 {engraved + "grace-flag-above-the-stave.tif", 1, 674, 136},
                 {engraved + "grace-flag-taken-for-a-flat.tif", 0, 1715, 126},
                 {engraved + "grace-resting-on-a-ledger-line.tif", 0, 1150, 139},
                 {engraved + "sixteenth-grace-going-down.tif", 1, 1508, 132},
                 {engraved + "grace-on-a-ledger-line-over-a-high-note-musescore.tif", 0, 1068, 139}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        if (dir.empty() && c.page.rfind(engraved, 0) != 0)
            continue;
        std::vector<GraceKeepingLocalizer::Shape> committed;
        std::vector<TLocMgrData> found;
        ASSERT_TRUE(vl::test::runCorpusPage<GraceKeepingLocalizer>(
            c.page, nullptr, [&](GraceKeepingLocalizer& localizer) {
                committed = localizer.committed;
                found = localizer.found;
            }));
        const auto grace = std::find_if(found.begin(), found.end(), [&](const TLocMgrData& r) {
            return r.stave == c.stave && r.rect.left <= c.stemX && r.rect.right > c.stemX;
        });
        ASSERT_NE(grace, found.end());
        EXPECT_EQ(grace->value, c.code);
        for (const auto& stem : committed) {
            EXPECT_FALSE(stem.stave == c.stave && stem.rect.left <= c.stemX && stem.rect.right > c.stemX)
                << "a note group at " << stem.rect.left << " position " << stem.code;
        }
    }
}

// A grace note's flag hangs from the top of its stem, where a flat's stem rises alone above its bowl, and
// a grace stem going down carries its head on its top: the main note after the grace keeps no accidental
// (LilyPond: the dotted quarter, the ledger-line C before a D under the treble stave; the quarter Bs of the
// bass stave's lower voice, after a slashed grace and a sixteenth grace going down, each on the middle
// line), and the real flat further on in the first page's bass stave keeps its sign.
TEST(GraceNotesCorpus, AGraceFlagIsNoFlatOfTheMainNote)
{
    const std::string engraved = vl::test::sourceDir() + "/tests/data/recognition/engraved/";
    const struct
    {
        const char* page;
        int stave, stemX, code, accidental;
    } cases[] = {{"grace-flag-taken-for-a-flat.tif", 0, 1782, 127, 0},
                 {"grace-flag-taken-for-a-flat.tif", 1, 1984, 135, kAccFlat},
                 {"grace-going-down-taken-for-a-flat.tif", 1, 596, 130, 0},
                 {"sixteenth-grace-going-down.tif", 1, 1536, 130, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.stemX));
        std::vector<GraceKeepingLocalizer::Shape> committed;
        ASSERT_TRUE(vl::test::runCorpusPage<GraceKeepingLocalizer>(
            engraved + c.page, nullptr,
            [&](GraceKeepingLocalizer& localizer) { committed = localizer.committed; }));
        const auto main = std::find_if(committed.begin(), committed.end(), [&](const auto& stem) {
            return stem.stave == c.stave && stem.rect.left <= c.stemX && stem.rect.right > c.stemX;
        });
        ASSERT_NE(main, committed.end());
        EXPECT_EQ(main->code, c.code);
        EXPECT_EQ(main->accidental, c.accidental);
    }
}

// The first note of a line after a key signature of sharps takes the signature's sign for its accidental,
// and the region left of it then reaches the treble clef's curl, which passes the shape test as a slashed
// grace eighth (dev-l3-002, the second and third lines of the upper stave). No grace note is kept inside a
// clef. Picture: grace-overlay-dev-l3-002.png.
TEST(GraceNotesCorpus, AClefsCurlIsNoGraceNote)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    GracePageSeen seen;
    ASSERT_NO_FATAL_FAILURE(
        runGracePage(dir + "/dev-l3-002/page-1.tif", "grace-overlay-dev-l3-002.png", seen));
    const auto inClef = [&](int stave, const TRect32& rect) {
        return std::any_of(seen.clefs.begin(), seen.clefs.end(), [&](const TLocMgrData& clef) {
            return clef.stave == stave && Rect32Meets(clef.rect, rect);
        });
    };
    EXPECT_GE(std::count_if(seen.shapes.begin(), seen.shapes.end(),
                            [&](const GraceKeepingLocalizer::Shape& s) { return inClef(s.stave, s.rect); }),
              2);
    for (const TLocMgrData& r : seen.found)
        EXPECT_FALSE(inClef(r.stave, r.rect)) << r.stave << " " << r.rect.left << " " << r.rect.top;
    EXPECT_TRUE(seen.found.empty());
}
