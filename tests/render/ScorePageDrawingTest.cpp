// Pages of a score built in code, drawn in print mode: what the user sees of the music.

#include "elements/BarlineChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/HitAreaPool.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/OssiaChunkData.h"
#include "elements/TempoChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "platform/print/PrintJob.h"
#include "score/LongChunk.h"
#include "score/ScorePrinting.h"
#include "score/Staff.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"
#include "tests/render/PrintedSvg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using vl::test::EngravedScore;

namespace {

void buildSmallPiece(EngravedScore& s)
{
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.clef(1, 0, CClefChunk::kBass);
    s.key(0, 0, 2, CKeySignatureChunk::kSharps);
    s.key(1, 0, 2, CKeySignatureChunk::kSharps);
    s.time(0, 4, 4);
    const int melody[] = {74, 73, 71, 69};
    for (int y = 0; y < 6; ++y) {
        if (y == 1 || y == 3) {
            for (int k = 0; k < 8; ++k)
                s.note(0, y, melody[k % 4] + (y == 3 ? -7 : 0), k * 0.125, vl::test::kEighthMask);
            s.measure(0, y)->AutoBeam(&s.transaction());
        } else {
            for (int k = 0; k < 4; ++k)
                s.note(0, y, melody[(k + y) % 4], k * 0.25, vl::test::kQuarterMask);
        }
        s.note(1, y, 50, 0.0, vl::test::kHalfMask);
        s.note(1, y, 57, 0.5, vl::test::kHalfMask);
    }
    s.end();
    s.layOut();
}

} // namespace

TEST(ScorePageDrawing, APieceShowsItsStavesClefsAndNotes)
{
    EngravedScore s(2, 6);
    buildSmallPiece(s);
    ASSERT_GE(s.part->GetPageCount(), 1);
    const QImage page = s.drawPage(0, 150);
    page.save(QString::fromStdString(vl::test::picturePath("score-page-small.png")));
    EXPECT_GT(vl::test::inked(page.convertToFormat(QImage::Format_RGB32)).size(), 1000u);
}

namespace {

// The score's first page through the print path onto a printer.
class ScorePageDrawingPrintJob : public IPrintClient
{
public:
    explicit ScorePageDrawingPrintJob(CScore& score) : m_score(score) {}
    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        info->SetMaxPage(1);
        return TRUE;
    }
    void OnBeginPrinting(CDC* dc, CPrintInfo*) override
    {
        m_context = vl::createPrintContext(m_score, dc->GetDeviceCaps(LOGPIXELSX), nullptr);
    }
    void OnPrepareDC(CDC*, CPrintInfo*) override {}
    void OnPrint(CDC* dc, CPrintInfo*) override
    {
        vl::printScorePage(m_score, *m_context, dc, 0, false, false);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override {}

private:
    CScore& m_score;
    std::unique_ptr<CScoreDrawContext> m_context;
};

} // namespace

// On paper each staff line of a row is one shape across its measures, not one per measure, and beams are
// plain filled shapes that need no clipping: the page's PDF, drawn as SVG, holds no two horizontal bands
// that continue each other and nothing drawn through a clip.
TEST(ScorePageDrawing, PrintedStaffLinesAreOneShapeARowAndBeamsNeedNoClip)
{
    if (vl::test::pdfToSvgTool().isEmpty())
        GTEST_SKIP() << "pdftocairo (poppler-utils) is not installed";
    EngravedScore s(2, 6);
    buildSmallPiece(s);
    ScorePageDrawingPrintJob job(*s.document.GetScore());
    const QString svg = vl::test::printedSvg(job, "Piece");
    ASSERT_FALSE(svg.isEmpty());
    const QString drawn = svg.section("</defs>", 1);
    EXPECT_EQ(drawn.count("clip-path="), 0);

    // Filled rectangles (no outlines) much wider than high, by their top and bottom edges: left and right
    // ends.
    const QRegularExpression rectangle(
        R"(stroke:none;[^"]*" d="M ([-\d.]+) ([-\d.]+) L ([-\d.]+) \2 L \3 ([-\d.]+) L \1 \4 Z)");
    std::map<std::pair<QString, QString>, std::vector<std::pair<double, double>>> bands;
    for (const QRegularExpressionMatch& m : rectangle.globalMatch(drawn)) {
        const double left = m.captured(1).toDouble(), right = m.captured(3).toDouble();
        const double height = std::abs(m.captured(4).toDouble() - m.captured(2).toDouble());
        if (std::abs(right - left) > 4 * height)
            bands[{m.captured(2), m.captured(4)}].push_back(std::minmax(left, right));
    }
    int lines = 0;
    for (auto& [edges, spans] : bands) {
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
            EXPECT_LT(spans[i - 1].second + 0.5, spans[i].first)
                << "bands continue each other at y " << edges.first.toStdString();
        lines += static_cast<int>(spans.size());
    }
    // Two staves of five lines, on at least one row.
    EXPECT_GE(lines, 10);
}

namespace {

// A greyscale picture against its stored reference: at most `tolerance` pixels may differ by more than
// a quarter of the grey range. On a difference the actual picture and a difference picture are written
// beside the test pictures. VELMORA_UPDATE_PICTURES=1 stores the actual picture as the new reference.
::testing::AssertionResult matchesReference(const QImage& actual, const std::string& name, int tolerance)
{
    const std::string path = vl::test::sourceDir() + "/tests/data/render/" + name;
    if (const char* update = std::getenv("VELMORA_UPDATE_PICTURES"); update && *update == '1') {
        QDir().mkpath(QString::fromStdString(vl::test::sourceDir() + "/tests/data/render"));
        actual.save(QString::fromStdString(path));
        return ::testing::AssertionSuccess();
    }
    QImage reference(QString::fromStdString(path));
    if (reference.isNull())
        return ::testing::AssertionFailure() << "no reference picture at " << path;
    reference = reference.convertToFormat(QImage::Format_Grayscale8);
    const QImage shown = actual.convertToFormat(QImage::Format_Grayscale8);
    if (reference.size() != shown.size())
        return ::testing::AssertionFailure() << name << ": size differs";
    QImage diff(shown.size(), QImage::Format_Grayscale8);
    diff.fill(255);
    int different = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const uchar* a = shown.constScanLine(y);
        const uchar* b = reference.constScanLine(y);
        uchar* d = diff.scanLine(y);
        for (int x = 0; x < shown.width(); ++x) {
            if (std::abs(int(a[x]) - int(b[x])) > 64) {
                ++different;
                d[x] = 0;
            }
        }
    }
    if (different <= tolerance)
        return ::testing::AssertionSuccess();
    shown.save(QString::fromStdString(vl::test::picturePath("actual-" + name)));
    diff.save(QString::fromStdString(vl::test::picturePath("diff-" + name)));
    return ::testing::AssertionFailure() << name << ": " << different << " pixels differ (tolerance "
                                         << tolerance << "); see test-pictures/actual-" << name;
}

