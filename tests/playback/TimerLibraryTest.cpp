#include "playback/TimerLibrary.h"

#include "platform/core/StringTable.h"
#include "platform/dl/Module.h"
#include "platform/dlg/MessageBox.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string standInPath()
{
    return vl::programFolder() + "/timer-stand-in/libvl5Timer.so";
}

// The recording stand-in bound through the program's binding; every message box is recorded.
class TimerBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The string table is shared by the whole process, so it is loaded only if the failure
        // text is not there yet; the missing-file test compares that text word for word.
        if (!vl::StringTable::instance().find(CTimerLibrary::kLoadFailedString))
            vl::StringTable::instance().loadFolder(vl::test::sourceDir() + "/resources/strings");
        // Answering IDOK at once keeps a box from waiting for a user. The hook captures this
        // fixture, so TearDown has to clear it before the object goes.
        vl::setMessageBoxHook([this](const vl::MessageBoxRequest& r) {
            boxes.push_back(r.text.str());
            return IDOK;
        });
        CTimerLibrary::Unload();
    }
    void TearDown() override
    {
        // The binding is dropped before the module is closed, so no bound entry point is left
        // pointing into a freed library.
        CTimerLibrary::Unload();
        if (module)
            FreeLibrary(module);
        unsetenv("VELMORA_STANDIN_INIT");
        vl::setMessageBoxHook({});
    }

    // The stand-in opened by path and bound; its log emptied.
    bool bindStandIn()
    {
        module = LoadLibrary(standInPath().c_str());
        if (!module)
            return false;
        clear = reinterpret_cast<void (*)()>(GetProcAddress(module, "StandInClear"));
        count = reinterpret_cast<int (*)()>(GetProcAddress(module, "StandInMessageCount"));
        message = reinterpret_cast<void (*)(int, DWORD*, LONG*)>(GetProcAddress(module, "StandInMessage"));
        // The log is emptied before the exports are resolved, so a message sent during binding
        // would still show up in logged().
        clear();
        return CTimerLibrary::ResolveExports(module, nullptr);
    }
    std::vector<std::pair<DWORD, LONG>> logged() const
    {
        std::vector<std::pair<DWORD, LONG>> out(static_cast<size_t>(count()));
        for (int i = 0; i < count(); ++i)
            message(i, &out[size_t(i)].first, &out[size_t(i)].second);
        return out;
    }

    HMODULE module = nullptr;
    void (*clear)() = nullptr;
    int (*count)() = nullptr;
    void (*message)(int, DWORD*, LONG*) = nullptr;
    std::vector<std::string> boxes;
};

TEST_F(TimerBindingTest, TheStandInBindsAllFiftyOneExportsAndTheComposedSendersPackTheirWords)
{
    ASSERT_TRUE(bindStandIn()) << vl::lastModuleError();
    EXPECT_EQ(CTimerLibrary::CountBound(), 51);
    EXPECT_EQ(CTimerLibrary::MidiOutGetNumDevs(), 2u);
    EXPECT_EQ(CTimerLibrary::IsBufFull(nullptr), 0);
    EXPECT_TRUE(CTimerLibrary::StartEcho(1, 1));

    CTimerLibrary::SetTimerFlags(6, 7);
    CTimerLibrary::SetThruPort(255, 3);
    EXPECT_EQ(CTimerLibrary::MidiMessage(0x00643C90, 5), 1);
    // SetTimerFlags sends two words, 145 carrying 6 and 146 carrying 7, each value shifted up 8
    // bits. SetThruPort keeps seven bits of the port, so 255 becomes 127 at bit 16, with 3 at bit
    // 12. MidiMessage passes its word and value on unchanged.
    const std::vector<std::pair<DWORD, LONG>> expected = {{145u << 24 | 6u << 8, 0},
                                                          {146u << 24 | 7u << 8, 0},
                                                          {151u << 24 | 127u << 16 | 3u << 12, 0},
                                                          {0x00643C90, 5}};
    EXPECT_EQ(logged(), expected);
    EXPECT_TRUE(boxes.empty());
    // Only the binding is dropped here; the fixture still holds the module and TearDown closes it.
    CTimerLibrary::Forget();
}

