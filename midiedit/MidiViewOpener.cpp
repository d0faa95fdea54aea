#include "midiedit/MidiViewOpener.h"

#include "app/Velmora4Doc.h"
#include "midi/Midi.h"
#include "midi/MidiTrack.h"
#include "midiedit/MidiNewView.h"
#include "midiedit/MidiOverView.h"
#include "midiedit/MidiPerPartView.h"
#include "midiedit/MidiView.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/WinApp.h"

namespace {
enum : unsigned { ID_PIANO_ROLL_VIEW = 33131, ID_EVENT_LIST_VIEW = 33132, ID_OVERVIEW = 33133 };

// The application's template whose windows show the overview.
CDocTemplate* midiTemplate()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;)
        if (CDocTemplate* candidate = app->GetNextDocTemplate(pos);
            candidate && candidate->m_pViewClass == RUNTIME_CLASS(CMidiOverView))
            return candidate;
    return nullptr;
}
} // namespace

CView* CMidiViewOpener::OpenMidiView(CVelmora4Doc* document, int kind, CMidiPart* part, CMidiTrack* track)
{
    CDocTemplate* midi = midiTemplate();
    if (kind != kOverview || !document || !document->GetMidi() || !midi)
        return nullptr;
    CFrameWnd* frame = midi->CreateNewFrame(document, nullptr);
    if (!frame)
        return nullptr;
    midi->InitialUpdateFrame(frame, document, TRUE);
    CView* view = frame->GetActiveView();
    if (!view)
        view = dynamic_cast<CView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    InitMidiView(document, view, part, track);
    return view;
}

void CMidiViewOpener::InitMidiView(CVelmora4Doc* document, CView* view, CMidiPart* part, CMidiTrack* track)
{
    CMidi* song = document ? document->GetMidi() : nullptr;
    if (auto* perPart = dynamic_cast<CMidiPerPartView*>(view)) {
        if (!part && track)
            part = track->GetPart();
        if (!part && song)
            part = song->GetPart(0);
        perPart->SetPart(part);
    }
    if (auto* midiView = dynamic_cast<CMidiView*>(view))
        midiView->UpdateView(nullptr, 0, nullptr);
}

void CMidiViewOpener::RunNewViewCommand(CVelmora4Doc* document, unsigned command)
{
    CMidi* song = document ? document->GetMidi() : nullptr;
    if (!song)
        return;
    CMidiNewView dialog(document, AfxGetMainWnd());
    if (command == ID_PIANO_ROLL_VIEW)
        dialog.SetKind(kPianoRoll);
    else if (command == ID_EVENT_LIST_VIEW)
        dialog.SetKind(kEventList);
    else if (command == ID_OVERVIEW && song->GetPartCount() <= 1) {
        OpenMidiView(document, kOverview, nullptr, nullptr);
        return;
    }
    if (dialog.DoModal() == IDOK)
        OpenMidiView(document, dialog.GetKind(), nullptr, dialog.GetChosenTrack());
}
