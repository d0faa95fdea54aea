#pragma once
// CMidiScrView: a scrolling MIDI view of a score document's song.

#include "midiedit/MidiView.h"
#include "view/ScrView.h"

class CVelmora4Doc;

class CMidiScrView : public CScrView, public CMidiView
{
    DECLARE_DYNCREATE(CMidiScrView)
public:
    CVelmora4Doc* GetDocument() const;
    CMidi* GetMidi() const override;
    void UpdateView(CView* sender, LPARAM hint, CObject* hintObject) override { OnUpdate(sender, hint, hintObject); }
};
