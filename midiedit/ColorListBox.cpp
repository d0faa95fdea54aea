/*
 * Keeps the colour entries alive for the list's rows and hands their addresses to Windows as item
 * data, which the draw and measure requests bring back.
 */
#include "midiedit/ColorListBox.h"

#include "platform/dlg/ControlStyles.h"

BOOL CColorListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // With LBS_HASSTRINGS, AddString would read the entry's address as text.
    dwStyle &= ~static_cast<DWORD>(LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS);
    return CListBox::Create(dwStyle | LBS_OWNERDRAWFIXED, rect, pParentWnd, nID);
}

int CColorListBox::AddColor(COLORREF color, const CString& name)
{
    // Growth of the vector moves only the pointers, so addresses held by earlier rows stay valid.
    m_items.push_back(std::make_unique<CColorItem>(color, name));
    const int index = AddString(reinterpret_cast<LPCTSTR>(m_items.back().get()));
    if (index >= 0)
        SetItemData(index, reinterpret_cast<DWORD_PTR>(m_items.back().get()));
    return index;
}

void CColorListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    const auto* entry = reinterpret_cast<const CColorItem*>(lpDrawItemStruct->itemData);
    // Windows sends itemID -1 for an empty list.
    if (entry && static_cast<int>(lpDrawItemStruct->itemID) >= 0)
        entry->Draw(*lpDrawItemStruct, (lpDrawItemStruct->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0, m_ownFont);
}

void CColorListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    CColorItem::Measure(*lpMeasureItemStruct, reinterpret_cast<const CColorItem*>(lpMeasureItemStruct->itemData));
}