constexpr std::uint32_t kOwn = 0x08000000;
constexpr int word(int step)
{
    return static_cast<int>(kOwn | (static_cast<std::uint32_t>(step) << 8));
}

// Four staves over ten systems: a melody (treble), a bass, a plate staff left empty for the drawing
// operations of elements that come later, and a six-string tablature staff. Every kind the model draws
// now is in it.
void buildFixturePiece(EngravedScore& s)
{
    s.document.SetPrefInt(8244, 0); // page numbers on every page
    s.document.SetPrefInt(8240, 0); // names, then abbreviations
    s.document.GetScore()->SetTitle("Fixture");
    s.document.GetScore()->SetComposer("Velmora");
    s.part->SetParam(0, 1);
    s.part->SetParam(1, 1);
    const char* names[][2] = {{"Melody", "Mel."}, {"Bass", "B."}, {"Plate", "Pl."}, {"Guitar", "Gtr."}};
    const std::uint32_t groups[] = {
        CStaff::kBrace | CStaff::kBraceBegin | CStaff::kGrand | CStaff::kGrandBegin,
        CStaff::kBrace | CStaff::kGrand | CStaff::kGrandEnd,
        CStaff::kBrace | CStaff::kBraceEnd,
        0,
    };
    for (int i = 0; i < 4; ++i) {
        CStaff* staff = s.grid().GetStaff(i);
        staff->SetName(CString(names[i][0]));
        staff->SetAbbreviation(CString(names[i][1]));
        staff->SetGroupingFlags(groups[i] | CStaff::kBracket | CStaff::kBracketBegin | CStaff::kBracketEnd);
    }
    // Every line leaves room before its staves for the names.
    for (int y = 0; y < s.grid().GetSystemCount(); ++y) {
        s.grid().GetSystem(y)->SetParam(1, 6000);
        s.grid().GetSystem(y)->SetParam(3, 100);
    }

    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.clef(1, 0, CClefChunk::kBass);
    s.clef(2, 0, CClefChunk::kTreble);
    s.key(0, 0, 3, CKeySignatureChunk::kSharps);
    s.key(1, 0, 3, CKeySignatureChunk::kSharps);
    s.key(2, 0, 3, CKeySignatureChunk::kSharps);
    s.time(0, 4, 4);
    // Keys cancelling with naturals, the time forms (common and cut time, numbers).
    for (int staff = 0; staff < 3; ++staff)
        s.key(staff, 4, 2, CKeySignatureChunk::kFlats);
    s.time(2, 4, 0);
    s.time(4, 2, 0);
    s.time(6, 3, 4);
    s.time(7, 4, 4);

    // Melody: codes with dots, accidentals, both stem directions, seconds, ledger lines, rests.
    const int melody[] = {76, 74, 73, 71};
    CNoteChunk* lastOfFour = nullptr;
    CNoteChunk* firstOfFive = nullptr;
    CNoteChunk* lastOfSix = nullptr;
    CNoteChunk* whole = nullptr;
    for (int y = 0; y < 8; ++y) {
        if (y == 1 || y == 5) {
            for (int k = 0; k < 8; ++k) {
                CNoteChunk* note = s.note(0, y, melody[k % 4] - (y == 5 ? 7 : 0) - (k >= 4 ? 5 : 0),
                                          k * 0.125, vl::test::kEighthMask);
                if (y == 5 && k == 0)
                    firstOfFive = note;
            }
            s.measure(0, y)->AutoBeam(&s.transaction());
        } else if (y == 3) {
            // Sixteenths beamed with a hook, a dotted eighth.
            s.note(0, y, 81, 0.0, vl::test::kEighthMask | vl::test::kSixteenthMask);
            s.note(0, y, 79, 0.1875, vl::test::kSixteenthMask);
            s.note(0, y, 78, 0.25, vl::test::kSixteenthMask);
            s.note(0, y, 76, 0.3125, vl::test::kSixteenthMask);
            s.note(0, y, 74, 0.375, vl::test::kEighthMask);
            s.measure(0, y)->AutoBeam(&s.transaction());
            s.note(0, y, 60, 0.5, vl::test::kHalfMask);
        } else if (y == 6) {
            // Three quarters in the three-four measure; a triplet over the first two beats.
            for (int k = 0; k < 3; ++k)
                s.note(0, y, 69 + k * 2, k / 3.0 * (2.0 / 3.0), vl::test::kQuarterMask);
            lastOfSix = s.note(0, y, 64, 2.0 / 3.0, vl::test::kQuarterMask);
        } else if (y == 7) {
            whole = s.note(0, y, 64, 0.0, vl::test::kWholeMask);
        } else {
            for (int k = 0; k < 4; ++k) {
                CNoteChunk* note =
                    s.note(0, y, melody[(k + y) % 4] - (y == 4 ? 2 : 0), k * 0.25, vl::test::kQuarterMask);
                if (y == 4 && k == 3)
                    lastOfFour = note;
            }
        }
    }
    // Chords with seconds; a second voice's dotted quarter below.
    s.note(0, 2, 74, 0.0, vl::test::kQuarterMask);
    s.note(0, 2, 78, 0.5, vl::test::kQuarterMask);
    s.note(0, 2, 62, 0.0, vl::test::kQuarterMask | vl::test::kEighthMask, 1);
    // Bass: halves, a chord, clef changes of every kind in small clefs.
    for (int y = 0; y < 8; ++y) {
        s.note(1, y, 50, 0.0, vl::test::kHalfMask);
        s.note(1, y, 57, 0.5, vl::test::kHalfMask);
    }
    s.note(1, 0, 54, 0.0, vl::test::kHalfMask);
    int kind = 1;
    for (int y = 1; y < 8 && kind <= 11; ++y) {
        for (std::uint32_t position : {12000u, 26000u}) {
            if (kind == CClefChunk::kBass)
                ++kind;
            if (kind <= 11)
                s.clef(1, y, kind++, position);
        }
    }
    s.clef(1, 7, CClefChunk::kBass, 31000);
    s.rest(1, 2, 0.5, vl::test::kQuarterMask, 1);
    // Grace notes: one with an accidental before a third beat, a pair before a second beat.
    s.grace(0, 4, 15000, 80);
    s.grace(0, 2, 7000, 78);
    s.grace(0, 2, 7600, 76);
    // The guitar: an E minor chord over the strings, quarters, and a triplet in the three-four measure.
    EXPECT_TRUE(s.grid().GetStaff(3)->MakeTablatureStaff(&s.transaction(), 6));
    s.grid().GetStaff(3)->SetName(CString("Guitar"));
    s.grid().GetStaff(3)->SetAbbreviation(CString("Gtr."));
    s.tabChord(3, 0, 0.0, vl::test::kHalfMask, {52, 59, 64, 67, 71, 76});
    for (int k = 0; k < 2; ++k)
        s.tabNote(3, 0, 57 + 2 * k, 0.5 + k * 0.25, vl::test::kQuarterMask);
    for (int k = 0; k < 3; ++k)
        s.tabNote(3, 6, 52 + 2 * k, k / 3.0 * (2.0 / 3.0), vl::test::kQuarterMask);
    // The last two systems hold no music: a multi-measure rest of four.
    s.grid().GetSystem(8)->SetMultiRest(&s.transaction(), 4);
    s.respace();
    s.end();
    s.layOut();

    s.begin();
    // Articulations, fermata and tremolo strokes on the melody's first measure.
    int mark = 0;
    for (CMeasureChunk* element : std::vector<CMeasureChunk*>(s.measure(0, 0)->GetChunks())) {
        auto* event = dynamic_cast<CVerticalEventChunk*>(element);
        auto* stem = event ? dynamic_cast<CStemChunk*>(event->GetVoiceElement(0)) : nullptr;
        if (!stem)
            continue;
        CArticulationSet set = stem->GetArticulations();
        set.Set(mark, static_cast<std::uint8_t>(mark % 2 ? 1 : 0xFF));
        set.Set(mark + 1 < CArticulationSet::kMarkCount ? mark + 1 : 0, 1);
        if (mark == 2)
            set.Set(7, 2); // tremolo strokes
        if (mark == 4)
            set.Set(8, 1); // bowing
        if (mark == 6)
            set.Set(9, 1); // sforzato
        stem->ChangeArticulations(&s.transaction(), set);
        if (mark == 6)
            stem->SetParam(CDurationChunk::kParamFermata, 1);
        mark += 2;
    }
    // Endings over systems 5 and 6 (the first and third), barlines of every kind.
    if (CBarlineChunk* barline = s.grid().GetSystem(5)->GetStartBarline()) {
        barline->SetEndingMask(0b101);
        barline->SetEndingEnd(true);
    }
    const std::int32_t kinds[] = {CBarlineChunk::kDouble, CBarlineChunk::kLeftRepeat,
                                  CBarlineChunk::kRightRepeat, CBarlineChunk::kDoubleRepeat,
                                  CBarlineChunk::kFinal};
    for (int k = 0; k < 5; ++k)
        if (CBarlineChunk* barline = s.grid().GetSystem(k + 1)->GetEndBarline())
            barline->SetParam(&s.transaction(), CBarlineChunk::kParamKind, kinds[k]);
    // Hidden lines on the plate staff's second system.
    s.measure(2, 1)->SetParam(6, 0b01010);
    // Slurs over the melody's first measure, over a barline and over the line break; ties over the line
    // break and over a barline; a triplet.
    s.slur(0, 0, 1, 0, 3 * 8192 + 1, false);
    s.slur(0, 2, 16384, 3, 16384, true);
    s.slur(0, 4, 8192, 5, 16384, false);
    s.tie(lastOfFour, firstOfFive, 0);
    s.tie(lastOfSix, whole, 1);
    s.tuplet(0, 6, 0, 16000, 3, 2, "3");
    s.tuplet(3, 6, 0, 20000, 3, 2, "3");
    s.end();
    s.layOut();
}

