#pragma once
// CMidiConsoleViewProxy: a hidden view that the playback console attaches to its song's document, so
// that the document's view updates and MIDI view notices reach the console. It lives as long as the
// console: the console adds it to a document with AddView when it binds a song and takes it out with
// RemoveView when it lets go.

#include "midiedit/MidiView.h"
#include "platform/docview/View.h"

class CMidiConsoleViewProxy : public CView, public CMidiView
{
    DECLARE_DYNCREATE(CMidiConsoleViewProxy)
public:
    CMidiConsoleViewProxy();
    ~CMidiConsoleViewProxy() override;

    CMidi* GetMidi() const override;
    void UpdateView(CView* sender, LPARAM hint, CObject* hintObject) override { OnUpdate(sender, hint, hintObject); }
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC*) override {}

protected:
    // The console deletes the proxy, not its window.
    void PostNcDestroy() override {}
};
