#include "midiedit/MidiConsoleViewProxy.h"

#include "app/Velmora4Doc.h"
#include "host/Hint.h"
#include "platform/docview/WinApp.h"
#include "playback/PlaybackConsole.h"

IMPLEMENT_DYNCREATE(CMidiConsoleViewProxy, CView)

CMidiConsoleViewProxy::CMidiConsoleViewProxy()
{
    CreateEx(0, nullptr, "MidiConsoleViewProxy", WS_CHILD, CRect(0, 0, 0, 0), AfxGetMainWnd(), 0);
}

CMidiConsoleViewProxy::~CMidiConsoleViewProxy()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

CMidi* CMidiConsoleViewProxy::GetMidi() const
{
    auto* document = dynamic_cast<CVelmora4Doc*>(m_pDocument);
    return document ? document->GetMidi() : nullptr;
}

void CMidiConsoleViewProxy::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    // The console reads what changed from its song; a hint's own code stands in for the hint object.
    const auto* hint = dynamic_cast<const CHint*>(pHint);
    NotifyPlaybackConsole(m_pDocument, static_cast<int>(lHint), hint ? static_cast<int>(hint->GetCode()) : 0);
}
