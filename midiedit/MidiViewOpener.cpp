/*
 * Turns a view command into a call of the document's OpenMidiView, asking the user through the
 * new-view dialog unless nothing is left to choose. The template table starts empty; its reader
 * and its writer share one check, so that a kind out of range or the overview reads as null and is
 * ignored on writing.
 */
#include "midiedit/MidiViewOpener.h"

#include "app/Velmora4Doc.h"
#include "midi/Midi.h"
#include "midiedit/MidiNewView.h"
#include "platform/docview/WinApp.h"

namespace {

CDocTemplate* g_viewTemplates[4] = {};

bool isTemplateKind(int kind)
{
    return kind >= 0 && kind < 4 && kind != CMidiViewOpener::kOverview;
}
} // namespace

CDocTemplate* CMidiViewOpener::GetViewTemplate(int kind)
{
    return isTemplateKind(kind) ? g_viewTemplates[kind] : nullptr;
}

void CMidiViewOpener::SetViewTemplate(int kind, CDocTemplate* viewTemplate)
{
    if (isTemplateKind(kind))
        g_viewTemplates[kind] = viewTemplate;
}

void CMidiViewOpener::RunNewViewCommand(CVelmora4Doc* document, unsigned command)
{
    CMidi* song = document ? document->GetMidi() : nullptr;
    if (!song)
        return;
    CMidiNewView dialog(document, AfxGetMainWnd());
    // A command matched by no branch leaves the dialog with its own initial kind.
    if (command == ID_PIANO_ROLL_VIEW)
        dialog.SetKind(kPianoRoll);
    else if (command == ID_EVENT_LIST_VIEW)
        dialog.SetKind(kEventList);
    else if (command == ID_OVERVIEW && song->GetPartCount() <= 1) {
        document->OpenMidiView(kOverview, nullptr, nullptr);
        return;
    }
    if (dialog.DoModal() == IDOK)
        document->OpenMidiView(dialog.GetKind(), nullptr, dialog.GetChosenTrack());
}
