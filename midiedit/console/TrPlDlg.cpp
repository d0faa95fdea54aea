/*
 * Fills a scrolling panel with one row of controls for each instrument that has notes in a track
 * of the bound song. The template's prototype controls are measured once and give the columns;
 * buildRows then makes the rows, and a control's id less the first id, divided by the column
 * count, gives back its row and column. Notifications and bar scrolls use that to reach the edit
 * methods, which change the instrument, track or staff and then refresh the affected rows. Edits
 * that alter the document also update its views, and several send the new settings out at once
 * while the song plays. Scrolling moves the rows and the console's column headers by the same
 * amount, so all position changes go through scrollTo.
 */
#include "midiedit/console/TrPlDlg.h"

#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiPart.h"
#include "midi/MidiSongHost.h"
#include "midi/MidiTrack.h"
#include "midiedit/InstrumentColor.h"
#include "midiedit/console/ConsoleConstants.h"
#include "midiedit/console/MidiConsole.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/Document.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/MidiChannelRouter.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/records/InstrumentTemplateTable.h"

#include <algorithm>

#include <QWidget>

IMPLEMENT_DYNAMIC(CTrPlDlg, CDialog)

BEGIN_MESSAGE_MAP(CTrPlDlg, CDialog)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr int kVolumeController = 7, kPanController = 10;
// The same id as CMidiConsole::kLock: the button sits on the parent, not on this panel.
constexpr UINT kLockButton = 21033;
constexpr UINT kColorModeSetting = 160;
constexpr DWORD kColorByPart = 2;
// Panel scrolling: 10 pixels a line and 100 a page across; a row a line and five a page down.
constexpr int kLineAcross = 10, kPageAcross = 100, kPageRows = 5;
// "Change staff name".
constexpr UINT kChangeStaffName = 44133;

// Staff instruments first (by voice), then the others by port and channel.
bool comesBefore(const CMidiInstrument* a, const CMidiInstrument* b)
{
    // Two staff instruments of the same voice compare equal, and so do two others with the same
    // port and channel; the stable sort in buildRows then leaves them in the order they came.
    const bool staffA = a->GetStaff() != nullptr, staffB = b->GetStaff() != nullptr;
    if (staffA != staffB)
        return staffA;
    if (staffA)
        return a->GetVoice() < b->GetVoice();
    return std::make_pair(a->GetPort(), a->GetChannel()) < std::make_pair(b->GetPort(), b->GetChannel());
}

// An instrument is silent when muted, or when its list has a solo and it is not soloed itself.
// Without a list only its own mute counts.
bool silent(const CMidiInstrument* instrument)
{
    const CMidiInstrumentList* list = instrument->GetList();
    return instrument->IsMuted() || (list && list->GetSoloInstrument() && !instrument->IsSoloed());
}

} // namespace

// Each channel is held to 0..255, so a light face colour cannot overflow: 250 shifted by 10 gives
// 255, not 260, and 3 shifted by -5 gives 0.
COLORREF CTrPlDlg::ShiftColor(COLORREF color, int amount)
{
    const auto channel = [amount](int value) { return std::clamp(value + amount, 0, 255); };
    return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

// The window must go here, while the rows and brushes still exist and OnDestroy of this class can
// still run; in the base destructor both would be gone.
CTrPlDlg::~CTrPlDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CTrPlDlg::Create(CWnd* parent)
{
    return CDialog::Create(kTemplateId, parent);
}

// Returns null for an index outside the rows, which the callers use as their test for an id that
// belongs to no row.
CTrackPlayRow* CTrPlDlg::GetRow(int index) const
{
    return index >= 0 && index < GetRowCount() ? m_rows[static_cast<size_t>(index)].get() : nullptr;
}

int CTrPlDlg::GetBand(int row) const
{
    return row >= 0 && row < static_cast<int>(m_bands.size()) ? m_bands[static_cast<size_t>(row)] : 0;
}

BOOL CTrPlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The console gives the panel its client area: it is not held to its template's size.
    widget()->setMinimumSize(0, 0);
    // Both limits are lifted before the rows are built, so the console can make the panel smaller
    // or larger than the template.
    widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    m_bandBrush[0].CreateSolidBrush(ShiftColor(face, 10));
    m_bandBrush[1].CreateSolidBrush(ShiftColor(face, -5));
    for (int column = 0; column < CTrackPlayRow::kColumns; ++column)
        if (CWnd* prototype = GetDlgItem(static_cast<int>(CTrackPlayRow::kFirstId) + column)) {
            // The prototype's place comes in screen coordinates and is turned into client ones. A
            // row is a quarter higher than its control: a height of 20 gives rows of 25. Row
            // height and top are overwritten by each prototype found, so the last one decides.
            CRect rect;
            prototype->GetWindowRect(&rect);
            ScreenToClient(&rect);
            m_columns[static_cast<size_t>(column)] = {rect.left, rect.Width()};
            m_rowHeight = rect.Height() + rect.Height() / 4;
            m_top = rect.top;
            // The prototypes carry the ids that OnCommand reads as row 0, so they must be gone
            // before buildRows makes the real rows.
            prototype->DestroyWindow();
        }
    // The order matters: buildRows places rows as if nothing were scrolled, and the scroll bars
    // need the number of rows.
    m_scroll[SB_HORZ] = m_scroll[SB_VERT] = 0;
    buildRows();
    updateScrollBars();
    return TRUE;
}