// The operations of elements that come later, on the plate staff of the first line.
void drawPlate(CScoreDrawContext& context, CLayoutPage& page)
{
    CLayoutLine* line = page.GetLine(0);
    CLineStaff* row = line && line->GetRowCount() > 2 ? line->GetRow(2) : nullptr;
    const CScoreDrawContext::PageRecord* record = context.GetPage(context.IndexOfPage(&page));
    if (!row || !record)
        return;
    context.SelectStaff(row);
    context.UpdateStaffGeometry();
    context.SetCurrentX(record->rect.left + page.m_left + line->GetLeftIndent());
    context.PushElementColors(-128, -1, 0);
    const int u = 450;
    int x = 4 * u;
    const int above = word(32781), below = word(32762), middle = word(32772);
    for (int kind = 1; kind <= 6; ++kind, x += 3 * u)
        context.RenderDynamicsSymbol(x, below, kind);
    context.RenderDynamicsText(x, below, "sempre");
    x += 4 * u;
    context.RenderTempoSymbol(x - 6 * u, word(32786), 3);
    context.RenderTempoText(x + 3 * u, word(32786), "Lento");
    context.RenderTempoMark(x + 10 * u, above, 4, 1, 96);
    context.RenderExpression(x + 16 * u, below, "dolce");
    context.RenderBreathMark(x + 22 * u, above);
    context.RenderPedalMark(x + 24 * u, below, 1);
    context.RenderPedalMark(x + 28 * u, below, 2);
    context.RenderRehearsalMark(x + 31 * u, word(32785), 2);
    context.RenderJump(x + 35 * u, above, 3);
    x = 4 * u;
    const int end = 40 * u;
    context.RenderHairpin(x, x, end, end, true, middle + 512, middle + 512);
    context.RenderOctaveLine(true, x, x, end, end, 1, word(32784));
    context.RenderTrill(true, x + 42 * u, x + 42 * u, x + 60 * u, x + 60 * u, word(32782), 0);
    context.RenderCrescendoWord(x + 62 * u, below, 1, 0, true, x + 62 * u, x + 62 * u, x + 80 * u,
                                x + 80 * u);
    context.RenderDashedExtension(x + 82 * u, x + 82 * u, x + 95 * u, x + 95 * u, word(32783), word(32780),
                                  0);
    context.RenderPedalBracket(x + 42 * u, x + 42 * u, x + 55 * u, x + 55 * u, word(32760), word(32758));
    for (int style = 0; style < 3; ++style)
        context.RenderTupletBracket(x + (60 + 10 * style) * u, word(32780), x + (60 + 10 * style) * u,
                                    x + (68 + 10 * style) * u, x + (68 + 10 * style) * u, word(32780), "3",
                                    style, false, false);
    context.RenderGlissando(x + 92 * u, word(32770), x + 98 * u, word(32775), x + 92 * u, x + 98 * u);
    context.RenderArpeggio(x + 100 * u, row, word(32769), row, word(32775), 0);
    context.RenderLyric(x + 102 * u, below, 0, 0, "la");
    context.RenderLyricFill(x + 104 * u, x + 110 * u, below, 0, 0, "-", false);
    context.RenderPageMargins(&page, page.m_top, page.m_bottom, page.m_left, page.m_right);
    context.PopElementColors(1);
}

} // namespace

