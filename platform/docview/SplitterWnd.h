#pragma once
// CSplitterWnd: a splitter (QSplitter) holding one row or one column of panes, each a view made from a
// run-time class. Pane ids follow the class library's numbering from AFX_IDW_PANE_FIRST, and the panes
// stand in the order of their ids. A static splitter has its panes from the start; a dynamic one starts
// with one pane of the context's view class and is split (SplitRow, SplitColumn) up to its maximum rows or
// columns, and panes are removed again (DeleteRow, DeleteColumn; also when the user drags a split bar to
// the edge). A split that would leave a pane below the minimum size does not happen.

#include "platform/docview/FrameWnd.h"

class QSplitter;

class CSplitterWnd : public CWnd
{
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    // nRows x nCols with one of them 1 (two panes side by side or one above the other are what is used).
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    // Dynamic: at most maxRows x maxCols panes (one of them 1), each at least sizeMin.
    BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = AFX_IDW_PANE_FIRST);
    virtual BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                            CCreateContext* pContext);
    // Destroys the pane's window; the splitter renumbers the panes after it.
    virtual void DeleteView(int row, int col);
    // A new last row (column) after the ones there, the one before it cyBefore (cxBefore) pixels.
    BOOL SplitRow(int cyBefore);
    BOOL SplitColumn(int cxBefore);
    void DeleteRow(int row);
    void DeleteColumn(int col);
    int GetMaxRowCount() const { return m_nMaxRows; }
    int GetMaxColumnCount() const { return m_nMaxCols; }
    // Current and minimum height (width) of a row (column).
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    // Ideal and minimum size of a row (height) or column (width) in pixels.
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    // Places the panes in the order of their ids (after ids were exchanged) at their ideal sizes.
    void RecalcLayout();

protected:
    void placeChildWidget(CWnd* child) override;
    // The panes, in position order, become the rows (maxRows > 1) or columns of a splitter of that many
    // rows and columns at most; each pane gets the id of its new position and an even share.
    void Rearrange(int nMaxRows, int nMaxCols, const std::vector<CWnd*>& panes);
    int PaneCount() const { return m_nRows > 1 ? m_nRows : m_nCols; }

    int m_nRows = 0;
    int m_nCols = 0;
    int m_nMaxRows = 1;
    int m_nMaxCols = 1;
    CSize m_sizeMin{0, 0};
    const CRuntimeClass* m_pDynamicViewClass = nullptr;

private:
    QSplitter* splitter() const;
    void setInfo(int index, int ideal, int minimum);
    bool split(bool rows, int before);
    void deletePane(int index);
    // The current height of a row (width of a column).
    int currentSize(bool row, int index) const;
    // A pane dragged to nothing is removed.
    void onSplitterMoved();
    bool rowsRun() const { return m_nMaxRows > 1 || m_nRows > 1; }
    std::vector<int> m_ideal;
    bool m_dynamic = false;
};
