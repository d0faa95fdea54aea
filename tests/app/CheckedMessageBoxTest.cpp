/*
 * Drives real checked message boxes and compares their answers, labels, layout and check state
 * with what is expected. A test hands onBoxOpen a script before it shows the box, because the show
 * call returns only when the box has ended. Once the box is up, its state is copied into a Seen,
 * then the script clicks or types. The returned code and the Seen are compared afterwards, so the
 * Seen has to outlive the box.
 */
#include "app/CheckedMessageBox.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <functional>
#include <string>
#include <vector>

namespace {

// Control ids by position, which differ from the answers: in an MB_YESNO box the second button has
// the id IDCANCEL but answers IDNO.
constexpr UINT kButtons[3] = {IDOK, IDCANCEL, CCheckedMessageBox::IDC_THIRD_BUTTON};

struct Seen
{
    std::vector<std::string> labels; // of the visible buttons, in order
    // Stays -1 if no box came up, which tells that case from an unticked box (0).
    int checked = -1;
    bool checkVisible = false;
    CRect message, button, check;
};

// Client coordinates leave out where the box stands on the screen, so rectangles from different
// boxes can be compared.
CRect clientRectOf(CDialog& box, UINT id)
{
    CRect r;
    CWnd* item = box.GetDlgItem(static_cast<int>(id));
    item->GetWindowRect(&r);
    box.ScreenToClient(&r);
    return r;
}

// When the box is on the screen: note what it shows, then post `script` (clicks, keys) to it.
void onBoxOpen(Seen& seen, std::function<void(CDialog&)> script)
{
    vl::test::whenDialogShown([&seen, script](CDialog& box) {
        // Labels are appended below, so a Seen used for a second box must be emptied first.
        seen = Seen{};
        for (UINT id : kButtons) {
            CWnd* b = box.GetDlgItem(static_cast<int>(id));
            // Buttons a set doesn't use are still in the box, only hidden, so visibility decides
            // which labels count.
            if (b->IsWindowVisible()) {
                CString s;
                b->GetWindowText(s);
                seen.labels.push_back(s.c_str());
            }
        }
        // Read before the script runs, so this is the state the box opened with, not the one after
        // the clicks.
        seen.checked = static_cast<int>(box.IsDlgButtonChecked(CCheckedMessageBox::IDC_CHECK));
        seen.checkVisible = box.GetDlgItem(CCheckedMessageBox::IDC_CHECK)->IsWindowVisible();
        seen.message = clientRectOf(box, CCheckedMessageBox::IDC_MESSAGE);
        seen.button = clientRectOf(box, IDOK);
        seen.check = clientRectOf(box, CCheckedMessageBox::IDC_CHECK);
        script(box);
    });
}

// Posted, not sent: the script finishes first and the clicks are then handled in the order posted,
// such as check box before OK.
void click(CDialog& box, UINT id)
{
    ::PostMessage(box.GetDlgItem(static_cast<int>(id))->GetSafeHwnd(), BM_CLICK, 0, 0);
}

// Sent directly, so the key has been handled when this returns, unlike the queued clicks.
void pressEscape(CDialog& box)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box.widget(), &key);
}

} // namespace