void CTrPlDlg::updateScrollBars()
{
    // Index 0 of both arrays is across and 1 is down, matching SB_HORZ and SB_VERT. With a top of
    // 4 and ten rows of 25 the extent is 254 and nMax 253; in a client 200 high the panel can then
    // scroll 54 pixels, just enough to show the last row.
    CRect client;
    GetClientRect(&client);
    const CTrackPlayRow::ColumnPlace& last = m_columns[CTrackPlayRow::kTransposition];
    const int extent[2] = {last.x + last.width + 2, m_top + GetRowCount() * m_rowHeight};
    const int page[2] = {client.Width(), client.Height()};
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMax = std::max(0, extent[bar] - 1);
        info.nPage = static_cast<UINT>(std::max(0, page[bar]));
        info.nPos = m_scroll[bar];
        SetScrollInfo(bar, &info);
        // A larger window may leave less to scroll: the rows come back as far as needed.
        scrollTo(bar, GetScrollPos(bar));
    }
}

void CTrPlDlg::OnSize(UINT, int, int)
{
    updateScrollBars();
}

void CTrPlDlg::scrollPanel(int bar, UINT code, UINT pos)
{
    const int line = bar == SB_HORZ ? kLineAcross : m_rowHeight;
    const int pageStep = bar == SB_HORZ ? kPageAcross : kPageRows * m_rowHeight;
    int low = 0, high = 0;
    GetScrollRange(bar, &low, &high);
    // The limit is not the end of the range, because the visible page takes up part of it. It is
    // never below the low end, which std::clamp needs.
    const int limit = std::max(low, GetScrollLimit(bar));
    int target = m_scroll[bar];
    switch (code) {
    case SB_LINEUP:
        target -= line;
        break;
    case SB_LINEDOWN:
        target += line;
        break;
    case SB_PAGEUP:
        target -= pageStep;
        break;
    case SB_PAGEDOWN:
        target += pageStep;
        break;
    case SB_THUMBTRACK:
    // A thumb position of 47 across becomes 40. The clamp below may still stop at a limit that is
    // not a whole ten.
    case SB_THUMBPOSITION:
        // Across, the panel moves by whole tens.
        target = bar == SB_HORZ ? static_cast<int>(pos) / kLineAcross * kLineAcross : static_cast<int>(pos);
        break;
    case SB_TOP:
        target = low;
        break;
    case SB_BOTTOM:
        target = limit;
        break;
    // Other codes, such as the end of a scroll, move nothing.
    default:
        return;
    }
    scrollTo(bar, std::clamp(target, low, limit));
}

// Keeps the stored position, the rows, the bar and the headers in step. Going from 0 to 25 gives a
// delta of -25, so the rows move up or left by 25. An unchanged position returns early, without a
// repaint.
void CTrPlDlg::scrollTo(int bar, int pos)
{
    const int delta = m_scroll[bar] - pos;
    if (delta == 0)
        return;
    m_scroll[bar] = pos;
    for (const auto& row : m_rows)
        row->Offset(bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0);
    SetScrollPos(bar, pos);
    Invalidate();
    if (bar == SB_HORZ)
        if (auto* console = dynamic_cast<CMidiConsole*>(GetParent()))
            console->ScrollHeaders(delta);
}

