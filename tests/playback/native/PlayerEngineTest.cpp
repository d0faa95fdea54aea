/*
 * Checks how queued MIDI messages and a chain of plug-ins become blocks of sound, and when those
 * blocks are due. Most tests pass the clock value in by hand and call RenderBlock themselves, so
 * positions and sample values can be compared exactly; one lets the real timer run. The usual
 * block is 882 frames, which is 20 ms at 44100 Hz. Chains come from the fixture's setting and are
 * built by a player's Start, after which the engine may render. Test plug-ins record what they
 * receive, and the last tests repeat the path with installed plug-ins.
 */
#include "playback/native/PlayerEngine.h"
#include "playback/native/NativeSoundsPlayer.h"
#include "tests/playback/native/NativeSoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using vl::test::NativeSoundFixture;
using vl::test::TestPluginLibrary;

TEST(PlayerEngineTimer, TenBuffersRenderEveryTwentyMsOnATwoMsTimer)
{
    CPlayerEngineTimer timer;
    // No engine is attached, as only the timer's own figures are read.
    ASSERT_TRUE(timer.Init(nullptr));
    ASSERT_TRUE(timer.Start(10));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.GetResolution(), 20u); // the period asked of the system
    EXPECT_EQ(timer.GetPeriod(), 2u);
    // 44100 frames a second for 20 ms makes 882.
    EXPECT_EQ(timer.GetFrames(), 882);
    EXPECT_TRUE(timer.Start(10)); // already running
    EXPECT_TRUE(timer.Stop());
    EXPECT_FALSE(timer.IsRunning());
}

TEST(PlayerEngineTimer, ALateTickCarriesItsExcessToTheNextRender)
{
    CPlayerEngineTimer timer;
    ASSERT_TRUE(timer.Init(nullptr));
    // Ticks are given by hand from a start at 1000 with 20 ms between renders. A render needs more
    // than 20 ms, so the tick at exactly 1020 does not fire.
    timer.SetUp(20, 1000);
    EXPECT_FALSE(timer.TickAt(1018));
    EXPECT_FALSE(timer.TickAt(1020));
    EXPECT_TRUE(timer.TickAt(1023)); // 3 ms late
    EXPECT_EQ(timer.GetRemainder(), 3u);
    // 16 ms since the last render plus the 3 carried make 19, still too few; at 1041 the sum is
    // 21, which fires and leaves 1.
    EXPECT_FALSE(timer.TickAt(1039));
    EXPECT_TRUE(timer.TickAt(1041)); // 18 ms later, the excess makes up the rest
    EXPECT_EQ(timer.GetRemainder(), 1u);
    // Over a long run renders average one per 20 ms.
    int renders = 0;
    // With 1 ms carried, every tenth tick reaches 21 and fires, giving 100 renders in 2000 ms.
    // Without the carry each render would wait for 22 ms and only about 90 would come, so the
    // sound would fall behind the clock.
    for (DWORD now = 1043; now <= 1041 + 2000; now += 2)
        renders += timer.TickAt(now) ? 1 : 0;
    EXPECT_NEAR(renders, 100, 1);
}