TEST(CCheckedMessageBox, EveryButtonSetAnswersWithTheStandardCodes)
{
    struct Case
    {
        UINT type;
        std::vector<std::string> labels;
        std::vector<int> codes; // buttons 1, 2, 1024 as far as shown
        int escape;             // 0: Esc does nothing
    };
    const Case cases[] = {
        {MB_OK | MB_ICONASTERISK, {"OK"}, {IDOK}, 0},
        {MB_OKCANCEL, {"OK", "Cancel"}, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND,
         {"Abort", "Retry", "Ignore"},
         {IDABORT, IDRETRY, IDIGNORE},
         IDRETRY},
        {MB_YESNOCANCEL, {"Yes", "No", "Cancel"}, {IDYES, IDNO, IDCANCEL}, IDNO},
        {MB_YESNO | MB_ICONQUESTION, {"Yes", "No"}, {IDYES, IDNO}, IDNO},
        {MB_RETRYCANCEL, {"Retry", "Cancel"}, {IDRETRY, IDCANCEL}, IDCANCEL},
        {0x9, {"OK"}, {IDOK}, 0}, // an unknown set behaves as OK
    };
    for (const Case& c : cases) {
        // A click ends the box, so each button gets a box of its own.
        for (size_t button = 0; button < c.codes.size(); ++button) {
            Seen seen;
            onBoxOpen(seen, [button](CDialog& box) { click(box, kButtons[button]); });
            CCheckedMessageBox box;
            EXPECT_EQ(box.Show("Velmora", "Replace the page?", "Do not ask again", c.type, 0),
                      c.codes[button])
                << "type " << c.type << " button " << button;
            EXPECT_EQ(seen.labels, c.labels) << "type " << c.type;
        }
        // Esc and the close box answer as button 2; where that closes nothing, only OK ends the box.
        Seen seen;
        // Where Esc must answer, the script stops after the key, so nothing else can end the box.
        // Otherwise it also tries the close box and then clicks OK, which gives codes[0].
        const bool escapes = c.escape != 0;
        onBoxOpen(seen, [escapes](CDialog& box) {
            pressEscape(box);
            if (escapes)
                return;
            box.SendMessage(WM_CLOSE);
            click(box, IDOK);
        });
        CCheckedMessageBox box;
        EXPECT_EQ(box.Show("Velmora", "Replace the page?", "Do not ask again", c.type, 0),
                  c.escape ? c.escape : c.codes[0])
            << "type " << c.type;
    }
}

TEST(CCheckedMessageBox, CustomLabelsTakeTheButtonsOfTheirSet)
{
    struct Case
    {
        CString l1, l2, l3;
        std::vector<std::string> labels;
        UINT pressed;
        int code;
    };
    // The number of labels picks the codes: three answer as Yes/No/Cancel, so the third button
    // gives IDCANCEL; two answer as Yes/No, so the second gives IDNO; one gives IDOK.
    const Case cases[] = {
        {"Keep",
         "Replace",
         "Merge",
         {"Keep", "Replace", "Merge"},
         CCheckedMessageBox::IDC_THIRD_BUTTON,
         IDCANCEL},
        {"Keep", "Replace", "", {"Keep", "Replace"}, IDCANCEL, IDNO},
        {"Understood", "", "", {"Understood"}, IDOK, IDOK},
    };
    for (const Case& c : cases) {
        Seen seen;
        const UINT pressed = c.pressed;
        onBoxOpen(seen, [pressed](CDialog& box) { click(box, pressed); });
        CCheckedMessageBox box;
        EXPECT_EQ(box.ShowWithButtons(57344, 57344, 30, c.l1, c.l2, c.l3, 1), c.code);
        EXPECT_EQ(seen.labels, c.labels);
    }

    // Labels from string ids, and a two-button question without a check box.
    Seen seen;
    onBoxOpen(seen, [](CDialog& box) { click(box, IDCANCEL); });
    CCheckedMessageBox custom;
    // The second button is labelled Cancel yet answers IDNO: the code follows the position, not
    // the label.
    EXPECT_EQ(custom.ShowCustom(57344, "Start the recognition now?", CCheckedMessageBox::IDS_OK,
                                CCheckedMessageBox::IDS_CANCEL),
              IDNO);
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_FALSE(seen.checkVisible);

    onBoxOpen(seen, [](CDialog& box) { click(box, CCheckedMessageBox::IDC_THIRD_BUTTON); });
    CCheckedMessageBox full;
    // With these labels the third button answers IDCANCEL, whereas the MB_ABORTRETRYIGNORE set
    // answers IDIGNORE for the same word.
    EXPECT_EQ(full.ShowFull(57344, 57344, 30, CCheckedMessageBox::IDS_ABORT, CCheckedMessageBox::IDS_RETRY,
                            CCheckedMessageBox::IDS_IGNORE, MB_ICONHAND, 0),
              IDCANCEL);
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"Abort", "Retry", "Ignore"}));
}

