/*
 * Builds dialogs from JSON templates and checks how they create controls, exchange data, route
 * notifications, run modally and draw items, and then how message boxes answer. StaffDialog is the
 * shared subject: it fills its lists and ranges, lets the base class move its members into the
 * controls, and logs the notifications its message map receives. The tests act either through
 * Windows messages or directly on the Qt widgets beneath, then compare members, controls and log.
 * Hooks or a timer answer message boxes, which would otherwise wait for a user.
 */
#include "platform/dlg/Dialog.h"
#include "platform/dlg/Button.h"
#include "platform/dlg/CheckedMessageBox.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Edit.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/OwnerDraw.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/gdi/DC.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

namespace {

// These values must match the ids in the JSON template. The three radio ids have to be
// consecutive, because the radio calls take a first and a last id.
enum : UINT {
    IDC_NAME = 1001,
    IDC_COUNT = 1002,
    IDC_LOUD = 1003,
    IDC_RADIO_A = 1004,
    IDC_RADIO_B = 1005,
    IDC_RADIO_C = 1006,
    IDC_TEST_LIST = 1007,
    IDC_COMBO = 1008,
    IDC_SLIDER = 1009,
    IDC_SPIN = 1010,
    IDC_GROUP = 1011,
};

// The order of the controls matters. The spin follows edit 1002 directly, so UDS_AUTOBUDDY picks
// that edit as its buddy. WS_GROUP on the first radio button opens the group and WS_GROUP on the
// list box closes it.
const char* const kTestDialogTemplate = R"({
  "caption": "Staff Properties",
  "font": {"face": "Sans Serif", "size": 8},
  "size": [220, 170],
  "styles": ["DS_MODALFRAME", "WS_CAPTION", "WS_SYSMENU"],
  "controls": [
    {"id": -1, "class": "static", "rect": [7, 9, 40, 8], "text": "&Name:"},
    {"id": 1001, "class": "edit", "styles": ["WS_TABSTOP", "ES_AUTOHSCROLL"], "rect": [50, 7, 100, 12]},
    {"id": -1, "class": "static", "rect": [7, 25, 40, 8], "text": "&Lines:"},
    {"id": 1002, "class": "edit", "styles": ["WS_TABSTOP", "ES_NUMBER"], "rect": [50, 23, 40, 12]},
    {"id": 1010, "class": "msctls_updown32", "styles": ["UDS_AUTOBUDDY", "UDS_SETBUDDYINT"], "rect": [90, 23, 10, 12]},
    {"id": 1003, "class": "button", "styles": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [7, 40, 80, 10], "text": "Loud"},
    {"id": 1011, "class": "button", "styles": ["BS_GROUPBOX"], "rect": [7, 54, 90, 50], "text": "Clef"},
    {"id": 1004, "class": "button", "styles": ["BS_AUTORADIOBUTTON", "WS_GROUP", "WS_TABSTOP"], "rect": [14, 64, 70, 10], "text": "Treble"},
    {"id": 1005, "class": "button", "styles": ["BS_AUTORADIOBUTTON"], "rect": [14, 76, 70, 10], "text": "Alto"},
    {"id": 1006, "class": "button", "styles": ["BS_AUTORADIOBUTTON"], "rect": [14, 88, 70, 10], "text": "Bass"},
    {"id": 1007, "class": "listbox", "styles": ["LBS_NOTIFY", "WS_VSCROLL", "WS_BORDER", "WS_GROUP"], "rect": [110, 40, 100, 50]},
    {"id": 1008, "class": "combobox", "styles": ["CBS_DROPDOWNLIST", "WS_TABSTOP"], "rect": [110, 95, 100, 60]},
    {"id": 1009, "class": "msctls_trackbar32", "styles": ["TBS_AUTOTICKS"], "rect": [7, 110, 90, 20]},
    {"id": 1, "class": "button", "styles": ["BS_DEFPUSHBUTTON", "WS_TABSTOP", "WS_GROUP"], "rect": [106, 148, 50, 14], "text": "OK"},
    {"id": 2, "class": "button", "styles": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [163, 148, 50, 14], "text": "Cancel"}
  ]
})";

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value; after a
// parse error the caller still gets t, and the first error text is printed.
vl::DialogTemplate staffTemplate()
{
    vl::DialogTemplate t;
    std::vector<std::string> errors;
    EXPECT_TRUE(vl::parseDialogTemplate(kTestDialogTemplate, "staff", t, &errors))
        << (errors.empty() ? "" : errors[0]);
    return t;
}