// Starts from empty lists, so it can be called again, but it expects the scroll positions to be
// zero. Rows and bands grow together and must stay the same length, since GetBand is asked with a
// row's index.
void CTrPlDlg::buildRows()
{
    m_rows.clear();
    m_bands.clear();
    if (!m_song)
        return;
    // The band flips before its first use, so the first track shown gets band 0. Tracks without
    // sounding instruments do not flip it, so neighbouring tracks on the panel always differ in
    // shade, while the rows of one track share theirs.
    int band = 1;
    for (int p = 0; p < m_song->GetPartCount(); ++p) {
        CMidiPart* part = m_song->GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (!track)
                continue;
            // The track's list can hold null instruments or ones whose note count is zero; neither
            // gets a row.
            std::vector<CMidiInstrument*> instruments;
            for (const auto& [instrument, count] : track->GetNoteInstruments())
                if (instrument && count > 0)
                    instruments.push_back(instrument);
            std::stable_sort(instruments.begin(), instruments.end(), comesBefore);
            if (!instruments.empty())
                band = 1 - band;
            for (CMidiInstrument* instrument : instruments) {
                // The index is the row's place in m_rows, and the ids are decoded on that
                // assumption. If a row cannot be created, building stops and the rows made so far
                // stay.
                const int index = GetRowCount();
                auto row = std::make_unique<CTrackPlayRow>(m_song, track, instrument, index);
                if (!row->Create(this, m_columns, m_top + index * m_rowHeight, m_rowHeight))
                    return;
                m_rows.push_back(std::move(row));
                m_bands.push_back(band);
            }
        }
    }
}

bool CTrPlDlg::playing() const
{
    return m_song && m_song->IsPlaying();
}

BOOL CTrPlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The id range ends with the last existing row, so other commands reach the base class. With
    // an offset of two times the column count plus 3, the division gives row 2 and the remainder
    // column 3.
    const UINT id = LOWORD(wParam);
    const UINT first = CTrackPlayRow::kFirstId;
    const UINT past = first + static_cast<UINT>(CTrackPlayRow::kColumns * GetRowCount());
    if (id >= first && id < past) {
        OnRowEdit(static_cast<int>(id - first) / CTrackPlayRow::kColumns,
                  static_cast<int>(id - first) % CTrackPlayRow::kColumns, HIWORD(wParam));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// The name edit is applied only when the focus leaves it, the instrument field at each change of
// its text or selection. Notification codes not listed for a column are ignored.
void CTrPlDlg::OnRowEdit(int rowIndex, int column, UINT code)
{
    CTrackPlayRow* row = GetRow(rowIndex);
    if (!row || !m_song)
        return;
    CMidiInstrument* in = row->GetInstrument();
    switch (column) {
    case CTrackPlayRow::kChannelBox:
        if (code == CMCStatic::kClicked)
            editColour(*row);
        break;
    case CTrackPlayRow::kNameEdit:
        if (code == EN_KILLFOCUS)
            editName(*row, column);
        break;
    case CTrackPlayRow::kInstrument:
        if (code == CMCComboBox::kEditChange || code == CMCComboBox::kSelChange)
            editName(*row, column);
        break;
    case CTrackPlayRow::kChannel:
    case CTrackPlayRow::kDevice:
        if (code == CMCComboBox::kSelChange)
            editChannel(*row);
        break;
    case CTrackPlayRow::kFixed:
        if (code == BN_CLICKED) {
            const bool fixed = row->Check(column).GetCheck() != 0;
            in->SetChannelFixed(fixed);
            // Releasing one channel also lifts the lock of the whole song, and the parent's lock
            // button is unchecked to agree with it.
            if (!fixed) {
                m_song->SetChannelsLocked(false);
                if (auto* console = dynamic_cast<CDialog*>(GetParent()))
                    console->CheckDlgButton(kLockButton, BST_UNCHECKED);
            }
        }
        break;
    case CTrackPlayRow::kProgram:
        if (code == CMCComboBox::kSelChange)
            editProgram(*row);
        break;
    case CTrackPlayRow::kMute:
        if (code == BN_CLICKED)
            editMute(*row);
        break;
    case CTrackPlayRow::kSolo:
        if (code == BN_CLICKED)
            editSolo(*row);
        break;
    case CTrackPlayRow::kTransposition:
        if (code == CMCComboBox::kSelChange) {
            // The list runs from the highest transposition down: item 0 is the maximum and item 3
            // is three less.
            in->SetTransposition(kMaxTransposition - row->Combo(column).GetCurSel());
            // Notes already sounding were started under the old transposition, so they are ended
            // before the new settings go out.
            if (playing()) {
                in->SendAllNotesOff();
                in->SendInitialSettings();
            }
            CTrackPlayRow::RefreshRows(in, CTrackPlayRow::kTransposition, CTrackPlayRow::kTransposition);
        }
        break;
    default:
        break;
    }
}

void CTrPlDlg::editColour(CTrackPlayRow& row)
{
    CMidiInstrument* in = row.GetInstrument();
    CScore* score = m_song->GetScore();
    CStaff* staff = in->GetStaff();
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // Only the two low bits of the setting hold the mode. Without program settings the mode counts
    // as 0 and the change is refused.
    const DWORD mode = settings ? settings->GetSettingDword(kColorModeSetting) & 3 : 0;
    if (!score || !staff || mode != kColorByPart) {
        AfxMessageBox("Changing of voice color is available only when current color mode is Part/Color.");
        return;
    }
    // In this mode a staff's notes wear its instrument template's colour: that is what changes.
    CInstrumentTemplateTable templates = score->GetInstrumentTemplates();
    // These conditions are checked before the dialog opens, so the user is not asked for a colour
    // that could not be stored.
    const int index = staff->GetTemplateIndex();
    CUndoTransaction* transaction = m_song->GetUndoTransaction();
    if (index < 0 || index >= templates.GetCount() || !transaction)
        return;
    const COLORREF old = GetInstrumentColor(*in);
    CColorDialog dialog(old, CC_RGBINIT, this);
    if (dialog.DoModal() != IDOK || dialog.GetColor() == old)
        return;
    // The colour is set in the local table, and the score takes it over through
    // ChangeInstrumentTemplates under the transaction. Other staffs may use the same template, so
    // the refresh below names no single instrument.
    templates.GetAt(index).colour = dialog.GetColor();
    if (!score->ChangeInstrumentTemplates(templates, *transaction))
        return;
    updateViews();
    CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kChannelBox, CTrackPlayRow::kChannelBox);
}

