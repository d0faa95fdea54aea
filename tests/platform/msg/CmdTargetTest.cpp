/*
 * Checks how message maps route commands, notifications and state updates to handlers in a small
 * class hierarchy. `OnCmdMsg` searches the derived map before the base one, and its result tells
 * whether a handler took the message. Command handlers append a word to `log`, so one string shows
 * both which of them ran and in what order. Update handlers write to the `CCmdUI` they are given
 * instead.
 */
#include "platform/msg/CmdTarget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr UINT kNotifyClick = static_cast<UINT>(-2);

class Base : public CCmdTarget
{
public:
    std::string log;

protected:
    void OnBaseOnly() { log += "base-only "; }
    void OnShared() { log += "base-shared "; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Base, CCmdTarget)
ON_COMMAND(100, OnBaseOnly)
ON_COMMAND(101, OnShared)
END_MESSAGE_MAP()

class Derived : public Base
{
public:
    // When set, `OnEx` returns FALSE and the search goes on to the next matching entry.
    BOOL passEx = FALSE;
    BOOL enableRange = TRUE;

protected:
    void OnShared() { log += "derived-shared "; }
    void OnRange(UINT id) { log += "range" + std::to_string(id) + " "; }
    BOOL OnEx(UINT id)
    {
        log += "ex" + std::to_string(id) + " ";
        return !passEx;
    }
    void OnUpdateRange(CCmdUI* ui)
    {
        ui->Enable(enableRange);
        ui->SetCheck(ui->m_nID == 201 ? 1 : 0);
    }
    // Declining makes the update count as unhandled, as though the map had no entry for it.
    void OnUpdateDeclines(CCmdUI* ui) { ui->ContinueRouting(); }
    void OnUpdateText(CCmdUI* ui) { ui->SetText("Redo 3"); }
    void OnClick(NMHDR* hdr, LRESULT* result)
    {
        log += "click" + std::to_string(hdr->idFrom) + " ";
        *result = 5;
    }
    void OnButton() { log += "button "; }
    DECLARE_MESSAGE_MAP()
};

// Order matters for 300: the EX entry must precede the range entry, or `OnRange` would take the
// command and `OnEx` would never run.
BEGIN_MESSAGE_MAP(Derived, Base)
ON_COMMAND(101, OnShared)
ON_COMMAND_RANGE(200, 209, OnRange)
ON_COMMAND_EX(300, OnEx)
ON_COMMAND_RANGE(300, 300, OnRange)
ON_UPDATE_COMMAND_UI_RANGE(200, 209, OnUpdateRange)
ON_UPDATE_COMMAND_UI(100, OnUpdateDeclines)
ON_UPDATE_COMMAND_UI(400, OnUpdateText)
ON_NOTIFY(kNotifyClick, 50, OnClick)
ON_BN_CLICKED(60, OnButton)
END_MESSAGE_MAP()

TEST(MessageMap, DerivedEntriesComeFirstAndRangesPassTheId)
{
    Derived d;
    EXPECT_TRUE(d.OnCmdMsg(101, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(d.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(d.OnCmdMsg(205, CN_COMMAND, nullptr, nullptr));
    // 210 is one past the end of the range 200 to 209; the refusal also leaves no trace in the
    // log.
    EXPECT_FALSE(d.OnCmdMsg(210, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(d.log, "derived-shared base-only range205 ");
}

TEST(MessageMap, CommandExHandlerCanPassTheCommandOn)
{
    Derived d;
    EXPECT_TRUE(d.OnCmdMsg(300, CN_COMMAND, nullptr, nullptr));
    d.passEx = TRUE;
    EXPECT_TRUE(d.OnCmdMsg(300, CN_COMMAND, nullptr, nullptr));
    // The first call ends in `OnEx`. The second runs it again and then falls through to the range
    // handler.
    EXPECT_EQ(d.log, "ex300 ex300 range300 ");
}

TEST(MessageMap, NotificationsAndControlCodesMatchTheirOwnEntries)
{
    Derived d;
    NMHDR hdr{nullptr, 50, kNotifyClick};
    LRESULT result = 0;
    AFX_NOTIFY notify{&result, &hdr};
    // `MAKELONG` keeps 16 bits of each part, so the code -2 travels as 0xFFFE and must still match
    // the map's entry.
    EXPECT_TRUE(d.OnCmdMsg(50, MAKELONG(kNotifyClick, WM_NOTIFY), &notify, nullptr));
    EXPECT_EQ(result, 5);
    // The same id sent as a command finds nothing, since 50 is mapped for the notification alone.
    EXPECT_FALSE(d.OnCmdMsg(50, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(d.OnCmdMsg(60, BN_CLICKED, nullptr, nullptr));
    EXPECT_EQ(d.log, "click50 button ");
}

TEST(CmdUI, UpdateHandlersSetStatesAndMissingHandlersDisable)
{
    Derived d;
    struct Case
    {
        UINT id;
        BOOL handled;
        BOOL enabled;
        int check;
    } cases[] = {
        {201, TRUE, TRUE, 1},   // range update handler
        {202, TRUE, TRUE, 0},   //
        {101, FALSE, TRUE, 0},  // no update handler but a command handler: stays enabled
        {999, FALSE, FALSE, 0}, // neither: disabled
        {100, FALSE, TRUE, 0},  // update handler declines; the command handler keeps it enabled
    };
    for (const Case& c : cases) {
        // A new object for each case, so that no state set by the previous one is carried over.
        CCmdUI ui;
        ui.m_nID = c.id;
        // TRUE asks for the item to be disabled when neither an update handler nor a command
        // handler is found.
        EXPECT_EQ(ui.DoUpdate(&d, TRUE), c.handled) << c.id;
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
        EXPECT_EQ(ui.m_nCheck, c.check) << c.id;
    }
    d.enableRange = FALSE;
    CCmdUI ui;
    ui.m_nID = 203;
    ui.DoUpdate(&d, TRUE);
    EXPECT_FALSE(ui.m_bEnabled);
    CCmdUI text;
    text.m_nID = 400;
    text.DoUpdate(&d, FALSE);
    EXPECT_EQ(text.m_strText, CString("Redo 3"));
    // Looking for a command handler, as for 100 and 101, must not run it.
    EXPECT_EQ(d.log, "");
}

} // namespace
