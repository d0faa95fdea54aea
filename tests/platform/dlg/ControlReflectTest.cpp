// A control that handles its own notifications: the parent hears of them only when the control lets them
// go on; the combo box's focus notifications, and none while its own list is dropped.
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/ControlReflect.h"
#include "platform/dlg/ControlStyles.h"
#include "platform/wnd/WindowMessageMap.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <string>
#include <vector>

namespace {

enum : UINT { kPlain = 7, kOwn = 8 };

std::vector<std::string> g_log;

class Parent : public CWnd
{
protected:
    void OnPlainChange() { g_log.push_back("parent: plain CBN_SELCHANGE"); }
    void OnPlainFocus() { g_log.push_back("parent: plain CBN_SETFOCUS"); }
    void OnPlainLeft() { g_log.push_back("parent: plain CBN_KILLFOCUS"); }
    void OnOwnChange() { g_log.push_back("parent: own CBN_SELCHANGE"); }
    void OnOwnLeft() { g_log.push_back("parent: own CBN_KILLFOCUS"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Parent, CWnd)
ON_CONTROL(CBN_SELCHANGE, kPlain, OnPlainChange)
ON_CONTROL(CBN_SETFOCUS, kPlain, OnPlainFocus)
ON_CONTROL(CBN_KILLFOCUS, kPlain, OnPlainLeft)
ON_CONTROL(CBN_SELCHANGE, kOwn, OnOwnChange)
ON_CONTROL(CBN_KILLFOCUS, kOwn, OnOwnLeft)
END_MESSAGE_MAP()

// Takes its choices itself; tells the parent of being left as well.
class OwnCombo : public CComboBox
{
protected:
    void OnChange() { g_log.push_back("own CBN_SELCHANGE"); }
    BOOL OnLeft()
    {
        g_log.push_back("own CBN_KILLFOCUS");
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnCombo, CComboBox)
ON_CONTROL_REFLECT(CBN_SELCHANGE, OnChange)
ON_CONTROL_REFLECT_EX(CBN_KILLFOCUS, OnLeft)
END_MESSAGE_MAP()

void choose(CComboBox& combo, int index)
{
    auto* box = qobject_cast<QComboBox*>(combo.widget());
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

} // namespace

TEST(ControlReflect, AControlTakesItsOwnNotificationsAndPassesOnWhatItLeaves)
{
    Parent parent;
    ASSERT_TRUE(parent.Create(nullptr, "parent", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    CComboBox plain;
    OwnCombo own;
    ASSERT_TRUE(plain.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, CRect(5, 5, 90, 80), &parent, kPlain));
    ASSERT_TRUE(own.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, CRect(100, 5, 190, 80), &parent, kOwn));
    for (CComboBox* combo : {static_cast<CComboBox*>(&plain), static_cast<CComboBox*>(&own)})
        for (const char* s : {"one", "two"})
            combo->AddString(s);

    g_log.clear();
    choose(plain, 1);
    plain.SendMessage(WM_SETFOCUS);
    plain.SendMessage(WM_KILLFOCUS);
    choose(own, 1);
    own.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(g_log, (std::vector<std::string>{"parent: plain CBN_SELCHANGE", "parent: plain CBN_SETFOCUS",
                                               "parent: plain CBN_KILLFOCUS", "own CBN_SELCHANGE",
                                               "own CBN_KILLFOCUS", "parent: own CBN_KILLFOCUS"}));

    // The list dropping down takes the focus from the box without the box being left.
    g_log.clear();
    auto* box = qobject_cast<QComboBox*>(plain.widget());
    box->showPopup();
    plain.SendMessage(WM_KILLFOCUS);
    box->hidePopup();
    for (const std::string& entry : g_log)
        EXPECT_EQ(entry.find("CBN_KILLFOCUS"), std::string::npos) << entry;
    own.DestroyWindow();
    plain.DestroyWindow();
    parent.DestroyWindow();
}
