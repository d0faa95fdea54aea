// Pages of a score built in code, drawn in print mode: what the user sees of the music.

#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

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
