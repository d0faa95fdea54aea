// The user's text style library: any bytes as the library file load without crash, and whatever is read
// is saved and loaded back to the same records.

#include "dialogs/text/ETextStyleLib.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A data folder of this fuzzing process's own, so that the library file is never the user's.
void useOwnDataFolder()
{
    static const bool done = [] {
        const char* temporary = std::getenv("TMPDIR");
        const std::string folder = std::string(temporary && *temporary ? temporary : "/tmp") +
                                   "/fuzz-text-styles-" + std::to_string(getpid());
        std::filesystem::create_directories(folder + "/Velmora");
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    useOwnDataFolder();
    const std::string path = CETextStyleLib::GetUserPath().str();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    std::string saved;
    {
        CETextStyleLib library;
        for (int i = 0; i < library.GetCount(); ++i)
            saved += CETextStyleLib::ToRecord(library.GetAt(i));
        if (library.GetCount() > 0) {
            library.MarkChanged();
            if (!library.Save())
                std::abort();
        }
    }
    if (!saved.empty()) {
        CETextStyleLib again;
        std::string reread;
        for (int i = 0; i < again.GetCount(); ++i)
            reread += CETextStyleLib::ToRecord(again.GetAt(i));
        if (reread != saved)
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
