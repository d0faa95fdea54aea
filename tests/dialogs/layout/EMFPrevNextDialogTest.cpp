/*
 * Drives the base of the dialogs that walk a score cursor by line, page and part, and the helpers
 * that lay an edit field over a cell of a tabbed list. A small dialog built from a template in
 * memory counts how often the base asks it to reload or to apply changes. A navigation press first
 * asks whether the place may be left, then moves the cursor and reloads. The steps are queued
 * before DoModal, which blocks, and work on the shown dialog; what they record is compared after
 * it returns.
 */
#include "dialogs/layout/EMFPrevNextDialog.h"

#include "app/CheckedMessageBox.h"
#include "dialogs/layout/ScrollListBox.h"
#include "tests/dialogs/layout/LayoutDialogFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QCursor>
#include <QWidget>

using namespace vl::test;

namespace {

// The template below spells these ids as plain numbers, so both places must change together.
constexpr UINT IDC_TABLE = 1100, IDC_EDITOR = 1101;
// In the order of the buttons from left to right. The vectors from enabled() use the same order: 0
// to 2 go back by part, page and system, 3 to 5 go forward by system, page and part.
constexpr UINT kNav[6] = {CEMFPrevNextDialog::IDC_PREV_PART,   CEMFPrevNextDialog::IDC_PREV_PAGE,
                          CEMFPrevNextDialog::IDC_PREV_SYSTEM, CEMFPrevNextDialog::IDC_NEXT_SYSTEM,
                          CEMFPrevNextDialog::IDC_NEXT_PAGE,   CEMFPrevNextDialog::IDC_NEXT_PART};

// Ids 1029 to 1034 must equal the constants in kNav, or the buttons would not be found.
// LBS_HASSTRINGS makes the owner-drawn list keep its texts, which the cell test reads back.
const char* const kTemplate = R"({
  "caption": "Place",
  "font": {"face": "Sans Serif", "size": 8},
  "size": [330, 140],
  "styles": ["DS_MODALFRAME", "WS_POPUP", "WS_CAPTION", "WS_SYSMENU"],
  "controls": [
    {"id": 1100, "class": "listbox", "styles": ["LBS_NOTIFY", "LBS_OWNERDRAWVARIABLE", "LBS_HASSTRINGS", "WS_VSCROLL", "WS_BORDER"], "rect": [7, 7, 250, 80]},
    {"id": 1101, "class": "edit", "styles": ["ES_AUTOHSCROLL", "WS_BORDER"], "rect": [7, 95, 40, 12]},
    {"id": 1029, "class": "button", "rect": [7, 115, 50, 14], "text": "<< Prev Pa&rt"},
    {"id": 1030, "class": "button", "rect": [60, 115, 50, 14], "text": "<< Prev Pag&e"},
    {"id": 1031, "class": "button", "rect": [113, 115, 50, 14], "text": "<< Prev S&ystem"},
    {"id": 1032, "class": "button", "rect": [166, 115, 50, 14], "text": "Next &System >>"},
    {"id": 1033, "class": "button", "rect": [219, 115, 50, 14], "text": "Next Pa&ge >>"},
    {"id": 1034, "class": "button", "rect": [272, 115, 50, 14], "text": "Next &Part >>"},
    {"id": 1, "class": "button", "styles": ["BS_DEFPUSHBUTTON"], "rect": [272, 7, 50, 14], "text": "OK"},
    {"id": 2, "class": "button", "rect": [272, 25, 50, 14], "text": "Cancel"}
  ]
})";

// A place dialog that counts reloads and applications and shows the cursor's place in one row.
class PlaceDlg : public CEMFPrevNextDialog
{
public:
    // No template resource is used: the base gets id 0 and the parsed template is supplied with
    // InitModalIndirect. The cursor is set here, before DoModal creates the window.
    explicit PlaceDlg(CScoreCursor* cursor) : CEMFPrevNextDialog(0, nullptr)
    {
        vl::DialogTemplate t;
        EXPECT_TRUE(vl::parseDialogTemplate(kTemplate, "place", t, nullptr));
        InitModalIndirect(t);
        SetCursor(cursor);
    }
    int reloads = 0, applied = 0;
    CScrollListBox table;

