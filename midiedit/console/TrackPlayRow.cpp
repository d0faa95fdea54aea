/*
 * Creates the child windows of one console row, fills their lists and copies the state of a track
 * and its instrument into them. A row enters a shared linked list when constructed and leaves it
 * when destroyed; Create must come between construction and the first Refresh, since Refresh
 * writes to the windows. State flows one way here, from song objects to controls. The static
 * refreshes walk the shared list and pass a range of columns to each row that sharesChannel
 * accepts, so a change to one instrument can show in several rows.
 */
#include "midiedit/console/TrackPlayRow.h"

#include "app/Velmora4App.h"
#include "midi/InstrumentNames.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midiedit/InstrumentColor.h"
#include "midiedit/console/ConsoleConstants.h"
#include "midiedit/console/MCBitmapCache.h"
#include "platform/wnd/SystemMetrics.h"
#include "playback/MidiChannelRouter.h"

#include <algorithm>

// Head of an intrusive list linked through m_next and m_prev. The list owns nothing: rows add and
// remove themselves.
CTrackPlayRow* CTrackPlayRow::s_first = nullptr;

namespace {

constexpr int kComboList = 3; // a drop-down list
constexpr UINT kLockPicture = 20815, kLockPushed = 20814, kLockMask = 20813;

// The format must hold exactly one int conversion: "%2d" with 5 gives " 5", "%d" gives "5".
CString number(const char* format, int value)
{
    CString text;
    text.Format(format, value);
    return text;
}

} // namespace

// Keeps bare pointers, so song, track and instrument must outlive the row. Ids come in blocks of
// 16: row 2 starts at 21232, and its kVolume control (column 11) has 21243. The body puts the row
// at the front of the list, where RefreshRows can reach it even before Create has made its
// windows.
CTrackPlayRow::CTrackPlayRow(CMidi* song, CMidiTrack* track, CMidiInstrument* instrument, int rowIndex)
    : m_song(song), m_track(track), m_instrument(instrument), m_rowIndex(rowIndex),
      m_idBase(kFirstId + static_cast<UINT>(kColumns * rowIndex))
{
    m_next = s_first;
    if (s_first)
        s_first->m_prev = this;
    s_first = this;
}

// Unlinks the row before destroying windows, so a refresh walking the list can't reach a row that
// is half gone. A row without m_prev is the head, and then s_first moves on to the next row.
CTrackPlayRow::~CTrackPlayRow()
{
    if (m_prev)
        m_prev->m_next = m_next;
    else if (s_first == this)
        s_first = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    // Controls without a window are skipped: a row gets either the instrument combo or the name
    // edit, and a Create that failed midway leaves later ones unmade.
    for (int column = kColumns - 1; column >= 0; --column)
        if (CWnd* control = GetControl(column); control && control->GetSafeHwnd())
            control->DestroyWindow();
    // Not in GetControl's table, so the loop above doesn't reach it.
    if (m_deviceSource.GetSafeHwnd())
        m_deviceSource.DestroyWindow();
}

void CTrackPlayRow::Offset(int dx, int dy)
{
    // The rectangle moves even if no control has a window, which keeps GetRect in step with the
    // scroll position.
    m_rect.OffsetRect(dx, dy);
    for (int column = 0; column < kColumns; ++column) {
        CWnd* control = GetControl(column);
        CWnd* panel = control->GetSafeHwnd() ? control->GetParent() : nullptr;
        if (!panel)
            continue;
        // GetWindowRect answers in screen coordinates while MoveWindow on a child expects the
        // parent's client coordinates, hence the conversion before the shift. The hidden
        // m_deviceSource isn't in the table and stays where it was created.
        CRect place;
        control->GetWindowRect(&place);
        panel->ScreenToClient(&place);
        place.OffsetRect(dx, dy);
        control->MoveWindow(&place);
    }
}

