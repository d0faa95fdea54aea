// The main frame's native playback commands: the set-up dialog carries the modulation setting in and out,
// and the editor command shows and hides the first plug-in's editor of a living player.

#include "dialogs/NativePlaybackSetupDialog.h"
#include "tests/app/AppFixture.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/playback/native/NativeSoundTestSupport.h"

namespace vl::test {
namespace {

constexpr UINT kModWheelVelocity = 1825;

using NativePlaybackCommands = AppFixture;

TEST_F(NativePlaybackCommands, SetUpCarriesTheModulationSettingInAndOut)
{
    ASSERT_TRUE(start());
    app->SetSettingBool(kModWheelVelocity, true);
    bool checked = false;
    runSteps({{whenShown<CNativePlaybackSetupDialog>(), [&checked] {
                   auto& d = *shown<CNativePlaybackSetupDialog>();
                   checked = d.IsDlgButtonChecked(CNativePlaybackSetupDialog::kModulation) == BST_CHECKED;
                   d.CheckDlgButton(CNativePlaybackSetupDialog::kModulation, BST_UNCHECKED);
                   postClick(d, IDOK);
               }}});
    frame()->SendMessage(WM_COMMAND, ID_NATIVE_PLAYBACK_SETUP);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(app->GetSettingBool(kModWheelVelocity));
    EXPECT_EQ(CNativePlaybackSetupDialog::GetOpen(), nullptr);
}

TEST_F(NativePlaybackCommands, TheEditorCommandTogglesTheFirstPluginsEditor)
{
    ASSERT_TRUE(start());
    // Without a player the command does nothing.
    frame()->SendMessage(WM_COMMAND, ID_NATIVE_PLUGIN_EDITOR);
    TestPluginLibrary plugin;
    ASSERT_TRUE(plugin.ok());
    plugin.queue(2, 2, kTestPluginWithParameters);
    app->SetSettingString(CNativeSoundsPlayer::kPluginPathsSetting, (testPluginPath() + "\n").c_str());
    std::uint64_t handle = 0;
    ASSERT_EQ(NativeMidiOutOpen(&handle, 0, 0, 0, 0), MMSYSERR_NOERROR);
    CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer();
    frame()->SendMessage(WM_COMMAND, ID_NATIVE_PLUGIN_EDITOR);
    EXPECT_TRUE(player->EditorVisible(0));
    frame()->SendMessage(WM_COMMAND, ID_NATIVE_PLUGIN_EDITOR);
    EXPECT_FALSE(player->EditorVisible(0));
    EXPECT_EQ(NativeMidiOutClose(handle), MMSYSERR_NOERROR);
}

} // namespace
} // namespace vl::test