TEST(ScorePageDrawing, FixturePageMatchesItsReferencePicture)
{
    EngravedScore s(4, 10);
    buildFixturePiece(s);
    const QImage page = s.drawPage(0, 150, drawPlate);
    page.save(QString::fromStdString(vl::test::picturePath("score-fixture.png")));
    EXPECT_TRUE(matchesReference(page, "score-fixture.png", 40));
}

TEST(ScorePageDrawing, ABrokenOperationFailsTheReference)
{
    EngravedScore s(4, 10);
    buildFixturePiece(s);
    QImage page = s.drawPage(0, 150, drawPlate).convertToFormat(QImage::Format_RGB32);
    // Staff lines missing from one system are far more than the tolerance.
    for (int y = 120; y < 300; ++y)
        for (int x = 100; x < 400; ++x)
            page.setPixel(x, y, 0xffffffff);
    EXPECT_FALSE(matchesReference(page, "score-fixture.png", 40));
}

TEST(ScorePageDrawing, LeavesTheDeviceAsItFoundItAndDrawsNothingWithoutOne)
{
    EngravedScore s(4, 10);
    buildFixturePiece(s);
    CLayoutPage* page = s.part->GetPage(0);
    ASSERT_NE(page, nullptr);
    vl::test::Canvas cv(400, 400);
    CPen pen(PS_SOLID, 3, RGB(10, 20, 30));
    CBrush brush(RGB(40, 50, 60));
    CFont font;
    LOGFONT lf{};
    lf.lfHeight = -12;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Times New Roman");
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    CPen* oldPen = cv.dc.SelectObject(&pen);
    CBrush* oldBrush = cv.dc.SelectObject(&brush);
    CFont* oldFont = cv.dc.SelectObject(&font);
    cv.dc.SetTextColor(RGB(70, 80, 90));
    cv.dc.SetROP2(R2_NOTXORPEN);
    cv.dc.IntersectClipRect(0, 0, 300, 300);
    CRect clipBefore;
    cv.dc.GetClipBox(&clipBefore);

    CScoreDrawContext context(&s.document.GetScore()->GetTextStyles());
    context.SetZoom(CScoreDrawContext::PrinterZoom(30));
    context.Reset(4);
    page->RegisterGeometry(context);
    context.BeginDraw(&cv.dc, true, true);
    page->Draw(context, nullptr, 0);
    context.EndDraw();

    EXPECT_EQ(cv.dc.GetCurrentPen(), &pen);
    EXPECT_EQ(cv.dc.GetCurrentBrush(), &brush);
    EXPECT_EQ(cv.dc.GetCurrentFont(), &font);
    EXPECT_EQ(cv.dc.GetTextColor(), RGB(70, 80, 90));
    EXPECT_EQ(cv.dc.GetROP2(), R2_NOTXORPEN);
    CRect clipAfter;
    cv.dc.GetClipBox(&clipAfter);
    EXPECT_EQ(clipAfter, clipBefore);
    cv.dc.SelectObject(oldPen);
    cv.dc.SelectObject(oldBrush);
    cv.dc.SelectObject(oldFont);

    // No device: the same walk draws nothing and stays safe.
    CScoreDrawContext blind(&s.document.GetScore()->GetTextStyles());
    blind.Reset(4);
    page->RegisterGeometry(blind);
    blind.BeginDraw(nullptr, true, true);
    page->Draw(blind, nullptr, 0);
    blind.EndDraw();
}

namespace {

// Operations drawn on the first row of the first page of a one-staff score, with its text styles.
QImage drawOnFirstRow(EngravedScore& s, const std::function<void(CScoreDrawContext&)>& operations)
{
    return s.drawPage(0, 100, [&](CScoreDrawContext& context, CLayoutPage& page) {
        CLayoutLine* line = page.GetLine(0);
        const CScoreDrawContext::PageRecord* record = context.GetPage(context.IndexOfPage(&page));
        if (!line || !record)
            return;
        context.SelectStaff(line->GetRow(0));
        context.UpdateStaffGeometry();
        context.SetCurrentX(record->rect.left + page.m_left + line->GetLeftIndent());
        context.PushElementColors(-128, -1, 0);
        operations(context);
        context.PopElementColors(1);
    });
}

int inkCount(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return count;
}

} // namespace

TEST(ScorePageDrawing, TheWordOfASpannerShowsOnItsFirstSegmentOnly)
{
    EngravedScore s(1, 2);
    s.layOut();
    const int below = word(32760);
    const QImage plain = drawOnFirstRow(s, [](CScoreDrawContext&) {});
    // The first segment: its clip starts where the spanner does.
    const QImage first = drawOnFirstRow(s, [&](CScoreDrawContext& c) {
        c.RenderCrescendoWord(3000, below, 1, 8, false, 3000, 3000, 30000, 30000);
        c.RenderCrescendoText(3000, below - 0x800, "cresc. poco", 8, false, 3000, 3000, 30000, 30000);
        c.RenderAccelerandoWord(3000, below - 0x1000, 1, 8, false, 3000, 3000, 30000, 30000);
    });
    EXPECT_GT(inkCount(first) - inkCount(plain), 100);
    // A later segment of the same spanner (begun on an earlier line) shows no word.
    const QImage later = drawOnFirstRow(s, [&](CScoreDrawContext& c) {
        c.RenderCrescendoWord(3000, below, 1, 8, false, -50000, 3000, 30000, 30000);
        c.RenderCrescendoText(3000, below - 0x800, "cresc. poco", 8, false, -50000, 3000, 30000, 30000);
        c.RenderAccelerandoWord(3000, below - 0x1000, 1, 8, false, -50000, 3000, 30000, 30000);
    });
    EXPECT_EQ(inkCount(later), inkCount(plain));
}

