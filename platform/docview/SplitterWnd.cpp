/*
 * Builds panes inside a QSplitter and finds them by window id, while m_ideal remembers the size
 * each should have along the split. Creating, splitting or deleting a pane first updates the
 * counts, ids and m_ideal, then calls RecalcLayout, which sorts the widgets by id and hands the
 * sizes to Qt. Since one of row and column is zero in a single line of panes, row + col serves as
 * the index into m_ideal. Dragging a dynamic pane to nothing leads back to the same deletion path
 * as DeleteRow and DeleteColumn.
 */
#include "platform/docview/SplitterWnd.h"
#include "platform/docview/View.h"

#include <QSplitter>
#include <QTimer>

#include <algorithm>

namespace {
// Pane ids run in rows of 16 from the first pane's.
constexpr int kMaxPanes = 16;

// A view among the splitter's panes other than the one given, or null.
CView* splitterOtherView(const CSplitterWnd& split, const CWnd* pane)
{
    // A position with no pane yields null from GetPane, which the cast passes on, so gaps are
    // skipped.
    for (int row = 0; row < split.GetRowCount(); ++row)
        for (int col = 0; col < split.GetColumnCount(); ++col)
            if (auto* view = dynamic_cast<CView*>(split.GetPane(row, col)); view && view != pane)
                return view;
    return nullptr;
}
} // namespace

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

QSplitter* CSplitterWnd::splitter() const
{
    return qobject_cast<QSplitter*>(widget());
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    // A second creation and a true grid are both refused: 1 x 3 passes, 2 x 2 does not.
    if (m_hWnd || !pParentWnd || nRows < 1 || nCols < 1 || (nRows > 1 && nCols > 1) || nRows * nCols > 16)
        return FALSE;
    m_nRows = m_nMaxRows = nRows;
    m_nCols = m_nMaxCols = nCols;
    m_ideal.assign(kMaxPanes, 0);
    auto* s = new QSplitter(nRows > 1 ? Qt::Vertical : Qt::Horizontal, pParentWnd->widget());
    // Static panes have no removal by dragging, so the user must not be able to shrink one to
    // zero.
    s->setChildrenCollapsible(false);
    return attachWidget(s, pParentWnd, nID, dwStyle | WS_CHILD, 0, nullptr, nullptr);
}

BOOL CSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin,
                          CCreateContext* pContext, DWORD dwStyle, UINT nID)
{
    if (m_hWnd || !pParentWnd || !pContext || !pContext->m_pNewViewClass || nMaxRows < 1 || nMaxCols < 1 ||
        (nMaxRows > 1 && nMaxCols > 1) || nMaxRows * nMaxCols > kMaxPanes)
        return FALSE;
    m_dynamic = true;
    m_nRows = m_nCols = 1;
    m_nMaxRows = nMaxRows;
    m_nMaxCols = nMaxCols;
    m_sizeMin = sizeMin;
    m_pDynamicViewClass = pContext->m_pNewViewClass;
    m_ideal.assign(kMaxPanes, 0);
    auto* s = new QSplitter(nMaxRows > 1 ? Qt::Vertical : Qt::Horizontal, pParentWnd->widget());
    // A pane dragged below its minimum collapses, and the splitter then removes it.
    s->setChildrenCollapsible(true);
    // The splitter is also the connection's context object, so the connection ends with it.
    QObject::connect(s, &QSplitter::splitterMoved, s, [this] { onSplitterMoved(); });
    if (!attachWidget(s, pParentWnd, nID, dwStyle | WS_CHILD, 0, nullptr, nullptr))
        return FALSE;
    CRect client;
    pParentWnd->GetClientRect(&client);
    // The first pane is made last because CreateView needs m_hWnd and the counts set above.
    return CreateView(0, 0, m_pDynamicViewClass, client.Size(), pContext);
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext)
{
    // An occupied position is refused, so a pane has to be deleted before another can take its
    // place.
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass || GetPane(row, col))
        return FALSE;
    CObject* object = pViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(object);
    if (!view) {
        delete object;
        return FALSE;
    }
    const size_t index = static_cast<size_t>(row + col);
    // In a dynamic splitter split() has already stored the ideal sizes, and sizeInit must not
    // overwrite them.
    if (!m_dynamic)
        m_ideal[index] = m_nRows > 1 ? sizeInit.cy : sizeInit.cx;
    // The id given here is the pane's position: GetPane, placeChildWidget and RecalcLayout all go
    // by it.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, sizeInit.cx, sizeInit.cy), this,
                      static_cast<UINT>(IdFromRowCol(row, col)), pContext))
        return FALSE;
    if (m_dynamic)
        view->widget()->setMinimumSize(std::max(m_sizeMin.cx, 0), std::max(m_sizeMin.cy, 0));
    RecalcLayout();
    return TRUE;
}