void CTrPlDlg::editName(CTrackPlayRow& row, int column)
{
    CString text;
    if (column == CTrackPlayRow::kNameEdit)
        row.GetControl(column)->GetWindowText(text);
    else
        row.Combo(column).GetWindowText(text);
    CString current;
    row.GetTrack()->GetName(&current);
    // The edit reports each loss of focus, changed or not; equal text must not leave an undo step.
    if (text == current)
        return;
    CStaff* staff = row.GetTrack()->GetStaff();
    CUndoTransaction* transaction = m_song->GetUndoTransaction();
    const bool instrument = column == CTrackPlayRow::kInstrument;
    if (staff && transaction) {
        // The template, the voices' programs and the name change between Begin and End, so that
        // they form one step for undo.
        transaction->Begin(kChangeStaffName);
        if (instrument && m_song->GetScore())
            applyInstrument(*staff, text, *transaction);
        // A staff's track is named by its staff.
        staff->ChangeNameAndAbbreviation(transaction, text, staff->GetOwnAbbreviation());
        transaction->End();
    } else {
        // A track without a staff has no voices to give a program to: only its name changes (one step).
        row.GetTrack()->SetName(transaction, text);
    }
    CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kName,
                               instrument ? CTrackPlayRow::kProgram : CTrackPlayRow::kNameEdit);
    updateViews();
}

