// The marks of a measure drawn on a page in print mode: tempo marks and words, dynamics, breath,
// expression, rehearsal marks, texts, jump symbols and an arpeggio chain across two staves.

#include "elements/ArpeggioChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/BreathChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/ExpressionChunk.h"
#include "elements/JumpChunk.h"
#include "elements/OpJumpSymbol.h"
#include "elements/PedalChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <QImage>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::EngravedScore;

namespace {

// Two staves (treble over bass) of three systems with a few notes, and every kind of mark.
struct MarkedPiece : EngravedScore
{
    MarkedPiece() : EngravedScore(2, 3)
    {
        CUndoTransaction& t = transaction();
        begin();
        clef(0, 0, CClefChunk::kTreble);
        clef(1, 0, CClefChunk::kBass);
        time(0, 4, 4);
        for (int y = 0; y < 3; ++y) {
            for (int k = 0; k < 4; ++k)
                note(0, y, 67 + k, k * 0.25, vl::test::kQuarterMask);
            note(1, y, 48, 0.0, vl::test::kWholeMask);
        }
        // A chord over both staves on the second system's first beat, spread by one arpeggio chain.
        note(0, 1, 64, 0.0, vl::test::kQuarterMask);
        note(1, 1, 55, 0.0, vl::test::kWholeMask);
        CVerticalEventChunk* upperEvent = firstColumn(0, 1);
        CVerticalEventChunk* lowerEvent = firstColumn(1, 1);
        upper = CArpeggioChunk::Create(&t, upperEvent, 0);
        lower = CArpeggioChunk::Create(&t, lowerEvent, 1);
        if (upper && lower)
            upper->ConnectTo(&t, lower);

        tempoMark = CTempoMarkChunk::Create(&t, measure(0, 0), 0, newId());
        tempoWord = dynamic_cast<CTempoSymbolChunk*>(
            CSimpleMeasureChunk::InsertInto(&t, measure(0, 0), makeTag("temp"), 16000, 5));
        piano = CDynaSymbolChunk::Create(&t, measure(1, 0), 5, 0);
        piano->ChangePitchPosition(&t, 0x087FF600);
        forte = CDynaSymbolChunk::Create(&t, measure(0, 2), 8, 0);
        forte->ChangePitchPosition(&t, 0x087FF800);
        breath = CSimpleMeasureChunk::InsertInto(&t, measure(0, 1), makeTag("brth"), 30000, 0);
        expression = CExpressionChunk::Create(&t, measure(0, 2), 12000);
        expression->ChangeUncommonName(&t, "dolce");
        expression->ChangePitchPosition(&t, 0x087FF800);
        rehearsal = CSimpleMeasureChunk::InsertInto(&t, measure(0, 1), makeTag("fing"), 16000, 2);
        rehearsal->ChangePitchPosition(&t, 0x08801000);
        text = CTextChunk::Create(&t, measure(1, 2), 8000);
        text->ChangeText(&t, CTextLines("rit. poco", 0));
        text->ChangePitchPosition(&t, 0x087FF400);
        // Segno where the second system starts, D.C. al Fine where the last one ends.
        segno = addJump(grid().GetSystem(1)->GetStartBarline(), 6);
        daCapo = addJump(grid().GetSystem(2)->GetEndBarline(), 3);
        end();
    }

    CVerticalEventChunk* firstColumn(int staff, int system)
    {
        return dynamic_cast<CVerticalEventChunk*>(
            measure(staff, system)->FindFirstChunkByTag(makeTag("vert")));
    }

    CJumpChunk* addJump(CBarlineChunk* barline, std::int32_t kind)
    {
        const std::uint32_t id = newId();
        if (!barline || !transaction().Execute(new COpJumpSymbolIns(barline, id, kind)))
            return nullptr;
        for (CChunk* jump : barline->GetJumps())
            if (jump->GetId() == id)
                return dynamic_cast<CJumpChunk*>(jump);
        return nullptr;
    }

    QImage draw()
    {
        layOut();
        return drawPage(0, 150).convertToFormat(QImage::Format_RGB32);
    }

