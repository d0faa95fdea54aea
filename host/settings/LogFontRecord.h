#pragma once
// A font setting is a LOGFONT. The settings store and score files older than version 526 keep it as the
// 60-byte image of the record in memory: five 32-bit numbers, eight bytes and the 32-byte face name, with
// little-endian numbers.

#include "platform/core/String.h"
#include "platform/gdi/GdiDefs.h"

#include <array>
#include <cstddef>

namespace vl {

inline constexpr size_t kLogFontRecordSize = 60;

std::array<BYTE, kLogFontRecordSize> logFontToRecord(const LOGFONT& font);
// Reads up to kLogFontRecordSize bytes; missing bytes stay zero and the face name is always terminated.
LOGFONT logFontFromRecord(const BYTE* data, size_t size);
// Keeps at most LF_FACESIZE - 1 bytes of the name.
void setLogFontFace(LOGFONT& font, const char* name);
CString logFontFace(const LOGFONT& font);
bool sameLogFont(const LOGFONT& a, const LOGFONT& b);

} // namespace vl