TEST(PlayerEngineEvents, DeltaFramesCountFromTheBlockTimeAndEarlyEventsPlayFirst)
{
    const DWORD block = 100000;
    // (message, arrival): two before the block time, one 5 ms after, one far after.
    const std::vector<std::uint32_t> pairs = {0x403C90, block - 10, 0x403E90, block - 1,
                                              0x003C80, block + 5,  0x004090, block + 500};
    std::vector<vl::vst::MidiEvent> events;
    CPlayerEngine::BuildMidiEvents(pairs.data(), 4, block, 882, events);
    ASSERT_EQ(events.size(), 4u);
    // The 5 ms become 220 frames and the 500 ms are cut to 881, the last frame of the block. Times
    // before the block have to be taken as negative and raised to 0; as unsigned differences they
    // would be huge and land at the end instead.
    const int expected[] = {0, 0, 220, 881};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[size_t(i)].deltaFrames, expected[i]) << i;
        EXPECT_EQ(events[size_t(i)].type, vl::vst::kEventMidi);
        EXPECT_EQ(events[size_t(i)].byteSize, 32);
        EXPECT_EQ(events[size_t(i)].flags, vl::vst::kMidiEventRealtime);
        EXPECT_EQ(std::uint8_t(events[size_t(i)].midiData[1]), (pairs[size_t(2 * i)] >> 8) & 0xFF) << i;
    }
    // Arrival order is kept even where a clock step would put a later message before an earlier one.
    const std::vector<std::uint32_t> stepped = {0x90, block + 10, 0x80, block + 2};
    CPlayerEngine::BuildMidiEvents(stepped.data(), 2, block, 882, events);
    // The second message alone would fall at 2 ms, but it is raised to the 440 of the one before
    // it. Both this and the 220 above fit 44 whole frames a millisecond; the exact value for 10 ms
    // would be 441. The vector still held four events, so the call replaces its content.
    EXPECT_EQ(events[0].deltaFrames, 440);
    EXPECT_EQ(events[1].deltaFrames, 440);
}

class PlayerEngineChain : public NativeSoundFixture
{
protected:
    void SetUp() override
    {
        NativeSoundFixture::SetUp();
        ASSERT_TRUE(plugin.ok()) << vl::test::testPluginPath();
    }
    // Finds the test library's notes on one stage by the plug-in record inside the player's
    // wrapper. The index is the stage's place in the chain.
    TestPluginState* stateOf(CNativeSoundsPlayer& player, size_t index)
    {
        return plugin.state(player.GetPlugins()[index]->GetEffect()->GetEffect());
    }
    TestPluginLibrary plugin;
};

TEST_F(PlayerEngineChain, TheLastPlayedStageReachesTheOutputScaledByTheChainLength)
{
    setChain(testChain(4));
    CNativeSoundsPlayer player;
    ASSERT_TRUE(player.Start());
    ASSERT_EQ(player.GetPlugins().size(), 4u);
    EXPECT_EQ(plugin.live(), 4);
    TestPluginState* first = stateOf(player, 0);
    ASSERT_NE(first, nullptr);
    // Start has already prepared every stage: the plug-in could ask the version on entry, and was
    // given rate and block size and switched on before any block.
    EXPECT_EQ(first->versionAtEntry, 2400);
    EXPECT_EQ(first->sampleRate, 44100.0f);
    EXPECT_EQ(first->blockSize, 4410);
    EXPECT_EQ(first->mainsOn, 1);

    // A bypassed stage is not called, so the output has to come from the third stage's buffers. It
    // still counts towards the gain, which depends on the length of the chain.
    player.GetPlugins()[3]->GetEffect()->SetBypass(true);
    CPlayerEngine& engine = player.GetEngine();
    // Marks the engine as running in place of StartTimer, so blocks are rendered only when the
    // test asks.
    engine.SetRunningForTest(true);
    const DWORD block = 5000;
    ASSERT_TRUE(engine.QueueEventAt(0x403C90, block + 5));
    // This message arrived before the block but was queued after one at 5 ms, so it is moved to
    // frame 220 as well rather than overtaking it.
    ASSERT_TRUE(engine.QueueEventAt(0x403C80, block - 3));
    engine.RenderBlock(882, block);
    // Each stage adds 0.25 (0.125 on the right); three played, the gain of four is 0.5.
    EXPECT_FLOAT_EQ(engine.GetOutput(0)[0], 0.375f);
    EXPECT_FLOAT_EQ(engine.GetOutput(0)[881], 0.375f);
    EXPECT_FLOAT_EQ(engine.GetOutput(1)[100], 0.1875f);
    // Every played stage gets the same events, not just the first.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stateOf(player, i)->lastDeltaFrames, (std::vector<int>{220, 220})) << i;
        EXPECT_EQ(stateOf(player, i)->lastMessages, (std::vector<std::uint32_t>{0x403C90, 0x403C80})) << i;
    }
    EXPECT_EQ(stateOf(player, 3)->processCalls, 0);
    EXPECT_EQ(engine.GetPendingCount(), 0);

    for (int i = 1; i < 100; ++i)
        engine.RenderBlock(882, block + DWORD(20 * i));
    // 100 blocks of 882 frames have been rendered, and the position moves on after a block. The
    // 101st therefore sees 88200 as its start, which is 2 seconds or 4 quarter notes at 120 beats
    // a minute.
    EXPECT_EQ(engine.GetTimeInfo()->samplePos, 88200.0);
    engine.RenderBlock(882, block + 2000);
    EXPECT_DOUBLE_EQ(stateOf(player, 0)->lastSamplePos, 88200.0);
    EXPECT_DOUBLE_EQ(stateOf(player, 0)->lastPpq, 4.0);
    // Still the two events of the first block: later blocks do not deliver them again.
    EXPECT_EQ(stateOf(player, 0)->eventsReceived, 2);
    EXPECT_EQ(engine.GetStats().rendered, 101u);

    EXPECT_TRUE(player.Shutdown());
    EXPECT_EQ(plugin.live(), 0);
    EXPECT_TRUE(player.GetPlugins().empty());
    EXPECT_FALSE(engine.IsStarted());
}

