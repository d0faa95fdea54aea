#pragma once
// CColorItem: one entry of the colour pickers (a colour swatch and its name), and how both pickers draw
// and measure an entry: the background in the highlight colours when the entry is chosen, a framed square
// of the colour at the left, the name beside it, vertically centred.

#include "platform/core/Color.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"
#include "platform/dlg/ControlMessages.h"

class CColorItem
{
public:
    CColorItem(COLORREF color, const CString& name) : m_color(color), m_name(name) {}

    COLORREF GetColor() const { return m_color; }
    const CString& GetName() const { return m_name; }

    // `highlighted`: the entry shows as chosen. `ownFont`: the name in a plain "Arial" as high as the entry.
    void Draw(const DRAWITEMSTRUCT& item, bool highlighted, bool ownFont) const;
    // Height: the dialog font's; width: the name's, the square's and a gap.
    static void Measure(MEASUREITEMSTRUCT& item, const CColorItem* entry);

private:
    COLORREF m_color;
    CString m_name;
};
