#pragma once
// The row shapes that both settings catalogues use: an item with its caption and control on one row of a
// group. y is the row's top in pixels from the group's control origin.

#include "platform/core/Color.h"
#include "platform/core/String.h"

#include <initializer_list>
#include <vector>

class CPropertyBuilder;

namespace vl {

// An item's persist byte: its value is its own, or read from the settings store.
constexpr BYTE kOwnValue = 0;
constexpr BYTE kFromRegistry = 1;
// The height of one row in pixels.
constexpr int kCatalogueRow = 28;

// A bool item with a check box that carries the caption.
void checkRow(CPropertyBuilder& b, UINT id, BYTE persist, BOOL defaultValue, UINT caption, int y);
// An int item chosen from a drop-down list of string ids, captioned on the left.
void listRow(CPropertyBuilder& b, UINT id, BYTE persist, int defaultValue, UINT caption,
             std::initializer_list<UINT> entries, int y);
// An int item in an edit box, with a spin button when lower < upper.
void numberRow(CPropertyBuilder& b, UINT id, BYTE persist, int defaultValue, UINT caption, int y,
               int lower = 0, int upper = 0);
// A string item holding a face name, chosen from the sorted font families.
void fontListRow(CPropertyBuilder& b, UINT id, BYTE persist, LPCTSTR defaultValue, UINT caption,
                 const std::vector<CString>& fontFamilies, int y);
// A colour with its caption, a button that opens the colour dialog, and a swatch of the edit colour.
void colourRow(CPropertyBuilder& b, UINT id, BYTE persist, COLORREF defaultValue, LPCTSTR caption,
               UINT button, int x, int y);
// An int item on a slider with a value label in the given format.
void sliderRow(CPropertyBuilder& b, UINT id, BYTE persist, int defaultValue, UINT caption, int lower,
               int upper, LPCTSTR format, int y);

} // namespace vl
