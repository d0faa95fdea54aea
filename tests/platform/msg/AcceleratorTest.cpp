/*
 * Checks the input helpers around the message queue: accelerator tables, key state and the global
 * atom table. Table text is parsed into entries, and a key message is matched against them
 * together with the modifiers currently held. Those come from a key state shared by the tests, so
 * a key pressed in one must be released again there.
 */
#include "platform/msg/Accelerator.h"
#include "platform/msg/Atom.h"
#include "platform/msg/KeyState.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowHandles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Accelerator, ParsesKeysModifiersAndCommandsAndReportsBadLines)
{
    // Each line holds key, modifiers and command, separated by tabs. Comments and blank lines are
    // skipped but still counted, which puts the first bad line, `Nope`, at number 7. The four
    // errors are an unknown key, an unknown modifier, a command above 65535 and a missing column.
    const std::string text = "# comment\n"
                             "O\tCtrl\t57601\n"
                             "F5\t-\t32863\n"
                             "Delete\tShift+Ctrl\t0xE120\n"
                             "0x6B\tAlt\t310\r\n"
                             "\n"
                             "Nope\tCtrl\t1\n"
                             "A\tMeta\t1\n"
                             "A\tCtrl\t70000\n"
                             "A\tCtrl\n";
    std::vector<std::string> errors;
    const vl::AcceleratorTable t = vl::parseAcceleratorTable(text, "t.tsv", &errors);
    ASSERT_EQ(t.entries.size(), 4u);
    EXPECT_EQ(t.entries[0].key, 'O');
    EXPECT_EQ(t.entries[0].fVirt, FCONTROL);
    EXPECT_EQ(t.entries[1].key, VK_F5);
    EXPECT_EQ(t.entries[1].fVirt, 0);
    EXPECT_EQ(t.entries[2].key, VK_DELETE);
    EXPECT_EQ(t.entries[2].fVirt, FCONTROL | FSHIFT);
    EXPECT_EQ(t.entries[2].cmd, 0xE120);
    // The key may be given as a number, and the carriage return at this line's end does no harm.
    EXPECT_EQ(t.entries[3].key, VK_ADD);
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("t.tsv:7"), std::string::npos);
}

TEST(Accelerator, TranslatesOnlyWithTheExactModifiers)
{
    struct Target final : vl::MessageTarget
    {
        std::vector<WPARAM> commands;
        LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM) override
        {
            if (message == WM_COMMAND)
                commands.push_back(wParam);
            return 0;
        }
    } target;
    HWND hwnd = vl::registerWindow(&target);
    // Kept for the whole run, like a loaded table.
    static vl::AcceleratorTable table =
        vl::parseAcceleratorTable("O\tCtrl\t57601\nF5\t-\t32863\n", "t", nullptr);
    // The handle is simply the table's address, so the table must outlive its use.
    HACCEL accel = reinterpret_cast<HACCEL>(&table);
    MSG key{hwnd, WM_KEYDOWN, 'O', 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateAccelerator(hwnd, accel, &key));
    vl::setKeyDown(VK_CONTROL, true);
    EXPECT_TRUE(TranslateAccelerator(hwnd, accel, &key));
    MSG f5{hwnd, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateAccelerator(hwnd, accel, &f5));
    vl::setKeyDown(VK_CONTROL, false);
    EXPECT_TRUE(TranslateAccelerator(hwnd, accel, &f5));
    MSG up{hwnd, WM_KEYUP, VK_F5, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateAccelerator(hwnd, accel, &up));
    // Of five attempts the two with matching modifiers produced a command. They are already here
    // with no message loop run, so the command is sent directly, not queued.
    ASSERT_EQ(target.commands.size(), 2u);
    // The high word 1 marks a command that came from an accelerator, as opposed to 0 for a menu.
    EXPECT_EQ(target.commands[0], MAKEWPARAM(57601, 1));
    EXPECT_EQ(target.commands[1], MAKEWPARAM(32863, 1));
    vl::unregisterWindow(hwnd);
}

TEST(KeyState, DownBitFollowsPressesAndToggleFlipsPerPress)
{
    vl::setKeyDown(VK_CAPITAL, true);
    EXPECT_LT(GetKeyState(VK_CAPITAL), 0);
    // An earlier press may have left the toggle either way, so the test compares with the value
    // found instead of expecting 0 or 1.
    const SHORT toggle = GetKeyState(VK_CAPITAL) & 1;
    vl::setKeyDown(VK_CAPITAL, true); // auto-repeat does not toggle
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, toggle);
    vl::setKeyDown(VK_CAPITAL, false);
    // The whole value is compared: once released, the down bit is gone and just the toggle bit may
    // remain.
    EXPECT_EQ(GetKeyState(VK_CAPITAL), toggle);
    EXPECT_EQ(GetKeyState(1000), 0);
}

TEST(Atom, HoldsTextsOfAnyLengthAndCountsReferences)
{
    const std::string longText(1000, 'x');
    const ATOM a = GlobalAddAtom(longText.c_str());
    ASSERT_NE(a, 0);
    EXPECT_EQ(GlobalAddAtom(longText.c_str()), a);
    CString whole;
    ASSERT_TRUE(vl::atomText(a, whole));
    EXPECT_EQ(whole.str(), longText);
    char small[261];
    // A text too long for the buffer is cut to 260 characters plus the terminating zero.
    EXPECT_EQ(GlobalGetAtomName(a, small, sizeof small), 260u);
    // Added twice, so the first delete drops one reference and the text stays; the second removes
    // it. A further delete fails, which is reported by returning the atom itself.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_TRUE(vl::atomText(a, whole));
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_FALSE(vl::atomText(a, whole));
    EXPECT_EQ(GlobalDeleteAtom(a), a);
    EXPECT_EQ(GlobalAddAtom(""), 0);
}

} // namespace