class StaffDialog : public CDialog
{
public:
    CString m_name = "Violin";
    int m_count = 5;
    int m_loud = 1;
    // The choices are zero-based positions: clef 1 is the second radio button, Alto, and
    // instrument 2 is the third list entry, Violin.
    int m_clef = 1;
    int m_instrument = 2;
    int m_style = 0;
    int m_volume = 40;
    std::vector<std::string> log;
    // Runs once the members are in the controls, so text it sets is not overwritten by the first
    // exchange.
    std::function<void(StaffDialog&)> onInit;

    // Lists and ranges are set up before the base call, since that call transfers the members:
    // selecting entry 2 needs a list that already has three entries.
    BOOL OnInitDialog() override
    {
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_TEST_LIST));
        for (const char* s : {"Flute", "Oboe", "Violin", "Cello"})
            list->AddString(s);
        auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO));
        for (const char* s : {"Plain", "Bold", "Italic"})
            combo->AddString(s);
        static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER))->SetRange(0, 127);
        // The same limits as the range check on m_count, so the arrows cannot step to a value that
        // the exchange would refuse.
        static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN))->SetRange32(1, 9);
        CDialog::OnInitDialog();
        if (onInit)
            onInit(*this);
        return TRUE;
    }

protected:
    // One routine serves both directions, with pDX telling which. The range check follows its own
    // field directly because it tests the value just stored in m_count; on reading, 12 is
    // therefore stored first and refused afterwards.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, m_name);
        DDX_Text(pDX, IDC_COUNT, m_count);
        DDV_MinMaxInt(pDX, m_count, 1, 9);
        DDX_Check(pDX, IDC_LOUD, m_loud);
        // Takes the first button of the group and counts from there, so 1004, 1005 and 1006 stand
        // for 0, 1 and 2.
        DDX_Radio(pDX, IDC_RADIO_A, m_clef);
        DDX_LBIndex(pDX, IDC_TEST_LIST, m_instrument);
        DDX_CBIndex(pDX, IDC_COMBO, m_style);
        DDX_Slider(pDX, IDC_SLIDER, m_volume);
    }
    void OnNameChange() { log.push_back("EN_CHANGE"); }
    void OnNameKillFocus() { log.push_back("EN_KILLFOCUS"); }
    void OnLoud() { log.push_back("BN_CLICKED"); }
    void OnListChange() { log.push_back("LBN_SELCHANGE"); }
    void OnListDouble() { log.push_back("LBN_DBLCLK"); }
    void OnComboChange() { log.push_back("CBN_SELCHANGE"); }
    void OnComboDrop() { log.push_back("CBN_DROPDOWN"); }
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar)
    {
        // The sender is really the slider, passed under the scroll bar type, so only its address
        // is compared with the control's.
        log.push_back("WM_HSCROLL " + std::to_string(code) + " " + std::to_string(pos) +
                      (reinterpret_cast<CWnd*>(bar) == GetDlgItem(IDC_SLIDER) ? " slider" : ""));
    }
    void OnVScroll(UINT code, UINT pos, CScrollBar*)
    {
        log.push_back("WM_VSCROLL " + std::to_string(code) + " " + std::to_string(pos));
    }
    // Arrives before the spin moves: iPos is the old position and iDelta the proposed step. A
    // result of 0 lets the change go ahead; anything else would stop it.
    void OnSpinDelta(NMHDR* hdr, LRESULT* result)
    {
        auto* nm = reinterpret_cast<NMUPDOWN*>(hdr);
        log.push_back("UDN_DELTAPOS " + std::to_string(nm->iPos) + " " + std::to_string(nm->iDelta));
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(StaffDialog, CDialog)
ON_CONTROL(EN_CHANGE, IDC_NAME, OnNameChange)
ON_CONTROL(EN_KILLFOCUS, IDC_NAME, OnNameKillFocus)
ON_BN_CLICKED(IDC_LOUD, OnLoud)
ON_CONTROL(LBN_SELCHANGE, IDC_TEST_LIST, OnListChange)
ON_CONTROL(LBN_DBLCLK, IDC_TEST_LIST, OnListDouble)
ON_CONTROL(CBN_SELCHANGE, IDC_COMBO, OnComboChange)
ON_CONTROL(CBN_DROPDOWN, IDC_COMBO, OnComboDrop)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, OnSpinDelta)
END_MESSAGE_MAP()