TEST(CCheckedMessageBox, LayoutCountsEveryLineBreakAndGrowsButtonsForTwoLineLabels)
{
    Seen plain, twoLines, tallLabel;
    onBoxOpen(plain, [](CDialog& box) { click(box, IDOK); });
    CCheckedMessageBox().Show("Velmora", "One line", "Do not ask again", MB_OK, 0);
    onBoxOpen(twoLines, [](CDialog& box) { click(box, IDOK); });
    CCheckedMessageBox().Show("Velmora", "First line\r\nSecond line", "Do not ask again", MB_OK, 0);
    // The \r and the \n count as a break each, so "\r\n" makes three lines: a one-line height of
    // 16 would become 48.
    EXPECT_EQ(twoLines.message.Height(), 3 * plain.message.Height());
    // The check box sits below the message, the buttons below the check box.
    EXPECT_GT(twoLines.check.top, twoLines.message.bottom);
    EXPECT_GT(twoLines.button.top, twoLines.check.bottom);

    onBoxOpen(tallLabel, [](CDialog& box) { click(box, IDOK); });
    CCheckedMessageBox().ShowWithButtons(57344, 57344, 30, "Save\nnow", "Later", "", 0);
    const int q = plain.button.Height();
    // A two-line label adds three quarters of the plain height, rounded to the nearest whole: for
    // q = 23 that is 23 + 71 / 4 = 23 + 17 = 40.
    EXPECT_EQ(tallLabel.button.Height(), q + (3 * q + 2) / 4);
}

TEST(CCheckedMessageBox, CheckStateGoesBackToTheCaller)
{
    // Unchecked in, ticked by the user, checked out.
    Seen seen;
    onBoxOpen(seen, [](CDialog& box) {
        click(box, CCheckedMessageBox::IDC_CHECK);
        click(box, IDOK);
    });
    int check = 0;
    EXPECT_EQ(ShowCheckedMessageBox(57344, 57344, 30, MB_ICONASTERISK, &check), IDOK);
    // The box opened with the caller's 0; the 1 below is what the user's tick wrote back through
    // the pointer.
    EXPECT_EQ(seen.checked, 0);
    EXPECT_EQ(check, 1);

    // Without a pointer the box starts ticked.
    onBoxOpen(seen, [](CDialog& box) { click(box, IDOK); });
    EXPECT_EQ(ShowCheckedMessageBox(57344, 57344, 30, MB_ICONASTERISK, nullptr), IDOK);
    EXPECT_EQ(seen.checked, 1);
    EXPECT_TRUE(seen.checkVisible);

    // Cancel takes the check box too.
    onBoxOpen(seen, [](CDialog& box) {
        click(box, CCheckedMessageBox::IDC_CHECK);
        click(box, IDCANCEL);
    });
    // Starts ticked, so the click clears it; the 0 must come back although the second button ended
    // the box.
    check = 1;
    EXPECT_EQ(ShowCheckedMessageBoxWithButtons(57344, 57344, 30, "Keep", "Drop", "", &check), IDNO);
    EXPECT_EQ(check, 0);
}

TEST(CCheckedMessageBox, AnUnarmedBoxEndsAtOnce)
{
    // Set up before DoModal, so that a box appearing during the call would be noticed.
    vl::test::ScreenWatch watch;
    CCheckedMessageBox box;
    EXPECT_EQ(box.DoModal(), -1);
    EXPECT_FALSE(watch.seen());
}

TEST(CCheckedMessageBox, Screenshot)
{
    Seen seen;
    // The picture is taken while the box is still up, since the click on OK is only queued after
    // it. Nothing is compared here.
    onBoxOpen(seen, [](CDialog& box) {
        box.widget()->grab().save(QString::fromStdString(vl::test::picturePath("checked-message-box.png")));
        click(box, IDOK);
    });
    CString message;
    message = "Objects you enter while hidden symbols are shown become hidden themselves.\nTurn the mode off "
              "to enter visible objects.";
    CCheckedMessageBox box;
    box.Show("Velmora", message, "Do not display this dialog box in the future", MB_YESNO | MB_ICONASTERISK,
             0);
}
