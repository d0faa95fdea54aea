// The automatic drum track dialog driven as a user would: the styles of both folders listed once each,
// silence inserted from a measure, an entry's end moved, and OK applied to the score as one undo step.

#include "dialogs/drums/SelectAutoDrumPtrn.h"

#include "platform/dlg/ListCtrl.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>

using namespace vl::test;

namespace {

using Dialog = CSelectAutoDrumPtrn;

void click(Dialog& d, int id)
{
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(d.GetDlgItem(id)->GetSafeHwnd()));
}

void type(Dialog& d, int id, const char* text)
{
    qobject_cast<QLineEdit*>(d.GetDlgItem(id)->widget())->setText(text);
}

class SelectAutoDrumPtrnTest : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        // A user's "Rock Beat" of three beats hides the program's of four; "Mine" is the user's alone.
        CDrumPattern rock;
        rock.SetName("Rock Beat");
        rock.beats = 3;
        rock.AddEvent({0, 0, 0, 36, 500, 100});
        ASSERT_TRUE(rock.Save());
        CDrumPattern mine = rock;
        mine.SetName("Mine");
        ASSERT_TRUE(mine.Save());
    }
};

TEST_F(SelectAutoDrumPtrnTest, SilenceFromAMeasureAndAMovedEndReachTheScoreAsOneStep)
{
    ScoreGrid grid(1, 4);
    CScore& score = *grid.document.GetScore();
    CDrumStyleAssignments plan;
    plan.Clear();
    plan.AddOpenEnded("Rock Beat", 0);
    score.SetDrumAssignments(&plan, grid.part);
    runSteps({{whenShown<Dialog>(), [] {
                   Dialog& d = *shown<Dialog>();
                   auto* styles = dynamic_cast<CListCtrl*>(d.GetDlgItem(Dialog::kStyles));
                   std::vector<std::string> names;
                   int rock = -1;
                   for (int i = 0; i < styles->GetItemCount(); ++i) {
                       names.push_back(styles->GetItemText(i, 0).str());
                       if (names.back() == "Rock Beat")
                           rock = i;
                   }
                   EXPECT_EQ(std::count(names.begin(), names.end(), "Rock Beat"), 1);
                   EXPECT_EQ(std::count(names.begin(), names.end(), "Mine"), 1);
                   EXPECT_EQ(names.size(), 7u);
                   EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
                   ASSERT_GE(rock, 0);
                   EXPECT_EQ(styles->GetItemText(rock, 2), CString("3"));
                   // One part: no choice of part.
                   EXPECT_FALSE(d.GetDlgItem(Dialog::kParts)->IsWindowVisible());
                   EXPECT_FALSE(d.GetDlgItem(Dialog::kPartsLabel)->IsWindowVisible());
                   // Silence from measure 5.
                   type(d, Dialog::kFrom, "5");
                   click(d, Dialog::kInsertSilents);
                   EXPECT_EQ(entries(d, Dialog::kAssignments),
                             (std::vector<std::string>{"  1 - 4  \tRock Beat", "  5 - ...\t"}));
                   // The style's end typed as 6: the silence moves along.
                   d.SendMessage(WM_COMMAND, MAKEWPARAM(Dialog::kAssignments, LBN_SELCHANGE),
                                 LPARAM(d.GetDlgItem(Dialog::kAssignments)->GetSafeHwnd()));
                   EXPECT_TRUE(d.GetDlgItem(Dialog::kEnd)->IsWindowVisible());
                   type(d, Dialog::kEnd, "6");
                   EXPECT_EQ(entries(d, Dialog::kAssignments),
                             (std::vector<std::string>{"  1 - 6  \tRock Beat", "  7 - ...\t"}));
                   // A number past the spin's range is held to it, not wrapped.
                   type(d, Dialog::kEnd, "99999999999");
                   EXPECT_EQ(entries(d, Dialog::kAssignments),
                             (std::vector<std::string>{"  1 - 999\tRock Beat", "1000 - ...\t"}));
                   d.widget()->grab().save(QString::fromStdString(picturePath("automatic-drum-track.png")));
                   type(d, Dialog::kFrom, "3");
                   click(d, Dialog::kInsertSilents);
                   postClick(d, IDOK);
               }}});
    ASSERT_TRUE(EditAutomaticDrumTrack(score, grid.transaction(), nullptr));
    const CDrumStyleAssignments& result = score.GetDrumAssignments();
    ASSERT_EQ(result.GetCount(), 2);
    EXPECT_EQ(result.GetAt(0).GetName(), CString("Rock Beat"));
    EXPECT_EQ(result.GetAt(0).end, 1u);
    EXPECT_EQ(score.GetDrumPart(), grid.part);
    ASSERT_TRUE(grid.undo().Undo());
    EXPECT_EQ(score.GetDrumAssignments(), plan);
}

} // namespace