    CArpeggioChunk* upper = nullptr;
    CArpeggioChunk* lower = nullptr;
    CTempoMarkChunk* tempoMark = nullptr;
    CTempoSymbolChunk* tempoWord = nullptr;
    CDynaSymbolChunk* piano = nullptr;
    CDynaSymbolChunk* forte = nullptr;
    CSimpleMeasureChunk* breath = nullptr;
    CExpressionChunk* expression = nullptr;
    CSimpleMeasureChunk* rehearsal = nullptr;
    CTextChunk* text = nullptr;
    CJumpChunk* segno = nullptr;
    CJumpChunk* daCapo = nullptr;
};

// Pixels that differ between two pictures of the same size.
size_t differing(const QImage& a, const QImage& b)
{
    size_t n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

TEST(MarksDrawing, EveryMarkInksThePageWhereItStands)
{
    MarkedPiece piece;
    ASSERT_TRUE(piece.upper && piece.lower && piece.tempoMark && piece.tempoWord && piece.piano &&
                piece.forte && piece.breath && piece.expression && piece.rehearsal && piece.text &&
                piece.segno && piece.daCapo);
    const QImage all = piece.draw();
    all.save(QString::fromStdString(vl::test::picturePath("marks-page.png")));

    // Each mark, hidden on its own, takes ink away from the page: it drew something of its own.
    struct Case
    {
        const char* what;
        CChunk* element;
    };
    const Case cases[] = {{"tempo mark", piece.tempoMark}, {"tempo word", piece.tempoWord},
                          {"piano", piece.piano},          {"forte", piece.forte},
                          {"breath", piece.breath},        {"expression", piece.expression},
                          {"rehearsal", piece.rehearsal},  {"text", piece.text},
                          {"segno", piece.segno},          {"d.c. al fine", piece.daCapo},
                          {"arpeggio", piece.lower}};
    for (const Case& c : cases) {
        c.element->SetHidden(TRUE);
        const QImage without = piece.draw();
        c.element->SetHidden(FALSE);
        EXPECT_GT(differing(all, without), 20u) << c.what;
    }
    EXPECT_EQ(differing(all, piece.draw()), 0u) << "drawing again gives the same page";
}

TEST(MarksDrawing, TextsDrawNothingWhileEditedAndAStyleOutsideTheTableAsStyleZero)
{
    MarkedPiece piece;
    const QImage all = piece.draw();
    piece.text->SetEditing(true);
    EXPECT_GT(differing(all, piece.draw()), 20u);
    piece.text->SetEditing(false);

    piece.text->SetText(CTextLines("rit. poco", 250));
    EXPECT_EQ(differing(all, piece.draw()), 0u);
    EXPECT_EQ(piece.text->GetStyle(), 250) << "the stored style is kept";
}

TEST(MarksDrawing, TheLowestArpeggioOfAChainDrawsTheWholeLine)
{
    MarkedPiece piece;
    const QImage chain = piece.draw();
    // Without the upper one's area the lowest draws only its own stretch.
    piece.upper->SetHidden(TRUE);
    const QImage lowerOnly = piece.draw();
    EXPECT_GT(differing(chain, lowerOnly), 20u);
    // The upper one draws nothing itself: without the lowest, no line at all.
    piece.upper->SetHidden(FALSE);
    piece.lower->SetHidden(TRUE);
    const QImage upperOnly = piece.draw();
    piece.upper->SetHidden(TRUE);
    EXPECT_EQ(differing(upperOnly, piece.draw()), 0u);
    EXPECT_GT(differing(lowerOnly, upperOnly), 20u);
}

TEST(MarksDrawing, AJumpThatRepeatsTheLastMeasureDrawsNothing)
{
    MarkedPiece piece;
    const QImage before = piece.draw();
    piece.begin();
    CJumpChunk* repeat = piece.addJump(piece.grid().GetSystem(0)->GetEndBarline(), 10);
    piece.end();
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(differing(before, piece.draw()), 0u);
}

} // namespace

namespace {

TEST(MarksDrawing, ATextMeasuresItsLinesInItsStyle)
{
    MarkedPiece piece;
    QImage image(200, 200, QImage::Format_RGB32);
    CDC dc;
    dc.attachImage(&image);

    CTextChunk* text = piece.text;
    EXPECT_EQ(text->GetWidth(), -1) << "not measured yet";
    text->Measure(&dc);
    const int width = text->GetWidth(), height = text->GetHeight();
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);

