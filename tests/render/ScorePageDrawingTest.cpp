// Pages of a score built in code, drawn in print mode: what the user sees of the music.

#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>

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

void buildFixturePiece(EngravedScore& s)
{
    buildSmallPiece(s);
    s.begin();
    // Accidentals, dots, ledger lines, rests and a chord on the last system.
    s.note(0, 5, 84, 0.0, vl::test::kQuarterMask | 0x40, 1); // dotted quarter above the staff
    s.rest(0, 5, 0.375, vl::test::kEighthMask, 1);
    s.note(0, 5, 58, 0.5, vl::test::kQuarterMask, 1);
    s.rest(0, 5, 0.75, vl::test::kQuarterMask, 1);
    s.end();
    s.layOut();
}

} // namespace

TEST(ScorePageDrawing, FixturePageMatchesItsReferencePicture)
{
    EngravedScore s(2, 6);
    buildFixturePiece(s);
    const QImage page = s.drawPage(0, 150);
    page.save(QString::fromStdString(vl::test::picturePath("score-fixture.png")));
    EXPECT_TRUE(matchesReference(page, "score-fixture.png", 40));
}

TEST(ScorePageDrawing, ABrokenOperationFailsTheReference)
{
    EngravedScore s(2, 6);
    buildFixturePiece(s);
    QImage page = s.drawPage(0, 150).convertToFormat(QImage::Format_RGB32);
    // Staff lines missing from one system are far more than the tolerance.
    for (int y = 120; y < 300; ++y)
        for (int x = 100; x < 400; ++x)
            page.setPixel(x, y, 0xffffffff);
    EXPECT_FALSE(matchesReference(page, "score-fixture.png", 40));
}

TEST(ScorePageDrawing, LeavesTheDeviceAsItFoundItAndDrawsNothingWithoutOne)
{
    EngravedScore s(2, 6);
    buildFixturePiece(s);
    CLayoutPage* page = s.part->GetPage(0);
    ASSERT_NE(page, nullptr);
    vl::test::Canvas cv(400, 400);
    CPen pen(PS_SOLID, 3, RGB(10, 20, 30));
    CBrush brush(RGB(40, 50, 60));
    CPen* oldPen = cv.dc.SelectObject(&pen);
    CBrush* oldBrush = cv.dc.SelectObject(&brush);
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
    EXPECT_EQ(cv.dc.GetTextColor(), RGB(70, 80, 90));
    EXPECT_EQ(cv.dc.GetROP2(), R2_NOTXORPEN);
    CRect clipAfter;
    cv.dc.GetClipBox(&clipAfter);
    EXPECT_EQ(clipAfter, clipBefore);
    cv.dc.SelectObject(oldPen);
    cv.dc.SelectObject(oldBrush);

    // No device: the same walk draws nothing and stays safe.
    CScoreDrawContext blind(&s.document.GetScore()->GetTextStyles());
    blind.Reset(4);
    page->RegisterGeometry(blind);
    blind.BeginDraw(nullptr, true, true);
    page->Draw(blind, nullptr, 0);
    blind.EndDraw();
}
