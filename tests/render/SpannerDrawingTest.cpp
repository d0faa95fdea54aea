// Slurs, ties and tuplets on a page of a score built in code: their pieces' hit areas and what they draw.

#include "elements/TupletChunk.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

using vl::test::EngravedScore;

namespace {

struct Spanners
{
    EngravedScore s{1, 12};
    CSlurChunkData* slur = nullptr;
    CSlurChunkData* brokenSlur = nullptr;
    CTieChunkData* tie = nullptr;
    CTupletChunkData* tuplet = nullptr;

    explicit Spanners(bool tied = true)
    {
        s.begin();
        s.clef(0, 0, CClefChunk::kTreble);
        s.time(0, 4, 4);
        CNoteChunk* last = nullptr;
        CNoteChunk* first = nullptr;
        for (int y = 0; y < 12; ++y) {
            for (int k = 0; k < 4 && y != 2; ++k) {
                // The last note of the first measure has the pitch of the next one's first.
                CNoteChunk* note = s.note(0, y, k == 3 ? 74 : 74 - k * 2, k * 0.25, vl::test::kQuarterMask);
                if (y == 0 && k == 3)
                    last = note;
                if (y == 1 && k == 0)
                    first = note;
            }
        }
        // Three eighths in the time of two, then a half.
        for (int k = 0; k < 3; ++k)
            s.note(0, 2, 67 + k * 2 - (k == 2 ? 1 : 0), k * 0.125, vl::test::kEighthMask);
        s.note(0, 2, 72, 0.5, vl::test::kHalfMask);
        slur = s.slur(0, 0, 0, 0, 3 * 8192 + 1, false);
        if (tied)
            tie = s.tie(last, first, 1);
        tuplet = s.tuplet(0, 2, 0, 2 * 4096 + 1, 3, 2, "3");
        s.end();
        s.layOut();
    }
};

int differingGreys(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            count += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64 ? 1 : 0;
    return count;
}

} // namespace

TEST(SpannerDrawing, PiecesFileAreasOverTheirCurveAndBracket)
{
    Spanners f;
    ASSERT_NE(f.slur, nullptr);
    ASSERT_NE(f.tie, nullptr);
    ASSERT_NE(f.tuplet, nullptr);
    ASSERT_FALSE(f.slur->GetPieces().empty());
    ASSERT_FALSE(f.tie->GetPieces().empty());
    ASSERT_FALSE(f.tuplet->GetPieces().empty());
    // Rows are laid out when first drawn.
    f.s.drawPage(0, 150);

    // The slur's area spans both heights and both control rises.
    const CLayoutArea* slurArea = f.slur->GetPieces().front()->GetFirstLayoutArea();
    ASSERT_NE(slurArea, nullptr);
    const LONG begin = static_cast<LONG>(f.slur->GetHeight(true));
    const LONG end = static_cast<LONG>(f.slur->GetHeight(false));
    EXPECT_LE(slurArea->m_rect.top, std::min(begin, end));
    EXPECT_GE(slurArea->m_rect.bottom, std::max(begin + f.slur->GetPoint(1).y, end + f.slur->GetPoint(2).y));
    EXPECT_LT(slurArea->m_rect.left, slurArea->m_rect.right);

    // A tie over a barline has a piece in each measure, the first from its head to the measure's end.
    ASSERT_EQ(f.tie->GetPieces().size(), 2u);
    const CLayoutArea* tieFirst = f.tie->GetPieces().front()->GetFirstLayoutArea();
    const CLayoutArea* tieLast = f.tie->GetPieces().back()->GetFirstLayoutArea();
    ASSERT_NE(tieFirst, nullptr);
    ASSERT_NE(tieLast, nullptr);
    EXPECT_EQ(tieFirst->m_rect.right, tieLast->m_rect.left);

    // The tuplet's area reaches two steps beyond the bracket.
    const CLayoutArea* tupletArea = f.tuplet->GetPieces().front()->GetFirstLayoutArea();
    ASSERT_NE(tupletArea, nullptr);
    const LONG bracket = static_cast<LONG>(f.tuplet->GetBracketPosition(0));
    EXPECT_EQ(tupletArea->m_rect.bottom - tupletArea->m_rect.top,
              std::abs(bracket - static_cast<LONG>(f.tuplet->GetBracketPosition(1))) + 1024);
    EXPECT_GT(tupletArea->m_rect.right, static_cast<LONG>(f.tuplet->GetPieces().front()->GetExtentEnd()));
}

TEST(SpannerDrawing, EachKindDrawsAndHidingItTakesItAway)
{
    Spanners f;
    const QImage all = f.s.drawPage(0, 150);
    all.save(QString::fromStdString(vl::test::picturePath("score-spanners.png")));
    // A tie is hidden with its heads: the picture without one is that of a score without it.
    Spanners untied(false);
    EXPECT_GT(differingGreys(all, untied.s.drawPage(0, 150)), 10);
    for (CLongChunkData* data :
         {static_cast<CLongChunkData*>(f.slur), static_cast<CLongChunkData*>(f.tuplet)}) {
        data->SetHidden(TRUE);
        const QImage without = f.s.drawPage(0, 150);
        data->SetHidden(FALSE);
        EXPECT_GT(differingGreys(all, without), 30) << data->GetTag();
    }
}
