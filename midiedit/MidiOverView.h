#pragma once
// CMidiOverView: the overview of a MIDI song, one row per track with a box per measure, filled where the
// measure holds events.

#include "midiedit/MidiView.h"
#include "platform/docview/ScrollView.h"

class CVelmora4Doc;

class CMidiOverView : public CScrollView, public CMidiView
{
    DECLARE_DYNCREATE(CMidiOverView)
public:
    CVelmora4Doc* GetDocument() const;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnMidiUpdate(void* sender, DWORD code, CHint* hint) override;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

private:
    CSize extent() const;
};
