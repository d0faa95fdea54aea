// The MIDI editor's track dialogs and the selection dialog as a user meets them: the track settings (rename,
// add a track), the recording track chooser in both its forms, and selecting by time, tracks and channels.
#include "dialogs/midi/MidiNewTrackDialog.h"
#include "dialogs/midi/MidiSelectionDialog.h"
#include "dialogs/midi/MidiTrackDialog.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "midiedit/MidiEditCommands.h"
#include "tests/dialogs/midi/MidiDialogSupport.h"
#include "tests/midi/MidiTestSupport.h"

#include <QListWidget>

using namespace vl::test;

namespace {

// A MIDI-only song: the part's first track, "Piano" and "Bass", four 4/4 systems of 480 ticks, undoable.
struct TrackDialogSong
{
    TrackDialogSong()
    {
        // The host hands out this transaction for edits. It is set before the song gets the host,
        // and taking its address is fine because all members exist once the constructor body runs.
        host.transaction = &transaction;
        song.SetDocument(&host);
        part = song.CreatePart(0);
        for (const char* name : {"Piano", "Bass"}) {
            auto* track = new CMidiTrack(song.AllocateObjectId(), part, false);
            part->AppendTrack(track);
            // The direct setter leaves no undo step, so the tests can count steps from zero.
            track->SetNameDirect(name);
        }
        for (int i = 0; i < 4; ++i)
            part->AppendSystem(true);
    }
    CMidiTrack* track(int index) const { return part->GetTrack(index); }
    // Lists the names in track order. The part's own first track was never named, so the result
    // starts with an empty string.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < part->GetTrackCount(); ++i) {
            CString name;
            track(i)->GetName(&name);
            out.emplace_back(name.c_str());
        }
        return out;
    }
    // A controller on a channel (0-based) at a song tick.
    CMidiTrackEvent* controller(int trackIndex, int tick, int channel)
    {
        // Events are stored relative to their system. Tick 1500 falls into the fourth system,
        // which starts at 1440, so the event gets time 60.
        CMidiSystem* system = part->FindSystemAt(tick, false);
        auto* event = new CMidiControlEvent(song.AllocateObjectId(), 7, 100);
        event->SetTimes(tick - system->GetStartTick());
        event->SetInstrument(song.CreateInstrumentForChannel(channel));
        // Within a system, the measure is picked by the index of the track.
        system->GetMeasureAt(trackIndex)->AddEvent(event);
        return event;
    }

    // The order of the members matters: the transaction is built from the undo list and the host's
    // counter, so both must be declared before it. On destruction it goes first, and the song goes
    // before its host.
    FakeSongHost host;
    CMidi song;
    CMidiPart* part;
    CUndoList undo;
    CUndoTransaction transaction{nullptr, &undo, &host.counter};
};

QListWidget* listOf(CWnd& d, int id)
{
    // The cast gives null when the control is not a list, so the id must name one of the list
    // controls.
    return qobject_cast<QListWidget*>(d.GetDlgItem(id)->widget());
}

// Selects or deselects a row of a list as a click would.
void pick(CWnd& d, int id, int row, bool on = true)
{
    listOf(d, id)->item(row)->setSelected(on);
}