bool contains(const std::vector<std::string>& log, const std::string& entry)
{
    // Matches a whole entry exactly, and says nothing about order or repeats.
    return std::find(log.begin(), log.end(), entry) != log.end();
}

} // namespace

TEST(Dialog, TemplateMakesControlsByIdAndDataExchangeRoundTrips)
{
    StaffDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(staffTemplate()));
    for (UINT id :
         std::initializer_list<UINT>{IDC_NAME, IDC_COUNT, IDC_LOUD, IDC_RADIO_A, IDC_RADIO_B, IDC_RADIO_C,
                                     IDC_TEST_LIST, IDC_COMBO, IDC_SLIDER, IDC_SPIN, IDOK, IDCANCEL})
        EXPECT_NE(dlg.GetDlgItem(static_cast<int>(id)), nullptr) << id;
    // The dynamic casts show that the template's class name decided which C++ type was created,
    // which the static casts in OnInitDialog rely on.
    EXPECT_NE(dynamic_cast<CEdit*>(dlg.GetDlgItem(IDC_NAME)), nullptr);
    EXPECT_NE(dynamic_cast<CComboBox*>(dlg.GetDlgItem(IDC_COMBO)), nullptr);

    // Members went into the controls.
    CString text;
    dlg.GetDlgItemText(IDC_NAME, text);
    EXPECT_EQ(text, CString("Violin"));
    EXPECT_EQ(dlg.GetDlgItemInt(IDC_COUNT), 5u);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_LOUD), 1u);
    // m_clef is 1, so the checked button is 1004 + 1 = 1005.
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_RADIO_A, IDC_RADIO_C), int(IDC_RADIO_B));
    EXPECT_EQ(dlg.SendDlgItemMessage(IDC_TEST_LIST, LB_GETCURSEL), 2);
    EXPECT_EQ(dlg.SendDlgItemMessage(IDC_COMBO, CB_GETCURSEL), 0);
    EXPECT_EQ(dlg.SendDlgItemMessage(IDC_SLIDER, TBM_GETPOS), 40);
    EXPECT_EQ(dlg.SendDlgItemMessage(IDC_SPIN, UDM_GETBUDDY),
              LRESULT(dlg.GetDlgItem(IDC_COUNT)->GetSafeHwnd()));

    // And back.
    dlg.SetDlgItemText(IDC_NAME, "Viola");
    dlg.SetDlgItemInt(IDC_COUNT, 3);
    dlg.CheckDlgButton(IDC_LOUD, BST_UNCHECKED);
    dlg.CheckRadioButton(IDC_RADIO_A, IDC_RADIO_C, IDC_RADIO_C);
    dlg.SendDlgItemMessage(IDC_TEST_LIST, LB_SETCURSEL, 3);
    dlg.SendDlgItemMessage(IDC_COMBO, CB_SETCURSEL, 2);
    dlg.SendDlgItemMessage(IDC_SLIDER, TBM_SETPOS, TRUE, 100);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_name, CString("Viola"));
    EXPECT_EQ(dlg.m_count, 3);
    EXPECT_EQ(dlg.m_loud, 0);
    // 1006 is the third button of the group, hence 2.
    EXPECT_EQ(dlg.m_clef, 2);
    EXPECT_EQ(dlg.m_instrument, 3);
    EXPECT_EQ(dlg.m_style, 2);
    EXPECT_EQ(dlg.m_volume, 100);

    // A value out of range or not a number fails with one message; one that does not parse keeps the member.
    std::vector<std::string> boxes;
    // Answers in place of a real box and records its text; it refers to the local vector, so it is
    // removed before the test ends.
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& r) {
        boxes.push_back(r.text.c_str());
        return IDOK;
    });
    // The order of the inputs matters: "12" is a number and reaches m_count before the range check
    // fails, while "x" and the empty text fail earlier and leave that 12 in place.
    for (const char* bad : {"12", "x", ""}) {
        dlg.SetDlgItemText(IDC_COUNT, bad);
        EXPECT_FALSE(dlg.UpdateData(TRUE)) << bad;
        EXPECT_EQ(dlg.m_count, 12);
    }
    vl::setMessageBoxHook(nullptr);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "Please enter an integer between 1 and 9.");
    EXPECT_EQ(boxes[1], "Please enter an integer.");
    dlg.DestroyWindow();
}

