// The MIDI views' ways into the track and settings dialogs, through the real document and its history: the
// header's right click, Delete Track, the ruler's double click and the global settings command.
#include "dialogs/midi/MidiFileDialog.h"
#include "dialogs/midi/MidiSystemDialog.h"
#include "dialogs/midi/MidiTrackDialog.h"
#include "elements/UndoList.h"
#include "midi/MetaEvent.h"
#include "tests/dialogs/midi/MidiDialogSupport.h"
#include "tests/midiedit/MidiViewFixture.h"

#include <gtest/gtest.h>

using namespace vl::test;

namespace {

// A client point in the header column on the track's row.
CPoint headerPointOf(CMidiOverView& v, int track)
{
    // The scan starts just under the ruler and stops at the first pixel whose row is the track.
    // The 2 added pixels move the point off the row's top edge, and a track that is not shown runs
    // the loop out.
    for (int y = v.GetRulerHeight() + 1; y < 1000; ++y)
        if (v.RowAtY(y) == track)
            return CPoint(2, y + 2);
    // A point that cannot be real; callers assert on a coordinate before they send the mouse
    // message.
    return CPoint(-1, -1);
}

// A client point in the ruler over the system.
CPoint rulerPointOf(CMidiOverView& v, const CMidiSystem* system)
{
    // SystemAtX takes a position in the scrolled content, so the scroll offset is added and the
    // header column taken off. With a 50 pixel header and no scrolling, client x 170 is asked for
    // as 120.
    for (int x = v.GetHeaderWidth() + 1; x < 2000; ++x)
        if (v.SystemAtX(x + v.GetScrollPosition().x - v.GetHeaderWidth()) == system)
            return CPoint(x + 2, v.GetRulerHeight() / 2);
    return CPoint(-1, -1);
}

std::vector<CString> steps(CVelmora4Doc& doc)
{
    // Tests compare this whole list with a one-element vector, so a command that leaves a second
    // step fails as surely as one that leaves none.
    return doc.GetUndoList().GetStepNames(CUndoList::kUndoCommand);
}

} // namespace

TEST(MidiViewDialogRoutes, DeleteTrackIsOneStepThatUndoBringsBack)
{
    // The part's own first track plus two more makes three tracks, so index 2 is the last and two
    // must remain.
    SongDocument s(1, 2, 2);
    s.note(2, 0, 60, 240);
    MidiWindow w(s.doc);
    CMidiTrack* track = s.part()->GetTrack(2);
    // Taken by value before the delete, because the track pointer is not used again after the
    // command; the id identifies the track once undo has restored it.
    const std::uint32_t id = track->GetId();
    // The command message carries no track, so the selection has to name it: everything is cleared
    // first, leaving this track as the only one selected.
    s.song->DeselectAll(true);
    track->SelectAll(true);
    w.view->SendMessage(WM_COMMAND, 22460);
    EXPECT_EQ(s.part()->GetTrackCount(), 2);
    EXPECT_EQ(steps(s.doc), std::vector<CString>{"Remove midi track"});
    ASSERT_TRUE(s.doc.GetUndoList().Undo());
    ASSERT_EQ(s.part()->GetTrackCount(), 3);
    EXPECT_EQ(s.part()->GetTrack(2)->GetId(), id);
    EXPECT_EQ(w.view->GetRows().size(), 2u);
    EXPECT_FALSE(w.paint().isNull());
}

TEST(MidiViewDialogRoutes, TheHeadersRightClickOpensTheTrackDialog)
{
    SongDocument s(1, 2, 2);
    MidiWindow w(s.doc);
    const CPoint at = headerPointOf(*w.view, 2);
    ASSERT_GE(at.y, 0);
    // The steps are set up before the click because SendMessage does not return until the dialog
    // has closed; they wait for the dialog, type the name and press OK from inside that call.
    runSteps({{whenShown<CMidiTrackDialog>(), [] {
                   CMidiTrackDialog& d = *shown<CMidiTrackDialog>();
                   type(d, CMidiTrackDialog::kName, "Lead");
                   postClick(d, IDOK);
               }}});
    w.view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    CString name;
    s.part()->GetTrack(2)->GetName(&name);
    EXPECT_EQ(name, CString("Lead"));
    EXPECT_EQ(steps(s.doc), std::vector<CString>{"Change staff name"});
}

