#include "platform/docview/SplitterWnd.h"

#include <QSplitter>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

QSplitter* CSplitterWnd::splitter() const
{
    return qobject_cast<QSplitter*>(widget());
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    if (m_hWnd || !pParentWnd || nRows < 1 || nCols < 1 || (nRows > 1 && nCols > 1) || nRows * nCols > 16)
        return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    m_ideal.assign(static_cast<size_t>(nRows * nCols), 0);
    auto* s = new QSplitter(nRows > 1 ? Qt::Vertical : Qt::Horizontal, pParentWnd->widget());
    s->setChildrenCollapsible(false);
    return attachWidget(s, pParentWnd, nID, dwStyle | WS_CHILD, 0, nullptr, nullptr);
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext)
{
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass || GetPane(row, col))
        return FALSE;
    CObject* object = pViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(object);
    if (!view) {
        delete object;
        return FALSE;
    }
    const size_t index = static_cast<size_t>(row + col);
    m_ideal[index] = m_nRows > 1 ? sizeInit.cy : sizeInit.cx;
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, sizeInit.cx, sizeInit.cy), this,
                      static_cast<UINT>(IdFromRowCol(row, col)), pContext))
        return FALSE;
    RecalcLayout();
    return TRUE;
}

void CSplitterWnd::placeChildWidget(CWnd* child)
{
    QSplitter* s = splitter();
    if (!s)
        return;
    // Panes go in order of their index whatever order they were made in.
    const int id = child->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
    const int index = id / 16 + id % 16;
    int at = 0;
    while (at < s->count()) {
        CWnd* other = CWnd::fromWidget(s->widget(at));
        const int otherId = other ? other->GetDlgCtrlID() - AFX_IDW_PANE_FIRST : 0;
        if (otherId / 16 + otherId % 16 > index)
            break;
        ++at;
    }
    s->insertWidget(at, child->widget());
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    return GetDlgItem(IdFromRowCol(row, col));
}

void CSplitterWnd::setInfo(int index, int ideal, int minimum)
{
    if (index < 0 || index >= static_cast<int>(m_ideal.size()))
        return;
    m_ideal[static_cast<size_t>(index)] = ideal;
    if (CWnd* pane = m_nRows > 1 ? GetPane(index, 0) : GetPane(0, index)) {
        if (m_nRows > 1)
            pane->widget()->setMinimumHeight(std::max(minimum, 0));
        else
            pane->widget()->setMinimumWidth(std::max(minimum, 0));
    }
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (m_nRows > 1)
        setInfo(row, cyIdeal, cyMin);
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (m_nCols > 1)
        setInfo(col, cxIdeal, cxMin);
}

void CSplitterWnd::RecalcLayout()
{
    QSplitter* s = splitter();
    if (!s || s->count() < 2)
        return;
    // The last pane takes what the others leave.
    QList<int> sizes;
    const int total = s->orientation() == Qt::Horizontal ? s->width() : s->height();
    int used = 0;
    for (int i = 0; i < s->count(); ++i) {
        const int ideal = i + 1 < s->count() ? m_ideal[static_cast<size_t>(i)] : std::max(total - used, 1);
        sizes << ideal;
        used += ideal;
    }
    s->setSizes(sizes);
}
