// The guitar chord library: any bytes, as a library file (the first byte chooses a file or the packed
// built-in list), read without crash; whatever is read is written and read back to the same records.

#include "score/records/GuchLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One file per fuzzing process, in the temporary folder.
const std::string& scratchPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/fuzz-chords-" + std::to_string(getpid()) +
               ".gcl";
    }();
    return path;
}

bool sameRecords(const CGuchLibrary& a, const CGuchLibrary& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i)
        if (CGuchLibrary::ToRecord(a.GetAt(i)) != CGuchLibrary::ToRecord(b.GetAt(i)))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::vector<CGuitarChunkData> chords;
        if (CGuchLibrary::ReadPacked(bytes, chords)) {
            std::vector<CGuitarChunkData> again;
            if (!CGuchLibrary::ReadPacked(CGuchLibrary::WritePacked(chords), again) ||
                again.size() != chords.size())
                std::abort();
        }
        return 0;
    }
    const std::string& path = scratchPath();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    CGuchLibrary library;
    if (library.Read(CString(path.c_str())) > 0) {
        if (!library.Write(CString(path.c_str())))
            std::abort();
        CGuchLibrary again;
        if (again.Read(CString(path.c_str())) != library.GetCount() || !sameRecords(library, again))
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
