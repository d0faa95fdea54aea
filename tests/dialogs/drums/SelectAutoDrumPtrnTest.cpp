// The automatic drum track dialog driven as a user would: the styles of both folders listed once each,
// silence inserted from a measure, an entry's end moved, and OK applied to the score as one undo step.

#include "dialogs/drums/SelectAutoDrumPtrn.h"

#include "platform/dlg/ListCtrl.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

using namespace vl::test;

namespace {

// Sends the message a button gives its dialog, with the id in the low word and BN_CLICKED in the
// high one. SendMessage returns after the handler has run, so the lists can be read on the next
// line. The button that closes the dialog goes through postClick instead.
void click(CSelectAutoDrumPtrn& d, int id)
{
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(d.GetDlgItem(id)->GetSafeHwnd()));
}

// Replaces the text of an edit field; the entries are compared right after it, so the dialog must
// follow the change during this call.
void type(CSelectAutoDrumPtrn& d, int id, const char* text)
{
    qobject_cast<QLineEdit*>(d.GetDlgItem(id)->widget())->setText(text);
}

// A click on the header of `column`, as the mouse gives it.
void clickHeader(CListCtrl& list, int column)
{
    QHeaderView* header = qobject_cast<QTreeWidget*>(list.widget())->header();
    // A point a few pixels inside the section at half height. sectionViewportPosition takes the
    // logical column and allows for scrolling.
    const QPointF at(header->sectionViewportPosition(column) + 4, header->height() / 2);
    // The header reports a click only when the press and the release both fall on the same
    // section.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The buttons argument is the state after the event, so nothing is held any more on the
        // release.
        QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // A header view is a scroll area and receives its mouse events through the viewport, so
        // they are sent there and in its coordinates.
        QApplication::sendEvent(header->viewport(), &event);
    }
}

// Texts of one column from top to bottom, in the order the list has at the time of the call.
std::vector<std::string> column(const CListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
        texts.push_back(list.GetItemText(i, column).str());
    return texts;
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
        // Copied after the beats and the event are set, so "Mine" has three beats as well; the
        // sorting test looks for that value beside the name.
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
    // The plan counts measures from 0, while the dialog shows and takes them from 1.
    plan.AddOpenEnded("Rock Beat", 0);
    // Set without the grid's transaction, so the one Undo at the end has to come back to exactly
    // this plan.
    score.SetDrumAssignments(&plan, grid.part);
    runSteps({{whenShown<CSelectAutoDrumPtrn>(), [] {
                   CSelectAutoDrumPtrn& d = *shown<CSelectAutoDrumPtrn>();
                   auto* styles = dynamic_cast<CListCtrl*>(d.GetDlgItem(CSelectAutoDrumPtrn::kStyles));
                   std::vector<std::string> names;
                   // Stays -1 when the style is not listed; the assertion below then stops before
                   // the row is used.
                   int rock = -1;
                   for (int i = 0; i < styles->GetItemCount(); ++i) {
                       names.push_back(styles->GetItemText(i, 0).str());
                       if (names.back() == "Rock Beat")
                           rock = i;
                   }
                   EXPECT_EQ(std::count(names.begin(), names.end(), "Rock Beat"), 1);
                   EXPECT_EQ(std::count(names.begin(), names.end(), "Mine"), 1);
                   // Seven styles from both folders together, with the name they share counted
                   // once.
                   EXPECT_EQ(names.size(), 7u);
                   EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
                   ASSERT_GE(rock, 0);
                   // Three beats show that the row belongs to the user's style and not to the
                   // program's four-beat one of the same name.
                   EXPECT_EQ(styles->GetItemText(rock, 2), CString("3"));
                   // One part: no choice of part.
                   EXPECT_FALSE(d.GetDlgItem(CSelectAutoDrumPtrn::kParts)->IsWindowVisible());
                   EXPECT_FALSE(d.GetDlgItem(CSelectAutoDrumPtrn::kPartsLabel)->IsWindowVisible());
                   // Silence from measure 5.
                   type(d, CSelectAutoDrumPtrn::kFrom, "5");
                   click(d, CSelectAutoDrumPtrn::kInsertSilents);
                   // Silence from 5 ends the style at 4 and runs on without an end. An entry is
                   // the padded range, a tab and the name, which is empty for silence.
                   EXPECT_EQ(entries(d, CSelectAutoDrumPtrn::kAssignments),
                             (std::vector<std::string>{"  1 - 4  \tRock Beat", "  5 - ...\t"}));
                   // The style's end typed as 6: the silence moves along.
                   d.SendMessage(WM_COMMAND, MAKEWPARAM(CSelectAutoDrumPtrn::kAssignments, LBN_SELCHANGE),
                                 LPARAM(d.GetDlgItem(CSelectAutoDrumPtrn::kAssignments)->GetSafeHwnd()));
                   // The end field is in view once the selection has been reported, and what is
                   // typed there goes to the first entry.
                   EXPECT_TRUE(d.GetDlgItem(CSelectAutoDrumPtrn::kEnd)->IsWindowVisible());
                   type(d, CSelectAutoDrumPtrn::kEnd, "6");
                   EXPECT_EQ(entries(d, CSelectAutoDrumPtrn::kAssignments),
                             (std::vector<std::string>{"  1 - 6  \tRock Beat", "  7 - ...\t"}));
                   // A number past the spin's range is held to it, not wrapped.
                   type(d, CSelectAutoDrumPtrn::kEnd, "99999999999");
                   // The end stops at 999, and the silence still starts one measure later, at
                   // 1000, outside what the field itself accepts.
                   EXPECT_EQ(entries(d, CSelectAutoDrumPtrn::kAssignments),
                             (std::vector<std::string>{"  1 - 999\tRock Beat", "1000 - ...\t"}));
                   d.widget()->grab().save(QString::fromStdString(picturePath("automatic-drum-track.png")));
                   // Silence from 3 cuts the style from 1 - 999 down to 1 - 2. The silence that
                   // began at 1000 is taken up by the new one, so two entries remain.
                   type(d, CSelectAutoDrumPtrn::kFrom, "3");
                   click(d, CSelectAutoDrumPtrn::kInsertSilents);
                   postClick(d, IDOK);
               }}});
    // Opens the dialog and returns true after an OK that changed the score, which is why the steps
    // are queued above.
    ASSERT_TRUE(EditAutomaticDrumTrack(vl::edit::CEditContext(score, &grid.transaction()), nullptr));
    const CDrumStyleAssignments& result = score.GetDrumAssignments();
    ASSERT_EQ(result.GetCount(), 2);
    EXPECT_EQ(result.GetAt(0).GetName(), CString("Rock Beat"));
    // Counted from 0, so 1 is measure 2, the last one before the silence.
    EXPECT_EQ(result.GetAt(0).end, 1u);
    EXPECT_EQ(score.GetDrumPart(), grid.part);
    // Two insertions and two typed ends happened in the dialog, yet a single Undo restores the
    // whole plan.
    ASSERT_TRUE(grid.undo().Undo());
    EXPECT_EQ(score.GetDrumAssignments(), plan);
}

