/*
 * Fills a list with the tracks or parts that suit the chosen kind of view and keeps the user's
 * choice in plain members, which outlive the controls. Each change of kind runs the same path:
 * read the controls, pick a default track for the kind, then rebuild the list around it. The list
 * rows carry track pointers as item data, so a selection turns straight back into a track.
 */
#include "midiedit/MidiNewView.h"

#include "app/Velmora4Doc.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "platform/dlg/ControlMessages.h"
#include "platform/dlg/DataExchange.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CMidiNewView, CDialog)
ON_CONTROL(CBN_SELCHANGE, CMidiNewView::IDC_KIND, OnKindChanged)
END_MESSAGE_MAP()

CMidiNewView::CMidiNewView(CVelmora4Doc* document, CWnd* parent)
    : CDialog(IDD, parent), m_song(document ? document->GetMidi() : nullptr)
{
}

void CMidiNewView::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_KIND, m_kindBox);
    DDX_Control(pDX, IDC_ITEMS, m_items);
}

void CMidiNewView::readControls()
{
    // No selection in the box reads as -1 and is taken as kind 0.
    m_kind = std::max(m_kindBox.GetCurSel(), 0);
    m_selection = m_items.GetCurSel();
    if (m_selection >= 0)
        m_chosen = reinterpret_cast<CMidiTrack*>(m_items.GetItemData(m_selection));
}

CMidiTrack* CMidiNewView::firstTrackForKind() const
{
    if (!m_song)
        return nullptr;
    // Kind 0 passes over fixed tracks; the other kinds take the very first track.
    for (CMidiTrack* track = m_song->GetFirstTrack(); track; track = m_song->GetNextTrack(track))
        if (m_kind != 0 || !track->IsFixed())
            return track;
    return nullptr;
}

void CMidiNewView::fillList()
{
    m_items.SetRedraw(FALSE);
    m_items.ResetContent();
    m_selection = -1;
    auto add = [this](const CString& text, CMidiTrack* track) {
        const int index = m_items.AddString(text);
        m_items.SetItemData(index, reinterpret_cast<DWORD_PTR>(track));
        if (track == m_chosen)
            m_selection = index;
    };
    const int parts = m_song ? m_song->GetPartCount() : 0;
    for (int p = 0; p < parts; ++p) {
        const CMidiPart* part = m_song->GetPart(p);
        if (!part || part->GetTrackCount() < 1)
            continue;
        if (m_kind == kOverview) {
            add(part->GetTitle(false), part->GetTrack(0));
            continue;
        }
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (!track)
                continue;
            // A part's own first track is offered in the first part only, and not for the piano roll
            // while the song hides first tracks.
            if (track->IsFixed() && (p != 0 || (m_kind == 0 && m_song->AreTracksSplit())))
                continue;
            CString title;
            track->GetDisplayName(&title, false);
            add(title, track);
        }
    }
    m_items.SetRedraw(TRUE);
    // When the chosen track has no row, the first row stands in and m_chosen follows it below, so
    // that highlight and result agree. An empty list leaves m_chosen as it was.
    if (m_selection < 0 && m_items.GetCount() > 0)
        m_selection = 0;
    m_items.SetCurSel(m_selection);
    m_kindBox.SetCurSel(m_kind);
    if (m_selection >= 0)
        m_chosen = reinterpret_cast<CMidiTrack*>(m_items.GetItemData(m_selection));
    m_items.EnableWindow(m_kind != kKaraoke);
}

BOOL CMidiNewView::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_kindBox.SetCurSel(m_kind);
    readControls();
    // The list is still empty here, so the default comes from the song.
    m_chosen = firstTrackForKind();
    fillList();
    return TRUE;
}

void CMidiNewView::OnKindChanged()
{
    readControls();
    m_chosen = firstTrackForKind();
    fillList();
}

void CMidiNewView::OnOK()
{
    // Read while the controls still exist, since the base call ends the dialog.
    readControls();
    CDialog::OnOK();
}