TEST_F(PlayerEngineChain, UnfedInputsAreSilentAndSilentChainsRenderSilence)
{
    // A stage without outputs, then one with four inputs: the second hears silence, never a null buffer.
    plugin.queue(0, 0, kTestPluginNormal);
    plugin.queue(4, 2, kTestPluginNormal);
    setChain(testChain(2));
    CNativeSoundsPlayer player;
    ASSERT_TRUE(player.Start());
    CPlayerEngine& engine = player.GetEngine();
    engine.SetRunningForTest(true);
    engine.RenderBlock(882, 0);
    EXPECT_FALSE(stateOf(player, 1)->sawNullInput);
    // The second stage adds 0.25 to silence, and the gain for two stages is the square root of one
    // half, so about 0.177 is expected.
    EXPECT_FLOAT_EQ(engine.GetOutput(0)[10], 0.25f * float(std::sqrt(0.5)));

    // The last played stage has no outputs: silence, not the block before.
    player.GetPlugins()[1]->GetEffect()->SetBypass(true);
    engine.RenderBlock(882, 20);
    EXPECT_EQ(engine.GetOutput(0)[10], 0.0f);
    // Every stage bypassed: silence.
    player.GetPlugins()[0]->GetEffect()->SetBypass(true);
    // The second stage plays once more to leave sound in the output. Without it the buffer would
    // already be zero and the silence checked next would prove nothing.
    player.GetPlugins()[1]->GetEffect()->SetBypass(false);
    engine.RenderBlock(882, 40);
    EXPECT_NE(engine.GetOutput(0)[10], 0.0f);
    player.GetPlugins()[1]->GetEffect()->SetBypass(true);
    engine.RenderBlock(882, 60);
    EXPECT_EQ(engine.GetOutput(0)[10], 0.0f);
    EXPECT_EQ(engine.GetOutput(1)[881], 0.0f);
}

TEST_F(PlayerEngineChain, TheRenderTimerRendersBlocksOnItsOwn)
{
    setChain(testChain(1));
    CNativeSoundsPlayer player;
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.GetEngine().StartTimer());
    // Ten blocks take about 200 ms; the long limit only keeps a stuck timer from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player.GetEngine().GetStats().rendered < 10 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(player.GetEngine().GetStats().rendered, 10u);
    EXPECT_TRUE(player.Shutdown());
    EXPECT_EQ(player.GetEngine().GetWaveOutput().GetBufferCount(), 0);
    // Read after Shutdown, once the output is closed. A block is 882 frames of 4 bytes, 3528 in
    // all, behind a 44-byte header; the timer may have written more than ten.
    const std::string bytes = vl::test::readFile(wavePath);
    EXPECT_GE(bytes.size(), 44u + 10u * 3528u);
}

} // namespace