// The caller must have checked that the song has a score. The first template whose name matches,
// ignoring case, wins. If neither a template nor another staff matches, nothing changes here and
// the caller only renames the staff.
void CTrPlDlg::applyInstrument(CStaff& staff, const CString& name, CUndoTransaction& transaction)
{
    const CScore& score = *m_song->GetScore();
    const CInstrumentTemplateTable& table = score.GetInstrumentTemplates();
    for (int i = 0; i < table.GetCount(); ++i)
        if (table.GetName(i).CompareNoCase(name) == 0) {
            staff.ChangeTemplate(&transaction, i);
            for (int voice = 0; voice < 4; ++voice) {
                // The mask keeps the program within MIDI's 0..127: a stored 200 would become 72.
                staff.ChangeVoiceInstrument(&transaction, voice, static_cast<std::uint8_t>(table.GetAt(i).program & 0x7F));
                if (CMidiInstrument* in = staff.GetVoiceInstrument(voice))
                    in->SetTransposition(CMidiInstrument::kTemplateTransposition);
            }
            return;
        }
    // Else a staff of that name lends its voices' programs and transpositions.
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager& manager = score.GetPart(p)->GetSystemManager();
        for (int s = 0; s < manager.GetStaffCount(); ++s) {
            CStaff* model = manager.GetStaff(s);
            // The staff itself is passed over, as it would only lend its own values back.
            if (!model || model == &staff || model->GetName().CompareNoCase(name) != 0)
                continue;
            for (int voice = 0; voice < 4; ++voice) {
                staff.ChangeVoiceInstrument(&transaction, voice, model->GetVoiceProgram(voice));
                CMidiInstrument* from = model->GetVoiceInstrument(voice);
                // The program is taken over in any case, the transposition only when both staffs
                // have an instrument for that voice.
                if (CMidiInstrument* in = staff.GetVoiceInstrument(voice); in && from)
                    in->SetTransposition(from->GetOwnTransposition());
            }
            return;
        }
    }
}

void CTrPlDlg::editChannel(CTrackPlayRow& row)
{
    CMidiInstrument* in = row.GetInstrument();
    CMCComboBox& channels = row.Combo(CTrackPlayRow::kChannel);
    CMCComboBox& devices = row.Combo(CTrackPlayRow::kDevice);
    const int channel = channels.GetCurSel();
    // The port is the item data of the device entry, not its index. With no device selected the
    // instrument keeps its present port.
    const int port = devices.GetCurSel() >= 0 ? static_cast<int>(devices.GetItemData(devices.GetCurSel()))
                                              : static_cast<int>(in->GetPort());
    // No channel selected, or the same channel and port as before, leaves the router alone.
    if (channel < 0 || (channel == in->GetChannel() && port == static_cast<int>(in->GetPort())))
        return;
    if (CMidiChannelRouter* router = GetMidiChannelRouter())
        router->MoveInstrument(in, port, channel);
    // The rows are shown again from the instrument after the move, over nearly all columns. If it
    // is soloed, its new channel can change who sounds with it, so the mute and solo boxes are
    // refreshed without naming one instrument.
    CTrackPlayRow::RefreshTrackRows(row.GetTrack(), in, CTrackPlayRow::kName, CTrackPlayRow::kTransposition);
    if (in->IsSoloed())
        CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kMute, CTrackPlayRow::kSolo);
    updateViews();
}

void CTrPlDlg::editProgram(CTrackPlayRow& row)
{
    CMidiInstrument* in = row.GetInstrument();
    const int program = row.Combo(CTrackPlayRow::kProgram).GetCurSel();
    // Also covers an empty selection, which comes as -1.
    if (program < 0 || program > 127)
        return;
    // The song's program is changed under undo first. While playing, the effective program is then
    // set directly and sent; when stopped, it is worked out again from the track's events.
    in->ChangeProgram(m_song->GetUndoTransaction(), static_cast<std::uint8_t>(program));
    if (playing()) {
        in->SetEffectiveProgram(static_cast<std::uint8_t>(program));
        in->SendAllNotesOff();
        in->SendInitialSettings();
    } else {
        in->UpdateProgramFromEvents(row.GetTrack(), 0);
    }
    CTrackPlayRow::RefreshRows(in, CTrackPlayRow::kChannel, CTrackPlayRow::kProgram);
    updateViews();
}

void CTrPlDlg::editMute(CTrackPlayRow& row)
{
    CMidiInstrument* in = row.GetInstrument();
    const bool mute = row.Check(CTrackPlayRow::kMute).GetCheck() != 0;
    CMidiInstrumentList* list = in->GetList();
    in->SetMute(mute);
    // Say A is soloed, C shares its channel and B does not, and the user mutes C. The solo is
    // dropped, B is muted, A and C are unmuted, and the last line mutes C again, because the loop
    // had just cleared the user's own choice.
    if (CMidiInstrument* solo = list ? list->GetSoloInstrument() : nullptr) {
        // The solo becomes mutes: everything but the solo's channel falls silent.
        solo->SetSolo(false);
        for (CMidiInstrument* other : list->GetInstruments())
            if (other->GetNoteCount() > 0)
                other->SetMute(!(other == solo || other->SharesChannelWith(solo)));
        in->SetMute(mute);
    }
    // Instruments that are now silent have their notes ended first and then send their channel
    // flags. The edited one sends its settings only if it can be heard.
    if (playing() && list) {
        for (CMidiInstrument* other : list->GetInstruments())
            if (other->GetNoteCount() > 0 && silent(other)) {
                other->SendAllNotesOff();
                other->SendChannelFlags();
            }
        if (!silent(in))
            in->SendInitialSettings();
    }
    CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kMute, CTrackPlayRow::kSolo);
}

