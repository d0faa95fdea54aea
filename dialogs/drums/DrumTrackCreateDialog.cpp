/*
 * Collects the percussion notes of a measure range into a named drum pattern and saves it.
 * OnInitDialog fills the controls and sets m_ready last; after that each change of track, first
 * measure or length passes through updateRanges, which reads the fields, limits them and writes
 * them back. OnOK applies the same limits once more, then walks the notes from the range's first
 * tick to its last. One part supplies the measure grid for the whole walk, even when notes of all
 * tracks are taken.
 */
#include "dialogs/drums/DrumTrackCreateDialog.h"

#include "dialogs/DlgItemNumber.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiFlatIterator.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackIterator.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/wnd/WindowMessageMap.h"
#include "score/records/DrumPattern.h"

#include <algorithm>
#include <memory>

namespace {

constexpr UINT IDS_ALL = 61478;
constexpr UINT IDS_NAME_MISSING = 61479;
constexpr UINT IDS_STYLE_EXISTS = 61480;
constexpr UINT IDS_NO_DRUM_EVENTS = 61481;
constexpr int kStyleCount = 24;

} // namespace

BEGIN_MESSAGE_MAP(CDrumTrackCreateDialog, CDialog)
ON_CONTROL(EN_CHANGE, CDrumTrackCreateDialog::kFirst, OnRangeChange)
ON_CONTROL(EN_CHANGE, CDrumTrackCreateDialog::kLength, OnRangeChange)
ON_CONTROL(CBN_SELCHANGE, CDrumTrackCreateDialog::kTrack, OnRangeChange)
END_MESSAGE_MAP()

CDrumTrackCreateDialog::CDrumTrackCreateDialog(CMidi* song, CWnd* parent) : CDialog(IDD, parent), m_song(song)
{
}

BOOL CDrumTrackCreateDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(kName, m_name);
    if (!m_song)
        return TRUE;
    // Each entry carries its track pointer as item data and the "all" entry carries 0, so
    // selectedTrack returns null for "all" just as it does for no selection.
    if (auto* tracks = dynamic_cast<CComboBox*>(GetDlgItem(kTrack))) {
        for (int p = 0; p < m_song->GetPartCount(); ++p)
            for (int t = 0; t < m_song->GetPart(p)->GetTrackCount(); ++t) {
                CMidiTrack* track = m_song->GetPart(p)->GetTrack(t);
                CString text;
                track->GetDisplayName(&text, false);
                tracks->SetItemData(tracks->AddString(text), DWORD_PTR(track));
            }
        CString all;
        all.LoadString(IDS_ALL);
        const int item = tracks->AddString(all);
        tracks->SetItemData(item, 0);
        tracks->SetCurSel(item);
    }
    if (auto* styles = dynamic_cast<CComboBox*>(GetDlgItem(kStyle))) {
        for (int i = 0; i < kStyleCount; ++i)
            styles->SetItemData(styles->AddString(GetDrumStyleName(i)), DWORD_PTR(i));
        // An m_style outside 0 to 23 is pulled to the nearer end, so 30 selects entry 23.
        styles->SetCurSel(std::clamp(m_style, 0, kStyleCount - 1));
    }
    for (const auto& [spin, edit] : {std::pair{kFirstSpin, kFirst}, std::pair{kLengthSpin, kLength}})
        if (auto* control = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(spin)))
            control->SetBuddy(GetDlgItem(edit));
    // The fields must hold the starting values before updateRanges runs, because it reads them
    // back into m_first and m_length.
    SetDlgItemNumber(*this, kFirst, m_first, m_updating);
    SetDlgItemNumber(*this, kLength, m_length, m_updating);
    updateRanges();
    // Set last, so that change messages sent while the controls are being filled are dropped by
    // OnRangeChange.
    m_ready = true;
    return TRUE;
}

CMidiTrack* CDrumTrackCreateDialog::selectedTrack() const
{
    const auto* tracks = dynamic_cast<const CComboBox*>(GetDlgItem(kTrack));
    const int item = tracks ? tracks->GetCurSel() : -1;
    return item >= 0 ? reinterpret_cast<CMidiTrack*>(tracks->GetItemData(item)) : nullptr;
}

void CDrumTrackCreateDialog::updateRanges()
{
    if (!m_song)
        return;
    // No track means the whole song, whose own measure count is then the limit.
    const CMidiTrack* track = selectedTrack();
    const int count = track ? track->GetPart()->GetSystemCount() : m_song->GetMeasureCount();
    // The first measure is read before the length, whose limit depends on it: with 32 measures and
    // a first of 30, the length can be 3 at most.
    m_first = GetDlgItemNumber(*this, kFirst, 1, std::max(count, 1));
    // The range ends at the song's end.
    m_length = GetDlgItemNumber(*this, kLength, 1, std::max(count - m_first + 1, 1));
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(kFirstSpin)))
        spin->SetRange32(1, std::max(count, 1));
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(kLengthSpin)))
        spin->SetRange32(1, std::max(count - m_first + 1, 1));
    // Writing the limited values back raises change messages again; m_updating lets OnRangeChange
    // tell them from the user's typing.
    SetDlgItemNumber(*this, kFirst, m_first, m_updating);
    SetDlgItemNumber(*this, kLength, m_length, m_updating);
}