namespace {

// Debian's dpf-plugins-vst: a synthesizer without inputs and two effects, one with its own editor.
class RealPlugIns : public vl::test::NativeSoundFixture
{
protected:
    void SetUp() override
    {
        NativeSoundFixture::SetUp();
        for (const char* name : {"Kars", "MaFreeverb", "Nekobi"}) {
            if (!std::filesystem::exists(path(name))) {
                // A skip in SetUp also keeps the test body from running, so a machine without
                // these plug-ins reports no failure.
                GTEST_SKIP() << path(name) << " is missing: install dpf-plugins-vst (tools/install-deps)";
            }
        }
    }
    static std::string path(const char* name) { return std::string("/usr/lib/vst/") + name + "-vst.so"; }
};

TEST_F(RealPlugIns, EachLoadsWithItsOwnShape)
{
    setChain(path("Kars") + "\n" + path("Nekobi") + "\n" + path("MaFreeverb") + "\n");
    CNativeSoundsPlayer player;
    ASSERT_TRUE(player.Start());
    const struct
    {
        // A parameter count of -1 means it is not compared. The rows follow the order of the paths
        // in the setting.
        int inputs, outputs, parameters;
        bool synth, editor;
    } expected[] = {{0, 1, 3, true, false}, {0, 1, 8, true, true}, {1, 1, -1, false, false}};
    for (size_t i = 0; i < 3; ++i) {
        const CVstEffect* effect = player.GetPlugins()[i]->GetEffect();
        const vl::vst::Effect* record = effect->GetEffect();
        EXPECT_EQ(record->magic, vl::vst::kEffectMagic) << i;
        EXPECT_EQ(record->numInputs, expected[i].inputs) << i;
        EXPECT_EQ(record->numOutputs, expected[i].outputs) << i;
        EXPECT_EQ((record->flags & vl::vst::kFlagIsSynth) != 0, expected[i].synth) << i;
        EXPECT_EQ(effect->HasEditor(), expected[i].editor) << i;
        if (expected[i].parameters >= 0) {
            EXPECT_EQ(effect->GetParameterCount(), expected[i].parameters) << i;
        }
    }
    EXPECT_TRUE(player.Shutdown());
}

TEST_F(RealPlugIns, ASynthesizerThroughAReverbSoundsAfterANoteOn)
{
    setChain(path("Kars") + "\n" + path("MaFreeverb") + "\n");
    CNativeSoundsPlayer player;
    ASSERT_TRUE(player.Start());
    CPlayerEngine& engine = player.GetEngine();
    engine.SetRunningForTest(true);
    // A block before any note must be exactly silent, so that the sound measured later can only
    // come from the note.
    engine.RenderBlock(882, 1000);
    const auto loudest = [&engine] {
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 882; ++i)
                peak = std::max(peak, std::fabs(engine.GetOutput(c)[i]));
        return peak;
    };
    EXPECT_EQ(loudest(), 0.0f);
    // A note on at full velocity, 0x7F. Its arrival is the time of the next block, so it starts at
    // that block's first frame.
    ASSERT_TRUE(engine.QueueEventAt(0x7F3C90, 1020));
    float peak = 0.0f;
    // Five blocks give the note and the reverb 100 ms to build up, and the loudest sample of them
    // all is kept.
    for (int i = 1; i <= 5; ++i) {
        engine.RenderBlock(882, 1000 + DWORD(20 * i));
        peak = std::max(peak, loudest());
    }
    EXPECT_GT(peak, 0.001f);
    EXPECT_TRUE(player.Shutdown());
}

} // namespace
