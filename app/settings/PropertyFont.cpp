/*
 * Converts a font setting to and from its record one field at a time, so the bytes depend neither
 * on struct padding nor on the machine's byte order. toRecord and fromRecord share one layout:
 * numbers at offsets 0 to 16, single bytes at 20 to 27, the name from 28. A change to one needs
 * the same change in the other, and records already stored must still be readable. Both force a
 * zero into the last byte of the name.
 */
#include "app/settings/PropertyFont.h"

#include <algorithm>
#include <cstring>

namespace vl {
namespace {

// Works on the unsigned value so that negative numbers shift cleanly: -12 becomes F4 FF FF FF.
void putInt(BYTE* p, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(u >> (8 * i));
}

std::int32_t getInt(const BYTE* p)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

} // namespace

CString PropertyFont::GetFaceName() const
{
    // The search stops at the end of the array, so a name that fills all 32 bytes is still read
    // within bounds.
    const auto end = std::find(m_faceName.begin(), m_faceName.end(), '\0');
    return CString(std::string(m_faceName.begin(), end));
}

void PropertyFont::SetFaceName(const char* name)
{
    // Gives an empty name for null and zeroes the last byte, which the copy below never reaches.
    m_faceName.fill('\0');
    if (name)
        std::strncpy(m_faceName.data(), name, kFaceSize - 1);
}

std::array<BYTE, PropertyFont::kRecordSize> PropertyFont::toRecord() const
{
    std::array<BYTE, kRecordSize> r{};
    putInt(&r[0], m_height);
    putInt(&r[4], m_width);
    putInt(&r[8], m_escapement);
    putInt(&r[12], m_orientation);
    putInt(&r[16], m_weight);
    const BYTE flags[8] = {m_italic,       m_underline,     m_strikeOut, m_charSet,
                           m_outPrecision, m_clipPrecision, m_quality,   m_pitchAndFamily};
    std::memcpy(&r[20], flags, sizeof flags);
    std::memcpy(&r[28], m_faceName.data(), kFaceSize);
    r[kRecordSize - 1] = 0;
    return r;
}

PropertyFont PropertyFont::fromRecord(const BYTE* data, size_t size)
{
    // Starts from zeros: a 20-byte record yields the five numbers, zero flags and an empty name.
    std::array<BYTE, kRecordSize> r{};
    if (data)
        std::memcpy(r.data(), data, std::min(size, kRecordSize));
    PropertyFont f;
    f.m_height = getInt(&r[0]);
    f.m_width = getInt(&r[4]);
    f.m_escapement = getInt(&r[8]);
    f.m_orientation = getInt(&r[12]);
    f.m_weight = getInt(&r[16]);
    f.m_italic = r[20];
    f.m_underline = r[21];
    f.m_strikeOut = r[22];
    f.m_charSet = r[23];
    f.m_outPrecision = r[24];
    f.m_clipPrecision = r[25];
    f.m_quality = r[26];
    f.m_pitchAndFamily = r[27];
    std::memcpy(f.m_faceName.data(), &r[28], kFaceSize);
    f.m_faceName[kFaceSize - 1] = '\0';
    return f;
}

} // namespace vl