TEST_F(TimerBindingTest, UnboundForwardersAnswerTheirFixedValues)
{
    ASSERT_FALSE(CTimerLibrary::IsLoaded());
    EXPECT_EQ(CTimerLibrary::CountBound(), 0);
    EXPECT_EQ(CTimerLibrary::IsBufFull(nullptr), 1);
    EXPECT_FALSE(CTimerLibrary::StartEcho(1, 1));
    EXPECT_FALSE(CTimerLibrary::StopEcho());
    EXPECT_EQ(CTimerLibrary::MidiMessage(0x90, 0), 0);
    EXPECT_EQ(CTimerLibrary::StartTimer(1, 0, 0, 0, 0, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(CTimerLibrary::SetTimerData(1, 0, 0, 0, 0, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(CTimerLibrary::StartRecord(1, nullptr, nullptr, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(CTimerLibrary::StopRecord(), 0);
    EXPECT_EQ(CTimerLibrary::StopTimer(), 0);
    EXPECT_EQ(CTimerLibrary::AllocCircularBuffer(16), nullptr);
    EXPECT_EQ(CTimerLibrary::GetEvent(nullptr, nullptr), 0);
    EXPECT_EQ(CTimerLibrary::MidiOutGetNumDevs(), 0u);
    EXPECT_EQ(CTimerLibrary::MidiOutGetDevCapsA(0, nullptr, 0), 0u);
    // The rest do nothing at all, and never reach a missing entry point.
    CTimerLibrary::EnableSound(1);
    CTimerLibrary::AllNotesOff();
    CTimerLibrary::GoToTime(0, nullptr, nullptr, 0);
    CTimerLibrary::ClearCircularBuffer(nullptr);
    CTimerLibrary::FreeCircularBuffer(nullptr);
    CTimerLibrary::PutEvent(nullptr, nullptr);
    CTimerLibrary::CBufSetDir(nullptr, 1);
    CTimerLibrary::SetPending_WM_PERIOD(nullptr, 0);
    CTimerLibrary::SetPending_WM_TAKENEVENT(nullptr, 0);
    CTimerLibrary::SetPending_WM_INPUTEVENT(nullptr, 0);
    CTimerLibrary::SetTimerFlags(6, 7);
    CTimerLibrary::SetThruPort(1, 1);
    EXPECT_EQ(CTimerLibrary::GetLastPutTime(nullptr), 0);
}

TEST_F(TimerBindingTest, AMissingFileIsToldOnceAndALibraryThatWillNotStartIsDroppedSilently)
{
    EXPECT_FALSE(CTimerLibrary::Load(nullptr, "vl5TimerMissing.dll"));
    EXPECT_FALSE(CTimerLibrary::IsLoaded());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0],
        "Failed to load midi library (vl5TimerMissing.dll). Playback and recording will not be possible.");
    EXPECT_EQ(CTimerLibrary::IsBufFull(nullptr), 1);

    setenv("VELMORA_STANDIN_INIT", "0", 1);
    EXPECT_FALSE(CTimerLibrary::Load(nullptr, standInPath().c_str()));
    EXPECT_FALSE(CTimerLibrary::IsLoaded());
    EXPECT_EQ(CTimerLibrary::CountBound(), 0);
    EXPECT_EQ(boxes.size(), 1u);

    setenv("VELMORA_STANDIN_INIT", "1", 1);
    // Load opens the library itself, so the fixture's module stays null and Unload is what ends
    // this binding.
    EXPECT_TRUE(CTimerLibrary::Load(nullptr, standInPath().c_str()));
    EXPECT_TRUE(CTimerLibrary::IsLoaded());
    EXPECT_EQ(CTimerLibrary::CountBound(), 51);
    CTimerLibrary::Unload();
    EXPECT_FALSE(CTimerLibrary::IsLoaded());
    EXPECT_EQ(CTimerLibrary::CountBound(), 0);
}

TEST(TimerCommandPackers, PackTheirFieldsIntoCommandWords)
{
    EXPECT_EQ(MakePortChannel(3, 9), 3u << 4 | 9u);
    // Seven bits of the port and four of the channel are kept: 200 becomes 72 and 17 becomes 1,
    // giving 72 * 16 + 1 = 1153.
    EXPECT_EQ(MakePortChannel(200, 17), (200u & 127) << 4 | 1u);
    // Each field has 12 bits, so 0x1234 loses its top digit and 0x0FFF fits whole.
    EXPECT_EQ(PackCommandPair12(156, 0x1234, 0x0FFF), 156u << 24 | 0x234u << 12 | 0xFFFu);
    EXPECT_EQ(PackPortCommand(131, 130, 0xFFFF), 131u << 24 | 2u << 16 | 0xFFFFu);
    // The top byte belongs to the command, so the 0x12 of the value is cut off.
    EXPECT_EQ(PackCommand24(150, 0x12345678), 150u << 24 | 0x345678u);
    // The value starts at bit 8 and the low byte stays zero: 480 is 0x1E0, giving 0x8801E000.
    EXPECT_EQ(PackCommand16(136, 480), 136u << 24 | 480u << 8);
}

} // namespace