    // The base asks for this text when a cell edit ends. The leading tab moves the text to the
    // first tab stop, which is where column 1 begins.
    CString GetRowText(int row) override { return ("\trow " + std::to_string(row) + "\tedited").c_str(); }
    void ReloadFromCursor() override
    {
        ++reloads;
        // Freshly loaded values have nothing pending; without this, the next move would ask about
        // changes again.
        SetPending(false);
    }
    void ApplyChanges() override
    {
        ++applied;
        // Applied changes are no longer pending, so the move that caused the apply can go on.
        SetPending(false);
    }
    // Pending changes get the base's treatment.
    bool CanLeavePosition() override { return ConfirmPendingChanges(); }
    // The place as (part, page of the score, line).
    std::tuple<int, int, int> place() const
    {
        return {GetCursor()->GetPartIndex(), GetCursor()->GetPageIndex(), GetCursor()->GetLineIndex()};
    }
    // The state of the six navigation buttons, in the order of kNav.
    std::vector<bool> enabled() const
    {
        std::vector<bool> out;
        for (UINT id : kNav)
            out.push_back(GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE);
        return out;
    }
    // The click is handled before this returns, so the place can be read on the next line.
    void press(UINT id) { SendDlgItemMessage(static_cast<int>(id), BM_CLICK); }

protected:
    BOOL OnInitDialog() override
    {
        CEMFPrevNextDialog::OnInitDialog();
        // Ties the member to the list the template has created; the tab stops and rows below need
        // that window.
        table.SubclassDlgItem(IDC_TABLE, this);
        // In dialog units, not pixels, and the same values the cell test passes as `stops`.
        int stops[] = {12, 66, 91};
        table.SetTabStops(3, stops);
        for (int i = 0; i < 5; ++i)
            table.AddString(("\tstaff " + std::to_string(i) + "\tabbr\tvalue").c_str());
        // The editor stays hidden until BeginCellEdit lays it over a cell.
        GetDlgItem(IDC_EDITOR)->ShowWindow(SW_HIDE);
        return TRUE;
    }
};

using B = std::vector<bool>;

} // namespace

// Adds nothing of its own; the score, its window and the cursor come from LayoutDialogs.
class PrevNextDialog : public LayoutDialogs
{
};