TEST(ScorePageDrawing, PageNumberSettingsPlaceTheNumber)
{
    struct
    {
        int show, horizontal, vertical;
        char where; // 'n' none, 'l' 'm' 'r' left, middle, right; upper case in the top margin
    } const cases[] = {
        {2, 2, 1, 'n'}, {1, 2, 1, 'n'}, {0, 2, 1, 'm'}, {0, 0, 1, 'l'}, {0, 1, 1, 'r'},
        {0, 3, 1, 'l'}, {0, 4, 1, 'r'}, {0, 2, 0, 'M'}, {0, 1, 0, 'R'},
    };
    for (const auto& c : cases) {
        EngravedScore s(1, 1);
        s.document.SetPrefInt(8244, c.show);
        s.document.SetPrefInt(8245, c.horizontal);
        s.document.SetPrefInt(8246, c.vertical);
        s.layOut();
        const QImage page = s.drawPage(0, 100);
        CLayoutPage* layout = s.part->GetPage(0);
        const double zoom = CScoreDrawContext::PrinterZoom(100) / 100.0;
        const int top = static_cast<int>(layout->m_top * zoom);
        const int bottom = page.height() - static_cast<int>(layout->m_bottom * zoom);
        char found = 'n';
        for (int y = 0; y < page.height(); ++y) {
            if (y >= top && y < bottom)
                continue;
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) >= 128)
                    continue;
                const char column = x < page.width() / 3 ? 'l' : x < 2 * page.width() / 3 ? 'm' : 'r';
                found = y < top ? static_cast<char>(column - 'a' + 'A') : column;
            }
        }
        EXPECT_EQ(found, c.where) << c.show << " " << c.horizontal << " " << c.vertical;
    }
}

namespace {

// Four staves: a top ossia over the violin, a viola and a cello, each with a name and an abbreviation;
// room before every line for the names.
void buildNamedStaves(EngravedScore& s, int setting)
{
    s.document.SetPrefInt(8240, setting);
    const char* names[][2] = {{"Ossia", "Oss."}, {"Violin", "Vl."}, {"Viola", "Va."}, {"Cello", "Vc."}};
    for (int i = 0; i < 4; ++i) {
        s.grid().GetStaff(i)->SetName(CString(names[i][0]));
        s.grid().GetStaff(i)->SetAbbreviation(CString(names[i][1]));
    }
    s.grid().GetStaff(0)->SetOssiaKind(1);
    for (int y = 0; y < s.grid().GetSystemCount(); ++y) {
        s.grid().GetSystem(y)->SetParam(1, 4000);
        s.grid().GetSystem(y)->SetParam(3, 500);
    }
    s.layOut();
    // The viola rests on the second line: its row is left out there.
    CLayoutLine* second = s.part->GetPage(0) ? s.part->GetPage(0)->GetLine(1) : nullptr;
    for (int k = 0; second && k < second->GetSystemCount(); ++k)
        second->GetSystemAt(k)->GetMeasureAt(2)->SetShown(false);
    s.layOut();
}

} // namespace