CWnd* CTrackPlayRow::GetControl(int column) const
{
    // The order must match the Column enum exactly, because the enum value is the index; a column
    // added there needs its entry at the same place here. The casts let a const method hand out
    // controls the caller can change.
    CWnd* const controls[kColumns] = {const_cast<CStatic*>(&m_number),
                                      const_cast<CChanBox*>(&m_channelBox),
                                      const_cast<CStatic*>(&m_name),
                                      const_cast<CEdit*>(&m_nameEdit),
                                      const_cast<CMCComboBox*>(&m_instrumentCombo),
                                      const_cast<CMCComboBox*>(&m_channel),
                                      const_cast<CMCComboBox*>(&m_device),
                                      const_cast<CMCCheckBox*>(&m_fixed),
                                      const_cast<CMCComboBox*>(&m_program),
                                      const_cast<CMCCheckBox*>(&m_mute),
                                      const_cast<CMCCheckBox*>(&m_solo),
                                      const_cast<CMCScrollBar*>(&m_volume),
                                      const_cast<CStatic*>(&m_volumeText),
                                      const_cast<CMCScrollBar*>(&m_pan),
                                      const_cast<CStatic*>(&m_panText),
                                      const_cast<CMCComboBox*>(&m_transposition)};
    return column >= 0 && column < kColumns ? controls[column] : nullptr;
}

// Expects one of the five combo columns; any other value falls through to the transposition combo
// instead of failing.
CMCComboBox& CTrackPlayRow::Combo(int column)
{
    switch (column) {
    case kInstrument:
        return m_instrumentCombo;
    case kChannel:
        return m_channel;
    case kDevice:
        return m_device;
    case kProgram:
        return m_program;
    default:
        return m_transposition;
    }
}

