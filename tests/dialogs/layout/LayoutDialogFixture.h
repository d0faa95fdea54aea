#pragma once
// The layout dialogs' tests: a score of two parts (two staves, then one) with enough columns for several
// pages each, saved and opened again in a real score window whose cursor the dialogs move, with the
// program's preferences registered.

#include "app/CheckedMessageBox.h"
#include "app/Velmora4Doc.h"
#include "dialogs/layout/ScrollListBox.h"
#include "elements/UndoList.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutPage.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/render/EngravedScore.h"
#include "tests/score/GridFixture.h"
#include "tests/support/TempDir.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace vl::test {

// The step that answers the three-way question box when it shows: its button labels (in order) go to
// `labels`, the check box is ticked when asked, then `button` (IDOK, IDCANCEL or the third) is pressed.
inline Step answerCheckedBox(UINT button, bool tick, std::vector<std::string>& labels)
{
    return {whenShown<CCheckedMessageBox>(), [button, tick, &labels] {
                CCheckedMessageBox& box = *shown<CCheckedMessageBox>();
                for (UINT id : {UINT(IDOK), UINT(IDCANCEL), UINT(CCheckedMessageBox::IDC_THIRD_BUTTON)}) {
                    CString text;
                    box.GetDlgItem(static_cast<int>(id))->GetWindowText(text);
                    labels.push_back(text.c_str());
                }
                if (tick)
                    box.CheckDlgButton(CCheckedMessageBox::IDC_CHECK, BST_CHECKED);
                postClick(box, static_cast<int>(button));
            }};
}

// Presses the cell (row, column) of the dialog's tabbed table as the table hands a press on to the dialog:
// the row is selected, then the dialog hears of the press in its own coordinates.
inline void pressCell(CDialog& d, UINT tableId, int row, int column)
{
    auto& table = *dynamic_cast<CScrollListBox*>(d.GetDlgItem(static_cast<int>(tableId)));
    table.SetCurSel(row);
    CRect item;
    ASSERT_EQ(table.GetItemRect(row, &item), 0);
    CPoint at(item.left + (column > 0 ? table.GetTabStopPixels()[static_cast<size_t>(column) - 1] : 0) + 3,
              item.top + 2);
    table.ClientToScreen(&at);
    d.ScreenToClient(&at);
    d.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
}

class LayoutDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EngravedScore s(2, kSystems);
        auto* second = new CPart(11);
        s.document.GetScore()->AddPart(second);
        growGrid(second->GetSystemManager(), 1, kSystems);
        second->GetSystemManager().GetSystem(0)->SetWidth(CSystem::kDefaultWidth);
        for (int y = 0; y < kSystems; ++y)
            second->GetSystemManager().GetSystem(y)->GetMeasureAt(0)->SetShown(true);
        fillPages(s);
        path = dir.path().toStdString() + "/two-parts.zar";
        CString message;
        ASSERT_TRUE(vl::writeScoreFile(*s.document.GetScore(), path.c_str(), message)) << message.c_str();
        document = std::make_unique<CVelmora4Doc>();
        document->m_bAutoDelete = FALSE;
        ASSERT_TRUE(document->OnOpenDocument(path.c_str()));
        window = std::make_unique<ScoreWindow>(document.get(), 900, 700);
        view = window->view;
        ASSERT_NE(view, nullptr);
        view->OnInitialUpdate();
        saved = savedBytes();
    }
    void TearDown() override
    {
        window.reset();
        document.reset();
    }

    CScore* score() const { return document->GetScore(); }
    CScoreCursor* cursor() const { return view->GetCursor(); }
    CUndoList& undo() const { return document->GetUndoList(); }
    std::string savedBytes() { return scoreBytes(*score(), dir.path().toStdString()); }

    static constexpr int kSystems = 40;
    ProgramSettings program;
    QTemporaryDir dir;
    std::string path;
    std::string saved;
    std::unique_ptr<CVelmora4Doc> document;
    std::unique_ptr<ScoreWindow> window;
    CVelmora4View* view = nullptr;
};

} // namespace vl::test
