/*
 * Finds the template behind a view's document and has it make a second frame on that same
 * document. The check and the opening share one lookup, so a null view, document or template gives
 * false in the one and null in the other.
 */
#include "view/AnotherWindow.h"

#include "platform/docview/DocTemplate.h"
#include "platform/docview/Document.h"
#include "platform/docview/FrameWnd.h"
#include "view/Velmora4View.h"

namespace vl::view {

namespace {

CDocTemplate* anotherWindowTemplateOf(CVelmora4View* view)
{
    CDocument* document = view ? view->CView::GetDocument() : nullptr;
    return document ? document->GetDocTemplate() : nullptr;
}

} // namespace

bool AnotherWindow::possible() const
{
    return anotherWindowTemplateOf(m_view) != nullptr;
}

CVelmora4View* AnotherWindow::open() const
{
    CDocTemplate* docTemplate = anotherWindowTemplateOf(m_view);
    if (!docTemplate)
        return nullptr;
    CDocument* document = m_view->CView::GetDocument();
    CFrameWnd* frame = docTemplate->CreateNewFrame(document, m_view->GetParentFrame());
    if (!frame)
        return nullptr;
    docTemplate->InitialUpdateFrame(frame, document, TRUE);
    // A frame whose active view is of another class stays open although the result is null.
    return dynamic_cast<CVelmora4View*>(frame->GetActiveView());
}

} // namespace vl::view
