/*
 * Runs a drop-down list whose entries are color items drawn by the program instead of text.
 * AddColor keeps each item in m_items and hands the list a plain pointer to it, which DrawItem and
 * MeasureItem cast back, so the items must outlive their list entries.
 */
#include "midiedit/ColorCombo.h"

#include "platform/dlg/ControlStyles.h"

BOOL CColorCombo::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Without CBS_HASSTRINGS the control stores the value given to AddString as item data and does
    // not copy it as text, which AddColor depends on.
    dwStyle &= ~static_cast<DWORD>(CBS_DROPDOWN | CBS_SIMPLE | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS);
    return CComboBox::Create(dwStyle | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, rect, pParentWnd, nID);
}

int CColorCombo::AddColor(COLORREF color, const CString& name)
{
    m_items.push_back(std::make_unique<CColorItem>(color, name));
    // The pointer stays valid as m_items grows, because each item has its own allocation.
    const int index = AddString(reinterpret_cast<LPCTSTR>(m_items.back().get()));
    if (index >= 0)
        SetItemData(index, reinterpret_cast<DWORD_PTR>(m_items.back().get()));
    return index;
}

void CColorCombo::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    const auto* entry = reinterpret_cast<const CColorItem*>(lpDrawItemStruct->itemData);
    // An item ID of -1 means there is no entry to draw, as in an empty list.
    if (!entry || static_cast<int>(lpDrawItemStruct->itemID) < 0)
        return;
    // The box itself shows the choice plainly; only the open list highlights it.
    const bool chosen = (lpDrawItemStruct->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
    entry->Draw(*lpDrawItemStruct, chosen && GetDroppedState(), m_ownFont);
}

void CColorCombo::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    CColorItem::Measure(*lpMeasureItemStruct, reinterpret_cast<const CColorItem*>(lpMeasureItemStruct->itemData));
}