TEST(Dialog, NotificationsReachTheMessageMap)
{
    StaffDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(staffTemplate()));
    dlg.ShowWindow(SW_SHOW);
    // Drops whatever was logged while the dialog was being filled and shown.
    dlg.log.clear();

    qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_NAME)->widget())->setText("Harp");
    // The message is sent directly, so the test does not depend on which window really has the
    // focus.
    dlg.GetDlgItem(IDC_NAME)->SendMessage(WM_KILLFOCUS);
    dlg.GetDlgItem(IDC_LOUD)->SendMessage(BM_CLICK);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_LOUD), 0u); // the automatic check box toggled

    auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(IDC_TEST_LIST)->widget());
    list->setCurrentRow(1);
    Q_EMIT list->itemDoubleClicked(list->item(1));
    auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_COMBO)->widget());
    combo->showPopup();
    combo->hidePopup();
    // Setting the index alone does not count as a user's choice in Qt; activated is the signal for
    // that, so it is emitted by hand.
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    auto* slider = qobject_cast<QSlider*>(dlg.GetDlgItem(IDC_SLIDER)->widget());
    // With a page of 10 the slider goes from 40 to 50, the position expected in the log below.
    slider->setPageStep(10);
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // From 5, one step up first announces position 5 with delta 1, then reports the new position 6
    // through WM_VSCROLL.
    static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(IDC_SPIN))->step(+1);

    for (const char* expected : {"EN_CHANGE", "EN_KILLFOCUS", "BN_CLICKED", "LBN_SELCHANGE", "LBN_DBLCLK",
                                 "CBN_DROPDOWN", "CBN_SELCHANGE", "UDN_DELTAPOS 5 1", "WM_VSCROLL 4 6"})
        EXPECT_TRUE(contains(dlg.log, expected)) << expected;
    EXPECT_TRUE(contains(dlg.log, "WM_HSCROLL 3 50 slider")) << ::testing::PrintToString(dlg.log);
    // The spin wrote its position into its buddy.
    EXPECT_EQ(dlg.GetDlgItemInt(IDC_COUNT), 6u);

    // Changes the program makes itself report nothing from lists.
    dlg.log.clear();
    dlg.SendDlgItemMessage(IDC_TEST_LIST, LB_SETCURSEL, 0);
    dlg.SendDlgItemMessage(IDC_COMBO, CB_SETCURSEL, 0);
    EXPECT_FALSE(contains(dlg.log, "LBN_SELCHANGE"));
    EXPECT_FALSE(contains(dlg.log, "CBN_SELCHANGE"));

    // Automatic radio buttons clear the rest of their group.
    dlg.GetDlgItem(IDC_RADIO_A)->SendMessage(BM_CLICK);
    // Alto was checked when the dialog opened, so the click on Treble has to clear it.
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_RADIO_A, IDC_RADIO_C), int(IDC_RADIO_A));
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_RADIO_B), 0u);
    dlg.DestroyWindow();
}

