#pragma once
// Four-character type tags of score objects. A tag is held as the 32-bit number whose big-endian bytes
// spell it, so that writing and reading a tag is writing and reading a u32.

#include <cstdint>
#include <string>

namespace vl {

constexpr std::uint32_t makeTag(const char (&text)[5])
{
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// The tag's characters in reading order (for messages and logs).
inline std::string tagText(std::uint32_t tag)
{
    return {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
}

} // namespace vl
