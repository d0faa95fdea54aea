// The single-instance hand-over: any bytes a peer may write on the running instance's socket, arriving in
// pieces whose length the first byte gives. Every command line read is within the bound and holds no
// NUL, reads the same as from the bytes in one piece, comes back whole from its own message, and
// reaches the main window whole through an atom.

#include "platform/ipc/HandOverReader.h"
#include "platform/msg/Atom.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] + 1u;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t count = size - 1;

    vl::HandOverReader inPieces;
    std::vector<std::string> fromPieces;
    bool good = true;
    for (std::size_t at = 0; at < count && good; at += piece)
        good = inPieces.read(bytes + at, std::min(piece, count - at), fromPieces);
    vl::HandOverReader inOne;
    std::vector<std::string> fromOne;
    if (inOne.read(bytes, count, fromOne) != good || fromOne != fromPieces)
        std::abort();

    for (const std::string& commandLine : fromOne) {
        if (commandLine.size() > vl::HandOverReader::kMaxCommandLine ||
            commandLine.find('\0') != std::string::npos)
            std::abort();
        const std::string message = vl::HandOverReader::frame(commandLine);
        vl::HandOverReader again;
        std::vector<std::string> back;
        if (!again.read(message.data(), message.size(), back) ||
            back != std::vector<std::string>{commandLine})
            std::abort();
        if (commandLine.empty())
            continue;
        const ATOM atom = GlobalAddAtom(commandLine.c_str());
        CString text;
        if (!atom || !vl::atomText(atom, text) || text.str() != commandLine)
            std::abort();
        GlobalDeleteAtom(atom);
    }
    return 0;
}