TEST(ScorePageDrawing, PartNameSettingsNameTheRegularRowsOfEachLine)
{
    // What each line shows before its rows, top to bottom (the ossia row never gets a name).
    struct
    {
        int setting;
        std::vector<const char*> first, second; // "" none; a trailing '~' marks a short name
    } const cases[] = {
        {0, {"", "Violin", "Viola", "Cello"}, {"", "Vl.~", "Vc.~"}},
        {1, {"", "Violin", "Viola", "Cello"}, {"", "", ""}},
        {2, {"", "Vl.~", "Va.~", "Vc.~"}, {"", "Vl.~", "Vc.~"}},
        {3, {"", "Vl.~", "Va.~", "Vc.~"}, {"", "", ""}},
        {4, {"", "1.", "2.", "3."}, {"", "1.", "3."}},
        {5, {"", "", "", ""}, {"", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EngravedScore s(4, 10);
        buildNamedStaves(s, c.setting);
        CLayoutPage* page = s.part->GetPage(0);
        ASSERT_NE(page, nullptr);
        ASSERT_GE(page->GetLineCount(), 2);
        ASSERT_EQ(page->GetLine(0)->GetRowCount(), 4);
        ASSERT_EQ(page->GetLine(1)->GetRowCount(), 3);
        ASSERT_TRUE(page->GetLine(0)->GetRow(0)->IsOssia());
        const QImage drawn = s.drawPage(0, 100);

        // The same page without names, and the expected names put in by hand.
        s.document.SetPrefInt(8240, 5);
        const QImage expected = s.drawPage(0, 100, [&](CScoreDrawContext& context, CLayoutPage& layout) {
            for (int l = 0; l < 2; ++l) {
                const CLayoutLine* line = layout.GetLine(l);
                const auto& texts = l == 0 ? c.first : c.second;
                for (int r = 0; r < line->GetRowCount() && r < static_cast<int>(texts.size()); ++r) {
                    std::string text = texts[static_cast<size_t>(r)];
                    const bool shortName = !text.empty() && text.back() == '~';
                    if (shortName)
                        text.pop_back();
                    if (!text.empty())
                        context.RenderPartName(line->GetRow(r), CString(text.c_str()),
                                               static_cast<int>(layout.m_left + line->GetNamesOffset()),
                                               shortName);
                }
            }
        });
        EXPECT_TRUE(drawn == expected);
        // Names stand clear of the staves when the line leaves room for them.
        EXPECT_EQ(page->GetLine(0)->GetNamesOffset(), 500);
    }
}

namespace {

// A treble and a bass staff, two measures of four quarters; heads moved to the bass staff: the third and
// fourth of the first measure, the second of the second.
void buildCrossStaffVoice(EngravedScore& s, int lineStyle)
{
    s.document.SetPrefInt(8248, lineStyle);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.clef(1, 0, CClefChunk::kBass);
    s.time(0, 4, 4);
    std::vector<CNoteChunk*> notes;
    for (int y = 0; y < 2; ++y) {
        for (int k = 0; k < 4; ++k)
            notes.push_back(s.note(0, y, 72 - k * 2, k * 0.25, vl::test::kQuarterMask));
        s.note(1, y, 43, 0.0, vl::test::kWholeMask);
    }
    s.respace();
    s.end();
    s.begin();
    notes[2]->ChangePosition(&s.transaction(), vl::kNoteStaffBelow | 0x8004, false);
    notes[3]->ChangePosition(&s.transaction(), vl::kNoteStaffBelow | 0x8002, false);
    notes[5]->ChangePosition(&s.transaction(), vl::kNoteStaffBelow | 0x8006, false);
    s.end();
    s.layOut();
}

// The first rows of the staff lines, top to bottom: rows inked over most of the longest row's length.
std::vector<int> staffLineRows(const QImage& page)
{
    std::vector<int> ink(static_cast<size_t>(page.height()), 0);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink[static_cast<size_t>(y)] += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    const int longest = *std::max_element(ink.begin(), ink.end());
    std::vector<int> rows;
    for (int y = 0; y < page.height(); ++y)
        if (ink[static_cast<size_t>(y)] > longest * 7 / 10 &&
            (y == 0 || ink[static_cast<size_t>(y - 1)] <= longest * 7 / 10))
            rows.push_back(y);
    return rows;
}

// What lies between two staves, leaving out the columns inked all through (barlines joining them):
// the dark pixels, and the runs of dark pixels along the middle row.
std::pair<int, int> inkBetween(const QImage& page, int top, int bottom)
{
    int ink = 0, runs = 0;
    bool inRun = false;
    const int middle = (top + bottom) / 2;
    for (int x = 0; x < page.width(); ++x) {
        int column = 0;
        for (int y = top; y < bottom; ++y)
            column += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        const bool through = column == bottom - top;
        if (!through)
            ink += column;
        const bool dark = !through && qGray(page.pixel(x, middle)) < 128;
        runs += dark && !inRun ? 1 : 0;
        inRun = dark;
    }
    return {ink, runs};
}

} // namespace

// Lines appended to a two-staff score until it needs another page draw that page's staves: five staff
// lines for each staff of each system.
TEST(ScorePageDrawing, AddedEmptyPagesShowTheirStaves)
{
    EngravedScore s(2, 4);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.clef(1, 0, CClefChunk::kBass);
    s.end();
    s.layOut();
    ASSERT_EQ(s.part->GetPageCount(), 1);
    s.begin();
    s.part->AppendLines(s.transaction(), 12, 4);
    s.end();
    s.layOut();
    ASSERT_GE(s.part->GetPageCount(), 2);
    const QImage added = s.drawPage(s.part->GetPageCount() - 1, 100);
    added.save(QString::fromStdString(vl::test::picturePath("score-added-page.png")));
    const size_t lines = staffLineRows(added).size();
    EXPECT_GE(lines, 10u) << "the added page shows no staves";
    EXPECT_EQ(lines % 10, 0u) << lines;
}

TEST(ScorePageDrawing, ACrossStaffChordIsJoinedToItsVoiceOnTheOwnStaff)
{
    EngravedScore solid(2, 2);
    buildCrossStaffVoice(solid, 0);
    const QImage page = solid.drawPage(0, 200);
    page.save(QString::fromStdString(vl::test::picturePath("cross-staff-voice.png")));
    const std::vector<int> lines = staffLineRows(page);
    ASSERT_EQ(lines.size(), 10u);
    const int space = (lines[4] - lines[0]) / 4;
    // Between the staves, clear of the heads and of the stems reaching up from the bass staff.
    const int top = lines[4] + space, bottom = lines[5] - 2 * space;
    ASSERT_GT(bottom - top, space);
    const auto [solidInk, crossings] = inkBetween(page, top, bottom);
    // One line into the first measure's pair on the bass staff (none between the two), and one each way
    // for the single head of the second measure.
    EXPECT_EQ(crossings, 3);

    EngravedScore dotted(2, 2);
    buildCrossStaffVoice(dotted, 1);
    const auto [dottedInk, dottedCrossings] = inkBetween(dotted.drawPage(0, 200), top, bottom);
    EXPECT_GT(dottedInk, 0);
    EXPECT_LT(dottedInk, solidInk * 4 / 5);
}

namespace {

// The longest run of dark pixels along any of the rows.
int ledgerLongestDarkRun(const QImage& page, int fromRow, int toRow)
{
    int longest = 0;
    for (int y = std::max(fromRow, 0); y <= std::min(toRow, page.height() - 1); ++y)
        for (int x = 0, run = 0; x < page.width(); ++x) {
            run = qGray(page.pixel(x, y)) < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    return longest;
}

} // namespace

// A head moved from its column onto the staff below or above, beyond that staff's outer lines, is drawn
// with the ledger lines of the staff it stands on.
TEST(ScorePageDrawing, AHeadOnAnotherStaffHasThatStaffsLedgerLines)
{
    struct Case
    {
        const char* name;
        int staff;
        int pitch;
        std::uint32_t position;
    };
    // Three ledger lines each: the bass staff's lines run 0x8000..0x8008, as do the treble staff's.
    const Case cases[] = {{"treble head under the bass staff", 0, 72, vl::kNoteStaffBelow | 0x7FFA},
                          {"bass head over the treble staff", 1, 48, vl::kNoteStaffAbove | 0x800E}};
    for (const Case& c : cases) {
        EngravedScore s(2, 1);
        s.begin();
        s.clef(0, 0, CClefChunk::kTreble);
        s.clef(1, 0, CClefChunk::kBass);
        s.time(0, 4, 4);
        s.note(0, 0, 67, 0.0, vl::test::kHalfMask);
        s.note(1, 0, 43, 0.0, vl::test::kHalfMask);
        CNoteChunk* moved = s.note(c.staff, 0, c.pitch, 0.5, vl::test::kHalfMask);
        s.respace();
        s.end();
        s.begin();
        moved->ChangePosition(&s.transaction(), c.position, false);
        s.end();
        s.layOut();
        const QImage page = s.drawPage(0, 200);
        page.save(QString::fromStdString(
            vl::test::picturePath(c.staff == 0 ? "ledger-lines-below.png" : "ledger-lines-above.png")));
        const std::vector<int> lines = staffLineRows(page);
        ASSERT_EQ(lines.size(), 10u) << c.name;
        const int space = (lines[4] - lines[0]) / 4;
        // The first ledger line a space beyond the visited staff's outer line: a short stroke wider than
        // a head, where otherwise only the stem or nothing would cross that row.
        const int ledger = c.staff == 0 ? lines[9] + space : lines[0] - space;
        const int run = ledgerLongestDarkRun(page, ledger - 2, ledger + 2);
        EXPECT_GE(run, space * 3 / 2) << c.name;
        EXPECT_LT(run, space * 4) << c.name;
    }
}

// Under the view's display modes (draw flag 0x1000 or 0x2000) a word spanner running over two bars is
// framed from its word to its end: the frame's top edge is one run as long as the spanner, on the rows
// the two pieces draw; drawn without the flags, the same pieces add no frame.
TEST(ScorePageDrawing, ADisplayModeFramesAWholeWordSpanner)
{
    struct Case
    {
        const char* picture;
        std::function<CLongChunkData*(EngravedScore&)> make;
    };
    const Case cases[] = {
        {"frame-crescendo.png",
         [](EngravedScore& s) {
             return CCrescendoChunkData::CreateInStaff(&s.transaction(), s.measure(0, 0), 4000,
                                                       s.measure(0, 1), 28000, 1);
         }},
        {"frame-accelerando.png",
         [](EngravedScore& s) {
             return CAccelerandoChunkData::CreateInStaff(&s.transaction(), s.measure(0, 0), 4000,
                                                         s.measure(0, 1), 28000, 3);
         }},
    };
    for (const Case& c : cases) {
        EngravedScore s(1, 2);
        s.begin();
        s.clef(0, 0, CClefChunk::kTreble);
        s.time(0, 4, 4);
        for (int y = 0; y < 2; ++y)
            s.note(0, y, 67, 0.0, vl::test::kWholeMask);
        CLongChunkData* spanner = c.make(s);
        ASSERT_NE(spanner, nullptr) << c.picture;
        s.end();
        s.layOut();
        // Every piece of the spanner drawn once more over the page, with the given flags.
        const auto drawPieces = [&](DWORD flags) {
            return s.drawPage(0, 200, [&](CScoreDrawContext& context, CLayoutPage& page) {
                CLineStaff* row = page.GetLine(0)->GetRow(0);
                CHitAreaPool* pool = row->GetAreaPool();
                for (const std::vector<int>* list : {&row->GetAreas(), &row->GetLineAreas()})
                    for (int index : *list)
                        if (const CLayoutArea* area = pool->Get(index);
                            area && dynamic_cast<CLongChunk*>(area->m_owner) &&
                            static_cast<CLongChunk*>(area->m_owner)->GetData() == spanner) {
                            context.SelectStaff(row);
                            context.UpdateStaffGeometry();
                            area->m_owner->Draw(context, area, flags);
                        }
            });
        };
        // In print colours (flag 128), as a printed page draws.
        const QImage plain = drawPieces(128);
        const QImage framed = drawPieces(128 | 0x1000);
        framed.save(QString::fromStdString(vl::test::picturePath(c.picture)));
        EXPECT_EQ(drawPieces(128 | 0x2000), framed) << c.picture;
        // The frame's edges: runs of pixels dark only in the framed picture.
        int longest = 0;
        for (int y = 0; y < framed.height(); ++y)
            for (int x = 0, run = 0; x < framed.width(); ++x) {
                const bool added = qGray(framed.pixel(x, y)) < 128 && qGray(plain.pixel(x, y)) >= 128;
                run = added ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        const std::vector<int> lines = staffLineRows(framed);
        ASSERT_GE(lines.size(), 5u) << c.picture;
        const int space = (lines[4] - lines[0]) / 4;
        // Two bars of a line hold the whole spanner: its frame runs over most of the staff's width.
        EXPECT_GT(longest, 20 * space) << c.picture;
    }
}

TEST(ScorePageDrawing, AColumnKeepsItsWidthWhenItsVoicesGrowTheAreaPool)
{
    EngravedScore s(1, 1);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    for (int k = 0; k < 8; ++k)
        s.note(0, 0, 60 + k, k * 0.125, vl::test::kEighthMask);
    s.respace();
    s.end();
    s.layOut();
    CLineStaff* row = s.part->GetPage(0)->GetLine(0)->GetRow(0);
    CHitAreaPool* pool = row->GetAreaPool();
    ASSERT_NE(pool, nullptr);
    CVerticalEventChunk* event = nullptr;
    for (CMeasureChunk* element : s.measure(0, 0)->GetChunks())
        if (!event)
            event = dynamic_cast<CVerticalEventChunk*>(element);
    ASSERT_NE(event, nullptr);
    // The pool runs out after none to three more records, so that it grows while the column's voices
    // take their areas.
    for (int spare = 0; spare < 4; ++spare) {
        SCOPED_TRACE(spare);
        while (pool->GetFreeCount() > spare)
            pool->Allocate();
        const size_t before = row->GetAreas().size();
        event->CreateHitAreas(*pool, 0, 0, *row);
        ASSERT_GT(row->GetAreas().size(), before + 1);
        const CLayoutArea* column = pool->Get(row->GetAreas()[before]);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->m_owner, event);
        EXPECT_GT(column->m_rect.right - column->m_rect.left, 1);
        row->Layout();
    }
}

// An ossia over the middle half of the second bar: its row exists only there. Its staff lines stop at
// the ossia's ends inside the bar, the bar's start barline leaves the ossia row out, and the staff below
// keeps its lines and barline.
TEST(ScorePageDrawing, AnOssiaRowIsDrawnOnlyOverItsOssia)
{
    EngravedScore s(2, 3);
    s.grid().GetStaff(0)->SetOssiaKind(1);
    s.begin();
    ASSERT_NE(COssiaChunkData::CreateInStaff(&s.transaction(), s.measure(0, 1), 8192, s.measure(0, 1), 24576),
              nullptr);
    s.grid().GetStaff(0)->SyncOssiaMeasures(&s.transaction());
    s.end();
    ASSERT_TRUE(s.measure(0, 1)->IsShown());
    ASSERT_FALSE(s.measure(0, 0)->IsShown());
    s.layOut();
    CLineStaff* ossia = s.part->GetPage(0)->GetLine(0)->GetRow(0);
    CLineStaff* below = s.part->GetPage(0)->GetLine(0)->GetRow(1);
    ASSERT_TRUE(ossia->IsOssia());
    ASSERT_FALSE(below->IsOssia());

    struct Probe
    {
        const char* what;
        CLineStaff* row;
        LONG x; // layout units from the row's x
        bool inked;
    };
    std::vector<Probe> probes;
    QImage image = s.drawPage(0, 100, [&](CScoreDrawContext& context, CLayoutPage&) {
        context.SelectStaff(ossia);
        const CScoreDrawContext::StaffRecord* record = context.CurrentStaff();
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->partial);
        ASSERT_EQ(ossia->GetOssiaRanges().size(), 1u);
        const CLineStaff::OssiaRange range = ossia->GetOssiaRanges().front();
        ASSERT_EQ(record->ranges.size(), 1u);
        EXPECT_EQ(record->ranges.front(), std::make_pair(int(range.start), int(range.end)));
        const LONG barline = s.measure(0, 0)->GetSystemWidth();
        ASSERT_GT(range.start, barline);
        probes = {{"ossia lines inside the ossia", ossia, (range.start + range.end) / 2, true},
                  {"ossia lines before the ossia", ossia, (barline + range.start) / 2, false},
                  {"ossia lines after the ossia", ossia, range.end + (range.end - range.start) / 8, false},
                  {"barline through the ossia row", ossia, barline, false},
                  {"lines of the staff below", below, (barline + range.start) / 2, true},
                  {"barline of the staff below", below, barline, true}};
    });
    ASSERT_EQ(probes.size(), 6u);
    // The probes read the page again through a context of their own, as drawPage registered it.
    s.drawPage(0, 100, [&](CScoreDrawContext& context, CLayoutPage&) {
        for (const Probe& probe : probes) {
            context.SelectStaff(probe.row);
            context.UpdateStaffGeometry();
            const CScoreDrawContext::StaffRecord* record = context.CurrentStaff();
            context.SetCurrentX(record->x);
            const int x = context.ToDeviceX(probe.x);
            // Each staff line, a pixel to either side of the probe.
            int inked = 0;
            for (int step = 0; step <= 8; step += 2) {
                const int y = context.StepToY(0x80000 | (CLineStaff::kFiveLineBottom + step));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        inked += image.valid(x + dx, y + dy) && qGray(image.pixel(x + dx, y + dy)) < 128;
            }
            EXPECT_EQ(inked >= 5, probe.inked) << probe.what << " (" << inked << " pixels)";
        }
    });
    image.save(QString::fromStdString(vl::test::picturePath("ossia-row-over-its-ossia.png")));
}

namespace {

// The bounds of the pixels that differ between two drawings of one page: left, top, right, bottom.
std::array<int, 4> drawingDifference(const QImage& without, const QImage& with)
{
    std::array<int, 4> box{with.width(), with.height(), -1, -1};
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    return box;
}

// Columns inked down a run of at least the length, left to right, with the lowest inked row of each.
std::vector<std::pair<int, int>> drawingStems(const QImage& page, int length)
{
    std::vector<std::pair<int, int>> stems;
    for (int x = 0; x < page.width(); ++x)
        for (int y = 0, run = 0; y < page.height(); ++y) {
            run = qGray(page.pixel(x, y)) < 128 ? run + 1 : 0;
            if (run >= length && (y + 1 == page.height() || qGray(page.pixel(x, y + 1)) >= 128)) {
                stems.emplace_back(x, y);
                break;
            }
        }
    return stems;
}

} // namespace

// Two half notes that alternate: their stems stand, and the strokes between them stay clear of both stems
// and of the stems' tips, every stroke of one weight, so that they do not read as a beam of eighths.
TEST(ScorePageDrawing, TheStrokesOfAHalfNoteTremoloStandBetweenTheStems)
{
    EngravedScore plain(1, 1), tremolo(1, 1);
    for (EngravedScore* s : {&plain, &tremolo}) {
        s->begin();
        s->clef(0, 0, CClefChunk::kTreble);
        CNoteChunk* first = s->note(0, 0, 72, 0.0, vl::test::kHalfMask);
        CNoteChunk* second = s->note(0, 0, 76, 0.5, vl::test::kHalfMask);
        ASSERT_TRUE(first && second);
        if (s == &tremolo) {
            CLongTremoloChunkData* strokes =
                CLongTremoloChunkData::CreateForStems(&s->transaction(), first->GetStem(), second->GetStem());
            ASSERT_TRUE(strokes);
            strokes->ChangeProperty(&s->transaction(), 2, 2);
        }
        s->end();
        s->layOut();
    }
    const QImage without = plain.drawPage(0, 200), with = tremolo.drawPage(0, 200);
    with.save(QString::fromStdString(vl::test::picturePath("half-note-tremolo.png")));
    const std::vector<int> lines = staffLineRows(with);
    ASSERT_GE(lines.size(), 5u);
    const int space = (lines[4] - lines[0]) / 4;
    const std::vector<std::pair<int, int>> stems = drawingStems(with, 5 * space / 2);
    ASSERT_GE(stems.size(), 2u);
    const auto [left, top, right, bottom] = drawingDifference(without, with);
    ASSERT_GE(right, left) << "no strokes drawn";
    // Stems down: the strokes end above the tips, half a space in from each stem.
    EXPECT_GT(left, stems.front().first + space / 3);
    EXPECT_LT(right, stems.back().first - space / 3);
    EXPECT_LT(bottom, std::min(stems.front().second, stems.back().second) - space / 2);
    // Two strokes of one weight down the middle column.
    std::vector<int> runs;
    for (int y = top, run = 0; y <= bottom + 1; ++y) {
        const int x = (left + right) / 2;
        const bool dark = y <= bottom && with.pixel(x, y) != without.pixel(x, y);
        if (!dark && run > 0)
            runs.push_back(run);
        run = dark ? run + 1 : 0;
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_LE(std::abs(runs[0] - runs[1]), 1);
}

// A hairpin's legs are drawn smooth, as the music's glyphs are: grey edges rather than the stairs of pixel
// steps, opening from its point to the full width at its open end.
TEST(ScorePageDrawing, AHairpinsLegsAreDrawnSmooth)
{
    EngravedScore s(1, 2);
    s.layOut();
    const QImage plain = drawOnFirstRow(s, [](CScoreDrawContext&) {});
    const QImage hairpin = drawOnFirstRow(s, [](CScoreDrawContext& c) {
        c.RenderHairpin(3000, 3000, 30000, 30000, true, word(32758), word(32762));
    });
    hairpin.save(QString::fromStdString(vl::test::picturePath("hairpin-legs.png")));
    const auto [left, top, right, bottom] = drawingDifference(plain, hairpin);
    ASSERT_GT(right - left, 100);
    int grey = 0, dark = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const int level = qGray(hairpin.pixel(x, y));
            grey += level > 40 && level < 215 ? 1 : 0;
            dark += level <= 40 ? 1 : 0;
        }
    EXPECT_GT(grey, (right - left) / 2);
    EXPECT_GT(dark, 0);
    // At the open end the legs stand apart, at the point they meet.
    const auto inkRows = [&](int x) {
        int rows = 0;
        for (int y = top; y <= bottom; ++y)
            rows += qGray(hairpin.pixel(x, y)) < 215 ? 1 : 0;
        return rows;
    };
    EXPECT_LT(inkRows(left + 1), (bottom - top) / 3);
    EXPECT_GE(bottom - top, 10);
}