void CSplitterWnd::DeleteView(int row, int col)
{
    CWnd* pane = GetPane(row, col);
    if (!pane)
        return;
    // The frame's commands go to its active view: when that is the pane going, another pane takes over,
    // or the window's commands would reach no view at all.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == pane)
        if (CView* other = splitterOtherView(*this, pane))
            frame->SetActiveView(other);
    // This comes after the handover because a view that is still active clears the frame's active
    // view on WM_DESTROY. A CView deletes itself once its window is gone, so the pointer must not
    // be used afterwards.
    pane->DestroyWindow();
}

// Cuts the last pane in two, leaving its first part to the existing view and giving the rest to a
// new one. It returns false without creating anything if the splitter is static, runs the other
// way, is full, or either part would be below the minimum.
bool CSplitterWnd::split(bool rows, int before)
{
    QSplitter* s = splitter();
    int& count = rows ? m_nRows : m_nCols;
    const int others = rows ? m_nCols : m_nRows;
    const int maximum = rows ? m_nMaxRows : m_nMaxCols;
    if (!m_dynamic || !s || others != 1 || count >= maximum || count >= kMaxPanes)
        return false;
    const QList<int> sizes = s->sizes();
    // A lone pane fills the splitter, so its extent is the splitter's own.
    const int last = count > 1 && sizes.size() == count ? sizes.back() : (rows ? s->height() : s->width());
    const int minimum = rows ? m_sizeMin.cy : m_sizeMin.cx;
    // The new bar takes its width out of the old pane: with 400 pixels, before = 150 and a 5 pixel
    // handle, 245 are left for the new pane.
    const int after = last - before - s->handleWidth();
    if (before < minimum || after < minimum)
        return false;
    // The count and ideal sizes must be in place before CreateView, which rejects a position
    // outside the counts and lays out at once.
    ++count;
    m_ideal[static_cast<size_t>(count - 2)] = before;
    m_ideal[static_cast<size_t>(count - 1)] = after;
    const CSize size = rows ? CSize(s->width(), after) : CSize(after, s->height());
    if (!CreateView(rows ? count - 1 : 0, rows ? 0 : count - 1, m_pDynamicViewClass, size, nullptr)) {
        --count;
        return false;
    }
    RecalcLayout();
    return true;
}

BOOL CSplitterWnd::SplitRow(int cyBefore)
{
    return split(true, cyBefore) ? TRUE : FALSE;
}

BOOL CSplitterWnd::SplitColumn(int cxBefore)
{
    return split(false, cxBefore) ? TRUE : FALSE;
}

// Removes one pane and closes the gap in both ids and sizes. The last remaining pane is never
// removed here.
void CSplitterWnd::deletePane(int index)
{
    const bool rows = m_nRows > 1;
    const int count = PaneCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    // The pane goes first, which frees its id for the one that follows. Deleting index 1 of three
    // then turns pane 2 into pane 1.
    DeleteView(rows ? index : 0, rows ? 0 : index);
    // The panes after it move up one place.
    for (int i = index + 1; i < count; ++i)
        if (CWnd* pane = rows ? GetPane(i, 0) : GetPane(0, i))
            pane->SetDlgCtrlID(rows ? IdFromRowCol(i - 1, 0) : IdFromRowCol(0, i - 1));
    // Sizes shift with their panes, and the zero added at the end keeps the vector at its full
    // length for later splits. Sizes 100, 120, 80 become 100, 80, 0 when index 1 goes.
    m_ideal.erase(m_ideal.begin() + index);
    m_ideal.push_back(0);
    (rows ? m_nRows : m_nCols) = count - 1;
    RecalcLayout();
}

void CSplitterWnd::DeleteRow(int row)
{
    if (m_nRows > 1)
        deletePane(row);
}

void CSplitterWnd::DeleteColumn(int col)
{
    if (m_nCols > 1)
        deletePane(col);
}