// Whether the song has a score decides the row's form: with one, the name is a visible text and
// the instrument a combo; without one, an edit holds the name and the fixed box is hidden. On
// failure it returns false at once, and the windows made so far are left to the destructor.
bool CTrackPlayRow::Create(CWnd* panel, const ColumnTable& columns, int top, int height)
{
    const bool withScore = m_song->GetScore() != nullptr;
    m_rect = CRect(0, top, columns[kTransposition].x + columns[kTransposition].width, top + height);
    // Centres a control vertically in the row. In a row 24 high, a text is 20 high and starts 2
    // pixels down; a combo is 24 * 2 / 3 + 2 = 18 high and starts 3 down.
    const auto place = [&](int column, int controlHeight) {
        const int y = top + (height - controlHeight) / 2;
        return CRect(columns[column].x, y, columns[column].x + columns[column].width, y + controlHeight);
    };
    const auto id = [this](int column) { return m_idBase + static_cast<UINT>(column); };
    const int text = std::max(8, height - 4);
    const int combo = std::max(8, height * 2 / 3 + 2);
    // The chain stops at the first control that can't be created. The hidden device source takes
    // half the device column's id, 10603 in row 0, so that it doesn't share an id with the visible
    // device combo.
    bool ok =
        m_number.Create("", WS_CHILD | WS_VISIBLE, place(kNumber, text), panel, id(kNumber)) &&
        m_channelBox.Create(-1, RGB(0, 0, 0), place(kChannelBox, text), panel, id(kChannelBox)) &&
        m_name.Create("", WS_CHILD | (withScore ? WS_VISIBLE : 0), place(kName, text), panel, id(kName)) &&
        m_channel.Create(kComboList, place(kChannel, combo), panel, id(kChannel)) &&
        m_deviceSource.Create(CBS_DROPDOWNLIST, place(kDevice, combo), panel, id(kDevice) / 2) &&
        m_device.Create(kComboList, place(kDevice, combo), panel, id(kDevice)) &&
        m_fixed.Create("", WS_VISIBLE, place(kFixed, text), panel, id(kFixed)) &&
        m_program.Create(kComboList, place(kProgram, combo), panel, id(kProgram)) &&
        m_mute.Create("", WS_VISIBLE, place(kMute, text), panel, id(kMute)) &&
        m_solo.Create("", WS_VISIBLE, place(kSolo, text), panel, id(kSolo)) &&
        m_volume.Create(WS_VISIBLE, place(kVolume, text), panel, id(kVolume)) &&
        m_volumeText.Create("", WS_CHILD | WS_VISIBLE, place(kVolumeText, text), panel, id(kVolumeText)) &&
        m_pan.Create(WS_VISIBLE, place(kPan, text), panel, id(kPan)) &&
        m_panText.Create("", WS_CHILD | WS_VISIBLE, place(kPanText, text), panel, id(kPanText)) &&
        m_transposition.Create(kComboList, place(kTransposition, combo), panel, id(kTransposition));
    if (ok && withScore)
        ok = m_instrumentCombo.Create(2, place(kInstrument, combo), panel, id(kInstrument));
    if (ok && !withScore)
        ok = m_nameEdit.Create(WS_CHILD | WS_VISIBLE, place(kNameEdit, text), panel, id(kNameEdit));
    if (!ok)
        return false;
    // Hidden rather than left out, so Refresh can set its check without a special case.
    if (!withScore)
        m_fixed.ShowWindow(SW_HIDE);
    CMCBitmapCache::Instance().ShowCursorOver(&m_channelBox, CMCComboBox::kHandCursor);
    for (CMCCheckBox* box : {&m_fixed, &m_mute, &m_solo}) {
        box->SetBitmaps(kLockPicture, kLockPushed);
        box->SetMaskBitmap(kLockMask);
    }
    // The slider pictures are sized to the client area, so the bar's window must exist first. Both
    // values run over the 0 to 127 of MIDI data bytes.
    for (CMCScrollBar* bar : {&m_volume, &m_pan}) {
        CRect client;
        bar->GetClientRect(&client);
        bar->SetBitmaps(kConsoleSliderTrack, kConsoleSliderThumb, 0, 0, client.Width(), client.Height(),
                        kConsoleSliderTrackMask, kConsoleSliderThumbMask);
        bar->SetBackground(GetSysColor(COLOR_BTNFACE));
        bar->SetRange(0, 127);
    }
    // Entries are in channel order, so the list index is the zero-based channel that Refresh
    // selects: channel 10 is entry 9.
    for (int channel = 1; channel <= 16; ++channel)
        m_channel.AddString(number("%2d", channel));
    // FillDeviceCombo fills the plain combo, and each entry is copied with its item data, which
    // Refresh compares with the instrument's port. The data is set at the index AddString returns,
    // wherever the entry landed. Without a router the list stays empty.
    if (CMidiChannelRouter* router = GetMidiChannelRouter()) {
        FillDeviceCombo(*router, router->GetOutputMask(), &m_deviceSource, 1, false);
        for (int i = 0; i < m_deviceSource.GetCount(); ++i) {
            CString name;
            m_deviceSource.GetLBText(i, name);
            m_device.SetItemData(m_device.AddString(name), m_deviceSource.GetItemData(i));
        }
    }
    m_deviceSource.ShowWindow(SW_HIDE);
    // Highest value first, so entry 0 is +kMaxTransposition and no transposition is entry
    // kMaxTransposition; Refresh relies on this order.
    for (int value = kMaxTransposition; value >= -kMaxTransposition; --value)
        m_transposition.AddString(number("%d", value));
    // Offers the names of tracks that have a staff, from all parts, leaving out empty names and
    // ones already listed.
    if (withScore)
        for (int p = 0; p < m_song->GetPartCount(); ++p)
            for (int t = 0; t < m_song->GetPart(p)->GetTrackCount(); ++t)
                if (CMidiTrack* other = m_song->GetPart(p)->GetTrack(t); other && other->GetStaff()) {
                    CString name;
                    other->GetName(&name);
                    if (!name.IsEmpty() && m_instrumentCombo.FindStringExact(-1, name) < 0)
                        m_instrumentCombo.AddString(name);
                }
    // Must run before Refresh, which rebuilds the list only when the percussion kind differs from
    // m_programsPercussion. That starts false, so a melodic instrument would otherwise keep an
    // empty list.
    FillProgramList();
    Refresh(0, kColumns - 1);
    // Replaces the unpadded text Refresh has just set with one three places wide: 64 becomes "
    // 64".
    m_volumeText.SetWindowText(number("%3d", m_instrument->GetVolume()));
    return true;
}

// Notes the kind it filled for, so Refresh can tell when the list is out of date. Entries follow
// program order, making the index the program number. Emptying the list drops the selection, so
// the caller has to select again.
void CTrackPlayRow::FillProgramList()
{
    m_programsPercussion = m_instrument->IsPercussion();
    m_program.ResetContent();
    CMidiChannelRouter* router = GetMidiChannelRouter();
    const CMidiDeviceEntry* device =
        router ? router->GetDevice(static_cast<int>(m_instrument->GetPort())) : nullptr;
    // A port beyond the device list has no set-up: its programs take the names of set 0.
    const bool known = device && !device->channelSetups.empty();
    // The device's first channel set-up names the programs for the whole list, whatever channel
    // the instrument uses.
    const int melodicSet = known ? int(device->channelSetups.front().instrumentNames) : 0;
    const int drumSet = known ? int(device->channelSetups.front().drumNames) : 0;
    for (int program = 0; program < 128; ++program)
        m_program.AddString(m_programsPercussion ? GetDrumName(program, drumSet)
                                                 : GetInstrumentName(program, melodicSet));
}

