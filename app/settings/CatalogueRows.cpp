/*
 * Builds one settings row per call: first the item, then its caption and control. The control
 * calls carry no item id, so the builder can tie them to an item only by the order of calls, and
 * no other item may be registered in between. Labels passed kNoId may stand there, as they do
 * here. The rows share the column constants, except colourRow, which places its parts from x.
 */
#include "app/settings/CatalogueRows.h"

#include "host/settings/PropertyBuilder.h"
#include "host/settings/PropertyControl.h"

namespace vl {
namespace {

// Callers step these rows by 28 or 25 pixels, which leaves 8 or 5 free between them.
constexpr int kRowHeight = 20;
constexpr int kCaptionRight = 190;
constexpr int kControlLeft = 200;
constexpr int kControlRight = 450;
// A drop-down list's rectangle is as high as its opened list.
constexpr int kListHeight = 160;

CRect captionRect(int y)
{
    return CRect(0, y, kCaptionRight, y + kRowHeight);
}

} // namespace

void checkRow(CPropertyBuilder& b, UINT id, BYTE persist, BOOL defaultValue, UINT caption, int y)
{
    b.AddBool(id, persist, defaultValue);
    b.AddCheckBox(caption, CRect(0, y, kControlRight, y + kRowHeight), CPropertyControl::kEditsItem);
}

void listRow(CPropertyBuilder& b, UINT id, BYTE persist, int defaultValue, UINT caption,
             std::initializer_list<UINT> entries, int y)
{
    b.AddInt(id, persist, defaultValue);
    b.AddLabel(caption, captionRect(y), CPropertyControl::kNoId);
    b.AddDropDownIds(entries, CRect(kControlLeft, y, kControlRight, y + kListHeight),
                     CPropertyControl::kEditsItem);
}

void numberRow(CPropertyBuilder& b, UINT id, BYTE persist, int defaultValue, UINT caption, int y, int lower,
               int upper)
{
    b.AddInt(id, persist, defaultValue);
    b.AddLabel(caption, captionRect(y), CPropertyControl::kNoId);
    // Without limits both are 0, so item 8242 gets a plain edit box; 10 to 300 gives one with a
    // spin button.
    const bool spin = lower < upper;
    b.AddEdit(CRect(kControlLeft, y, kControlLeft + 60, y + kRowHeight), CPropertyControl::kEditsItem,
              spin ? CPropertyControl::kEditSpin : CPropertyControl::kPlain, lower, upper);
}

void fontListRow(CPropertyBuilder& b, UINT id, BYTE persist, LPCTSTR defaultValue, UINT caption,
                 const std::vector<CString>& fontFamilies, int y)
{
    b.AddString(id, persist, defaultValue);
    b.AddLabel(caption, captionRect(y), CPropertyControl::kNoId);
    b.AddDropDownTexts(fontFamilies, CRect(kControlLeft, y, kControlRight, y + kListHeight),
                       CPropertyControl::kEditsItem, 1);
}

void colourRow(CPropertyBuilder& b, UINT id, BYTE persist, COLORREF defaultValue, LPCTSTR caption,
               UINT button, int x, int y)
{
    b.AddDword(id, persist, defaultValue);
    // At x = 240 the caption spans 240 to 360, the button 365 to 425 and the swatch 430 to 465. A
    // row at x = 0 ends at 225, clear of that column.
    b.AddLabelText(caption, CRect(x, y, x + 120, y + kRowHeight), CPropertyControl::kNoId);
    b.AddButton(button, CRect(x + 125, y, x + 185, y + kRowHeight), CPropertyControl::kEditsItem);
    b.AddLabelText("", CRect(x + 190, y, x + 225, y + kRowHeight), CPropertyControl::kShowsItem);
}

void sliderRow(CPropertyBuilder& b, UINT id, BYTE persist, int defaultValue, UINT caption, int lower,
               int upper, LPCTSTR format, int y)
{
    b.AddInt(id, persist, defaultValue);
    b.AddLabel(caption, captionRect(y), CPropertyControl::kNoId);
    // Starts 5 pixels right of the slider, which ends at 450.
    const CRect valueLabel(455, y, 480, y + kRowHeight);
    b.AddSlider(CRect(kControlLeft, y, kControlRight, y + kRowHeight), lower, upper,
                CPropertyControl::kEditsItem, CPropertyControl::kSliderValueLabel, &valueLabel, format);
}

} // namespace vl
