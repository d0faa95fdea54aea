// Score files read for the document: a large one under the progress window, a small one at once; either
// way the same score, and a damaged file's message.
#include "app/ScoreFileLoading.h"
#include "app/Velmora4Doc.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/SystemManager.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

// Both cases read the same two files, so only the size limit passed in decides whether the window
// appears.
TEST(ScoreFileLoading, ALargeFileIsReadUnderTheProgressWindow)
{
    vl::test::SpannerFixture source(2, 5);
    vl::test::TempDir folder;
    const std::string path = folder.file("score.zar"), damaged = folder.file("damaged.zar");
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*source.document.GetScore(), path.c_str(), message)) << message.c_str();
    // Keeping 200 bytes leaves a file that opens but ends early.
    vl::test::writeFile(damaged, vl::test::readFile(path).substr(0, 200));
    struct Case
    {
        // A limit of 0 is reached by a file of any size, so the window must show; this small score
        // stays below the usual limit, so none may.
        std::uintmax_t progressFrom;
        bool window;
    } cases[] = {{0, true}, {vl::kScoreFileProgressBytes, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progressFrom);
        bool shown = false;
        QTimer look;
        // The tick runs only if the reader lets events through while it works. Once a modal widget
        // has been seen, shown stays true even after the window closes.
        QObject::connect(&look, &QTimer::timeout,
                         [&] { shown = shown || QApplication::activeModalWidget(); });
        look.start(5);
        CVelmora4Doc document;
        message.Empty();
        std::unique_ptr<CScore> score =
            vl::readScoreFileShowingProgress(path.c_str(), &document, message, c.progressFrom);
        look.stop();
        ASSERT_TRUE(score) << message.c_str();
        EXPECT_EQ(shown, c.window);
        // The fixture's arguments come back here: 2 staves and 5 systems.
        EXPECT_EQ(score->GetPart(0)->GetSystemManager().GetSystemCount(), 5);
        EXPECT_EQ(score->GetPart(0)->GetSystemManager().GetStaffCount(), 2);

        CVelmora4Doc other;
        CString expected;
        // The plain reader supplies the expected message, so the test does not fix its wording.
        EXPECT_EQ(vl::readScoreFile(damaged.c_str(), &other, expected), nullptr);
        message.Empty();
        EXPECT_EQ(vl::readScoreFileShowingProgress(damaged.c_str(), &document, message, c.progressFrom),
                  nullptr);
        // Without this check, two empty messages would pass as equal.
        EXPECT_FALSE(message.IsEmpty());
        EXPECT_EQ(message, expected);
    }
}
