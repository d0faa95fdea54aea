#pragma once
// CScrollListBox: the owner-drawn table of the layout dialogs. Each row is one text whose cells are
// separated by tabs and drawn in columns at the tab stops; rows and columns can be greyed out, cell texts
// that do not fit can end in "...", one column can show a filled circle instead of its text. The parent
// hears of every scroll, key press and selection change as a vertical scroll message, so that controls it
// keeps beside the rows (check boxes, in-place editors) follow them, and of every left press, in its own
// coordinates, so that it can start editing the pressed cell.
//
// Rows must be added and removed through this class (or the list box messages), which keep one colour and
// enabled record per row.

#include "platform/dlg/ListBox.h"

#include <vector>

class CDC;

class CScrollListBox : public CListBox
{
    DECLARE_DYNAMIC(CScrollListBox)
public:
    // Style flags.
    enum : UINT {
        kItemColors = 1,          // a cell takes its row's colour instead of its column's
        kEnabledByEither = 2,     // a cell is enabled when its row or its column is (else both must be)
        kNoDisabledSelection = 4, // a disabled row never looks selected
        kKeepSelectedColors = 8,  // selected cells keep their own text colour
        kEllipsis = 16,           // texts that do not fit end in "..."
    };
    // Or-ed into SetStyleFlags: store the flags without repainting.
    static constexpr UINT kNoRepaint = 0x10000;

    struct CellRecord
    {
        COLORREF color;
        int enabled;
    };

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // A template's list box needs LBS_OWNERDRAWVARIABLE and LBS_HASSTRINGS among its styles.
    void PreSubclassWindow() override;

    int AddString(LPCTSTR text);
    int InsertString(int index, LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    // Stops in the parent dialog's units; one more column than stops.
    BOOL SetTabStops(int count, LPINT stops);
    // The stops in pixels.
    const std::vector<int>& GetTabStopPixels() const { return m_tabStops; }

    // Replaces a row's text keeping its colour and the selection; the row becomes enabled. -1 when out of
    // range.
    int SetItemText(int index, LPCTSTR text);
    int SetItemEnabled(int index, int enabled);
    int IsItemEnabled(int index) const;
    int SetItemColor(int index, COLORREF color);
    // -1 for a column the rows do not have.
    int SetColumnEnabled(int column, int enabled);
    void SetBackgroundColorIndex(int index);
    // The previous gap, or -1 for a negative one.
    int SetColumnGap(int pixels);
    void SetStyleFlags(UINT flags);
    UINT GetStyleFlags() const { return m_styleFlags; }

    // The column that shows a filled circle instead of its text (-1: none).
    int m_markColumn = -1;

    COLORREF GetCellTextColor(const CellRecord& item, int column, bool selected) const;
    // The longest start of `text` that fits the cell (less the gap) with "..." after it; the whole text
    // when it fits. Whole characters only.
    static CString FitTextToWidth(CDC& dc, CRect cell, const CString& text, int gap);
    // The scroll code the parent receives after a key press.
    static int ScrollCodeForKey(int virtualKey);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void notifyParent(UINT code, int position, bool post);
    void forwardToParent();
    void repaint();
    // The record at index, or null out of range.
    static CellRecord* record(std::vector<CellRecord>& records, int index);
    // The cell rectangles of a row's item rectangle, one per column.
    std::vector<CRect> cellRects(const CRect& item) const;

    std::vector<int> m_tabStops;
    std::vector<CellRecord> m_columns;
    std::vector<CellRecord> m_items;
    UINT m_styleFlags = 0;
    int m_backgroundIndex = 5; // the window colour
    int m_columnGap = 0;
};
