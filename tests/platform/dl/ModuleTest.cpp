/*
 * Checks the loading of shared libraries through the Windows calls: how library names are
 * translated, how a library is loaded and its symbols looked up, and how the program's own path is
 * reported. A failed load gives a null handle, and a failed symbol lookup gives null and leaves an
 * error text behind.
 */
#include "platform/dl/Module.h"

#include "tests/support/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(Module, MapsWindowsLibraryNames)
{
    // A .dll ending in either case becomes a lib prefix and .so on the last path part only; names
    // already in the Linux form pass through unchanged.
    const struct {
        const char* windows;
        const char* linux;
    } cases[] = {
        {"vl5Timer.dll", "libvl5Timer.so"},
        {"pdf2image.DLL", "libpdf2image.so"},
        {"plugins/Synth.dll", "plugins/libSynth.so"},
        {"libm.so.6", "libm.so.6"},
        {"/usr/lib/vst/x.so", "/usr/lib/vst/x.so"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vl::libraryFileName(c.windows), c.linux) << c.windows;
}

TEST(Module, LoadsTheTimingLibraryBesideTheProgram)
{
    HMODULE m = LoadLibrary("vl5Timer.dll");
    ASSERT_NE(m, nullptr) << vl::lastModuleError();
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileName(m, path, sizeof path), 0u);
    EXPECT_NE(std::string(path).find("libvl5Timer.so"), std::string::npos);
    EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
    EXPECT_FALSE(vl::lastModuleError().empty());
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Module, ResolvesSymbolsThroughTheLibraryPath)
{
    HMODULE m = LoadLibrary("libm.so.6");
    ASSERT_NE(m, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(m, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    FreeLibrary(m);
    EXPECT_EQ(LoadLibrary("NoSuchLibrary.dll"), nullptr);
    EXPECT_EQ(LoadLibrary(""), nullptr);
}

TEST(Module, ProgramFileNameIsInTheProgramFolder)
{
    char path[8];
    const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    // The buffer has 8 bytes, so 7 characters are copied and counted, and the last byte holds the
    // terminator.
    EXPECT_EQ(n, 7u) << "the copy is cut to the buffer and terminated";
    EXPECT_EQ(path[7], '\0');
    char full[MAX_PATH];
    GetModuleFileName(nullptr, full, sizeof full);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(full).rfind(vl::programFolder(), 0), 0u);
}

} // namespace
