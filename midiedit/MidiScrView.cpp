/*
 * Reaches the view's song through its document; without a document of the expected type the song
 * is null.
 */
#include "midiedit/MidiScrView.h"

#include "app/Velmora4Doc.h"

IMPLEMENT_DYNCREATE(CMidiScrView, CScrView)

CVelmora4Doc* CMidiScrView::GetDocument() const
{
    return dynamic_cast<CVelmora4Doc*>(m_pDocument);
}

CMidi* CMidiScrView::GetMidi() const
{
    CVelmora4Doc* doc = GetDocument();
    return doc ? doc->GetMidi() : nullptr;
}
