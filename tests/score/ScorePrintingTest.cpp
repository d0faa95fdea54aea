// Printing a score through its print path: imported files of several voices and hidden notes print in
// black on white, with no voice colour and no faded or hidden state in the ink.
#include "score/ScorePrinting.h"
#include "platform/gdi/DC.h"
#include "render/ScoreDrawContext.h"
#include "score/Score.h"
#include "score/layout/LayoutPage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>

TEST(ScorePrinting, ImportedPagesPrintBlackOnWhite)
{
    for (const char* name :
         {"four-voices-on-a-staff", "hidden-notes-and-rests", "piano-staves-voices-chords"}) {
        SCOPED_TRACE(name);
        CScore score;
        CString message;
        const std::string path =
            vl::test::sourceDir() + "/tests/data/musicxml/collection/hand/" + name + ".musicxml";
        ASSERT_TRUE(score.ImportMusicXml(CString(path), nullptr, message)) << message.str();
        ASSERT_GT(score.GetPageCount(), 0);
        std::unique_ptr<CScoreDrawContext> context = vl::createPrintContext(score, 100, nullptr);
        const CSize size = score.GetPage(0)->GetPageSize();
        const double zoom = CScoreDrawContext::PrinterZoom(100) / 100.0;
        QImage page(static_cast<int>(size.cx * zoom), static_cast<int>(size.cy * zoom), QImage::Format_RGB32);
        page.fill(Qt::white);
        CDC dc;
        dc.attachImage(&page);
        EXPECT_TRUE(vl::printScorePage(score, *context, &dc, 0, false, false));
        EXPECT_FALSE(vl::printScorePage(score, *context, &dc, score.GetPageCount(), false, false));
        dc.detachImage();
        int black = 0, grey = 0, coloured = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb p = page.pixel(x, y);
                coloured += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
                black += qGray(p) < 48;
                grey += qGray(p) >= 48 && qGray(p) < 208;
            }
        // Only the smoothed edges of glyphs and texts are grey (about an eighth of the black); a voice or
        // hidden notes drawn faded would bring as much grey as black.
        EXPECT_GT(black, 2000);
        EXPECT_LT(grey, black / 4);
        EXPECT_EQ(coloured, 0);
    }
}