// The range is clamped to the real columns, and a first above last does nothing.
void CTrackPlayRow::Refresh(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, kColumns - 1);
    CMidiInstrument* in = m_instrument;
    for (int column = first; column <= last; ++column) {
        switch (column) {
        // From three parts on, the part's one-based number goes in front: track index 5 in the
        // second part shows as "2:5", but as "5" in a song of two parts.
        case kNumber: {
            const int index = m_track->GetIndex();
            CString text;
            if (m_song->GetPartCount() >= 3)
                text.Format("%d:%d", m_song->IndexOfPart(m_track->GetPart()) + 1, index);
            else
                text.Format("%d", index);
            m_number.SetWindowText(text);
            break;
        }
        case kChannelBox:
            m_channelBox.SetColor(GetInstrumentColor(*in));
            m_channelBox.SetChannel(in->GetVoiceOrChannel());
            break;
        case kName:
        case kNameEdit: {
            // The edit holds the name itself: leaving it unchanged must not rename the track to its
            // numbered display name.
            CString name;
            if (column == kName)
                m_track->GetDisplayName(&name, false);
            else
                m_track->GetName(&name);
            (column == kName ? static_cast<CWnd&>(m_name) : static_cast<CWnd&>(m_nameEdit))
                .SetWindowText(name);
            break;
        }
        case kInstrument:
            // The combo has a window only in a song with a score.
            if (m_instrumentCombo.GetSafeHwnd()) {
                CString name;
                m_track->GetName(&name);
                m_instrumentCombo.SetCurSel(m_instrumentCombo.FindStringExact(-1, name));
            }
            break;
        case kChannel:
            m_channel.SetCurSel(in->GetChannel());
            break;
        // Matched by port, not by list position; if no entry carries the port, the selection stays
        // as it was.
        case kDevice:
            for (int i = 0; i < m_device.GetCount(); ++i)
                if (m_device.GetItemData(i) == in->GetPort())
                    m_device.SetCurSel(i);
            break;
        case kFixed:
            m_fixed.SetCheck(in->IsChannelFixed());
            break;
        case kProgram:
            // A change between melodic and percussion needs other names, and the refill has to
            // come before the selection because it empties the list.
            if (m_programsPercussion != in->IsPercussion())
                FillProgramList();
            m_program.SetCurSel(in->GetEffectiveProgram());
            break;
        case kMute:
            m_mute.SetCheck(in->IsMuted());
            break;
        case kSolo:
            m_solo.SetCheck(in->IsSoloed());
            break;
        case kVolume:
            m_volume.SetPos(in->GetVolume());
            break;
        case kVolumeText:
            m_volumeText.SetWindowText(number("%d", in->GetVolume()));
            break;
        case kPan:
            m_pan.SetPos(in->GetPan());
            break;
        // Shown relative to the centre: 64 reads 0, 0 reads -64 and 127 reads 63.
        case kPanText:
            m_panText.SetWindowText(number("%d", in->GetPan() - 64));
            break;
        // Turns the value into an index of the descending list. A value beyond the limits shows
        // the nearest end entry, while the instrument keeps its own.
        case kTransposition:
            m_transposition.SetCurSel(kMaxTransposition - std::clamp(in->GetTransposition(),
                                                                     -kMaxTransposition, kMaxTransposition));
            break;
        }
    }
}

// Null accepts every row. The row's own instrument is compared first, so it matches whatever
// SharesChannelWith would say.
bool CTrackPlayRow::sharesChannel(const CMidiInstrument* instrument) const
{
    return !instrument || instrument == m_instrument || m_instrument->SharesChannelWith(instrument);
}

// The next pointer is read after Refresh returns, so a refresh must not destroy the row it is
// working on.
void CTrackPlayRow::RefreshRows(const CMidiInstrument* instrument, int first, int last)
{
    for (CTrackPlayRow* row = s_first; row; row = row->m_next)
        if (row->sharesChannel(instrument))
            row->Refresh(first, last);
}

// With a null instrument, all rows of the track are refreshed.
void CTrackPlayRow::RefreshTrackRows(const CMidiTrack* track, const CMidiInstrument* instrument, int first,
                                     int last)
{
    for (CTrackPlayRow* row = s_first; row; row = row->m_next)
        if (row->m_track == track && row->sharesChannel(instrument))
            row->Refresh(first, last);
}