void CDrumTrackCreateDialog::OnRangeChange()
{
    if (m_ready && !m_updating)
        updateRanges();
}

void CDrumTrackCreateDialog::OnOK()
{
    // Without a song there is nothing to take notes from.
    if (!m_song || m_song->GetPartCount() == 0)
        return;
    // Takes the fields as they stand now, so the range below is within the limits whatever was
    // typed last.
    updateRanges();
    GetDlgItemText(kName, m_name);
    if (m_name.IsEmpty()) {
        AfxMessageBox(IDS_NAME_MISSING, MB_OK | MB_ICONSTOP);
        return;
    }
    CDrumPattern pattern;
    pattern.SetName(m_name);
    // Any answer but Yes returns to the open dialog, where another name can be entered.
    if (pattern.Exists() && AfxMessageBox(IDS_STYLE_EXISTS, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CMidiTrack* track = selectedTrack();
    // With all tracks chosen, the first part stands in as the source of measure numbers and ticks.
    CMidiPart* part = track ? track->GetPart() : m_song->GetPart(0);
    const int systems = part->GetSystemCount();
    // A first measure past the part's end is an empty range.
    if (m_first - 1 >= systems) {
        AfxMessageBox(IDS_NO_DRUM_EVENTS, MB_OK | MB_ICONSTOP);
        return;
    }
    CMidiSystem* first = part->GetSystem(m_first - 1);
    // A first measure of 5 and a length of 4 give index 7, the eighth measure. The cap is needed
    // because the song's measure count can exceed this part's.
    CMidiSystem* last = part->GetSystem(std::min(m_first - 1 + m_length - 1, systems - 1));
    const int startTick = first->GetStartTick();
    const int endTick = last->GetEndTime();
    const int base = part->GetFirstBarOfSystem(first);
    if (const auto* styles = dynamic_cast<const CComboBox*>(GetDlgItem(kStyle));
        styles && styles->GetCurSel() >= 0) {
        m_style = int(styles->GetItemData(styles->GetCurSel()));
        pattern.category = std::uint8_t(m_style);
    }
    // The beats come from the first measure of the range alone, and are at least 1.
    pattern.beats = std::uint16_t(std::max(first->GetNumerator(), 1));
    std::unique_ptr<IMidiIterator> walk;
    if (track)
        walk = std::make_unique<CMidiTrackIterator>(true, track, nullptr, false);
    else
        walk = std::make_unique<CMidiFlatIterator>(true, m_song, false);
    walk->Start(0, startTick);
    while (walk->Next()) {
        const int time = walk->GetTime(0);
        // Notes at the end tick already belong to the next measure. Stopping here relies on the
        // walk delivering events in time order.
        if (time >= endTick)
            break;
        const auto* note = dynamic_cast<const CMidiNote*>(walk->GetCursor().GetEvent());
        // A tie is taken once, from its first note.
        if (!note || note->GetTiePrev() || !note->GetInstrument() || !note->GetInstrument()->IsPercussion())
            continue;
        // A note of another part has a system of its own; the one at the same time in the chosen
        // part replaces it, so that all positions are counted on one grid.
        CMidiSystem* system = note->GetMeasure() ? note->GetMeasure()->GetSystem() : nullptr;
        if (!system || note->GetMeasure()->GetPart() != part)
            system = part->FindSystemAt(time, false);
        if (!system)
            continue;
        CDrumPatternEvent event;
        // Measures count from the start of the range: first bar 12 with a base of 9 is stored as
        // 3. The lower limit keeps a negative difference from wrapping round in the unsigned
        // field.
        event.measure = std::uint16_t(std::max(part->GetFirstBarOfSystem(system) - base, 0));
        // The duration covers the whole tie, since the tied notes that follow were skipped above.
        event.SetFromTicks(time - system->GetStartTick(), note->GetTiedDuration(0),
                           system->GetMeasureLength(), system->GetNumerator());
        event.key = std::uint8_t(note->GetKey());
        event.velocity = std::uint8_t(note->GetVelocity());
        pattern.AddEvent(event);
    }
    // The events reach only as far as the last measure with a note, so the chosen length is passed
    // too, for a range that ends in rests.
    pattern.ExtendMeasures(m_length);
    if (!pattern.HasEvents()) {
        AfxMessageBox(IDS_NO_DRUM_EVENTS, MB_OK | MB_ICONSTOP);
        return;
    }
    // A style that cannot be written ends the dialog all the same.
    pattern.Save();
    CDialog::OnOK();
}