    CTextLines two("rit. poco", 0);
    two.GetLines().push_back("a");
    text->SetText(two);
    text->Measure(&dc);
    EXPECT_EQ(text->GetWidth(), width) << "the widest line";
    EXPECT_GT(text->GetHeight(), height * 3 / 2);

    // A style the table does not hold measures as style 0.
    text->SetText(CTextLines("rit. poco", 250));
    text->Measure(&dc);
    EXPECT_EQ(text->GetWidth(), width);
    EXPECT_EQ(text->GetHeight(), height);
    // A larger style measures larger.
    text->SetText(CTextLines("rit. poco", 2));
    text->Measure(&dc);
    EXPECT_NE(text->GetWidth(), width);

    // Outside a score there are no styles to measure with: the sizes stay.
    CTextChunk loose(1);
    loose.Measure(&dc);
    EXPECT_EQ(loose.GetWidth(), -1);
    dc.detachImage();
}

} // namespace

namespace {

// The box of the pixels that differ between two pictures.
QRect differenceBox(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(MarksDrawing, HitAreasCoverWhatTheMarksDraw)
{
    MarkedPiece piece;
    QImage scratch(10, 10, QImage::Format_RGB32);
    CDC dc;
    dc.attachImage(&scratch);
    piece.text->Measure(&dc);
    dc.detachImage();
    const QImage all = piece.draw();
    const double zoom = CScoreDrawContext::PrinterZoom(150) / 100.0;
    const double space = CMeasure::kDefaultSpacing * zoom;

    const CChunk* marks[] = {piece.tempoMark, piece.tempoWord, piece.expression, piece.text};
    for (const CChunk* mark : marks) {
        const CLayoutArea* area = mark->GetFirstLayoutArea();
        ASSERT_NE(area, nullptr) << mark->GetTag();
        const double width = (area->m_rect.right - area->m_rect.left) * zoom;
        const double height = (area->m_rect.bottom - area->m_rect.top) / 512.0 * space;
        const_cast<CChunk*>(mark)->SetHidden(TRUE);
        const QRect ink = differenceBox(all, piece.draw());
        const_cast<CChunk*>(mark)->SetHidden(FALSE);
        ASSERT_FALSE(ink.isEmpty());
        // As wide as the ink (to a pixel of rounding) and not three times wider; a text's area is as
        // tall as its lines.
        const std::string what = vl::tagText(mark->GetTag());
        EXPECT_GE(width + 2, ink.width()) << what.c_str();
        EXPECT_LE(width, 3.0 * ink.width()) << what.c_str();
        if (mark == piece.text) {
            EXPECT_GE(height + 2, ink.height());
            EXPECT_LE(height, 3.0 * ink.height());
        }
    }
}

} // namespace

TEST(MarksDrawing, APedMarkDrawsPedAndAStarMarkTheStar)
{
    // The width of what the mark alone adds to the page: Ped is about twice as wide as the star.
    const auto inkWidth = [](std::uint16_t kind) {
        EngravedScore s(1, 1);
        s.begin();
        s.clef(0, 0, CClefChunk::kTreble);
        s.time(0, 4, 4);
        s.note(0, 0, 67, 0.0, vl::test::kWholeMask);
        CPedalChunk* mark = CPedalChunk::Create(&s.transaction(), s.measure(0, 0), kind, 16000);
        s.end();
        if (!mark)
            return -1;
        s.layOut();
        const QImage with = s.drawPage(0, 150);
        mark->SetHidden(TRUE);
        const QImage without = s.drawPage(0, 150);
        int left = INT_MAX, right = -1;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left;
    };
    const int ped = inkWidth(CPedalChunk::kPed), star = inkWidth(CPedalChunk::kStar);
    EXPECT_GT(star, 5);
    EXPECT_GT(ped, star * 3 / 2);
}
