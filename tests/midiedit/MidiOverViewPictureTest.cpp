// The overview of a real MIDI file, drawn to a picture to look at: a selection, a tied note lit by the
// play highlight, and the play position line.

#include "midiedit/MidiRect.h"
#include "playback/PlaybackHints.h"
#include "tests/midiedit/MidiViewFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using vl::test::MidiWindow;

TEST(MidiOverViewPicture, OboeSongWithSelectionTieAndPlayLine)
{
    vl::test::ProgramSettings settings;
    CVelmora4Doc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnOpenDocument((vl::test::sourceDir() + "/tests/data/midi/lilypond-oboe.mid").c_str()));
    CMidi* song = doc.GetMidi();
    ASSERT_NE(song, nullptr);
    MidiWindow w(doc, 900, 260);
    w.view->SetZoom(0.2, 0.6); // the whole song in the window
    CMidiPart* part = w.view->GetPart();
    ASSERT_NE(part, nullptr);
    // Select the second and third systems of the first shown track, the third from its middle.
    CMidiTrack* track = part->GetTrack(w.view->GetFirstRow());
    ASSERT_NE(track, nullptr);
    // The reader's systems stand for several bars each.
    ASSERT_EQ(track->GetMeasureCount(), 4);
    CMidiMeasure* second = track->GetMeasureByIndex(1);
    CMidiMeasure* third = track->GetMeasureByIndex(2);
    ASSERT_TRUE(second && third);
    second->Select();
    third->Select();
    third->SelectRange(third->GetLength() / 2, -1, ~0u);
    // The file ties the last note of the second system to the first of the third; light the pair.
    CMidiNote* before = nullptr;
    for (CMidiTrackEvent* e : second->GetEvents())
        if (auto* n = dynamic_cast<CMidiNote*>(e))
            before = n;
    CMidiNote* after = nullptr;
    for (CMidiTrackEvent* e : third->GetEvents())
        if (auto* n = dynamic_cast<CMidiNote*>(e); n && !after)
            after = n;
    ASSERT_TRUE(before && after);
    ASSERT_EQ(before->GetTieNext(), after);
    w.view->OnUpdate(nullptr, 0, nullptr);
    CPlayHighlight lit(CMidiEventCursor(), after, nullptr, true);
    w.view->OnUpdate(nullptr, CPlayHighlight::kKind, &lit);
    auto* first = dynamic_cast<CMidiRect*>(before->FindViewItem(w.view));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetHighlightCount(), 1);
    song->SetCursorTime(third->GetStartTick());
    w.paint();
    CPlayTimeHint play(song, {track->GetMeasureByIndex(3)->GetStartTick() + 60}, 0, true);
    w.view->OnUpdate(nullptr, CPlayTimeHint::kKind, &play);
    const QImage image = w.paint();
    const std::string path = vl::test::programDir() + "/midi-overview-oboe.png";
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    // The play line survives the repaint.
    const int x = w.view->TimeToClient(w.view->GetPlayLineTime(), 0).x;
    EXPECT_NE(MidiWindow::at(image, x, 5), RGB(255, 255, 255));
}
