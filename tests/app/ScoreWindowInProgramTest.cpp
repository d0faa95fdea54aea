// The running program's score window where it reaches beyond the view: F2 to F9 show palette bars, Left
// and Right step a playing song, the song is built once the window shows, and closing the window commits
// a text still open in its editor before the program asks about saving.

#include "tests/app/AppFixture.h"

#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "app/toolbars/PaletteBar.h"
#include "elements/TextChunk.h"
#include "midi/Midi.h"
#include "playback/MidiPlayRun.h"
#include "playback/TimerLibrary.h"
#include "score/Measure.h"
#include "score/layout/LineStaff.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <filesystem>

namespace vl::test {
namespace {

class ScoreViewKeys : public AppFixture
{
protected:
    // The program started on a copy of a rich score; its score view.
    CVelmora4View* startOnRichScore()
    {
        path = dir.file("rich.zar");
        std::filesystem::copy_file(sourceDir() + "/tests/data/score/rich.zar", path);
        EXPECT_TRUE(start({path}));
        auto* view = dynamic_cast<CVelmora4View*>(firstScoreView(1000, 760));
        // The window's activation still waits in the queue, and it shows the palette bars the score's
        // record holds: the program settles before a test starts.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        return view;
    }
    std::string path;
};
using ScoreWindowClose = ScoreViewKeys;

TEST_F(ScoreViewKeys, FunctionKeysShowTheirPaletteBarAndNeverHideIt)
{
    CVelmora4View* view = startOnRichScore();
    ASSERT_NE(view, nullptr);
    CPalette& palette = CPalette::Instance();
    const struct {
        UINT key;
        int bar; // index of the bar, 16384 + index
    } cases[] = {{VK_F2, 0}, {VK_F3, 3}, {VK_F4, 2}, {VK_F5, 1}, {VK_F6, 5}, {VK_F7, 6}, {VK_F8, 4}, {VK_F9, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key - VK_F1 + 1);
        palette.HidePalettes();
        QCoreApplication::processEvents();
        ASSERT_NE(palette.GetBar(c.bar), nullptr);
        ASSERT_FALSE(palette.GetBar(c.bar)->IsVisible());
        view->SendMessage(WM_KEYDOWN, c.key, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(palette.GetBar(c.bar)->IsVisible());
        // A second press leaves it shown.
        view->SendMessage(WM_KEYDOWN, c.key, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(palette.GetBar(c.bar)->IsVisible());
    }
}

// The open and the window's set-up leave the song to be built; the program's first idle pass after the
// window opened builds it, and it changes nothing.
TEST_F(ScoreViewKeys, TheSongIsBuiltOnceTheWindowShows)
{
    path = dir.file("rich.zar");
    std::filesystem::copy_file(sourceDir() + "/tests/data/score/rich.zar", path);
    ASSERT_TRUE(start({path}));
    auto* view = dynamic_cast<CVelmora4View*>(firstScoreView(1000, 760));
    ASSERT_NE(view, nullptr);
    CVelmora4Doc* doc = view->GetDocument();
    EXPECT_EQ(doc->GetScore()->GetPeer(), nullptr);
    EXPECT_TRUE(spinUntil([doc] { return doc->GetScore()->GetPeer() != nullptr; }));
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ScoreWindowClose, ClosingTheWindowCommitsTheOpenTextBeforeSaving)
{
    CVelmora4View* view = startOnRichScore();
    ASSERT_NE(view, nullptr);
    auto* doc = view->GetDocument();
    ASSERT_FALSE(doc->IsModified());
    ASSERT_EQ(readFile(path).find("Quasi niente"), std::string::npos);

    view->SendMessage(WM_COMMAND, CTextChunk::kPaletteCommand, 0);
    CLineStaff* row = const_cast<CLineStaff*>(view->GetCursor()->GetCursorRow());
    ASSERT_NE(row, nullptr);
    ASSERT_FALSE(row->GetMeasures().empty());
    const CPoint at = windowPointAt(view, row, row->GetMeasures().front(), 8000, 14);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ASSERT_TRUE(view->GetCursor()->IsEditingText());
    for (char c : std::string("Quasi niente"))
        view->SendMessage(WM_CHAR, static_cast<WPARAM>(c), 0);

    // Committing the open text marks the document changed: the program asks about saving, and "Yes" saves
    // the typed text with the rest.
    boxes.clear();
    answers = {IDYES};
    frameOf(doc)->SendMessage(WM_CLOSE, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_NE(readFile(path).find("Quasi niente"), std::string::npos);
}

// While the song plays, Right and Left move its position a system on and back instead of scrolling;
// stopped, they scroll the page again.
TEST_F(ScoreViewKeys, LeftAndRightStepAPlayingSongBySystems)
{
    CVelmora4View* view = startOnRichScore();
    ASSERT_NE(view, nullptr);
    CVelmora4Doc* doc = view->GetDocument();
    ASSERT_TRUE(doc && doc->GetMidi());
    ASSERT_TRUE(CTimerLibrary::IsLoaded());
    doc->OnCmdMsg(CVelmora4Doc::kCommandPlayPause, CN_COMMAND, nullptr, nullptr);
    if (!doc->GetMidi()->IsPlaying())
        GTEST_SKIP() << "the song does not play here";
    auto* run = dynamic_cast<CMidiPlayRun*>(doc->GetMidi()->GetPlayRun());
    ASSERT_NE(run, nullptr);
    const CPoint scrolled = view->GetScrollPosition();
    const int start = run->GetPosition();
    view->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    const int on = run->GetPosition();
    EXPECT_GT(on, start);
    view->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_GT(run->GetPosition(), on);
    view->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(run->GetPosition(), on);
    EXPECT_TRUE(doc->GetMidi()->IsPlaying());
    EXPECT_EQ(view->GetScrollPosition(), scrolled);
    doc->OnCmdMsg(CVelmora4Doc::kCommandStop, CN_COMMAND, nullptr, nullptr);
    ASSERT_FALSE(doc->GetMidi()->IsPlaying());
    const int stopped = run->GetPosition();
    view->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(run->GetPosition(), stopped);
}

} // namespace
} // namespace vl::test
