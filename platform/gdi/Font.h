#pragma once
// CFont: a font described by LOGFONT. Faces the system lacks resolve to metric-compatible ones
// (Times New Roman -> Liberation Serif, Arial -> Liberation Sans, Courier New -> Liberation Mono);
// the music face name selects the program's virtual music font.

#include "platform/core/String.h"
#include "platform/gdi/GdiObject.h"

class CFont : public CGdiObject
{
public:
    BOOL CreateFontIndirect(const LOGFONT* logFont);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName);
    int GetLogFont(LOGFONT* logFont) const;
    operator HFONT() const { return reinterpret_cast<HFONT>(m_hObject); }
};

namespace vl {
// The installed family a LOGFONT face resolves to (exposed for tests and the font dialog).
CString resolveFontFamily(const char* faceName, BYTE pitchAndFamily);
} // namespace vl
