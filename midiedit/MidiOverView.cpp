#include "midiedit/MidiOverView.h"

#include "app/AppIds.h"
#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CMidiOverView, CScrollView)

BEGIN_MESSAGE_MAP(CMidiOverView, CScrollView)
ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

constexpr int kNameWidth = 200;
constexpr int kRowHeight = 24;
constexpr int kBoxWidth = 24;
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kFrame = RGB(96, 96, 96);
constexpr COLORREF kFilled = RGB(70, 110, 170);

template <class Visit> void forEachTrack(const CMidi* song, Visit visit)
{
    if (!song)
        return;
    int row = 0;
    for (int p = 0; p < song->GetPartCount(); ++p)
        if (CMidiPart* part = song->GetPart(p))
            for (int t = 0; t < part->GetTrackCount(); ++t)
                if (CMidiTrack* track = part->GetTrack(t))
                    visit(*track, row++);
}

} // namespace

CVelmora4Doc* CMidiOverView::GetDocument() const
{
    return dynamic_cast<CVelmora4Doc*>(m_pDocument);
}

CSize CMidiOverView::extent() const
{
    const CVelmora4Doc* doc = GetDocument();
    const CMidi* song = doc ? doc->GetMidi() : nullptr;
    int rows = 0, measures = 0;
    forEachTrack(song, [&](const CMidiTrack& track, int) {
        ++rows;
        measures = std::max(measures, track.GetMeasureCount());
    });
    return CSize(kNameWidth + (measures + 1) * kBoxWidth, (rows + 1) * kRowHeight);
}

int CMidiOverView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CScrollView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // A MIDI file opened for conversion asks for the conversion once its song is shown.
    CVelmora4App* app = GetVelmoraApp();
    if (app && (app->GetActionFlags() & ACTION_MIDI_TO_SCORE_AFTER_OPEN)) {
        app->ClearActionFlag(ACTION_MIDI_TO_SCORE_AFTER_OPEN);
        PostMessage(WM_COMMAND, CVelmora4Doc::kCommandConvertMidiToScore, 0);
    }
    return 0;
}

void CMidiOverView::OnInitialUpdate()
{
    SetScrollSizes(MM_TEXT, extent());
    CScrollView::OnInitialUpdate();
}

void CMidiOverView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (bActivate)
        CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewMidi, false);
}

void CMidiOverView::OnMidiUpdate(void*, DWORD, CHint*)
{
    SetScrollSizes(MM_TEXT, extent());
    Invalidate();
}

void CMidiOverView::OnDraw(CDC* pDC)
{
    const CSize size = extent();
    pDC->FillSolidRect(0, 0, std::max(size.cx, 4000), std::max(size.cy, 4000), kBackground);
    const CVelmora4Doc* doc = GetDocument();
    CPen frame(PS_SOLID, 1, kFrame);
    CPen* oldPen = pDC->SelectObject(&frame);
    pDC->SetBkMode(TRANSPARENT);
    forEachTrack(doc ? doc->GetMidi() : nullptr, [&](const CMidiTrack& track, int row) {
        const int top = (row + 1) * kRowHeight;
        CString name;
        track.GetDisplayName(&name, false);
        pDC->TextOut(6, top + 4, name);
        int x = kNameWidth;
        for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = track.GetNextMeasure(m), x += kBoxWidth) {
            if (!m->GetEvents().empty())
                pDC->FillSolidRect(x + 1, top + 3, kBoxWidth - 2, kRowHeight - 6, kFilled);
            pDC->MoveTo(x, top + 2);
            pDC->LineTo(x, top + kRowHeight - 2);
        }
        pDC->MoveTo(kNameWidth, top + kRowHeight - 1);
        pDC->LineTo(x, top + kRowHeight - 1);
    });
    pDC->SelectObject(oldPen);
}