void CTrPlDlg::editSolo(CTrackPlayRow& row)
{
    CMidiInstrument* in = row.GetInstrument();
    const bool solo = row.Check(CTrackPlayRow::kSolo).GetCheck() != 0;
    // Unlike editMute, this leaves the mutes as they are, so muted instruments remain silent after
    // the solo is lifted.
    in->SetSolo(solo);
    if (playing())
        if (CMidiInstrumentList* list = in->GetList()) {
            for (CMidiInstrument* other : list->GetInstruments()) {
                if (other->GetNoteCount() <= 0)
                    continue;
                if (silent(other)) {
                    other->SendAllNotesOff();
                    // Lifting a solo can bring back instruments it had silenced, so they need
                    // their settings again. When a solo is set, only the edited instrument needs
                    // them, which the last step sends.
                    other->SendChannelFlags();
                } else if (!solo) {
                    other->SendInitialSettings();
                }
            }
            if (!silent(in))
                in->SendInitialSettings();
        }
    CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kMute, CTrackPlayRow::kSolo);
}

void CTrPlDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    auto* bar = reinterpret_cast<CWnd*>(pScrollBar);
    // A scroll without a sending bar comes from the panel's own bar; otherwise the sender's id
    // tells the row. A negative id gives no row, so its column is not looked at.
    if (!bar) {
        scrollPanel(SB_HORZ, nSBCode, nPos);
        return;
    }
    const int id = bar->GetDlgCtrlID() - static_cast<int>(CTrackPlayRow::kFirstId);
    CTrackPlayRow* row = id >= 0 ? GetRow(id / CTrackPlayRow::kColumns) : nullptr;
    const int column = id % CTrackPlayRow::kColumns;
    if (row && (column == CTrackPlayRow::kVolume || column == CTrackPlayRow::kPan))
        scrollRow(*row, column, nSBCode);
}

void CTrPlDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (!pScrollBar)
        scrollPanel(SB_VERT, nSBCode, nPos);
}

void CTrPlDlg::scrollRow(CTrackPlayRow& row, int column, UINT code)
{
    CMidiInstrument* in = row.GetInstrument();
    CMCScrollBar& bar = row.Bar(column);
    const int current = column == CTrackPlayRow::kVolume ? in->GetVolume() : in->GetPan();
    // While stopped only a step, a release or the end of a scroll writes the value into the song.
    const bool stepOrEnd =
        code == SB_LINEUP || code == SB_LINEDOWN || code == SB_THUMBPOSITION || code == SB_ENDSCROLL;
    // At the end of a scroll the step starts from the instrument's own value. At other times it
    // starts from the bar, which can be ahead of the instrument while the thumb is dragged in a
    // stopped song.
    const std::optional<int> target =
        bar.ScrollTarget(code, code == SB_ENDSCROLL ? current : bar.GetPos(), 1, 10);
    if (!target)
        return;
    const int value = *target;
    const bool apply = playing() || stepOrEnd;
    bar.SetPos(value);
    // The column after a bar holds its number. Pan is shown around its centre: 64 reads 0, 0 reads
    // -64 and 127 reads 63. Volume is shown as it is.
    row.GetControl(column + 1)->SetWindowText([value, column] {
        CString text;
        text.Format("%d", column == CTrackPlayRow::kPan ? value - 64 : value);
        return text;
    }());
    if (apply)
        applyScroll(row, column, value);
}