TEST_F(SelectAutoDrumPtrnTest, AHeaderClickSortsTheStylesByItsColumnKeepingTheSelection)
{
    ScoreGrid grid(1, 4);
    CScore& score = *grid.document.GetScore();
    runSteps({{whenShown<CSelectAutoDrumPtrn>(), [] {
                   CSelectAutoDrumPtrn& d = *shown<CSelectAutoDrumPtrn>();
                   auto& styles = *dynamic_cast<CListCtrl*>(d.GetDlgItem(CSelectAutoDrumPtrn::kStyles));
                   const std::vector<std::string> names = column(styles, 0);
                   // This index holds for the first order only; after a sort the row is looked up
                   // again through the selection.
                   const auto mine = std::find(names.begin(), names.end(), "Mine") - names.begin();
                   styles.SetItemState(int(mine), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                   // Beats as numbers: the user's three-beat styles first, each name kept with its values.
                   clickHeader(styles, 2);
                   const std::vector<std::string> beats = column(styles, 2);
                   // Compared as numbers, because as text a count of 12 would come before 3.
                   EXPECT_TRUE(std::is_sorted(beats.begin(), beats.end(), [](const auto& a, const auto& b) {
                       return std::stoi(a) < std::stoi(b);
                   }));
                   EXPECT_EQ(beats.front(), "3");
                   // The selection has to travel with its style: the selected row may have a new
                   // index but must still read "Mine" with three beats.
                   const int selected = styles.GetNextItem(-1, LVNI_SELECTED);
                   ASSERT_GE(selected, 0);
                   EXPECT_EQ(styles.GetItemText(selected, 0), CString("Mine"));
                   EXPECT_EQ(styles.GetItemText(selected, 2), CString("3"));
                   EXPECT_EQ(styles.GetSelectedCount(), 1u);
                   // Back to the names, compared in upper case.
                   clickHeader(styles, 0);
                   const std::vector<std::string> sorted = column(styles, 0);
                   // The strings are taken by value, so upper-casing them for the comparison
                   // leaves the collected names as they are.
                   EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](std::string a, std::string b) {
                       for (std::string* s : {&a, &b})
                           std::transform(s->begin(), s->end(), s->begin(), ::toupper);
                       return a < b;
                   }));
                   // Sorting reorders the rows and must neither lose nor repeat one.
                   EXPECT_EQ(sorted.size(), names.size());
                   d.widget()->grab().save(QString::fromStdString(picturePath("drum-styles-by-name.png")));
                   postClick(d, IDCANCEL);
               }}});
    // Cancel reports false, even though the list was sorted and a style selected.
    EXPECT_FALSE(EditAutomaticDrumTrack(vl::edit::CEditContext(score, &grid.transaction()), nullptr));
}

} // namespace
