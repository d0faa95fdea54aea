#pragma once
// CSplitterWnd: a static splitter (QSplitter) holding one row or one column of panes, each a view made
// from a run-time class. Pane ids follow the class library's numbering from AFX_IDW_PANE_FIRST.

#include "platform/docview/FrameWnd.h"

class QSplitter;

class CSplitterWnd : public CWnd
{
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    // nRows x nCols with one of them 1 (two panes side by side or one above the other are what is used).
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                    CCreateContext* pContext);
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    // Ideal and minimum size of a row (height) or column (width) in pixels.
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    void RecalcLayout();

protected:
    void placeChildWidget(CWnd* child) override;

private:
    QSplitter* splitter() const;
    void setInfo(int index, int ideal, int minimum);
    int m_nRows = 0;
    int m_nCols = 0;
    std::vector<int> m_ideal;
};
