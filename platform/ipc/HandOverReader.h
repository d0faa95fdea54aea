#pragma once
// The hand-over message of a second start on the single-instance socket: a length (4 bytes, little-endian)
// and that many bytes of the command line. The running instance reads whatever a peer writes, in
// whatever pieces the socket delivers, so the reader trusts nothing in it.

#include <cstddef>
#include <string>
#include <vector>

namespace vl {

class HandOverReader
{
public:
    static constexpr std::size_t kMaxCommandLine = 1 << 20;

    // The message that carries `commandLine` (at most kMaxCommandLine bytes, no NUL).
    static std::string frame(const std::string& commandLine);

    // Takes bytes that arrived and appends every command line they complete to `commandLines`. false
    // once a message claims more than kMaxCommandLine bytes or holds a NUL, which no command line has:
    // the peer is to be dropped, and nothing more is read.
    bool read(const char* bytes, std::size_t size, std::vector<std::string>& commandLines);

private:
    std::string m_buffer; // the unfinished message, never more than 4 + kMaxCommandLine bytes
    bool m_refused = false;
};

} // namespace vl
