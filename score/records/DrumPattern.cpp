#include "score/records/DrumPattern.h"

#include "host/Paths.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kStyleHeaderSize = 15;
constexpr int kStyleEventSize = 9;
// Style files are a few kilobytes; anything far larger is not one.
constexpr long kMaxStyleFileSize = 16L << 20;

// A style name becomes a file name inside the style folders, so it may not lead anywhere else.
bool isPlainFileName(const CString& name)
{
    return !name.IsEmpty() && name != "." && name != ".." && name.FindOneOf("/\\") < 0;
}

std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::FILE* openStyleFile(const CString& name)
{
    const CString file = "Style/" + name + ".vld";
    std::FILE* f = std::fopen(GetUserDataPath(file).c_str(), "rb");
    return f ? f : std::fopen(GetProgramFolderPath(file).c_str(), "rb");
}

} // namespace

void CDrumPattern::Clear()
{
    m_name.Empty();
    m_events.clear();
}

void CDrumPattern::AddEvent(const CDrumPatternEvent& event)
{
    m_events.push_back(event);
    measures = std::max<std::uint16_t>(measures, static_cast<std::uint16_t>(event.measure + 1));
    beats = std::max<std::uint16_t>(beats, static_cast<std::uint16_t>(event.beat + 1));
}

bool CDrumPattern::Load(bool withEvents)
{
    if (m_name.IsEmpty())
        return true;
    m_events.clear();
    if (!isPlainFileName(m_name)) {
        VL_LOG_WARNING("drum style '%s' is not a file name; it stays silent", m_name.c_str());
        return true;
    }
    std::FILE* file = openStyleFile(m_name);
    if (!file)
        return true;
    std::vector<unsigned char> bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0 && size <= kMaxStyleFileSize && std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<size_t>(size));
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        }
    }
    std::fclose(file);
    if (bytes.size() < kStyleHeaderSize - 4 || std::memcmp(bytes.data(), "VLDP", 4) != 0 ||
        le16(&bytes[4]) > 1)
        return false;
    category = bytes[6];
    beats = le16(&bytes[7]);
    measures = le16(&bytes[9]);
    if (!withEvents || bytes.size() < kStyleHeaderSize)
        return true;
    // A file that ends early gives the events it holds whole.
    const size_t whole = (bytes.size() - kStyleHeaderSize) / kStyleEventSize;
    const size_t count = std::min<size_t>(le32(&bytes[11]), whole);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = &bytes[kStyleHeaderSize + i * kStyleEventSize];
        AddEvent({le16(p), p[2], le16(p + 3), p[5], le16(p + 6), p[8]});
    }
    return true;
}
