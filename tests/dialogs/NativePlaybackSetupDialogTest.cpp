// The native playback set-up and the plug-ins' parameter and editor windows, driven as a user would: the
// button rules, Apply storing the chain and restarting the running player, rows that fit the panel and
// scroll, sliders that set the plug-in's parameters.

#include "dialogs/NativeEffectParamsDialog.h"
#include "dialogs/NativePlaybackSetupDialog.h"
#include "dialogs/VstEditorWnd.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/ScrollBar.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/playback/native/NativeSoundTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <filesystem>

using namespace vl::test;

namespace {

class NativePlaybackSetup : public NativeSoundFixture
{
protected:
    void SetUp() override
    {
        NativeSoundFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // the plug-in library being loaded. The message names the path that was tried.
        ASSERT_TRUE(plugin.ok()) << testPluginPath();
    }
    void TearDown() override
    {
        // Closes whatever player the test left open, before the base fixture takes its own set-up
        // down. The device handle is the player's address as a 64-bit number, so it can be rebuilt
        // from the current player. Tests that opened no player get null here and skip the call.
        if (CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer())
            NativeMidiOutClose(reinterpret_cast<std::uint64_t>(player));
        NativeSoundFixture::TearDown();
    }
    // Opens the device on the chain as the setting holds it; the player, or null.
    CNativeSoundsPlayer* openPlayer()
    {
        std::uint64_t handle = 0;
        // EXPECT is used because the ASSERT macros return without a value and so need a void
        // function. Callers have to check the returned pointer themselves.
        EXPECT_EQ(NativeMidiOutOpen(&handle, 0, 0, 0, 0), MMSYSERR_NOERROR);
        return CNativeSoundsPlayer::GetCurrentPlayer();
    }
    static std::string storedChain()
    {
        // Reads the setting and not the dialog's list, so a test can tell lines that were edited
        // from lines that were stored. The text has one path to a line, each ended by a newline.
        return IPropertiesOwner::GetProgramSettings()->GetSettingString(CNativeSoundsPlayer::kPluginPathsSetting).str();
    }