TEST_F(PrevNextDialog, ButtonsFollowThePlaceAndMovesCrossPagesAndParts)
{
    ASSERT_EQ(score()->GetPartCount(), 2);
    CScoreCursor* c = cursor();
    // Crossing from one page to the next needs a second page in the part where the walk starts.
    ASSERT_GE(c->GetPartPageCount(), 2);
    PlaceDlg dlg(c);
    std::vector<B> states;
    std::vector<std::tuple<int, int, int>> places;
    runSteps({{whenShown<PlaceDlg>(), [&] {
                   PlaceDlg& d = *shown<PlaceDlg>();
                   states.push_back(d.enabled()); // first line of the score
                   const int lines = score()->GetPart(0)->GetPage(0)->GetLineCount();
                   for (int i = 0; i < lines; ++i)
                       d.press(CEMFPrevNextDialog::IDC_NEXT_SYSTEM);
                   places.push_back(d.place()); // past the first page's last line
                   d.press(CEMFPrevNextDialog::IDC_PREV_SYSTEM);
                   places.push_back(d.place()); // back on its last line
                   // To the last line of the first part, then one line on: the next part.
                   const int pages = score()->GetPart(0)->GetPageCount();
                   // The cursor is on the first page again, so pages - 1 presses lead to the
                   // part's last one.
                   for (int i = 0; i < pages - 1; ++i)
                       d.press(CEMFPrevNextDialog::IDC_NEXT_PAGE);
                   places.push_back(d.place());
                   // Stops as soon as the second part is reached. The limit of 50 is above the 40
                   // systems of a part and keeps a stuck cursor from looping forever.
                   for (int i = 0; i < 50 && std::get<0>(d.place()) == 0; ++i)
                       d.press(CEMFPrevNextDialog::IDC_NEXT_SYSTEM);
                   places.push_back(d.place());
                   states.push_back(d.enabled()); // on the last part
                   d.press(CEMFPrevNextDialog::IDC_PREV_PART);
                   places.push_back(d.place());
                   d.press(CEMFPrevNextDialog::IDC_NEXT_PART);
                   // Index 3 is Next System, which goes grey on the last line of the score.
                   for (int i = 0; i < 100 && d.enabled()[3]; ++i)
                       d.press(CEMFPrevNextDialog::IDC_NEXT_SYSTEM);
                   places.push_back(d.place());
                   states.push_back(d.enabled()); // last line of the score
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDCANCEL);
    const int firstLines = score()->GetPart(0)->GetPage(0)->GetLineCount();
    const int pages0 = score()->GetPart(0)->GetPageCount();
    ASSERT_EQ(states.size(), 3u);
    // On the first line there is nothing to go back to, while all three ways forward are open.
    EXPECT_EQ(states[0], (B{false, false, false, true, true, true}));
    const bool laterPage = score()->GetPart(1)->GetPageCount() > 1;
    // On the first line of the last part Next Page depends on how the part was paged, so the
    // expectation is taken from the score.
    EXPECT_EQ(states[1], (B{true, true, true, true, laterPage, false}));
    EXPECT_EQ(states[2], (B{true, true, true, false, false, false}));
    ASSERT_EQ(places.size(), 6u);
    EXPECT_EQ(places[0], std::make_tuple(0, 1, 0));
    EXPECT_EQ(places[1], std::make_tuple(0, 0, firstLines - 1));
    EXPECT_EQ(std::get<1>(places[2]), pages0 - 1);
    // Page indexes run on through the whole score, so the second part's first page is pages0; the
    // line starts again at 0.
    EXPECT_EQ(places[3], std::make_tuple(1, pages0, 0));
    // Prev Part from there lands on the last page of the first part, on that page's first line.
    EXPECT_EQ(places[4], std::make_tuple(0, pages0 - 1, 0));
    EXPECT_EQ(std::get<0>(places[5]), 1);
    EXPECT_EQ(std::get<1>(places[5]), score()->GetPageCount() - 1);
    EXPECT_GT(dlg.reloads, 5);
    // Nothing was ever pending, so moving about must not apply anything.
    EXPECT_EQ(dlg.applied, 0);
}

TEST_F(PrevNextDialog, PendingChangesFollowThePreferenceOrTheAnswer)
{
    IPropertiesOwner& prefs = program.owner;
    struct Case
    {
        // 1 applies pending changes without asking, 2 drops them without asking, 0 shows the box.
        int preference;
        // IDCANCEL is the id of the box's Discard button; its Cancel button has the third id.
        UINT answer; // 0: no box expected
        bool tick;
        int applied;
        // Whether the cursor went on to the next line; only the box's Cancel keeps it where it
        // was.
        bool moved;
        // A ticked box stores the answer as the preference: Apply gives 1 and Discard gives 2.
        int storedAfter;
    } cases[] = {
        {1, 0, false, 1, true, 1},
        {2, 0, false, 0, true, 2},
        // The box's buttons in order: Apply, Discard, Cancel.
        {0, IDOK, true, 1, true, 1},
        {0, IDCANCEL, true, 0, true, 2},
        {0, CCheckedMessageBox::IDC_THIRD_BUTTON, true, 0, false, 0}, // Cancel stores nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.preference) + " " + std::to_string(c.answer));
        // Set again for each case, because a ticked answer in an earlier one has changed it.
        prefs.SetPrefInt(CEMFPrevNextDialog::kPrefPrevNext, c.preference);
        // Returns to a line whose index is not 1, so that one step forward shows as line index 1
        // below.
        cursor()->GoTo(1, 1);
        PlaceDlg dlg(cursor());
        std::vector<std::string> labels;
        std::vector<Step> steps{{whenShown<PlaceDlg>(), [&] {
                                     PlaceDlg& d = *shown<PlaceDlg>();
                                     d.SetPending(true);
                                     postClick(d, CEMFPrevNextDialog::IDC_NEXT_SYSTEM);
                                 }}};
        if (c.answer)
            steps.push_back(answerCheckedBox(c.answer, c.tick, labels));
        // Waits until the question box is gone, then closes the dialog. Without a box the
        // condition holds at once.
        steps.push_back({[&] { return shown<PlaceDlg>() && !shown<CCheckedMessageBox>(); },
                         [&] { postClick(*shown<PlaceDlg>(), IDCANCEL); }});
        runSteps(steps);
        ASSERT_EQ(dlg.DoModal(), IDCANCEL);
        // The labels are collected only by the step that answers the box, so they tell whether it
        // appeared.
        EXPECT_EQ(!labels.empty(), c.answer != 0);
        EXPECT_EQ(dlg.applied, c.applied);
        EXPECT_EQ(dlg.reloads > 0, c.moved);
        EXPECT_EQ(cursor()->GetLineIndex() == 1, c.moved);
        EXPECT_EQ(prefs.GetPrefInt(CEMFPrevNextDialog::kPrefPrevNext), c.storedAfter);
        if (c.answer) {
            EXPECT_EQ(labels, (std::vector<std::string>{"Apply", "Discard", "Cancel"}));
        }
    }
}

TEST_F(PrevNextDialog, CellEditorsCoverTheirCellAndGiveTheRowBack)
{
    PlaceDlg dlg(cursor());
    runSteps({{whenShown<PlaceDlg>(), [&] {
                   PlaceDlg& d = *shown<PlaceDlg>();
                   // No count is passed with the stops; the 0 marks their end.
                   const int stops[] = {12, 66, 91, 0};
                   // Row and rectangle begin with values no cell would give, so a refused call can
                   // be seen to leave the rectangle alone.
                   int column = 2, row = -7;
                   CRect rect(1, 1, 1, 1);
                   // Without a selected row there is no cell; nor for a column the rows lack.
                   EXPECT_EQ(GetListCellRect(d, d.table, stops, column, row, rect, false), -1);
                   EXPECT_EQ(rect, CRect(1, 1, 1, 1));
                   d.table.SetCurSel(3);
                   // One column below the range, the first one past it and one far beyond; each is
                   // refused although a row is now selected.
                   for (int bad : {-1, 4, 1000}) {
                       column = bad;
                       EXPECT_EQ(GetListCellRect(d, d.table, stops, column, row, rect, false), -1) << bad;
                   }
                   // Column 2 spans the second and third stops, in the dialog's coordinates.
                   column = 2;
                   ASSERT_EQ(GetListCellRect(d, d.table, stops, column, row, rect, false), 2);
                   CRect item;
                   d.table.GetItemRect(3, &item);
                   // MapDialogRect turns dialog units into pixels in place, so each rectangle
                   // carries one stop in its right side.
                   CRect units(0, 0, 66, 0), units2(0, 0, 91, 0);
                   d.MapDialogRect(&units);
                   d.MapDialogRect(&units2);
                   CRect expected(item.left + units.right, item.top, item.left + units2.right, item.bottom);
                   // The item's rectangle is in the list's coordinates and reaches the dialog's by
                   // way of the screen.
                   d.table.ClientToScreen(&expected);
                   d.ScreenToClient(&expected);
                   // The editor reaches two pixels beyond the cell at the left, top and bottom and
                   // stops three pixels short at the right.
                   expected =
                       CRect(expected.left - 2, expected.top - 2, expected.right - 3, expected.bottom + 2);
                   EXPECT_EQ(rect, expected);
                   // The column under the mouse, with the selected row.
                   CPoint mouse(expected.left + 6, expected.top + 4);
                   d.ClientToScreen(&mouse);
                   QCursor::setPos(mouse.x, mouse.y);
                   CPoint at;
                   GetCursorPos(&at);
                   // Some platforms do not let a program move the pointer, so this part runs only
                   // when the pointer really arrived.
                   if (at == mouse) {
                       // The last argument asks for the column under the mouse, so the -1 given
                       // here has to be replaced with 2.
                       column = -1;
                       EXPECT_EQ(GetListCellRect(d, d.table, stops, column, row, rect, true), 2);
                       EXPECT_EQ(column, 2);
                       EXPECT_EQ(row, 3);
                   }

                   d.BeginCellEdit(d.table, IDC_EDITOR, expected);
                   CWnd* editor = d.GetDlgItem(IDC_EDITOR);
                   CRect placed;
                   editor->GetWindowRect(&placed);
                   d.ScreenToClient(&placed);
                   EXPECT_EQ(placed, expected);
                   EXPECT_TRUE(editor->IsWindowVisible());
                   // While a cell is edited the list is disabled and has no selection, so the row
                   // has to be remembered by the caller and passed to EndCellEdit.
                   EXPECT_FALSE(d.table.IsWindowEnabled());
                   EXPECT_EQ(d.table.GetCurSel(), -1);
                   d.SetDlgItemText(IDC_EDITOR, "7.5");
                   d.widget()->grab().save(QString::fromStdString(picturePath("layout-cell-editor.png")));

                   d.EndCellEdit(d.table, IDC_EDITOR, 2, 3);
                   CString text;
                   d.table.GetText(3, text);
                   // The row's text comes from GetRowText(3), so the typed 7.5 does not appear in
                   // it.
                   EXPECT_EQ(text, CString("\trow 3\tedited"));
                   // The row is replaced in its place; an added or lost row would change the count
                   // of five.
                   EXPECT_EQ(d.table.GetCount(), 5);
                   EXPECT_FALSE(editor->IsWindowVisible());
                   EXPECT_TRUE(d.table.IsWindowEnabled());
                   // The selection comes back to the edited row, ready for the next press.
                   EXPECT_EQ(d.table.GetCurSel(), 3);
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
}
