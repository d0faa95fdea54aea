#pragma once
// CColorCombo: a drop-down list of colour swatches with their names, drawn by the program. The combo owns
// its entries; each row's item data is its entry.

#include "midiedit/ColorItem.h"
#include "platform/dlg/ComboBox.h"

#include <memory>
#include <vector>

class CColorCombo : public CComboBox
{
public:
    // Made as an owner-drawn drop-down list of fixed rows whatever style is asked for.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int AddColor(COLORREF color, const CString& name);
    void SetOwnFont(bool own) { m_ownFont = own; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

private:
    std::vector<std::unique_ptr<CColorItem>> m_items;
    bool m_ownFont = false;
};
