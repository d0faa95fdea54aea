#pragma once
// The native sound player's tests: program settings that hold a plug-in chain, the wave output sent to a
// file of the test's own, and the test plug-in's exports.

#include "host/settings/PropertiesOwner.h"
#include "playback/native/NativeSoundsPlayer.h"
#include "tests/support/TempDir.h"
#include "tests/support/vst-test-plugin/TestPluginState.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace vl::test {

inline std::string testPluginPath()
{
    return programDir() + "/vst-test-plugin/libvltestplugin.so";
}

// The test plug-in's exports, reached through a reference of the test's own to the library.
struct TestPluginLibrary
{
    TestPluginLibrary()
    {
        handle = dlopen(testPluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            queue = reinterpret_cast<TestPluginQueueProc>(dlsym(handle, "VelmoraTestPluginQueue"));
            state = reinterpret_cast<TestPluginStateProc>(dlsym(handle, "VelmoraTestPluginState"));
            live = reinterpret_cast<TestPluginLiveProc>(dlsym(handle, "VelmoraTestPluginLive"));
        }
    }
    ~TestPluginLibrary()
    {
        if (handle)
            dlclose(handle);
    }
    TestPluginLibrary(const TestPluginLibrary&) = delete;
    TestPluginLibrary& operator=(const TestPluginLibrary&) = delete;
    bool ok() const { return handle && queue && state && live; }

    void* handle = nullptr;
    TestPluginQueueProc queue = nullptr;
    TestPluginStateProc state = nullptr;
    TestPluginLiveProc live = nullptr;
};

// Program settings with the plug-in chain setting, and the wave output going to a file in a fresh folder.
class NativeSoundFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_program.CreateSettingsSet(0);
        m_program.GetBuilder().AddString(CNativeSoundsPlayer::kPluginPathsSetting, 0, "");
        IPropertiesOwner::SetProgramSettings(&m_program);
        wavePath = folder.file("native.wav");
        setenv("VELMORA_WAVE_FILE", wavePath.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VELMORA_WAVE_FILE");
        IPropertiesOwner::SetProgramSettings(nullptr);
    }
    void setChain(const std::string& text)
    {
        m_program.SetSettingString(CNativeSoundsPlayer::kPluginPathsSetting, text.c_str());
    }
    // `count` lines naming the test plug-in.
    static std::string testChain(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += testPluginPath() + "\n";
        return text;
    }

    TempDir folder;
    std::string wavePath;

private:
    IPropertiesOwner m_program;
};

} // namespace vl::test
