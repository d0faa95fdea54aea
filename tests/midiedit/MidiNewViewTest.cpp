// The new-view dialog: what its list offers for each kind of view, and the karaoke kind without a list.

#include "midiedit/MidiNewView.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/midiedit/MidiViewFixture.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vl::test::SongDocument;

namespace {
// Reads the texts of the dialog's list in order. The result is empty when the control isn't a list
// widget.
std::vector<std::string> listed(CWnd& dialog)
{
    std::vector<std::string> out;
    if (auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CMidiNewView::IDC_ITEMS)->widget()))
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
    return out;
}
} // namespace

TEST(MidiNewView, TheListForEachKind)
{
    // Two parts with two tracks each. Track 0, the part's own first track, shows up only under
    // part 1.
    SongDocument s(2, 2, 1);
    const struct
    {
        const char* kind;
        std::vector<std::string> items;
        // The karaoke kind still fills the list but disables it, so content and state are checked
        // separately.
        bool enabled;
    } cases[] = {
        {"Overview", {"Score Part  1", "Score Part  2"}, true},
        {"Event List",
         {"Part  1, Track  0", "Part  1, Track  1", "Part  1, Track  2", "Part  2, Track  1", "Part  2, Track  2"},
         true},
        // The piano roll leaves out the part's own first track while the song hides it.
        {"Piano Roll", {"Part  1, Track  1", "Part  1, Track  2", "Part  2, Track  1", "Part  2, Track  2"}, true},
        {"Karaoke",
         {"Part  1, Track  0", "Part  1, Track  1", "Part  1, Track  2", "Part  2, Track  1", "Part  2, Track  2"},
         false},
    };
    for (const auto& c : cases) {
        CMidiNewView dialog(&s.doc, nullptr);
        std::vector<std::string> items;
        bool enabled = false;
        // Queued before DoModal, which doesn't return until the dialog closes; the step runs once
        // the dialog is shown. It copies the list and its state out while the dialog is open, and
        // the click on OK is posted last.
        vl::test::runSteps({{vl::test::whenShown<CMidiNewView>(), [&] {
                                 CMidiNewView& d = *vl::test::shown<CMidiNewView>();
                                 ASSERT_TRUE(vl::test::choose(d, CMidiNewView::IDC_KIND, c.kind));
                                 items = listed(d);
                                 enabled = d.GetDlgItem(CMidiNewView::IDC_ITEMS)->IsWindowEnabled();
                                 vl::test::postClick(d, IDOK);
                             }}});
        ASSERT_EQ(dialog.DoModal(), IDOK) << c.kind;
        EXPECT_EQ(items, c.items) << c.kind;
        EXPECT_EQ(enabled, c.enabled) << c.kind;
        // Each kind has to end with a track chosen, even karaoke, where the user can't pick from
        // the list.
        EXPECT_NE(dialog.GetChosenTrack(), nullptr) << c.kind;
    }
}

TEST(MidiNewView, ThePianoRollMovesTheChoiceOffTheFirstTrack)
{
    SongDocument s(1, 2, 1);
    CMidiNewView dialog(&s.doc, nullptr);
    vl::test::runSteps({{vl::test::whenShown<CMidiNewView>(), [&] {
                             CMidiNewView& d = *vl::test::shown<CMidiNewView>();
                             // The event list offers track 0 and the piano roll doesn't, so the
                             // change of kind has to move the choice to track 1, the first one
                             // still offered.
                             vl::test::choose(d, CMidiNewView::IDC_KIND, "Event List");
                             vl::test::choose(d, CMidiNewView::IDC_KIND, "Piano Roll");
                             vl::test::postClick(d, IDOK);
                         }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Kind 0 is the piano roll, the last one chosen.
    EXPECT_EQ(dialog.GetKind(), 0);
    EXPECT_EQ(dialog.GetChosenTrack(), s.part()->GetTrack(1));
}
