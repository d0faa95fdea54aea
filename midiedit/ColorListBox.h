#pragma once
// CColorListBox: a list of colour swatches with their names, drawn by the program (the channels of the MIDI
// selection dialog). The list owns its entries; each row's item data is its entry.

#include "midiedit/ColorItem.h"
#include "platform/dlg/ListBox.h"

#include <memory>
#include <vector>

class CColorListBox : public CListBox
{
public:
    // Made owner-drawn with fixed rows whatever style is asked for.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int AddColor(COLORREF color, const CString& name);
    void SetOwnFont(bool own) { m_ownFont = own; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

private:
    std::vector<std::unique_ptr<CColorItem>> m_items;
    bool m_ownFont = false;
};