void CTrPlDlg::applyScroll(CTrackPlayRow& row, int column, int value)
{
    CMidiInstrument* in = row.GetInstrument();
    const bool volume = column == CTrackPlayRow::kVolume;
    // Stopped, the value is written as a controller event with undo; playing, only the
    // instrument's current value changes. The settings are sent in both cases, so the change can
    // be heard at once.
    const bool stopped = !playing();
    if (stopped)
        in->SetControllerValue(m_song->GetUndoTransaction(), 0, volume ? kVolumeController : kPanController,
                               value);
    if (volume)
        in->SetVolume(value);
    else
        in->SetPan(value);
    in->SendInitialSettings();
    CTrackPlayRow::RefreshRows(in, column, column + 1);
    // Only a stopped song's events changed; while playing the value is not written.
    if (stopped)
        updateViews();
}

void CTrPlDlg::updateViews() const
{
    // Does nothing without a song or when its document is not a CDocument. Passing null as the
    // sender leaves out no view.
    if (auto* document = dynamic_cast<CDocument*>(m_song ? m_song->GetDocument() : nullptr))
        document->UpdateAllViews(nullptr);
}

BOOL CTrPlDlg::PreTranslateMessage(MSG* pMsg)
{
    // Makes the space bar play the song from anywhere on the panel except its text fields. Without
    // a song, and for other keys, messages go their normal way.
    if (pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_SPACE || !m_song)
        return CDialog::PreTranslateMessage(pMsg);
    // The name edit and the instrument field (the combo's own edit is its child) take the space as text.
    for (CWnd* w = CWnd::FromHandle(pMsg->hwnd); w && w != this; w = w->GetParent()) {
        // The walk goes from the window with the key up to the panel, so a child inside the
        // instrument combo is recognised through its parent.
        const int id = w->GetDlgCtrlID() - static_cast<int>(CTrackPlayRow::kFirstId);
        const int column = id % CTrackPlayRow::kColumns;
        if (id >= 0 && GetRow(id / CTrackPlayRow::kColumns) &&
            (column == CTrackPlayRow::kNameEdit || column == CTrackPlayRow::kInstrument))
            return CDialog::PreTranslateMessage(pMsg);
    }
    if (auto* document = dynamic_cast<CVelmora4Doc*>(m_song->GetDocument()))
        document->Play();
    // The key is swallowed, so a focused check box or button is not pressed as well.
    return TRUE;
}

// The base method is not called, so the panel does not end itself; the parent handles the command.
void CTrPlDlg::OnCancel()
{
    // Escape closes the console as opening it again would.
    if (CWnd* console = GetParent())
        console->SendMessage(WM_COMMAND, IDCANCEL);
}

// Reports the background as done, because OnPaint fills the whole client area; erasing first would
// flicker.
BOOL CTrPlDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CTrPlDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    for (int r = 0; r < GetRowCount(); ++r) {
        // The row's rectangle moves with the scrolling, and the band is drawn on to the right edge
        // of a wider window: a row ending at 500 in a client of 800 is filled to 800.
        CRect band = m_rows[static_cast<size_t>(r)]->GetRect();
        band.right = std::max(band.right, client.right);
        dc.FillRect(&band, &m_bandBrush[GetBand(r)]);
    }
}

HBRUSH CTrPlDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT)
{
    const int id = pWnd ? pWnd->GetDlgCtrlID() - static_cast<int>(CTrackPlayRow::kFirstId) : -1;
    const int column = id >= 0 ? id % CTrackPlayRow::kColumns : -1;
    // Only the volume and pan numbers get special colours; null leaves other controls to their
    // normal look.
    if (!pDC || (column != CTrackPlayRow::kVolumeText && column != CTrackPlayRow::kPanText))
        return nullptr;
    pDC->SetTextColor(m_valueText);
    // A transparent text background and the hollow brush let the band painted by OnPaint show
    // through behind the numbers.
    pDC->SetBkMode(TRANSPARENT);
    return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

// The headers have moved by minus the scroll position in total, so adding it once restores them:
// scrolled to 30, they move back by 30. This must come before the position is cleared, and the
// rows are released before the base class handles the message.
void CTrPlDlg::OnDestroy()
{
    // The headers go back to their places for the next panel.
    if (auto* console = dynamic_cast<CMidiConsole*>(GetParent()); console && m_scroll[SB_HORZ])
        console->ScrollHeaders(m_scroll[SB_HORZ]);
    m_scroll[SB_HORZ] = m_scroll[SB_VERT] = 0;
    m_rows.clear();
    m_bands.clear();
    CDialog::OnDestroy();
}
