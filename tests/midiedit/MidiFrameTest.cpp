// The MIDI window's frame and the console's view proxy: the console follows the activated window's
// document, and the proxy hands the document's updates on.

#include "midiedit/MidiBaseFrame.h"
#include "midiedit/MidiConsoleFollower.h"
#include "midiedit/MidiConsoleViewProxy.h"
#include "midiedit/MidiViewOpener.h"
#include "tests/midiedit/MidiViewFixture.h"

#include <gtest/gtest.h>

#include <vector>

using vl::test::MidiWindow;
using vl::test::SongDocument;

namespace {
// Registers itself as the frames' console while it lives and records the documents it is told to
// follow. The destructor clears the shared pointer, which would otherwise outlive the object and
// reach into other tests.
struct FakeConsole : IMidiConsoleFollower
{
    FakeConsole() { CMidiBaseFrame::SetConsole(this); }
    ~FakeConsole() { CMidiBaseFrame::SetConsole(nullptr); }
    bool IsFollowingActiveDocument() const override { return following; }
    void FollowDocument(CVelmora4Doc* document) override { moves.push_back(document); }
    bool following = true;
    std::vector<CVelmora4Doc*> moves;
};
} // namespace

TEST(MidiBaseFrame, TheConsoleFollowsAnotherDocumentOnly)
{
    SongDocument a, b;
    // Declared after the documents, so the windows are destroyed before the documents they show.
    MidiWindow a1(a.doc), a2(a.doc), b1(b.doc);
    FakeConsole console;
    // The arguments are the frame concerned, whether it is being activated, and the frame that
    // loses activation.
    CMidiBaseFrame::FollowActivation(a2.frame, TRUE, a1.frame); // same document
    EXPECT_TRUE(console.moves.empty());
    CMidiBaseFrame::FollowActivation(b1.frame, TRUE, a2.frame);
    CMidiBaseFrame::FollowActivation(a1.frame, FALSE, b1.frame); // deactivation
    CMidiBaseFrame::FollowActivation(a1.frame, TRUE, nullptr);   // the first window: nothing deactivated
    // Two moves from three calls: the deactivation adds none, and without a previous window the
    // document counts as another one.
    EXPECT_EQ(console.moves, (std::vector<CVelmora4Doc*>{&b.doc, &a.doc}));
    console.following = false; // a pop-up list of the console hides
    CMidiBaseFrame::FollowActivation(b1.frame, TRUE, a1.frame);
    EXPECT_EQ(console.moves.size(), 2u);
}

TEST(MidiBaseFrame, WithoutAConsoleActivationDoesNothing)
{
    SongDocument a;
    MidiWindow w(a.doc);
    CMidiBaseFrame::FollowActivation(w.frame, TRUE, nullptr);
    EXPECT_EQ(CMidiBaseFrame::GetConsole(), nullptr);
}

TEST(MidiConsoleViewProxy, ReachesTheSongOfItsDocument)
{
    SongDocument s;
    auto* proxy = new CMidiConsoleViewProxy;
    // Without a document the proxy has no song to give, and has to say so with null.
    EXPECT_EQ(proxy->GetMidi(), nullptr);
    s.doc.AddView(proxy);
    EXPECT_EQ(proxy->GetMidi(), s.song);
    // Nothing is compared for these two calls; they only have to pass through the proxy without
    // failing.
    s.doc.NotifyMidiViews(nullptr, 4, nullptr);
    s.doc.UpdateAllViews(nullptr, 0, nullptr);
    // Taken out of the document's views before the delete, so that the document keeps no pointer
    // to it.
    s.doc.RemoveView(proxy);
    delete proxy;
}

TEST(MidiViewOpener, OnlyTheOverviewHasAView)
{
    SongDocument s;
    for (int kind : {CMidiViewOpener::kPianoRoll, CMidiViewOpener::kEventList, CMidiViewOpener::kKaraoke})
        EXPECT_EQ(s.doc.OpenMidiView(kind, nullptr, nullptr), nullptr) << kind;
}

TEST(MidiViewOpener, AViewShowsTheTracksPart)
{
    SongDocument s(2, 1, 1);
    MidiWindow w(s.doc);
    s.doc.InitMidiView(w.view, nullptr, s.part(1)->GetTrack(1));
    EXPECT_EQ(w.view->GetPart(), s.part(1));
    // Without a track the view goes back to the first part, even though it was showing the second.
    s.doc.InitMidiView(w.view, nullptr, nullptr);
    EXPECT_EQ(w.view->GetPart(), s.part(0));
}
