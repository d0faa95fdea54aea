/*
 * Keeps a score view and an optional image view in a one-row or one-column grid and translates
 * between grid positions and view roles. Panes are addressed by position 0 or 1 through paneAt, so
 * most code need not know the orientation. Splitting ends in CreateView, which places the new pane
 * and hands out roles; removal ends in DeleteView, which makes sure the score survives. The view
 * commands first remove the image pane and then split afresh, so their result does not depend on
 * where the divider stood.
 */
#include "dialogs/EMFSplitter.h"

#include "platform/docview/DocTemplate.h"
#include "platform/docview/Document.h"
#include "platform/wnd/WindowMessageMap.h"
#include "view/Velmora4View.h"

IMPLEMENT_DYNAMIC(CEMFSplitter, CSplitterWnd)

namespace {
constexpr int kMinPane = 10;
} // namespace

BEGIN_MESSAGE_MAP(CEMFSplitter, CSplitterWnd)
ON_MESSAGE(CEMFSplitter::WM_SPLIT_REQUEST, OnSplitRequest)
END_MESSAGE_MAP()

CWnd* CEMFSplitter::paneAt(int position) const
{
    // Two rows are walked by row even if m_orientation already says vertical, which setOrientation
    // makes true before it rearranges the grid.
    return m_nRows > 1 || m_orientation == kHorizontal ? GetPane(position, 0) : GetPane(0, position);
}

BOOL CEMFSplitter::CreateClient(CWnd* frame, CCreateContext* pContext)
{
    const bool vertical = m_orientation == kVertical;
    // These are the most rows and columns the user can split into; the grid starts with one pane.
    return Create(frame, vertical ? 1 : 2, vertical ? 2 : 1, CSize(kMinPane, kMinPane), pContext,
                  WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, AFX_IDW_PANE_FIRST);
}

BOOL CEMFSplitter::CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext)
{
    // A split makes its view for the document of the pane already there.
    CCreateContext made;
    // The frame passes a context for the first view, whereas a later split passes none. That
    // difference decides whether a context is built here and whether the views get their initial
    // update here.
    const bool making = pContext == nullptr;
    if (making) {
        auto* existing = dynamic_cast<CView*>(paneAt(0));
        made.m_pCurrentDoc = existing ? existing->GetDocument() : nullptr;
        made.m_pNewDocTemplate = made.m_pCurrentDoc ? made.m_pCurrentDoc->GetDocTemplate() : nullptr;
        made.m_pNewViewClass = pViewClass;
        pContext = &made;
    }
    if (!CSplitterWnd::CreateView(row, col, pViewClass, sizeInit, pContext))
        return FALSE;
    // Horizontal: the new pane moves to the top, the older view below it.
    if (m_orientation == kHorizontal)
        SwapPanes();
    // Roles follow positions, so they are set after any swap and before the initial updates, which
    // can then rely on them. For a first view SwapPanes found one pane and changed nothing.
    setRoles();
    if (making)
        for (int i = 0; i < PaneCount(); ++i)
            if (auto* view = dynamic_cast<CView*>(paneAt(i)))
                view->OnInitialUpdate();
    return TRUE;
}

void CEMFSplitter::setRoles()
{
    const int n = PaneCount();
    for (int i = 0; i < n; ++i)
        if (auto* view = dynamic_cast<CVelmora4View*>(paneAt(i)))
            view->SetPane(n, m_orientation == kVertical ? n - 1 - i : i);
}

int CEMFSplitter::SwapPanes()
{
    const int n = PaneCount();
    if (n != 2)
        return n;
    CWnd* first = paneAt(0);
    CWnd* second = paneAt(1);
    CFrameWnd* frame = GetParentFrame();
    CView* active = frame ? frame->GetActiveView() : nullptr;
    // Activation stays with the place, not the view: if the first pane was active, the view that
    // moves there becomes active. A position of 0 or 1 also implies that frame is not null.
    const int activePosition = active == first ? 0 : active == second ? 1 : -1;
    const int firstId = first->GetDlgCtrlID();
    // A splitter finds its panes by control id, so exchanging the ids and laying out again
    // exchanges the places.
    first->SetDlgCtrlID(second->GetDlgCtrlID());
    second->SetDlgCtrlID(firstId);
    RecalcLayout();
    if (activePosition >= 0)
        if (auto* now = dynamic_cast<CView*>(paneAt(activePosition)))
            frame->SetActiveView(now);
    return n;
}

