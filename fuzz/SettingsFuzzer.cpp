// The program's settings file: any bytes as the file give what can still be read without crash, and the
// file a write then leaves reads back undamaged: written again it is the same bytes.

#include "platform/settings/ProfileStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// One file per fuzzing process, in the temporary folder.
const std::string& scratchPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/fuzz-settings-" +
               std::to_string(getpid()) + ".conf";
    }();
    return path;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One write, as the program makes on its way out; the store reads the file before it.
std::string writtenBy(vl::ProfileStore& store)
{
    if (!store.WriteProfileInt("Settings", "Fuzz", 1))
        std::abort();
    return contents(store.path());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = scratchPath();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    vl::ProfileStore damaged(path);
    // A few reads of names the program uses, of every kind.
    damaged.GetProfileInt("Settings", "1a2b", 0);
    damaged.GetProfileString("Settings", "WindowRect");
    LPBYTE bytes = nullptr;
    UINT count = 0;
    if (damaged.GetProfileBinary("Settings", "Layout", &bytes, &count))
        delete[] bytes;
    const std::string first = writtenBy(damaged);
    vl::ProfileStore again(path);
    const std::string second = writtenBy(again);
    if (again.wasDamaged() || second != first)
        std::abort();
    std::remove(path.c_str());
    // The copy a write keeps of a damaged file.
    std::remove((path + ".damaged").c_str());
    return 0;
}
