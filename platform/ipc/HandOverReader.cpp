#include "platform/ipc/HandOverReader.h"

#include <algorithm>
#include <cstdint>

namespace vl {
namespace {

constexpr std::size_t kLengthBytes = 4;

// The length a message starting with `buffer` claims; buffer holds at least its length bytes.
std::size_t claimedLength(const std::string& buffer)
{
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    return n;
}

} // namespace

std::string HandOverReader::frame(const std::string& commandLine)
{
    std::string bytes;
    const auto n = static_cast<std::uint32_t>(commandLine.size());
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        bytes += static_cast<char>((n >> (8 * i)) & 0xFF);
    return bytes + commandLine;
}

bool HandOverReader::read(const char* bytes, std::size_t size, std::vector<std::string>& commandLines)
{
    while (!m_refused && size > 0) {
        // Only what the message in hand still lacks, so that the buffer stays bounded and the bytes of
        // the next message start a new one.
        const std::size_t whole =
            m_buffer.size() < kLengthBytes ? kLengthBytes : kLengthBytes + claimedLength(m_buffer);
        const std::size_t take = std::min(whole - m_buffer.size(), size);
        m_buffer.append(bytes, take);
        bytes += take;
        size -= take;
        if (m_buffer.size() < kLengthBytes)
            break;
        const std::size_t n = claimedLength(m_buffer);
        if (n > kMaxCommandLine) {
            m_refused = true;
            break;
        }
        if (m_buffer.size() < kLengthBytes + n)
            continue;
        std::string text = m_buffer.substr(kLengthBytes);
        m_buffer.clear();
        if (text.find('\0') != std::string::npos) {
            m_refused = true;
            break;
        }
        commandLines.push_back(std::move(text));
    }
    return !m_refused;
}

} // namespace vl
