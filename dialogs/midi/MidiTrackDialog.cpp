/*
 * Shows one track's settings and closes through whichever action the user picks. SetTrack has to
 * run before the dialog opens, because OnInitDialog reads m_track to fill in the name and to
 * decide which buttons work; with no track they are all disabled. OnOK applies the typed name to
 * the track, while OnAddTrack and OnOpenView leave through the base class's OnOK and so skip that
 * rename. After a track is added m_track points to it, which is how the opener learns of it.
 */
#include "dialogs/midi/MidiTrackDialog.h"

#include "app/Velmora4Doc.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midiedit/MidiViewOpener.h"
#include "platform/dlg/ControlMessages.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <string>

BEGIN_MESSAGE_MAP(CMidiTrackDialog, CDialog)
ON_BN_CLICKED(CMidiTrackDialog::kAddTrack, OnAddTrack)
ON_COMMAND_RANGE(CMidiTrackDialog::kPianoRoll, CMidiTrackDialog::kEventList, OnOpenView)
ON_CONTROL(EN_CHANGE, CMidiTrackDialog::kTranspose, OnTransposeChange)
ON_NOTIFY(UDN_DELTAPOS, CMidiTrackDialog::kTransposeSpin, OnTransposeSpin)
END_MESSAGE_MAP()

CMidiTrackDialog::CMidiTrackDialog(CWnd* pParent) : CDialog(IDD, pParent) {}

CString CMidiTrackDialog::typedName() const
{
    CString name;
    GetDlgItemText(kName, name);
    return name;
}

BOOL CMidiTrackDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString name;
    if (m_track)
        m_track->GetName(&name);
    SetDlgItemText(kName, name);
    m_transpose.SetText(*this, "0");
    for (int id : kUnused)
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(FALSE);
    const CMidi* song = m_track ? m_track->GetSong() : nullptr;
    if (CWnd* button = GetDlgItem(kPianoRoll))
        button->EnableWindow(m_track && !m_track->IsFixed());
    if (CWnd* button = GetDlgItem(kEventList))
        button->EnableWindow(m_track != nullptr);
    if (CWnd* button = GetDlgItem(kAddTrack))
        button->EnableWindow(song && song->AreTracksSplit());
    return TRUE;
}

void CMidiTrackDialog::OnOK()
{
    if (m_track) {
        CString name;
        m_track->GetName(&name);
        const CString typed = typedName();
        // The undo transaction is fetched only when the name differs, so closing with OK on an
        // unchanged name records nothing.
        if (typed != name)
            m_track->SetName(m_track->GetSong()->GetUndoTransaction(), typed);
    }
    CDialog::OnOK();
}

void CMidiTrackDialog::OnAddTrack()
{
    CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    if (!part)
        return;
    // The track count serves as the insert position: in a part of 3 tracks (0 to 2) the new one
    // goes in at 3, after the last.
    CMidiTrack* added =
        AddMidiTrack(part->GetSong()->GetUndoTransaction(), part, part->GetTrackCount(), typedName());
    if (!added)
        return;
    m_track = added;
    CDialog::OnOK();
}

void CMidiTrackDialog::OnOpenView(UINT id)
{
    // Without a track, or when the song's document is not a CVelmora4Doc, the cast yields null and
    // the dialog stays open.
    auto* document = dynamic_cast<CVelmora4Doc*>(m_track ? m_track->GetSong()->GetDocument() : nullptr);
    if (!document)
        return;
    document->OpenMidiView(id == kPianoRoll ? CMidiViewOpener::kPianoRoll : CMidiViewOpener::kEventList,
                           m_track->GetPart(), m_track);
    CDialog::OnOK();
}

void CMidiTrackDialog::OnTransposeSpin(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* change = reinterpret_cast<NMUPDOWN*>(pNMHDR);
    const CString& text = m_transpose.GetText();
    const int value = CEditGuard::IsSignedSmall(text) ? std::stoi(text.str()) : 0;
    // One click moves by one whatever the size of iDelta, and the value stops at -64 and 64. The
    // result of 1 tells the spin control not to move its own position.
    m_transpose.SetText(*this, CString(std::to_string(std::clamp(value + (change->iDelta > 0 ? 1 : -1), -64, 64)).c_str()));
    *pResult = 1;
}