// The rows come out in ascending order whatever order they were picked in, so they can be compared
// with a fixed vector.
std::vector<int> pickedRows(CWnd& d, int id)
{
    std::vector<int> rows;
    for (int i = 0; i < listOf(d, id)->count(); ++i)
        if (listOf(d, id)->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

} // namespace

TEST(MidiTrackDialog, RenamesInOneStepAndNotAtAllToTheSameName)
{
    using D = CMidiTrackDialog;
    // Each case names the text typed over "Bass", the track names expected afterwards and the
    // number of undo steps. Typing the same name must leave no step behind.
    const struct
    {
        const char* what;
        const char* typed;
        std::vector<std::string> names;
        size_t steps;
    } cases[] = {
        {"same name", "Bass", {"", "Piano", "Bass"}, 0},
        {"new name", "Double Bass", {"", "Piano", "Double Bass"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrackDialogSong s;
        D dialog;
        // Index 2 is "Bass", because index 0 is the part's own first track.
        dialog.SetTrack(s.track(2));
        ASSERT_EQ(runDialog<D>(dialog,
                               [&c](D& d) {
                                   EXPECT_EQ(textOf(d, D::kName), "Bass");
                                   type(d, D::kName, c.typed);
                               }),
                  IDOK);
        EXPECT_EQ(s.names(), c.names);
        // Counting the steps shows that a rename is one undoable action, and that OK without a
        // change records nothing.
        EXPECT_EQ(s.undo.GetStepNames(CUndoList::kUndoCommand).size(), c.steps);
    }
}

TEST(MidiTrackDialog, EnablingAndAddingATrackInASplitSong)
{
    using D = CMidiTrackDialog;
    TrackDialogSong s;
    D first;
    first.SetTrack(s.part->GetFirstTrack());
    // The split setting is changed after SetTrack but before the dialog is shown; the enabled
    // states below follow the value at the time of showing.
    s.song.SetTracksSplit(false);
    runDialog<D>(first, [](D& d) {
        // The part's own first track has no event views; a song not split by channel adds no track.
        EXPECT_FALSE(enabled(d, D::kPianoRoll));
        EXPECT_TRUE(enabled(d, D::kEventList));
        EXPECT_FALSE(enabled(d, D::kAddTrack));
        // The controls in this list must stay disabled, and the id is printed so that a failure
        // names the control.
        for (int id : D::kUnused)
            EXPECT_FALSE(enabled(d, id)) << id;
    }, IDCANCEL);

    s.song.SetTracksSplit(true);
    D dialog;
    dialog.SetTrack(s.track(1));
    ASSERT_EQ(runDialog<D>(dialog,
                           [](D& d) {
                               EXPECT_TRUE(enabled(d, D::kPianoRoll));
                               ASSERT_TRUE(enabled(d, D::kAddTrack));
                               type(d, D::kName, "Strings");
                               snapshot(d, "midi-track-dialog.png");
                               // Adding a track closes the dialog with IDOK by itself. That is why
                               // runDialog gets 0 as its button and presses nothing more.
                               click(d, D::kAddTrack);
                           },
                           0),
              IDOK);
    EXPECT_EQ(s.names(), (std::vector<std::string>{"", "Piano", "Bass", "Strings"}));
    // The dialog moves on to the track it made, which was appended after "Bass" at index 3.
    EXPECT_EQ(dialog.GetTrack(), s.track(3));
    // The typed name belongs to the new track and gets no step of its own: one undo removes the
    // whole addition.
    EXPECT_EQ(s.undo.GetStepNames(CUndoList::kUndoCommand), std::vector<CString>{"Add midi track"});
}

TEST(MidiNewTrackDialog, TwoTrackAndOneTrackForms)
{
    using D = CMidiNewTrackDialog;
    TrackDialogSong s;
    // Split by channel: the part's own first track is passed over.
    D two(&s.song);
    ASSERT_EQ(runDialog<D>(two,
                           [&s](D& d) {
                               EXPECT_EQ(entries(d, D::kFirstList).size(), 3u);
                               // Three rows are listed, but row 1, "Piano", is chosen at opening
                               // instead of row 0.
                               EXPECT_EQ(pickedRows(d, D::kFirstList), std::vector<int>{1});
                               EXPECT_FALSE(enabled(d, D::kSecondList));
                               EXPECT_FALSE(enabled(d, D::kKey));
                               EXPECT_EQ(textOf(d, D::kName), "new track");
                               EXPECT_FALSE(d.GetDlgItem(D::kOneTrackOnly)->IsWindowVisible());
                               // The second track follows the first while its switch is off.
                               selectRow(d, D::kFirstList, 2);
                               // Read while the dialog is still open: the first list has just
                               // moved to row 2, and the second track reports the same one.
                               EXPECT_EQ(d.GetSecondTrack(), s.track(2));
                               click(d, D::kSecondSwitch);
                               EXPECT_TRUE(enabled(d, D::kSecondList));
                               // With the switch on the second track is independent, so it can go
                               // to row 1 while the first stays on row 2.
                               selectRow(d, D::kSecondList, 1);
                               // Keys are listed downwards from 127, so row 127 - 48 = 79 is key
                               // 48.
                               ASSERT_TRUE(choose(d, D::kKey, entries(d, D::kKey)[127 - 48].c_str()));
                               snapshot(d, "midi-new-track-dialog.png");
                           }),
              IDOK);
    EXPECT_EQ(two.GetFirstTrack(), s.track(2));
    EXPECT_TRUE(two.IsSecondTrackOn());
    EXPECT_EQ(two.GetSecondTrack(), s.track(1));
    EXPECT_EQ(two.GetKey(), 48);

    D one(&s.song);
    // The form is chosen before the dialog is shown. It decides which controls are visible, and
    // the ids of the hidden set are checked one by one.
    one.SetTwoTrackForm(false);
    ASSERT_EQ(runDialog<D>(one,
                           [&s](D& d) {
                               for (int id : D::kTwoTrackOnly)
                                   EXPECT_FALSE(d.GetDlgItem(id)->IsWindowVisible()) << id;
                               EXPECT_TRUE(d.GetDlgItem(D::kOneTrackOnly)->IsWindowVisible());
                               // Added after the chosen track, under the typed name, and chosen.
                               type(d, D::kName, "Drums");
                               // The new track goes behind the chosen "Piano" at row 1, so it
                               // lands on row 2 and "Bass" moves to 3. The list is refilled at
                               // once and shows four rows.
                               click(d, D::kAdd);
                               EXPECT_EQ(entries(d, D::kFirstList).size(), 4u);
                               EXPECT_EQ(pickedRows(d, D::kFirstList), std::vector<int>{2});
                               snapshot(d, "midi-new-track-dialog-drums.png");
                           }),
              IDOK);
    EXPECT_EQ(s.names(), (std::vector<std::string>{"", "Piano", "Drums", "Bass"}));
    // The tracks are looked up again after the insertion: index 2 was "Bass" before and is "Drums"
    // now.
    EXPECT_EQ(one.GetFirstTrack(), s.track(2));
    // The count is 1 although two dialogs ran on this song, so choosing tracks in the first one
    // recorded nothing.
    EXPECT_EQ(s.undo.GetUndoCount(), 1);
}

// The song has no part at all, so there is no track to add after. The click must do nothing, the
// first track stays null and no part is created on the side.
TEST(MidiNewTrackDialog, ASongWithoutTracksAddsNothing)
{
    FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiNewTrackDialog dialog(&song);
    runDialog<CMidiNewTrackDialog>(dialog, [](CMidiNewTrackDialog& d) {
        click(d, CMidiNewTrackDialog::kAdd);
        EXPECT_TRUE(entries(d, CMidiNewTrackDialog::kFirstList).empty());
    });
    EXPECT_EQ(dialog.GetFirstTrack(), nullptr);
    EXPECT_EQ(song.GetPartCount(), 0);
}

TEST(MidiSelectionDialog, RangeTracksAndChannelsKeepEachOtherSensible)
{
    using D = CMidiSelectionDialog;
    // The range is given in ticks, and -1 at both ends means that no range was chosen, as opposed
    // to the empty range 0 to 0.
    struct Case
    {
        const char* what;
        std::function<void(D&)> act;
        std::vector<int> tracks; // rows picked when the dialog closes
        int from, to;
        bool opener = false; // the opener names the last track
    };
    // The song has four systems of 480 ticks, so the whole song is 0 to 1920. The cases show the
    // rule that a range and a choice of tracks come together: setting one fills in the other, and
    // clearing one empties the other.
    const Case cases[] = {
        {"as opened: no range, no track", [](D&) {}, {}, -1, -1},
        {"whole song with no track takes every track",
         [](D& d) {
             click(d, D::kWholeSong);
             EXPECT_TRUE(checked(d, D::kAllTracks));
         },
         {0, 1, 2}, 0, 1920},
        {"whole song cleared empties the range and the tracks",
         [](D& d) {
             click(d, D::kWholeSong);
             // The second click unticks the box. The range becomes 0 to 0 and does not return to
             // the -1 of the opening state.
             click(d, D::kWholeSong);
             EXPECT_EQ(textOf(d, D::kFrom), textOf(d, D::kTo));
         },
         {}, 0, 0},
        {"a track chosen with no range takes the whole song",
         [](D& d) {
             pick(d, D::kTracks, 1);
             EXPECT_TRUE(checked(d, D::kWholeSong));
             EXPECT_FALSE(checked(d, D::kAllTracks));
         },
         {1}, 0, 1920},
        {"the last track let go leaves an empty range",
         [](D& d) {
             // Choosing the track first brings in the whole song; letting go of the only chosen
             // track then empties that range.
             pick(d, D::kTracks, 1);
             pick(d, D::kTracks, 1, false);
         },
         {}, 0, 0},
        {"spins step by quarters and pull the other end along",
         [](D& d) {
             // Two steps of 120 bring the end to 240. The start then goes to 120, 240 and 360, and
             // the last step passes the end, which is pulled along to 360.
             spinBy(d, D::kToSpin, 1);
             spinBy(d, D::kToSpin, 1);
             spinBy(d, D::kFromSpin, 1);
             spinBy(d, D::kFromSpin, 1);
             spinBy(d, D::kFromSpin, 1);
         },
         {}, 360, 360},
        {"a range with no track takes the opener's", [](D& d) { spinBy(d, D::kToSpin, 1); }, {2}, 0, 120, true},
        {"a time past the end stays at the end",
         [](D& d) {
             // Measure 9 does not exist in a song of four measures, so the time is held at the
             // end, tick 1920. The new range also brings in the opener's track, row 2.
             type(d, D::kTo, "9:1:0000");
             leave(d, D::kTo);
         },
         {2}, 0, 1920, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackDialogSong s;
        // The opener is the track the dialog was called from. With null, a range takes every
        // track; with a track, just that one.
        D dialog(&s.song, c.opener ? s.track(2) : nullptr, 0);
        ASSERT_EQ(runDialog<D>(dialog,
                               [&c](D& d) {
                                   c.act(d);
                                   // The rows have to be read inside the step, while the list
                                   // control still exists.
                                   EXPECT_EQ(pickedRows(d, D::kTracks), c.tracks);
                               }),
                  IDOK);
        EXPECT_EQ(dialog.GetFrom(), c.from);
        EXPECT_EQ(dialog.GetTo(), c.to);
    }
}

TEST(MidiSelectionDialog, ChannelsOneAndTenSelectTheirEventsOnTheChosenTracks)
{
    using D = CMidiSelectionDialog;
    TrackDialogSong s;
    // Each event tests one condition. The first two should be selected; the third is on channel 3,
    // the fourth lies too late, and the last is on another track. Channels are counted from 0
    // here, so 9 is channel 10.
    CMidiTrackEvent* one = s.controller(1, 100, 0);
    CMidiTrackEvent* ten = s.controller(1, 200, 9);
    CMidiTrackEvent* three = s.controller(1, 300, 2);
    CMidiTrackEvent* late = s.controller(1, 1500, 0);
    CMidiTrackEvent* other = s.controller(2, 100, 0);
    D dialog(&s.song, nullptr, 0);
    ASSERT_EQ(runDialog<D>(dialog,
                           [](D& d) {
                               EXPECT_FALSE(d.GetDlgItem(D::kChannels)->IsWindowVisible());
                               EXPECT_EQ(entries(d, D::kChannels).size(), 16u);
                               // The channel list stays hidden while all channels are taken.
                               // Unticking the box shows it with channel 1 already chosen, so one
                               // more pick is enough for channels 1 and 10.
                               click(d, D::kAllChannels);
                               EXPECT_TRUE(d.GetDlgItem(D::kChannels)->IsWindowVisible());
                               EXPECT_EQ(pickedRows(d, D::kChannels), std::vector<int>{0});
                               pick(d, D::kChannels, 9);
                               // Measure 3, beat 1 is tick 960. The range 0 to 960 takes in the
                               // events at 100, 200 and 300 but not the one at 1500.
                               type(d, D::kTo, "3:1:0000");
                               leave(d, D::kTo);
                               // Setting a range without a track has picked all three rows, so two
                               // are let go again to leave track 1.
                               pick(d, D::kTracks, 0, false);
                               pick(d, D::kTracks, 2, false);
                               EXPECT_EQ(pickedRows(d, D::kTracks), std::vector<int>{1});
                               snapshot(d, "midi-selection-dialog.png");
                           }),
              IDOK);
    // Bit n of the mask stands for the channel counted from 0, so channels 1 and 10 are bits 0 and
    // 9.
    EXPECT_EQ(dialog.GetChannelMask(), (1u << 0) | (1u << 9));
    // What the edit commands take: the events the selection marks.
    const auto marked = [&s](std::initializer_list<CMidiTrackEvent*> events) {
        // Old marks are cleared first, so that each call reports just the events of the current
        // selection.
        s.song.SetMarkedAll(false, true);
        // The dialog object is not passed on: the selection must have been stored in the song when
        // the dialog closed.
        vl::midiedit::CommitRangeSelection(s.part);
        std::vector<bool> out;
        for (CMidiTrackEvent* event : events)
            out.push_back(event->IsMarked());
        return out;
    };
    EXPECT_EQ(marked({one, ten, three, late, other}), (std::vector<bool>{true, true, false, false, false}));

    // Select everything: the whole of every track, whatever the channels.
    D everything(&s.song, nullptr, 0);
    // This button closes the dialog on its own, so runDialog is told to press none.
    runDialog<D>(everything, [](D& d) { click(d, D::kSelectEverything); }, 0);
    // The late event, the one on channel 3 and the one on the other track are now marked too, so
    // the earlier limits of range, channel and track no longer apply.
    EXPECT_EQ(marked({one, ten, three, late, other}), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_TRUE(s.track(2)->IsSelected());
}