TEST(MidiViewDialogRoutes, TheRulersDoubleClickSetsTheSystemInOneStep)
{
    // Three systems give the edited one a neighbour on each side, so a change that spills over can
    // be noticed.
    SongDocument s(1, 2, 3);
    MidiWindow w(s.doc);
    CMidiSystem* second = s.part()->GetSystem(1);
    const CPoint at = rulerPointOf(*w.view, second);
    ASSERT_GE(at.x, 0);
    runSteps({{whenShown<CMidiSystemDialog>(), [] {
                   CMidiSystemDialog& d = *shown<CMidiSystemDialog>();
                   // The combo boxes are set by index, not by value: numerator index 5 is 6,
                   // denominator index 3 is 8, and key index 4 comes out as key -3.
                   comboOf(d, CMidiSystemDialog::kNumerator)->setCurrentIndex(5);
                   comboOf(d, CMidiSystemDialog::kDenominator)->setCurrentIndex(3);
                   comboOf(d, CMidiSystemDialog::kKey)->setCurrentIndex(4);
                   type(d, CMidiSystemDialog::kTempo, "90");
                   leave(d, CMidiSystemDialog::kTempo);
                   postClick(d, IDOK);
               }}});
    w.view->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(second->GetNumerator(), 6);
    EXPECT_EQ(second->GetDenominator(), 8);
    // The first system keeps its 4, which shows that the time signature went to the clicked system
    // alone.
    EXPECT_EQ(s.part()->GetSystem(0)->GetNumerator(), 4);
    // The overview names no row: every track of the system gets the key.
    for (int slot = 0; slot < second->GetMeasureCount(); ++slot) {
        const CMidiMetaKeySignature* key = second->GetKeySignatureEvent(slot);
        // An assertion rather than an expectation, since the next line dereferences the key.
        ASSERT_NE(key, nullptr) << slot;
        EXPECT_EQ(key->GetKey(), -3);
    }
    // The tempo is looked for on the part's first track at the system's start, tick 480 after one
    // 4/4 system. The cast gives null both for no event and for one of another type.
    const auto* tempo = dynamic_cast<const CMidiTempo*>(s.part()->GetFirstTrack()->FindEventAt(
        second->GetStartTick(), vl::midi::kMeta, vl::midi::kMetaTempo));
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->GetBeatsPerMinute(), 90);
    // Time signature, key and tempo share a single step that carries the key change's name, so the
    // one Undo below must take back all three.
    EXPECT_EQ(steps(s.doc), std::vector<CString>{"Change key signature"});

    ASSERT_TRUE(s.doc.GetUndoList().Undo());
    EXPECT_EQ(second->GetNumerator(), 4);
    EXPECT_EQ(second->GetDenominator(), 4);
    // Undo has to remove the inserted events, not just reset their values, hence the null checks
    // beside the 4/4 ones.
    EXPECT_EQ(second->GetTimeSignatureEvent(), nullptr);
    EXPECT_EQ(second->GetKeySignatureEvent(1), nullptr);
    EXPECT_EQ(s.part()->GetFirstTrack()->FindEventAt(second->GetStartTick(), vl::midi::kMeta, vl::midi::kMetaTempo),
              nullptr);
}

TEST(MidiViewDialogRoutes, GlobalSettingsChangeTheResolutionInOneStep)
{
    SongDocument s(1, 1, 2);
    MidiWindow w(s.doc);
    // Read from the song instead of written as a number, so the undo check holds whatever
    // resolution a new song starts with.
    const int before = s.song->GetTicksPerQuarter();
    runSteps({{whenShown<CMidiFileDialog>(), [] {
                   CMidiFileDialog& d = *shown<CMidiFileDialog>();
                   type(d, CMidiFileDialog::kResolution, "240");
                   comboOf(d, CMidiFileDialog::kNumerator)->setCurrentIndex(2);
                   postClick(d, IDOK);
               }}});
    w.view->SendMessage(WM_COMMAND, 22418);
    EXPECT_EQ(s.song->GetTicksPerQuarter(), 240);
    // Numerator index 2 stands for 3, and the change is seen in the first system.
    EXPECT_EQ(s.part()->GetFirstSystem()->GetNumerator(), 3);
    EXPECT_EQ(steps(s.doc), std::vector<CString>{"Chagne file settings"});
    ASSERT_TRUE(s.doc.GetUndoList().Undo());
    EXPECT_EQ(s.song->GetTicksPerQuarter(), before);
    EXPECT_EQ(s.part()->GetFirstSystem()->GetNumerator(), 4);
}
