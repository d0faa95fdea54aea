// The MIDI editor's small dialogs as a user meets them: velocity and duration percentages and the play range.
#include "dialogs/midi/MidiPlayRangeDialog.h"
#include "dialogs/midi/MidiVelocityDurationDialog.h"
#include "tests/dialogs/midi/MidiDialogSupport.h"

using namespace vl::test;

TEST(MidiVelocityDurationDialog, PercentagesComeFromTheEditsAndTheBars)
{
    using D = CMidiVelocityDurationDialog;
    struct Case
    {
        const char* what;
        std::function<void(D&)> act;
        int velocity, duration, beeps;
    };
    const Case cases[] = {
        {"untouched", [](D&) {}, 100, 100, 0},
        {"typed", [](D& d) { type(d, D::kVelocityEdit, "80"); leave(d, D::kVelocityEdit); }, 80, 100, 0},
        {"zero refused", [](D& d) { type(d, D::kVelocityEdit, "0"); leave(d, D::kVelocityEdit); }, 100, 100, 1},
        {"letters refused", [](D& d) { type(d, D::kDurationEdit, "5x"); leave(d, D::kDurationEdit); }, 100, 100, 1},
        {"line and page steps",
         [](D& d) {
             d.SendMessage(WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(d.GetDlgItem(D::kVelocityBar)->GetSafeHwnd()));
             d.SendMessage(WM_HSCROLL, SB_PAGELEFT, reinterpret_cast<LPARAM>(d.GetDlgItem(D::kDurationBar)->GetSafeHwnd()));
         },
         101, 90, 0},
        {"dragged to 0 gives 1",
         [](D& d) {
             d.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0),
                           reinterpret_cast<LPARAM>(d.GetDlgItem(D::kVelocityBar)->GetSafeHwnd()));
         },
         1, 100, 0},
        {"typed past the bar widens it", [](D& d) { type(d, D::kVelocityEdit, "350"); leave(d, D::kVelocityEdit); }, 350,
         100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D dialog;
        const int beeps = vl::beepCount();
        ASSERT_EQ(runDialog<D>(dialog, c.act), IDOK);
        EXPECT_EQ(dialog.GetVelocityPercent(), c.velocity);
        EXPECT_EQ(dialog.GetDurationPercent(), c.duration);
        EXPECT_EQ(vl::beepCount() - beeps, c.beeps);
        EXPECT_EQ(dialog.IsIdentity(), c.velocity == 100 && c.duration == 100);
    }
    D widened;
    runDialog<D>(widened, [](D& d) {
        type(d, D::kVelocityEdit, "350");
        leave(d, D::kVelocityEdit);
        EXPECT_EQ(textOf(d, D::kVelocityEdit), "350");
        snapshot(d, "midi-velocity-duration-dialog.png");
    });
    EXPECT_EQ(widened.GetVelocityHigh(), 350);
}

TEST(MidiPlayRangeDialog, RangeOrAllAndTheValidation)
{
    using D = CMidiPlayRangeDialog;
    {
        D dialog(1, 12, -1, 12, false);
        ASSERT_EQ(runDialog<D>(dialog,
                               [](D& d) {
                                   EXPECT_TRUE(checked(d, D::kAll));
                                   EXPECT_FALSE(enabled(d, D::kFrom));
                                   EXPECT_FALSE(enabled(d, D::kFirstButton));
                                   EXPECT_EQ(textOf(d, D::kFrom), "1");
                                   EXPECT_EQ(textOf(d, D::kTo), "12");
                                   click(d, D::kRange);
                                   EXPECT_TRUE(enabled(d, D::kFrom));
                                   type(d, D::kFrom, "3");
                                   type(d, D::kTo, "5");
                                   click(d, D::kLoop);
                                   snapshot(d, "midi-play-range-dialog.png");
                               }),
                  IDOK);
        EXPECT_FALSE(dialog.IsAll());
        EXPECT_TRUE(dialog.IsLoop());
        EXPECT_EQ(dialog.GetFirst(), 3);
        EXPECT_EQ(dialog.GetLast(), 5);
    }
    {
        D dialog(1, 12, 4, 6, true);
        ASSERT_EQ(runDialog<D>(dialog,
                               [](D& d) {
                                   EXPECT_TRUE(checked(d, D::kRange));
                                   click(d, D::kFirstButton);
                                   click(d, D::kLastButton);
                                   EXPECT_EQ(textOf(d, D::kFrom), "1");
                                   EXPECT_EQ(textOf(d, D::kTo), "12");
                               }),
                  IDOK);
        EXPECT_EQ(dialog.GetFirst(), 1);
        EXPECT_EQ(dialog.GetLast(), 12);
    }
    // A first measure above the last is refused by the validation: OK answers with a message and the
    // dialog stays open.
    std::vector<std::string> boxes;
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& r) {
        boxes.push_back(r.text.c_str());
        return IDOK;
    });
    D refused(1, 12, 4, 6, false);
    ASSERT_EQ(runDialog<D>(refused,
                           [](D& d) {
                               type(d, D::kFrom, "9");
                               EXPECT_FALSE(d.UpdateData(TRUE));
                               type(d, D::kFrom, "13");
                               EXPECT_FALSE(d.UpdateData(TRUE));
                           },
                           IDCANCEL),
              IDCANCEL);
    vl::setMessageBoxHook(nullptr);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Please enter an integer between 9 and 12.",
                                               "Please enter an integer between 1 and 12."}));
}
