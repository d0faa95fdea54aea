/*
 * Converts a LOGFONT to and from its fixed record field by field, so the bytes depend neither on
 * the machine's byte order nor on structure padding. Comparison goes through the same record, and
 * the face name helpers stay within the fixed array.
 */
#include "host/settings/LogFontRecord.h"

#include <algorithm>
#include <cstring>

namespace vl {
namespace {

void putLong(BYTE* p, LONG v)
{
    // Shifting the unsigned form works for negative numbers too: a height of -12 is stored as F4
    // FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(u >> (8 * i));
}

LONG getLong(const BYTE* p)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<LONG>(u);
}

} // namespace

std::array<BYTE, kLogFontRecordSize> logFontToRecord(const LOGFONT& f)
{
    std::array<BYTE, kLogFontRecordSize> r{};
    putLong(&r[0], f.lfHeight);
    putLong(&r[4], f.lfWidth);
    putLong(&r[8], f.lfEscapement);
    putLong(&r[12], f.lfOrientation);
    putLong(&r[16], f.lfWeight);
    const BYTE flags[8] = {f.lfItalic,       f.lfUnderline,     f.lfStrikeOut, f.lfCharSet,
                           f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,   f.lfPitchAndFamily};
    std::memcpy(&r[20], flags, sizeof flags);
    std::memcpy(&r[28], f.lfFaceName, LF_FACESIZE);
    // The name fills bytes 28 to 59; the last is zeroed in case the source array has no
    // terminator.
    r[kLogFontRecordSize - 1] = 0;
    return r;
}

LOGFONT logFontFromRecord(const BYTE* data, size_t size)
{
    std::array<BYTE, kLogFontRecordSize> r{};
    if (data)
        std::memcpy(r.data(), data, std::min(size, kLogFontRecordSize));
    LOGFONT f{};
    f.lfHeight = getLong(&r[0]);
    f.lfWidth = getLong(&r[4]);
    f.lfEscapement = getLong(&r[8]);
    f.lfOrientation = getLong(&r[12]);
    f.lfWeight = getLong(&r[16]);
    f.lfItalic = r[20];
    f.lfUnderline = r[21];
    f.lfStrikeOut = r[22];
    f.lfCharSet = r[23];
    f.lfOutPrecision = r[24];
    f.lfClipPrecision = r[25];
    f.lfQuality = r[26];
    f.lfPitchAndFamily = r[27];
    std::memcpy(f.lfFaceName, &r[28], LF_FACESIZE);
    f.lfFaceName[LF_FACESIZE - 1] = '\0';
    return f;
}

void setLogFontFace(LOGFONT& font, const char* name)
{
    // Clearing first leaves an empty name for null and a terminator that strncpy does not reach,
    // so `name` must not point into this array.
    std::memset(font.lfFaceName, 0, LF_FACESIZE);
    if (name)
        std::strncpy(font.lfFaceName, name, LF_FACESIZE - 1);
}

CString logFontFace(const LOGFONT& font)
{
    // The bounded length keeps the read inside the array when the name has no terminator.
    return CString(font.lfFaceName, static_cast<int>(strnlen(font.lfFaceName, LF_FACESIZE)));
}

bool sameLogFont(const LOGFONT& a, const LOGFONT& b)
{
    // Bytes behind the name's terminator count as well; setLogFontFace leaves them zero.
    return logFontToRecord(a) == logFontToRecord(b);
}

} // namespace vl
