#pragma once
// The two number forms of a Standard MIDI File, for the benchmarks that generate files.

#include "platform/core/Types.h"

#include <cstdint>
#include <vector>

namespace vl::bench {

// A variable-length quantity: seven bits a byte, the high bit set on all but the last.
inline void appendVarLen(std::vector<BYTE>& out, std::uint32_t v)
{
    BYTE groups[5];
    int n = 0;
    groups[n++] = static_cast<BYTE>(v & 0x7f);
    while (v >>= 7)
        groups[n++] = static_cast<BYTE>((v & 0x7f) | 0x80);
    while (n > 0)
        out.push_back(groups[--n]);
}

inline void appendBE32(std::vector<BYTE>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<BYTE>(v >> shift));
}

} // namespace vl::bench