    // A member of the fixture object, so it exists before SetUp runs and is destroyed after
    // TearDown. The player is therefore closed while the library is still held.
    TestPluginLibrary plugin;
};

// A user's click on a list row.
void pick(CWnd& dialog, int row)
{
    // Making a row current is what selects it. Picking the row that is current already changes
    // nothing, and Qt then sends no change signal.
    qobject_cast<QListWidget*>(dialog.GetDlgItem(CNativePlaybackSetupDialog::kList)->widget())
        ->setCurrentRow(row);
}

bool widgetEnabled(CWnd& dialog, int id)
{
    return dialog.GetDlgItem(id)->widget()->isEnabled();
}

void clickButton(CWnd& dialog, int id)
{
    // Sends the dialog the notification a clicked button would send. SendMessage returns after the
    // handler has run, so the result can be checked on the next line. The button itself takes no
    // part, which is why the tests check its enabled state separately.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(dialog.GetDlgItem(id)->GetSafeHwnd()));
}

std::string text(CWnd& dialog, int id)
{
    CString s;
    dialog.GetDlgItem(id)->GetWindowText(s);
    return s.str();
}

TEST_F(NativePlaybackSetup, ButtonsFollowTheSelectionAndTheFirstLineStaysFirst)
{
    // These paths need not exist: no player is opened in this test, and the dialog handles the
    // lines as plain text.
    setChain("/a.so\n/b.so\n/c.so\n");
    CNativePlaybackSetupDialog dialog;
    runSteps({{whenShown<CNativePlaybackSetupDialog>(), [] {
                   CNativePlaybackSetupDialog& d = *shown<CNativePlaybackSetupDialog>();
                   EXPECT_EQ(entries(d, CNativePlaybackSetupDialog::kList),
                             (std::vector<std::string>{"/a.so", "/b.so", "/c.so"}));
                   // The first line may be changed but not removed or moved. Row 1 may not move
                   // up, since that would push the first line out of its place, and the last row
                   // has nowhere to go down to. With three lines, row 1 can move only down and row
                   // 2 only up.
                   const struct
                   {
                       int row;
                       bool change, remove, up, down;
                   } cases[] = {
                       {0, true, false, false, false},
                       {1, true, true, false, true},
                       {2, true, true, true, false},
                   };
                   for (const auto& c : cases) {
                       pick(d, c.row);
                       EXPECT_EQ(widgetEnabled(d, CNativePlaybackSetupDialog::kChange), c.change) << c.row;
                       EXPECT_EQ(widgetEnabled(d, CNativePlaybackSetupDialog::kRemove), c.remove) << c.row;
                       EXPECT_EQ(widgetEnabled(d, CNativePlaybackSetupDialog::kMoveUp), c.up) << c.row;
                       EXPECT_EQ(widgetEnabled(d, CNativePlaybackSetupDialog::kMoveDown), c.down) << c.row;
                       EXPECT_TRUE(widgetEnabled(d, CNativePlaybackSetupDialog::kAdd));
                       // Without a player there is nothing to apply to and no window to show.
                       EXPECT_FALSE(widgetEnabled(d, CNativePlaybackSetupDialog::kApply));
                       EXPECT_FALSE(widgetEnabled(d, CNativePlaybackSetupDialog::kEditor));
                       EXPECT_FALSE(widgetEnabled(d, CNativePlaybackSetupDialog::kParameters));
                   }
                   // The loop ended with row 2 picked, so this moves "/c.so" up to row 1. The
                   // selection goes with the line, and Remove below therefore takes "/c.so" away
                   // and not "/b.so".
                   clickButton(d, CNativePlaybackSetupDialog::kMoveUp);
                   EXPECT_EQ(entries(d, CNativePlaybackSetupDialog::kList),
                             (std::vector<std::string>{"/a.so", "/c.so", "/b.so"}));
                   EXPECT_EQ(selected(d, CNativePlaybackSetupDialog::kList), "/c.so");
                   EXPECT_TRUE(d.IsChanged());
                   clickButton(d, CNativePlaybackSetupDialog::kRemove);
                   EXPECT_EQ(entries(d, CNativePlaybackSetupDialog::kList),
                             (std::vector<std::string>{"/a.so", "/b.so"}));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // With no player, OK only stores the chain.
    EXPECT_EQ(storedChain(), "/a.so\n/b.so\n");
}

// The set-up with the file choice answered by the test.
class ChosenSetup : public CNativePlaybackSetupDialog
{
public:
    // The path the next file choice returns. Steps set it before they click Add or Change, and an
    // empty string stands for a cancelled choice.
    CString choice;

protected:
    // Answers at once, so no file window opens on top of the dialog and the click handler runs
    // straight through.
    CString ChoosePlugin() override { return choice; }
};

TEST_F(NativePlaybackSetup, AddAppendsAndChangeReplacesTheSelectedLine)
{
    setChain("/a.so\n/b.so\n");
    ChosenSetup dialog;
    runSteps({{whenShown<ChosenSetup>(), [] {
                   ChosenSetup& d = *shown<ChosenSetup>();
                   pick(d, 0);
                   // Row 0 is selected, yet Add puts the new line at the end and leaves the
                   // selection where it was. Change then acts on row 0, so the same selection
                   // shows both rules.
                   d.choice = "/new.so";
                   clickButton(d, CNativePlaybackSetupDialog::kAdd);
                   EXPECT_EQ(entries(d, CNativePlaybackSetupDialog::kList),
                             (std::vector<std::string>{"/a.so", "/b.so", "/new.so"}));
                   EXPECT_EQ(selected(d, CNativePlaybackSetupDialog::kList), "/a.so");
                   d.choice = "/first.so";
                   clickButton(d, CNativePlaybackSetupDialog::kChange);
                   EXPECT_EQ(entries(d, CNativePlaybackSetupDialog::kList),
                             (std::vector<std::string>{"/first.so", "/b.so", "/new.so"}));
                   EXPECT_EQ(selected(d, CNativePlaybackSetupDialog::kList), "/first.so");
                   // A cancelled choice changes nothing.
                   d.choice = "";
                   clickButton(d, CNativePlaybackSetupDialog::kAdd);
                   clickButton(d, CNativePlaybackSetupDialog::kChange);
                   EXPECT_EQ(entries(d, CNativePlaybackSetupDialog::kList).size(), 3u);
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel keeps the stored chain.
    EXPECT_EQ(storedChain(), "/a.so\n/b.so\n");
}

TEST_F(NativePlaybackSetup, ApplyStoresTheNonEmptyLinesAndRestartsThePlayer)
{
    setChain(testChain(1));
    CNativeSoundsPlayer* player = openPlayer();
    ASSERT_NE(player, nullptr);
    const std::string path = testPluginPath();
    // The player already runs a chain of one plug-in when the setting is rewritten. The dialog
    // opens on three lines, two paths with an empty one between them, while the player still holds
    // the single plug-in. The restart can then be recognised by the plug-in count going from one
    // to two.
    setChain(path + "\n\n" + path + "\n");
    CNativePlaybackSetupDialog dialog;
    runSteps({{whenShown<CNativePlaybackSetupDialog>(), [this, path] {
                   CNativePlaybackSetupDialog& d = *shown<CNativePlaybackSetupDialog>();
                   EXPECT_EQ(entries(d, CNativePlaybackSetupDialog::kList),
                             (std::vector<std::string>{path, "", path}));
                   pick(d, 0);
                   EXPECT_TRUE(widgetEnabled(d, CNativePlaybackSetupDialog::kEditor));
                   EXPECT_TRUE(widgetEnabled(d, CNativePlaybackSetupDialog::kParameters));
                   // The list equals the stored setting, so there is nothing to apply, even though
                   // the running player was opened on a different chain.
                   EXPECT_FALSE(widgetEnabled(d, CNativePlaybackSetupDialog::kApply));
                   EXPECT_EQ(text(d, CNativePlaybackSetupDialog::kEditor), "Show Editor");
                   clickButton(d, CNativePlaybackSetupDialog::kParameters);
                   CNativeSoundsPlayer* p = CNativeSoundsPlayer::GetCurrentPlayer();
                   EXPECT_TRUE(p->ParametersVisible(0));
                   EXPECT_EQ(text(d, CNativePlaybackSetupDialog::kParameters), "Hide Parameters");
                   // Its close box hides the window and the dialog hears of it.
                   p->GetParametersDialog(0)->SendMessage(WM_CLOSE);
                   EXPECT_EQ(text(d, CNativePlaybackSetupDialog::kParameters), "Show Parameters");
                   // The empty line down and back: a change the stored setting does not have.
                   pick(d, 1);
                   clickButton(d, CNativePlaybackSetupDialog::kMoveDown);
                   clickButton(d, CNativePlaybackSetupDialog::kMoveUp);
                   // After the two moves the lines stand in their first order again, yet Apply is
                   // offered: moving a line counts as a change, whatever the list looks like
                   // afterwards.
                   EXPECT_TRUE(widgetEnabled(d, CNativePlaybackSetupDialog::kApply));
                   EXPECT_FALSE(widgetEnabled(d, CNativePlaybackSetupDialog::kEditor));
                   d.widget()->grab().save(QString::fromStdString(picturePath("native-playback-setup.png")));
                   clickButton(d, CNativePlaybackSetupDialog::kApply);
                   EXPECT_FALSE(d.IsChanged());
                   EXPECT_FALSE(widgetEnabled(d, CNativePlaybackSetupDialog::kApply));
                   // The empty line is dropped on storing, so the three lines of the list become
                   // two in the setting.
                   EXPECT_EQ(storedChain(), path + "\n" + path + "\n");
                   // Cancel comes after Apply and does not undo it: the checks below still find
                   // the two plug-ins running.
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // The restart happens inside the same player object, so a device handle that was given out
    // before Apply still refers to it.
    ASSERT_EQ(CNativeSoundsPlayer::GetCurrentPlayer(), player);
    EXPECT_EQ(player->GetPlugins().size(), 2u);
    EXPECT_TRUE(player->GetEngine().IsStarted());
}

TEST_F(NativePlaybackSetup, ApplyWithAChainThatFailsLeavesThePlayerShutDown)
{
    setChain(testChain(1));
    CNativeSoundsPlayer* player = openPlayer();
    ASSERT_NE(player, nullptr);
    // The first path loads and the second does not exist. One missing plug-in makes the whole
    // restart fail: the player keeps no part of the chain and its engine stays stopped.
    setChain(testPluginPath() + "\n/nowhere/missing.so\n");
    ASSERT_FALSE(player->Restart());
    EXPECT_TRUE(player->GetPlugins().empty());
    EXPECT_FALSE(player->GetEngine().IsStarted());
}

// The test plug-in with 100 parameters, in a player of its own.
class ParameterWindows : public NativePlaybackSetup
{
protected:
    void SetUp() override
    {
        NativePlaybackSetup::SetUp();
        // The plug-in's shape is queued before openPlayer, because opening the player is what
        // loads the chain. Queued later, it would come too late for the plug-in that the tests
        // look at.
        plugin.queue(2, 2, kTestPluginWithParameters);
        setChain(testChain(1));
        player = openPlayer();
        // The next line reads the first plug-in through this pointer, so a player that failed to
        // open has to end the set-up here.
        ASSERT_NE(player, nullptr);
        effect = player->GetPlugins().front()->GetEffect();
    }
    // Both pointers are borrowed. The base fixture's TearDown closes the player, so tests must not
    // delete either of them.
    CNativeSoundsPlayer* player = nullptr;
    CVstEffect* effect = nullptr;
};

TEST_F(ParameterWindows, RowsFitThePanelAndScrollByWholeRows)
{
    ASSERT_TRUE(player->ShowParameters(0));
    EXPECT_TRUE(player->ParametersVisible(0));
    CNativeEffectParamsDialog* dialog = player->GetParametersDialog(0);
    ASSERT_NE(dialog, nullptr);
    CNativeEffectParamsPanel& panel = dialog->GetPanel();
    CRect place;
    panel.GetWindowRect(&place);
    // GetWindowRect answers in screen coordinates, but a child window is moved in its parent's
    // client coordinates. Without the conversion the panel would land off by the dialog's position
    // on the screen.
    dialog->ScreenToClient(&place);
    // The height decides the row count: 240 pixels hold ten whole rows, and the plug-in has more
    // than enough parameters to fill them.
    panel.MoveWindow(place.left, place.top, 400, 240);
    ASSERT_EQ(panel.GetRowCount(), 10);
    auto* bar = static_cast<CScrollBar*>(dialog->GetDlgItem(CNativeEffectParamsDialog::kScroll));
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    bar->GetScrollInfo(&info);
    EXPECT_EQ(info.nMin, 0);
    // The scroll range covers all 100 parameters and the page is the ten rows in view. The last
    // top position is therefore 99 - 10 + 1 = 90, which is where SB_BOTTOM arrives below.
    EXPECT_EQ(info.nMax, 99);
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_EQ(panel.GetRow(0)->GetChildText(1).str(), "Level 0");
    EXPECT_EQ(panel.GetRow(9)->GetChildText(1).str(), "Level 9");
    EXPECT_EQ(panel.GetRow(0)->GetDlgCtrlID(), 20000);
    // Control ids step by seven from one row to the next, so the second row starts at 20007.
    EXPECT_EQ(panel.GetRow(1)->GetDlgCtrlID(), 20007);

    dialog->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), LPARAM(bar->GetSafeHwnd()));
    EXPECT_EQ(panel.GetTopIndex(), 90);
    EXPECT_EQ(panel.GetRow(0)->GetChildText(1).str(), "Level 90");
    EXPECT_EQ(panel.GetRow(9)->GetChildText(1).str(), "Level 99");
    // The list is already at its end, so another page down must stay at 90 and not run past the
    // last parameter.
    dialog->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), LPARAM(bar->GetSafeHwnd()));
    EXPECT_EQ(panel.GetTopIndex(), 90);
    // For thumb tracking the high word of the message parameter carries the position. Position 42
    // puts parameter 42 in the first row, and one line up then gives 41.
    dialog->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 42), LPARAM(bar->GetSafeHwnd()));
    EXPECT_EQ(panel.GetRow(0)->GetChildText(1).str(), "Level 42");
    dialog->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), LPARAM(bar->GetSafeHwnd()));
    EXPECT_EQ(panel.GetTopIndex(), 41);

    // The close box only hides the window.
    dialog->SendMessage(WM_CLOSE);
    EXPECT_FALSE(player->ParametersVisible(0));
    // The same dialog object is still there after closing, so showing the parameters again can
    // reuse it.
    EXPECT_EQ(player->GetParametersDialog(0), dialog);
}

TEST_F(ParameterWindows, ResizingTheWindowGivesThePanelMoreRowsAndCentresTheButtons)
{
    ASSERT_TRUE(player->ShowParameters(0));
    CNativeEffectParamsDialog* dialog = player->GetParametersDialog(0);
    const int before = dialog->GetPanel().GetRowCount();
    CRect frame;
    dialog->GetWindowRect(&frame);
    dialog->MoveWindow(frame.left, frame.top, 900, 700);
    // Lets Qt deliver the pending resize events, so that the layout is measured in its final
    // state.
    QApplication::processEvents();
    CRect client, ok, cancel, panel;
    dialog->GetClientRect(&client);
    dialog->GetDlgItem(IDOK)->GetWindowRect(&ok);
    dialog->GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
    dialog->ScreenToClient(&ok);
    dialog->ScreenToClient(&cancel);
    dialog->GetPanel().GetClientRect(&panel);
    EXPECT_GT(dialog->GetPanel().GetRowCount(), before);
    // Only whole rows count, hence the integer division. This holds because the 100 parameters are
    // more than the enlarged window can show; with fewer parameters their number would be the
    // limit.
    EXPECT_EQ(dialog->GetPanel().GetRowCount(), panel.Height() / CNativeEffectParamControls::kHeight);
    // The middle of the button pair is the average of the left edge of OK and the right edge of
    // Cancel. Two pixels of tolerance absorb the rounding of the halves.
    EXPECT_NEAR((ok.left + cancel.right) / 2, client.Width() / 2, 2);
    EXPECT_LE(ok.bottom, client.bottom);
    // Too small a window still leaves the panel its least height.
    dialog->MoveWindow(frame.left, frame.top, 300, 40);
    QApplication::processEvents();
    dialog->GetPanel().GetClientRect(&panel);
    EXPECT_GE(panel.Height(), 26);
}

TEST_F(ParameterWindows, TheSliderSetsTheParameterAndTheEndsComeFromTheDisplayTexts)
{
    // The value is set before the window opens, so the row has to pick it up from the plug-in.
    effect->SetParameter(0, 0.4f);
    ASSERT_TRUE(player->ShowParameters(0));
    CNativeEffectParamControls* row = player->GetParametersDialog(0)->GetPanel().GetRow(0);
    // Children 2 and 4 show the display texts of the lower and upper end, child 5 the current
    // value and child 6 the unit.
    EXPECT_EQ(row->GetChildText(2).str(), "0.00");
    EXPECT_EQ(row->GetChildText(4).str(), "1.00");
    EXPECT_EQ(row->GetChildText(5).str(), "0.40");
    EXPECT_EQ(row->GetChildText(6).str(), "dB");
    // The end texts are obtained by moving the parameter to its ends, so this checks that the
    // value was put back afterwards.
    EXPECT_FLOAT_EQ(effect->GetParameter(0), 0.4f);
    // The slider runs in hundredths, so 0.4 stands at position 40 and one step to the right gives
    // 0.41.
    EXPECT_EQ(row->GetSlider().GetPos(), 40);

    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The key goes straight to the slider's widget, so the test does not depend on which window
    // has the focus. sendEvent returns after the key has been handled.
    QApplication::sendEvent(row->GetSlider().widget(), &right);
    EXPECT_FLOAT_EQ(effect->GetParameter(0), 0.41f);
    EXPECT_EQ(row->GetChildText(5).str(), "0.41");
    player->GetParametersDialog(0)->widget()->grab().save(
        QString::fromStdString(picturePath("effect-parameters.png")));
}

TEST_F(ParameterWindows, AnEditorWithAnEmptyRectangleGetsTheDefaultSize)
{
    ASSERT_TRUE(player->ShowEditor(0));
    EXPECT_TRUE(player->EditorVisible(0));
    CRect client;
    player->GetEditor(0)->GetClientRect(&client);
    EXPECT_EQ(client.Width(), CVstEditorWnd::kDefaultWidth);
    EXPECT_EQ(client.Height(), CVstEditorWnd::kDefaultHeight);
    // The plug-in resizes its own editor; absurd sizes are held to the screen's scale.
    vl::vst::Effect* record = effect->GetEffect();
    // Calls the host as the plug-in would, with the plug-in's own record to tell whose editor is
    // meant. The index carries the width and the value the height; a result of 1 says the request
    // was handled.
    EXPECT_EQ(CVstHost::HostCallback(record, vl::vst::audioMasterSizeWindow, 300, 200, nullptr, 0.0f), 1);
    player->GetEditor(0)->GetClientRect(&client);
    EXPECT_EQ(client.Width(), 300);
    EXPECT_EQ(client.Height(), 200);
    // A width of -5 is raised to 1 and a height of 1 << 30 is cut to 8192. The request still
    // counts as handled.
    EXPECT_EQ(CVstHost::HostCallback(record, vl::vst::audioMasterSizeWindow, -5, 1 << 30, nullptr, 0.0f), 1);
    player->GetEditor(0)->GetClientRect(&client);
    EXPECT_EQ(client.Width(), 1);
    EXPECT_EQ(client.Height(), 8192);
    player->HideEditor(0);
    EXPECT_FALSE(player->EditorVisible(0));
    // An index beyond the chain has no editor; its parameter window is empty.
    EXPECT_FALSE(player->ShowEditor(3));
    ASSERT_TRUE(player->ShowParameters(3));
    EXPECT_EQ(player->GetParametersDialog(3)->GetPanel().GetRowCount(), 0);
}

TEST_F(ParameterWindows, AutomationMovesTheOpenRowAndIgnoresUnknownParameters)
{
    ASSERT_TRUE(player->ShowParameters(0));
    CNativeEffectParamControls* row = player->GetParametersDialog(0)->GetPanel().GetRow(2);
    vl::vst::Effect* record = effect->GetEffect();
    effect->SetParameter(2, 0.75f);
    // Parameter 2 is in view because the panel has not been scrolled. The two calls after this one
    // name parameters outside the plug-in's 100; they are answered with 1 as well and must leave
    // row 2 alone.
    EXPECT_EQ(CVstHost::HostCallback(record, vl::vst::audioMasterAutomate, 2, 0, nullptr, 0.75f), 1);
    EXPECT_EQ(CVstHost::HostCallback(record, vl::vst::audioMasterAutomate, 1000, 0, nullptr, 0.5f), 1);
    EXPECT_EQ(CVstHost::HostCallback(record, vl::vst::audioMasterAutomate, -1, 0, nullptr, 0.5f), 1);
    bool moved = false;
    // The row follows the callback with a delay, so its position is waited for and not checked at
    // once. A value of 0.75 puts the slider at 75.
    whenReady([row] { return row->GetSlider().GetPos() == 75; }, [&moved] { moved = true; });
    // Bounded by time, not by a count of passes: a pass with nothing pending returns at once, so on a
    // loaded machine a fixed count could end before the poll's first tick.
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as the slider has moved, or at the time limit. In the latter case the check
    // below fails and the test does not hang.
    while (!moved && waited.elapsed() < kStepTimeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(moved);
    EXPECT_EQ(row->GetChildText(5).str(), "0.75");
}

TEST_F(NativePlaybackSetup, KarsShowsItsThreeParameters)
{
    const std::string kars = "/usr/lib/vst/Kars-vst.so";
    // A plug-in from an installed package is needed here. Without it the test is reported as
    // skipped and not as failed.
    if (!std::filesystem::exists(kars))
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    setChain(kars + "\n");
    CNativeSoundsPlayer* player = openPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->ShowEditor(0)); // Kars has no editor of its own
    ASSERT_TRUE(player->ShowParameters(0));
    CNativeEffectParamsDialog* dialog = player->GetParametersDialog(0);
    CNativeEffectParamsPanel& panel = dialog->GetPanel();
    // The panel has room for more, but a plug-in with three parameters gets three rows.
    ASSERT_EQ(panel.GetRowCount(), 3);
    CVstEffect* effect = player->GetPlugins().front()->GetEffect();
    for (int k = 0; k < 3; ++k) {
        // The texts come from the plug-in itself, so the test asks only that a name and a value
        // are shown and does not fix their wording.
        EXPECT_FALSE(panel.GetRow(k)->GetChildText(1).IsEmpty()) << k;
        EXPECT_FALSE(panel.GetRow(k)->GetChildText(5).IsEmpty()) << k;
    }
    CString plugin;
    dialog->GetDlgItemText(CNativeEffectParamsDialog::kPlugin, plugin);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(plugin.str().rfind("Plugin: ", 0), 0u) << plugin.str();
    // The ends were read by moving the parameter; it is back where it was.
    const float before = effect->GetParameter(0);
    // Refresh reads the row again, and the parameter must have the same value afterwards.
    panel.GetRow(0)->Refresh();
    EXPECT_FLOAT_EQ(effect->GetParameter(0), before);
    dialog->widget()->grab().save(QString::fromStdString(picturePath("kars-parameters.png")));
}

} // namespace

namespace {

// A plug-in's own editor draws into the native window it is given: only a display server shows it.
TEST_F(NativePlaybackSetup, NekobiOpensItsOwnEditorUnderADisplayServer)
{
    const std::string nekobi = "/usr/lib/vst/Nekobi-vst.so";
    if (!std::filesystem::exists(nekobi))
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    // The platform is checked at run time because the same test program can also run without an X
    // display, for instance offscreen.
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "plug-in editors need an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    setChain(nekobi + "\n");
    CNativeSoundsPlayer* player = openPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->ShowEditor(0));
    CVstEditorWnd* editor = player->GetEditor(0);
    CRect client;
    editor->GetClientRect(&client);
    EXPECT_GT(client.Width(), 100);
    EXPECT_GT(client.Height(), 100);
    // The editor draws on its idle calls, which the window's timer makes.
    QElapsedTimer clock;
    clock.start();
    // There is no sign that tells when the editor has finished drawing, so the event loop simply
    // runs for a second and a half. The timer behind the idle calls fires only while events are
    // processed.
    while (clock.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // The picture is taken from the screen by native window id. Grabbing the Qt widget would
    // render only what Qt paints and miss what the plug-in drew into the window.
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(editor->widget()->winId());
    picture.save(QString::fromStdString(picturePath("nekobi-editor.png")));
    EXPECT_EQ(picture.width(), client.Width());
    ASSERT_TRUE(player->ShowParameters(0));
    // At its opening size the window shows at most eight rows, so a plug-in with fewer parameters
    // gets one row for each and a larger one gets eight.
    EXPECT_EQ(player->GetParametersDialog(0)->GetPanel().GetRowCount(),
              std::min(player->GetPlugins().front()->GetEffect()->GetParameterCount(), 8));
    player->HideEditor(0);
    EXPECT_FALSE(player->EditorVisible(0));
}

} // namespace
