#pragma once
// One control of a property item in the preferences dialog, as the catalogues register it. The dialog
// creates the window of each control from this record; nothing here is a window.

#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/core/String.h"

#include <vector>

struct CPropertyControl
{
    enum Kind : int {
        kLabel = 1,
        kPushButton = 2,
        kCheckBox = 3,
        kEditBox = 6,
        kDropDownList = 8,
        kSlider = 9
    };
    // Edit boxes: a browse button or a spin button beside the box; sliders: a value label beside them.
    enum Variant : int { kPlain = 0, kSliderValueLabel = 1, kEditBrowse = 2, kEditSpin = 7 };
    // Id modes of the registration calls: the control edits its item, or displays the item's value.
    enum IdMode : int { kNoId = 0, kEditsItem = 1, kShowsItem = 2 };
    static constexpr int kDisplayIdOffset = 0x4000;
    static constexpr int kNoControlId = 0xFFFF;

    int m_kind = kLabel;
    int m_variant = kPlain;
    int m_lower = 0;
    int m_upper = 0;
    BYTE m_sorted = 0;
    // Label or button caption; drop-down entries; the browse button's caption; a slider label's format.
    std::vector<CString> m_texts;
    CRect m_rect;
    // The browse button's or the slider value label's rectangle.
    CRect m_secondRect;
    int m_controlId = kNoControlId;
    // Labels only: paint the rectangle in m_colour instead of showing text.
    BYTE m_swatch = 0;
    COLORREF m_colour = 0;
};
