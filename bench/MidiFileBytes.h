#pragma once
// The two number forms of a Standard MIDI File, appended to the byte vectors the benchmarks generate files
// in, written by the file writer's own buffer.

#include "midi/MidiByteBuffer.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <vector>

namespace vl::bench {

inline void appendWritten(std::vector<BYTE>& out, const CMidiByteBuffer& written)
{
    out.insert(out.end(), written.GetData(), written.GetData() + written.GetSize());
}

// A variable-length quantity: seven bits a byte, the high bit set on all but the last.
inline void appendVarLen(std::vector<BYTE>& out, std::uint32_t v)
{
    CMidiByteBuffer written(0, nullptr);
    written.WriteVarLen(static_cast<std::int32_t>(v));
    appendWritten(out, written);
}

inline void appendBE32(std::vector<BYTE>& out, std::uint32_t v)
{
    CMidiByteBuffer written(0, nullptr);
    written.WriteUInt32BE(v);
    appendWritten(out, written);
}

} // namespace vl::bench
