#pragma once
// Tests of settings run against a fresh, private settings store and the program's string tables.

#include "platform/core/StringTable.h"
#include "platform/settings/ProfileStore.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace vl::test {

class SettingsStoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("VELMORA_CONFIG_DIR"))
            m_oldConfig = old;
        setenv("VELMORA_CONFIG_DIR", m_dir.path().c_str(), 1);
        ProfileStore::setApplicationKey("Corvane", "Velmora");
        // Texts of the catalogues (54017 "Program Preferences" stands for all of them).
        if (!StringTable::instance().find(54017))
            StringTable::instance().loadFolder(sourceDir() + "/resources/strings");
    }
    void TearDown() override
    {
        setenv("VELMORA_CONFIG_DIR", m_oldConfig.c_str(), 1);
        ProfileStore::setApplicationKey("Corvane", "Velmora");
    }

    static ProfileStore& store() { return ProfileStore::application(); }
    // The stored text of a value in section "Settings", or "" when there is none.
    static std::string stored(const char* name)
    {
        return store().GetProfileString("Settings", name, "").str();
    }
    // Reads the store again from its file, as the next start of the program would.
    static void restart() { ProfileStore::setApplicationKey("Corvane", "Velmora"); }

private:
    TempDir m_dir;
    std::string m_oldConfig;
};

} // namespace vl::test
