#pragma once
// What painters must leave as they found it in a DC: selected objects, text colour, alignment,
// background mode and raster operation. The probe sets values no painter chooses itself.

#include "platform/gdi/DC.h"

#include <cstring>
#include <memory>
#include <tuple>

namespace vl::test {

struct DcState
{
    CFont* font;
    CPen* pen;
    CBrush* brush;
    COLORREF text;
    UINT align;
    int bkMode;
    int rop;
    bool operator==(const DcState& o) const
    {
        return std::tie(font, pen, brush, text, align, bkMode, rop) ==
               std::tie(o.font, o.pen, o.brush, o.text, o.align, o.bkMode, o.rop);
    }
};

inline DcState dcState(const CDC& dc)
{
    return {dc.GetCurrentFont(), dc.GetCurrentPen(), dc.GetCurrentBrush(), dc.GetTextColor(),
            dc.GetTextAlign(),   dc.GetBkMode(),     dc.GetROP2()};
}

// Objects of its own selected into a DC, with unusual colours and modes.
struct DcStateProbe
{
    CFont font;
    CPen pen{PS_SOLID, 0, RGB(0, 0, 0)};
    CBrush brush{RGB(0, 0, 0)};
    explicit DcStateProbe(CDC& dc)
    {
        LOGFONT lf{};
        lf.lfHeight = -11;
        std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
        font.CreateFontIndirect(&lf);
        dc.SelectObject(&font);
        dc.SelectObject(&pen);
        dc.SelectObject(&brush);
        dc.SetTextColor(RGB(1, 2, 3));
        dc.SetTextAlign(TA_TOP | TA_RIGHT);
        dc.SetBkMode(OPAQUE);
        dc.SetROP2(R2_COPYPEN);
    }
};

} // namespace vl::test
