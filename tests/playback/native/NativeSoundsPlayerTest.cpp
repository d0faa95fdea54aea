/*
 * Exercises the MIDI output device built on a chain of VST plug-ins, through the NativeMidiOut
 * functions a caller would use. The chain setting decides whether a device is offered; opening it
 * turns that setting into a running player and gives back the player's address as the handle,
 * which later calls must match with the one current player. Player, host and plug-in count are
 * shared by the whole process, so the tests confirm that a failed load or a close leaves them
 * empty. The last test starts a player directly and plays the part of a plug-in questioning its
 * host.
 */
#include "playback/native/NativeSoundsPlayer.h"
#include "host/SoundHost.h"
#include "tests/playback/native/NativeSoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vl::test::NativeSoundFixture;
using vl::test::TestPluginLibrary;

class NativeSoundsDevice : public NativeSoundFixture
{
protected:
    void SetUp() override
    {
        NativeSoundFixture::SetUp();
        ASSERT_TRUE(plugin.ok()) << vl::test::testPluginPath();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave its player open. It is closed before the
        // base fixture is taken down, because a player left current would make the next open
        // answer MMSYSERR_ALLOCATED.
        if (CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer())
            NativeMidiOutClose(reinterpret_cast<std::uint64_t>(player));
        NativeSoundFixture::TearDown();
    }
    TestPluginLibrary plugin;
};

TEST_F(NativeSoundsDevice, TheDeviceIsOfferedForACompleteFirstLine)
{
    // A path counts only once a line break ends it, and the first line must not be empty:
    // "/a.so\n/b.so" has one complete line and gives 1, while a lone path without a break gives 0.
    const struct
    {
        std::string setting;
        UINT count;
    } cases[] = {
        {"", 0},
        {"/usr/lib/vst/Kars-vst.so", 0},
        {"\n/usr/lib/vst/Kars-vst.so\n", 0},
        {"/usr/lib/vst/Kars-vst.so\n", 1},
        {"/a.so\n/b.so", 1},
    };
    for (const auto& c : cases) {
        setChain(c.setting);
        EXPECT_EQ(NativeMidiOutGetNumDevs(), c.count) << c.setting;
    }
    // The splitter follows the same rule, so the unfinished "/c" is dropped.
    EXPECT_EQ(CNativeSoundsPlayer::SplitPluginPaths("/a.so\n/b.so\n/c"),
              (std::vector<CString>{"/a.so", "/b.so"}));
}

