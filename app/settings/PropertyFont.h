#pragma once
// A font setting: the fields of a Windows LOGFONT, kept as the 60-byte record that the settings store and
// older score files hold (five 32-bit numbers, eight bytes, a 32-byte face name, little-endian).

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <array>
#include <cstdint>

namespace vl {

struct PropertyFont
{
    static constexpr size_t kRecordSize = 60;
    static constexpr size_t kFaceSize = 32;

    std::int32_t m_height = 0;
    std::int32_t m_width = 0;
    std::int32_t m_escapement = 0;
    std::int32_t m_orientation = 0;
    std::int32_t m_weight = 0;
    BYTE m_italic = 0;
    BYTE m_underline = 0;
    BYTE m_strikeOut = 0;
    BYTE m_charSet = 0;
    BYTE m_outPrecision = 0;
    BYTE m_clipPrecision = 0;
    BYTE m_quality = 0;
    BYTE m_pitchAndFamily = 0;
    // Always terminated: at most 31 characters.
    std::array<char, kFaceSize> m_faceName{};

    CString GetFaceName() const;
    // Keeps at most 31 bytes of the name.
    void SetFaceName(const char* name);

    std::array<BYTE, kRecordSize> toRecord() const;
    // Reads up to kRecordSize bytes of a record; missing bytes stay zero.
    static PropertyFont fromRecord(const BYTE* data, size_t size);

    bool operator==(const PropertyFont&) const = default;
};

} // namespace vl