void CEMFSplitter::DeleteView(int row, int col)
{
    if (PaneCount() == 2) {
        auto* pane = dynamic_cast<CVelmora4View*>(GetPane(row, col));
        // The image pane always goes: it is first brought to the place being removed.
        if (!pane || !pane->IsImagePane())
            SwapPanes();
        // With two panes either the row or the column is 0, so their sum is the position and 1
        // minus it is the pane that stays. That view is told it is alone before the other one is
        // destroyed.
        const int position = row + col;
        if (auto* kept = dynamic_cast<CVelmora4View*>(paneAt(1 - position)))
            kept->SetPane(1, 0);
    }
    CSplitterWnd::DeleteView(row, col);
}

void CEMFSplitter::Split(int position)
{
    if (m_orientation == kHorizontal)
        SplitRow(position);
    else
        SplitColumn(position);
}

LRESULT CEMFSplitter::OnSplitRequest(WPARAM wParam, LPARAM)
{
    // The request is posted, so a second pane may have appeared before it arrives; the count is
    // therefore tested here.
    if (PaneCount() < 2)
        Split(static_cast<int>(wParam));
    return 0;
}

void CEMFSplitter::removeImagePane()
{
    if (!BothShown())
        return;
    if (m_orientation == kVertical)
        DeleteColumn(1);
    else
        DeleteRow(0);
}

void CEMFSplitter::ShowBoth()
{
    removeImagePane();
    CRect client;
    GetClientRect(&client);
    // A client 600 pixels high puts the divider at 300.
    Split((m_orientation == kVertical ? client.Width() : client.Height()) / 2);
}

void CEMFSplitter::ShowImageLarge()
{
    removeImagePane();
    CRect client;
    GetClientRect(&client);
    // At a height of 600 the image on top gets 560 pixels and the score the remaining 40.
    Split(m_orientation == kVertical ? 20 : client.Height() - 40);
}

void CEMFSplitter::ShowScoreOnly()
{
    removeImagePane();
}

CEMFSplitter::View CEMFSplitter::CurrentView() const
{
    if (!BothShown())
        return View::kScoreOnly;
    CRect whole, first;
    GetClientRect(&whole);
    paneAt(0)->GetClientRect(&first);
    const double area = static_cast<double>(whole.Width()) * whole.Height();
    const double share = static_cast<double>(first.Width()) * first.Height();
    // In a vertical 1000 by 600 splitter, a score strip 20 wide covers 12000 of 600000, under a
    // fifth, so it counts as image only. Shares of exactly 0.2 or 0.8 fail every test and give
    // kNone.
    if (share > area * 0.2 && share < area * 0.8)
        return View::kBoth;
    const bool small = share < area * 0.2, large = share > area * 0.8;
    // The first position holds the score when vertical, the image when horizontal.
    if (m_orientation == kVertical ? small : large)
        return View::kImageOnly;
    if (m_orientation == kVertical ? large : small)
        return View::kScoreOnly;
    return View::kNone;
}

void CEMFSplitter::SetHorizontal()
{
    setOrientation(kHorizontal);
}

void CEMFSplitter::SetVertical()
{
    setOrientation(kVertical);
}

void CEMFSplitter::setOrientation(int orientation)
{
    if (m_orientation == orientation)
        return;
    // Image on top and score below become score at the left and image at the right, and back.
    std::vector<CWnd*> panes{paneAt(0)};
    if (BothShown())
        panes = {paneAt(1), paneAt(0)};
    // The panes had to be collected before this assignment, because paneAt depends on the
    // orientation. The views keep their roles: the image has index 0 in both layouts.
    m_orientation = orientation;
    const bool vertical = orientation == kVertical;
    Rearrange(vertical ? 1 : 2, vertical ? 2 : 1, panes);
}