// Takes Up pressed in its name edit; every other key goes on to the control.
class ArrowDialog : public StaffDialog
{
public:
    // Holds the key codes pressed in the name edit, including those that are passed on.
    std::vector<std::string> keys;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && msg->hwnd == GetDlgItem(IDC_NAME)->GetSafeHwnd()) {
            keys.push_back(std::to_string(msg->wParam));
            // TRUE consumes the key and FALSE hands it to the edit. Either way the base class is
            // not asked about keys for this edit.
            return msg->wParam == VK_UP;
        }
        return StaffDialog::PreTranslateMessage(msg);
    }
};

TEST(Dialog, ADialogSeesItsControlsKeysFirstAndLetsThroughWhatItLeaves)
{
    ArrowDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(staffTemplate()));
    auto* name = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_NAME)->widget());
    name->setText("Viola");
    // The cursor starts behind the last letter; Left takes it to 4, so the x lands between "Viol"
    // and "a".
    name->setCursorPosition(5);
    for (const auto& [key, text] :
         {std::pair{Qt::Key_Up, ""}, std::pair{Qt::Key_Left, ""}, std::pair{Qt::Key_X, "x"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(name, &press);
    }
    // The code of the X key is that of the capital letter, 88, although the event carries a small
    // x as its text.
    EXPECT_EQ(dlg.keys, (std::vector<std::string>{std::to_string(VK_UP), std::to_string(VK_LEFT), "88"}));
    // Left, which the dialog left alone, moved the cursor; X typed.
    EXPECT_EQ(name->text().toStdString(), "Violxa");
    dlg.DestroyWindow();
}

TEST(Dialog, ModalDialogEndedByAPostedClickReturnsThatButton)
{
    for (UINT button : {UINT(IDOK), UINT(IDCANCEL)}) {
        StaffDialog dlg;
        dlg.InitModalIndirect(staffTemplate());
        // The click is posted, not sent, because this runs before the modal loop: the message
        // waits in the queue until the loop picks it up and ends the dialog.
        dlg.onInit = [button](StaffDialog& d) {
            d.SetDlgItemText(IDC_NAME, "Posted");
            ::PostMessage(d.GetDlgItem(static_cast<int>(button))->GetSafeHwnd(), BM_CLICK, 0, 0);
        };
        EXPECT_EQ(dlg.DoModal(), INT_PTR(button));
        // The window is gone once DoModal returns, so only the members can still be checked.
        EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
        // OK reads the controls back; Cancel leaves the members alone.
        EXPECT_EQ(dlg.m_name, CString(button == IDOK ? "Posted" : "Violin"));
    }
    // A dialog whose template is missing does not open.
    CDialog missing(65000);
    EXPECT_EQ(missing.DoModal(), -1);
}

namespace {
// Owner-drawn list whose item data is the colour to paint. The drawn ids are kept so that the test
// can tell whether painting came through here.
class ColourList : public CDialog
{
public:
    std::vector<UINT> drawn;
    void OnDrawItem(int, LPDRAWITEMSTRUCT dis)
    {
        drawn.push_back(dis->itemID);
        CDC* dc = CDC::FromHandle(dis->hDC);
        const COLORREF colour = static_cast<COLORREF>(dis->itemData);
        CRect r(dis->rcItem);
        // Selected items turn black, so an item showing its own colour is also known to be
        // unselected.
        dc->FillSolidRect(&r, (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 0) : colour);
    }
    void OnMeasureItem(int, LPMEASUREITEMSTRUCT mis) { mis->itemHeight = 20; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColourList, CDialog)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()
} // namespace

TEST(Dialog, OwnerDrawnListPaintsThroughDrawItem)
{
    vl::DialogTemplate t;
    ASSERT_TRUE(vl::parseDialogTemplate(R"({"caption": "Colours", "size": [120, 80], "controls": [
        {"id": 100, "class": "listbox", "styles": ["LBS_OWNERDRAWFIXED", "LBS_NOTIFY"], "rect": [0, 0, 120, 80]}]})",
                                        "colours", t, nullptr));
    ColourList dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t));
    auto* list = static_cast<CListBox*>(dlg.GetDlgItem(100));
    // Without LBS_HASSTRINGS the "string" is the item's data.
    for (COLORREF c : {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)})
        list->AddString(reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(c)));
    // The value passed in place of a string pointer comes back unchanged as item data.
    EXPECT_EQ(list->GetItemData(1), ULONG_PTR(RGB(0, 160, 0)));
    // The height comes from OnMeasureItem, which must therefore have been asked.
    EXPECT_EQ(list->GetItemHeight(0), 20);
    dlg.ShowWindow(SW_SHOW);
    const QImage shot = list->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QString::fromStdString(vl::test::picturePath("dialog-owner-drawn-list.png")));
    // A lower bound only, as an item may be painted more than once.
    EXPECT_GE(dlg.drawn.size(), 3u);
    const QRect first = qobject_cast<QListWidget*>(list->widget())
                            ->visualItemRect(qobject_cast<QListWidget*>(list->widget())->item(0));
    // The item's rectangle is relative to the viewport but the picture covers the whole widget, so
    // the viewport's offset is added before the pixel is read.
    const QPoint inside = first.center() + qobject_cast<QListWidget*>(list->widget())->viewport()->pos();
    EXPECT_EQ(QColor(shot.pixel(inside)), QColor(255, 0, 0));
    dlg.DestroyWindow();
}