void CSplitterWnd::onSplitterMoved()
{
    QSplitter* s = splitter();
    if (!m_dynamic || !s || PaneCount() < 2)
        return;
    const QList<int> sizes = s->sizes();
    const auto collapsed = std::find(sizes.begin(), sizes.end(), 0);
    if (collapsed == sizes.end())
        return;
    // Only the first collapsed pane is taken, by its position in the splitter, which equals its
    // row or column.
    const int index = static_cast<int>(collapsed - sizes.begin());
    // After the drag has finished with the splitter's handle.
    QTimer::singleShot(0, s, [this, index] {
        if (m_nRows > 1)
            DeleteRow(index);
        else
            DeleteColumn(index);
    });
}

int CSplitterWnd::currentSize(bool row, int index) const
{
    QSplitter* s = splitter();
    if (!s || index < 0 || index >= (row ? m_nRows : m_nCols))
        return 0;
    const Qt::Orientation along = row ? Qt::Vertical : Qt::Horizontal;
    // Sizes from Qt run along the splitter only. Across it, a row or column spans the whole
    // widget.
    if (s->orientation() == along && index < s->count())
        return s->sizes()[index];
    return row ? s->height() : s->width();
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    cyMin = m_sizeMin.cy;
    cyCur = currentSize(true, row);
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxMin = m_sizeMin.cx;
    cxCur = currentSize(false, col);
}

// Reuses existing panes in a new order or direction without recreating their windows. The pointers
// must be non-null and no more than m_ideal has entries.
void CSplitterWnd::Rearrange(int nMaxRows, int nMaxCols, const std::vector<CWnd*>& panes)
{
    QSplitter* s = splitter();
    if (!s || panes.empty() || (nMaxRows > 1 && nMaxCols > 1))
        return;
    m_nMaxRows = nMaxRows;
    m_nMaxCols = nMaxCols;
    const bool rows = nMaxRows > 1;
    const int n = static_cast<int>(panes.size());
    m_nRows = rows ? n : 1;
    m_nCols = rows ? 1 : n;
    s->setOrientation(rows ? Qt::Vertical : Qt::Horizontal);
    const int total = rows ? s->height() : s->width();
    for (int i = 0; i < n; ++i) {
        panes[static_cast<size_t>(i)]->SetDlgCtrlID(rows ? IdFromRowCol(i, 0) : IdFromRowCol(0, i));
        // The bars are taken off before sharing: three panes in 310 pixels with 5 pixel handles
        // get (310 - 10) / 3 = 100 each.
        m_ideal[static_cast<size_t>(i)] = std::max((total - s->handleWidth() * (n - 1)) / n, 0);
    }
    RecalcLayout();
}

void CSplitterWnd::placeChildWidget(CWnd* child)
{
    QSplitter* s = splitter();
    if (!s)
        return;
    // Panes go in order of their index whatever order they were made in.
    const int id = child->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
    // Folds an id offset into a position: offset 16 is row 1, so 1 + 0 = 1, and offset 2 is column
    // 2, so 0 + 2 = 2.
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

// Stores the ideal size for the next RecalcLayout but applies the minimum to the widget at once.
// Without a pane the minimum is dropped, and a static CreateView later replaces the ideal, so call
// this after creating the pane.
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
    if (!s)
        return;
    // Each pane at the place of its id.
    std::vector<QWidget*> ordered;
    for (int i = 0; i < s->count(); ++i)
        ordered.push_back(s->widget(i));
    const auto idOf = [](QWidget* w) {
        const CWnd* pane = CWnd::fromWidget(w);
        return pane ? pane->GetDlgCtrlID() : 0;
    };
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](QWidget* a, QWidget* b) { return idOf(a) < idOf(b); });
    // Inserting a widget the splitter already holds moves it, so only those out of place are
    // touched.
    for (int i = 0; i < static_cast<int>(ordered.size()); ++i)
        if (s->widget(i) != ordered[static_cast<size_t>(i)])
            s->insertWidget(i, ordered[static_cast<size_t>(i)]);
    if (s->count() < 2)
        return;
    // The last pane takes what the others leave.
    QList<int> sizes;
    const int total = s->orientation() == Qt::Horizontal ? s->width() : s->height();
    int used = 0;
    for (int i = 0; i < s->count(); ++i) {
        // With 400 pixels and a first ideal of 150, the last of two panes gets 250. It gets at
        // least 1, as zero would collapse it.
        const int ideal = i + 1 < s->count() ? m_ideal[static_cast<size_t>(i)] : std::max(total - used, 1);
        sizes << ideal;
        used += ideal;
    }
    s->setSizes(sizes);
}