TEST_F(NativeSoundsDevice, CapabilitiesNameTheSynthesizerForTheRightRecordSizeOnly)
{
    MIDIOUTCAPSA caps;
    // Every byte gets a known filler, so a refused call that had already begun to write would show
    // in the name.
    std::memset(&caps, 0xAB, sizeof caps);
    // The whole record is 52 bytes; 48 would cut off the last four, which hold dwSupport.
    EXPECT_EQ(NativeMidiOutGetDevCaps(0, &caps, 48), MMSYSERR_INVALPARAM);
    EXPECT_EQ(std::uint8_t(caps.szPname[0]), 0xAB); // untouched
    EXPECT_EQ(NativeMidiOutGetDevCaps(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
    ASSERT_EQ(NativeMidiOutGetDevCaps(0, &caps, 52), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "VST plugins");
    EXPECT_EQ(caps.wTechnology, 7);
    EXPECT_EQ(caps.wVoices, 16);
    EXPECT_EQ(caps.wNotes, 1);
    EXPECT_EQ(caps.wChannelMask, 0xFFFF);
    EXPECT_EQ(caps.wMid, 0);
    EXPECT_EQ(caps.dwSupport, 0u);
}

TEST_F(NativeSoundsDevice, OneOpenPlayerQueuesAThousandMessagesAndAnswersTheVolumeWithNotSupported)
{
    setChain(testChain(1));
    std::uint64_t handle = 0;
    // Both refusals must come before a player exists: index 1 is past the single device, and a
    // null pointer leaves nowhere to put the handle.
    EXPECT_EQ(NativeMidiOutOpen(&handle, 1, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(NativeMidiOutOpen(nullptr, 0, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_FALSE(vl::sound::IsNativeSoundsPlayerCurrent());
    ASSERT_EQ(NativeMidiOutOpen(&handle, 0, 0, 0, 0), MMSYSERR_NOERROR);
    CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(handle, reinterpret_cast<std::uint64_t>(player));
    EXPECT_TRUE(vl::sound::IsNativeSoundsPlayerCurrent());
    EXPECT_TRUE(player->GetEngine().IsRunning());

    std::uint64_t second = 0;
    // While the first player lives, a second open must neither write a handle nor replace the
    // current player.
    EXPECT_EQ(NativeMidiOutOpen(&second, 0, 0, 0, 0), MMSYSERR_ALLOCATED);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(CNativeSoundsPlayer::GetCurrentPlayer(), player);

    // With the render timer held, nothing is taken from the queue.
    ASSERT_TRUE(player->GetEngine().StopTimer());
    player->GetEngine().SetRunningForTest(false);
    // The queue holds exactly 1000 messages. 0x403C90 packs status 0x90, key 0x3C and velocity
    // 0x40 from the low byte up. Message 1001 is turned away, and so is the next try, so a refusal
    // frees no place.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(NativeMidiOutShortMsg(handle, 0x403C90), MMSYSERR_NOERROR) << i;
    EXPECT_EQ(NativeMidiOutShortMsg(handle, 0x003C80), MIDIERR_NOTREADY);
    EXPECT_EQ(NativeMidiOutShortMsg(handle, 0x003C80), MIDIERR_NOTREADY);
    player->GetEngine().SetRunningForTest(true);
    // One block of 882 frames, 20 ms at 44100 Hz, takes waiting messages out, after which the
    // refused message fits.
    player->GetEngine().RenderBlock(882, 0);
    EXPECT_EQ(NativeMidiOutShortMsg(handle, 0x003C80), MMSYSERR_NOERROR);

    DWORD volume = 0;
    EXPECT_EQ(NativeMidiOutGetVolume(handle, &volume), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(NativeMidiOutVolume(handle, 0xFFFFFFFF), MMSYSERR_NOTSUPPORTED);

    // Clearing the running mark first shows that it is the reset that sets the engine running
    // again.
    player->GetEngine().SetRunningForTest(false);
    EXPECT_EQ(NativeMidiOutReset(handle), MMSYSERR_NOERROR);
    EXPECT_TRUE(player->GetEngine().IsRunning());
    EXPECT_EQ(NativeMidiOutClose(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(CNativeSoundsPlayer::GetCurrentPlayer(), nullptr);
    EXPECT_EQ(CVstHost::GetCurrent(), nullptr);
    EXPECT_FALSE(vl::sound::IsNativeSoundsPlayerCurrent());
    EXPECT_EQ(plugin.live(), 0);
}

TEST_F(NativeSoundsDevice, HandlesOtherThanTheLivingPlayerAreRefusedUnread)
{
    // No player is open and these numbers are not addresses of one, so a function that read
    // through the handle before checking it could crash. Zero needs care of its own: it equals the
    // null current player, so a bare comparison of the two would accept it.
    for (const std::uint64_t handle : {std::uint64_t(0), std::uint64_t(0x1234), ~std::uint64_t(0)}) {
        EXPECT_EQ(NativeMidiOutClose(handle), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(NativeMidiOutReset(handle), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(NativeMidiOutShortMsg(handle, 0x90), MMSYSERR_INVALHANDLE);
    }
    // A closed player's handle is refused as well.
    setChain(testChain(1));
    std::uint64_t handle = 0;
    ASSERT_EQ(NativeMidiOutOpen(&handle, 0, 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(NativeMidiOutClose(handle), MMSYSERR_NOERROR);
    // The number was a valid address a moment ago, but its player is gone; it has to be refused by
    // comparison, without a read.
    EXPECT_EQ(NativeMidiOutShortMsg(handle, 0x90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(NativeMidiOutClose(handle), MMSYSERR_INVALHANDLE);
}

TEST_F(NativeSoundsDevice, AChainThatCannotBeLoadedOrOpenedLeavesNothingBehind)
{
    const std::string good = vl::test::testPluginPath() + "\n";
    // A library without either entry point of its own: the timing library's stand-in.
    const std::string noEntry = vl::test::programDir() + "/timer-stand-in/libvl5Timer.so\n";
    // Each failing chain begins with a stage that loads, so the failure comes when there is
    // already something to undo.
    struct Case
    {
        const char* what;
        std::string chain;
        int mode;
    } cases[] = {
        {"second line without entry", good + noEntry, kTestPluginNormal},
        {"missing file", good + "/nowhere/plugin.so\n", kTestPluginNormal},
        {"a folder", good + vl::test::programDir() + "\n", kTestPluginNormal},
        {"null effect", good + good, kTestPluginNullEffect},
        {"wrong magic", good + good, kTestPluginWrongMagic},
    };
    for (const Case& c : cases) {
        // Both lines reach the entry point only where the libraries load.
        if (c.mode != kTestPluginNormal) {
            // Queued shapes are handed out in order: the first stage behaves normally with two
            // inputs and two outputs, the second gets the faulty mode.
            plugin.queue(2, 2, kTestPluginNormal);
            plugin.queue(2, 2, c.mode);
        }
        setChain(c.chain);
        std::uint64_t handle = 0;
        EXPECT_EQ(NativeMidiOutOpen(&handle, 0, 0, 0, 0), MIDIERR_NODEVICE) << c.what;
        EXPECT_EQ(handle, 0u) << c.what;
        EXPECT_EQ(CVstHost::GetCurrent(), nullptr) << c.what;
        EXPECT_EQ(plugin.live(), 0) << c.what;
        // A good chain must open right after the failure. Were the failed player still current,
        // this would answer MMSYSERR_ALLOCATED.
        setChain(testChain(1));
        ASSERT_EQ(NativeMidiOutOpen(&handle, 0, 0, 0, 0), MMSYSERR_NOERROR) << c.what;
        ASSERT_EQ(NativeMidiOutClose(handle), MMSYSERR_NOERROR) << c.what;
    }
}

TEST_F(NativeSoundsDevice, TheHostAnswersPlugInRequests)
{
    EXPECT_EQ(CVstHost::HostCallback(nullptr, vl::vst::audioMasterVersion, 0, 0, nullptr, 0), 0); // no host
    setChain(testChain(1));
    CNativeSoundsPlayer player;
    ASSERT_TRUE(player.Start());
    // The first GetEffect gives the wrapper object, the second the plug-in's own record, which is
    // what a plug-in passes when it calls the host.
    vl::vst::Effect* effect = player.GetPlugins()[0]->GetEffect()->GetEffect();
    auto ask = [&](std::int32_t opcode, void* ptr = nullptr) {
        return CVstHost::HostCallback(effect, opcode, 0, 0, ptr, 0.0f);
    };
    EXPECT_EQ(ask(vl::vst::audioMasterVersion), 2400);
    EXPECT_EQ(ask(vl::vst::audioMasterGetSampleRate), 44100);
    // 4410 frames are 100 ms, five times the 882 frames of a usual block, so such a block stays
    // within the announced size.
    EXPECT_EQ(ask(vl::vst::audioMasterGetBlockSize), 4410);
    // The answer is an address: the plug-in reads the engine's own time record, not a copy.
    EXPECT_EQ(ask(vl::vst::audioMasterGetTime),
              reinterpret_cast<std::intptr_t>(player.GetEngine().GetTimeInfo()));
    EXPECT_EQ(player.GetEngine().GetTimeInfo()->tempo, 120.0);
    EXPECT_EQ(player.GetEngine().GetTimeInfo()->timeSigNumerator, 4);
    EXPECT_EQ(ask(vl::vst::audioMasterGetVendorVersion), 1013);
    EXPECT_EQ(ask(5), 1);
    EXPECT_EQ(ask(60), 1);
    EXPECT_EQ(ask(15), 0); // no editor window to size
    char text[64] = {};
    EXPECT_EQ(ask(vl::vst::audioMasterGetVendorString, text), 1);
    EXPECT_STREQ(text, "Corvane Corporation");
    EXPECT_EQ(ask(vl::vst::audioMasterGetProductString, text), 1);
    EXPECT_STREQ(text, "Velmora");
    // Requests without a place for the answer get none.
    EXPECT_EQ(ask(vl::vst::audioMasterGetVendorString), 0);
    EXPECT_EQ(ask(vl::vst::audioMasterGetProductString), 0);
    EXPECT_EQ(ask(vl::vst::audioMasterCanDo), 0);
    // The names are arrays because the pointer argument is not const. Their case matters:
    // sizeWindow is answered with 1, SizeWindow with 0.
    char sizeWindow[] = "sizeWindow", wrongCase[] = "SizeWindow", events[] = "sendVstEvents",
         receive[] = "receiveVstMidiEvent";
    EXPECT_EQ(ask(vl::vst::audioMasterCanDo, sizeWindow), 1);
    EXPECT_EQ(ask(vl::vst::audioMasterCanDo, wrongCase), 0);
    EXPECT_EQ(ask(vl::vst::audioMasterCanDo, events), 1);
    EXPECT_EQ(ask(vl::vst::audioMasterCanDo, receive), 0);
    // A record the host never registered is answered without a calling effect.
    vl::vst::Effect stranger{};
    // With a host present, even an unknown record learns the version; the 0 at the start of the
    // test came from there being no host at all.
    EXPECT_EQ(CVstHost::HostCallback(&stranger, vl::vst::audioMasterVersion, 0, 0, nullptr, 0), 2400);
}

} // namespace