TEST(Dialog, Screenshot)
{
    StaffDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(staffTemplate()));
    dlg.SetWindowText("Staff Properties");
    dlg.ShowWindow(SW_SHOW);
    const QImage shot = dlg.widget()->grab().toImage();
    // The template's 220 is in dialog units, not pixels, so only a rough lower bound is checked;
    // the saved picture is there to be looked at.
    EXPECT_GT(shot.width(), 200);
    shot.save(QString::fromStdString(vl::test::picturePath("dialog-staff.png")));
    dlg.DestroyWindow();
}

// The real box: its check box under the text, ticked by the user, comes back with the button.
TEST(Dialog, ACheckedMessageBoxReturnsTheTickWithTheAnswer)
{
    // An empty hook lets the real message box open.
    vl::setMessageBoxHook({});
    for (const bool tick : {false, true}) {
        QString label;
        QTimer answer;
        // MessageBoxWithCheck blocks until it is answered, so the timer has to act from inside the
        // box's own event loop. It tries again every 10 ms until a box with a check box is the
        // active modal widget.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->checkBox())
                return;
            // Stopped before the click so that it cannot fire again on a box that is closing.
            answer.stop();
            label = box->checkBox()->text();
            box->checkBox()->setChecked(tick);
            box->button(QMessageBox::Yes)->click();
        });
        answer.start(10);
        // Starts as the opposite of the expected tick, so an untouched variable would fail the
        // check below.
        bool checked = !tick;
        EXPECT_EQ(MessageBoxWithCheck(nullptr, "Go on?", "Question", MB_YESNO, "Stop asking", checked), IDYES);
        EXPECT_EQ(checked, tick);
        EXPECT_EQ(label, "Stop asking");
    }
}

TEST(Dialog, MessageBoxHookAnswersAndAfxMessageBoxLoadsItsText)
{
    std::vector<vl::MessageBoxRequest> seen;
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& r) {
        seen.push_back(r);
        return IDNO;
    });
    EXPECT_EQ(AfxMessageBox("Replace the file?", MB_YESNO | MB_ICONQUESTION), IDNO);
    // The number is a string resource id; its text must be loaded before the hook sees the
    // request.
    EXPECT_EQ(AfxMessageBox(61445, MB_OK), IDNO);
    vl::setMessageBoxHook(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    // Buttons and icon reach the hook together as one unchanged flag value.
    EXPECT_EQ(seen[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(seen[1].text, CString("Please enter an integer."));
}
