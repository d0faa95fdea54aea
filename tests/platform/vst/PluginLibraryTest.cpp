/*
 * Checks that loading a plug-in library gives both a module and an entry point, or neither. One
 * test loads the library built for the tests, one an installed library where there is one, and one
 * goes through paths that must be refused. After a successful load the caller owns the module and
 * ends with FreeLibrary.
 */
#include "platform/vst/PluginLibrary.h"
#include "platform/dl/Module.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

std::string testPlugin()
{
    return vl::test::programDir() + "/vst-test-plugin/libvltestplugin.so";
}

// Supplies an address from the test program itself, which the ownership check must reject.
int localFunction()
{
    return 1;
}

TEST(PluginLibrary, TheEntryPointMustLieInTheLoadedLibrary)
{
    std::string error;
    vl::vst::LoadedLibrary plugin = vl::vst::LoadPluginLibrary(testPlugin(), &error);
    ASSERT_NE(plugin.module, nullptr) << error;
    ASSERT_NE(plugin.entry, nullptr);
    EXPECT_TRUE(vl::vst::SymbolBelongsTo(plugin.module, reinterpret_cast<const void*>(plugin.entry)));
    // The program's own code is never taken for the library's.
    EXPECT_FALSE(vl::vst::SymbolBelongsTo(plugin.module, reinterpret_cast<const void*>(&localFunction)));
    // Without a module no address can belong to it, even a valid entry point.
    EXPECT_FALSE(vl::vst::SymbolBelongsTo(nullptr, reinterpret_cast<const void*>(plugin.entry)));
    FreeLibrary(plugin.module);
}

TEST(PluginLibrary, OlderLibrariesExportOnlyMain)
{
    const std::string kars = "/usr/lib/vst/Kars-vst.so";
    struct stat st
    {
    };
    // The library comes from a separate package, so its absence skips the test and does not fail
    // it.
    if (::stat(kars.c_str(), &st) != 0)
        GTEST_SKIP() << kars << " is missing: install dpf-plugins-vst (tools/install-deps)";
    vl::vst::LoadedLibrary plugin = vl::vst::LoadPluginLibrary(kars);
    ASSERT_NE(plugin.module, nullptr);
    EXPECT_NE(plugin.entry, nullptr);
    FreeLibrary(plugin.module);
}

TEST(PluginLibrary, LinesThatNameNoPlugInLoadNothing)
{
    vl::test::TempDir folder;
    vl::test::writeFile(folder.file("text.so"), "not a library");
    const struct
    {
        std::string path;
        // A fragment to look for in the error text, so the full message may also say more, such as
        // the path.
        const char* why;
    } cases[] = {
        {"", "not a plain file"},
        {folder.path(), "not a plain file"},
        {folder.file("missing.so"), "not a plain file"},
        {folder.file("text.so"), ""},
        // A library of the program's without either entry point.
        {vl::test::programDir() + "/timer-stand-in/libvl5Timer.so", "no plug-in entry point"},
    };
    for (const auto& c : cases) {
        std::string error;
        const vl::vst::LoadedLibrary plugin = vl::vst::LoadPluginLibrary(c.path, &error);
        // A file that opens as a library but has no entry point must not leave its module in the
        // result, since the caller would take that for a successful load.
        EXPECT_EQ(plugin.module, nullptr) << c.path;
        EXPECT_EQ(plugin.entry, nullptr) << c.path;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.path << ": " << error;
    }
}

} // namespace
