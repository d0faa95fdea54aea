/*
 * Drives playback of one song from a dialog: transport buttons, position, tempo and volume bars,
 * device and transposition lists, and a panel of track rows. User input arrives through OnCommand
 * and OnHScroll, changes the song, its play run or the channel router, and is then shown again by
 * the matching show method. Changes from elsewhere come in through Notify, which refreshes the
 * affected part or calls Reinitialize to rebuild everything. The song may have no play run,
 * document or score, so these are looked up afresh and tested before use. Close deletes the
 * object, so nothing of it may be used after that call.
 */
#include "midiedit/console/MidiConsole.h"

#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "dialogs/TempoDlg.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midiedit/MidiBaseFrame.h"
#include "midiedit/MidiConsoleViewProxy.h"
#include "midiedit/console/ConsoleConstants.h"
#include "midiedit/console/MCBitmapCache.h"
#include "midiedit/console/MCPopUnrollWnd.h"
#include "platform/dlg/Button.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Static.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/HitTest.h"
#include "platform/wnd/SizeLimits.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayRun.h"
#include "playback/TimerLibrary.h"
#include "score/Score.h"

#include <algorithm>
#include <cmath>
#include <vector>

IMPLEMENT_DYNAMIC(CMidiConsole, CDialog)

BEGIN_MESSAGE_MAP(CMidiConsole, CDialog)
ON_WM_HSCROLL()
ON_WM_MOVE()
ON_WM_ACTIVATE()
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_MESSAGE(CMCComboBox::kFollowActiveMessage, OnFollowActive)
ON_MESSAGE(kNotifyMessage, OnPostedNotify)
END_MESSAGE_MAP()

CMidiConsole* CMidiConsole::s_console = nullptr;
int CMidiConsole::s_skipCount = 0;

namespace {

// In quarter notes per minute, the unit of the tempo bar; the run and the song's events hold
// microseconds per quarter instead.
constexpr int kMinTempo = 20, kMaxTempo = 300;
constexpr UINT kHiddenStatics[] = {1116, 1120, 1123, 1126, 1133, 1139};
// The column headers over the rows ("Track" to "Transp."); the score's "Part Name" is kPartNameScore.
constexpr UINT kFirstHeader = 1129, kLastHeader = 1141;
// Timing library commands: the general volume of a port, the song transposition on every channel.
constexpr int kPortVolumeCommand = 133, kTranspositionCommand = 130;
constexpr std::uint32_t kAllChannels = 0xFFF;
// Refreshes skipped after a drag, while the run catches up with the new place.
constexpr int kSkipAfterDrag = 2;
// The rows' volume and pan values are a little lighter than button text.
constexpr int kValueTextLighter = 75;

// Hover, disabled (0: none), normal and pushed pictures of Rewind, Stop, Play and Record.
struct TransportPictures
{
    UINT hover, disabled, normal, pushed;
};
// The order must match m_transport and the ids counted up from kRewind, because setUpTransport
// uses one index for all three.
constexpr TransportPictures kTransportPictures[4] = {
    {663, 0, 661, 660}, {667, 666, 665, 664}, {655, 0, 653, 652}, {659, 658, 657, 656}};

// The router keeps a device's general volume in its list entry; the list is given back with its slots.
void setRouterVolume(CMidiChannelRouter& router, int port, DWORD left, DWORD right)
{
    // Works on a copy of the list, since a changed entry only takes effect when SetDevices
    // receives the whole list. Entries of the old list obtained earlier should not be used after
    // this call.
    std::vector<CMidiDeviceEntry> outputs = router.GetOutputDevices();
    for (CMidiDeviceEntry& device : outputs)
        if (device.GetPort() == port) {
            device.leftVolume = left;
            device.rightVolume = right;
        }
    // Masks and input devices are handed back as they were, so that only the volumes change.
    router.SetDevices(std::move(outputs), router.GetOutputMask(), router.GetInputDevices(),
                      router.GetInputDeviceMask());
}

bool hasLeftRight(const CMidiDeviceEntry& device)
{
    // MOD_MIDIPORT is 1 and MOD_SYNTH is 2, so the comparison leaves out plain hardware ports.
    // MIDICAPS_LRVOLUME marks devices with separate left and right volumes.
    return device.caps.wTechnology >= MOD_SYNTH && (device.caps.dwSupport & MIDICAPS_LRVOLUME);
}

CString format(const char* pattern, int value)
{
    CString text;
    text.Format(pattern, value);
    return text;
}

} // namespace

CMidiConsole::CMidiConsole(CMidi* song) : m_proxy(new CMidiConsoleViewProxy)
{
    s_console = this;
    CMidiBaseFrame::SetConsole(this);
    // No window exists yet, so AttachSong only connects song and document here; OnInitDialog fills
    // the controls later.
    AttachSong(song);
}

CMidiConsole::~CMidiConsole()
{
    // Destroyed here, while the members are still alive, because OnDestroy saves the position and
    // takes down the rows panel.
    if (GetSafeHwnd())
        DestroyWindow();
    // Cleared only if it still points here: another console may have registered itself in the
    // meantime.
    if (s_console == this)
        s_console = nullptr;
    if (CMidiBaseFrame::GetConsole() == this)
        CMidiBaseFrame::SetConsole(nullptr);
    // The document may close when the proxy was its last view: nothing of it is touched after.
    if (CDocument* document = m_proxy->GetDocument())
        document->RemoveView(m_proxy);
    delete m_proxy;
}

BOOL CMidiConsole::Create(CWnd* parent)
{
    return CDialog::Create(kTemplateId, parent);
}

void CMidiConsole::AttachSong(CMidi* song)
{
    // The proxy leaves its old document before it is added to the new one, which document() finds
    // through the new m_song.
    if (CDocument* old = m_proxy->GetDocument())
        old->RemoveView(m_proxy);
    m_song = song;
    if (m_song)
        m_song->UpdateChannelRouting();
    if (CVelmora4Doc* doc = document())
        doc->AddView(m_proxy);
    if (GetSafeHwnd())
        Reinitialize();
}

CMidiPlayRun* CMidiConsole::playRun() const
{
    return m_song ? dynamic_cast<CMidiPlayRun*>(m_song->FindPlayRun()) : nullptr;
}

CVelmora4Doc* CMidiConsole::document() const
{
    return m_song ? dynamic_cast<CVelmora4Doc*>(m_song->GetDocument()) : nullptr;
}

CMCButton& CMidiConsole::TransportButton(UINT id)
{
    // The ids run on from kRewind, so kRewind + 2 gives index 2, the Play button. The conversion
    // to int makes a smaller id negative instead of wrapping round, and the clamp then turns it
    // into the first button; larger ids give the last.
    return m_transport[std::clamp<int>(int(id) - int(kRewind), 0, 3)];
}

BOOL CMidiConsole::OnInitDialog()
{
    CDialog::OnInitDialog();
    placeWindow();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const std::pair<CMCScrollBar*, UINT> bars[] = {
        {&m_position, kPosition}, {&m_tempo, kTempo}, {&m_volume, kVolume}};
    for (const auto& [bar, id] : bars) {
        if (!bar->SubclassScrollBar(dynamic_cast<CScrollBar*>(GetDlgItem(static_cast<int>(id)))))
            continue;
        CRect rect;
        // The track leaves 3 pixels free at either end: a bar 100 pixels wide gets a track from 3
        // to 97.
        bar->GetClientRect(&rect);
        bar->SetBitmaps(kConsoleSliderTrack, kConsoleSliderThumb, 3, 0, rect.Width() - 3, rect.Height(),
                        kConsoleSliderTrackMask, kConsoleSliderThumbMask);
        bar->SetBackground(face);
    }
    const bool withScore = m_song && m_song->GetScore();
    CWnd* tempoText = GetDlgItem(kTempoText);
    CWnd* defaultTempo = GetDlgItem(kDefaultTempo);
    if (withScore && tempoText && defaultTempo) {
        // The tempo is then set only through the default tempo dialog: text and button swap places.
        m_tempo.ShowWindow(SW_HIDE);
        CRect text, button;
        tempoText->GetWindowRect(&text);
        defaultTempo->GetWindowRect(&button);
        ScreenToClient(&text);
        ScreenToClient(&button);
        // The pair keeps its outer edges. With the button at 10 to 60 and the text at 70 to 110,
        // the text moves to 10 to 50 and the button to 60 to 110, so the gap of 10 stays too.
        tempoText->MoveWindow(button.left, text.top, text.Width(), text.Height());
        defaultTempo->MoveWindow(text.right - button.Width(), button.top, button.Width(), button.Height());
    } else if (defaultTempo) {
        defaultTempo->ShowWindow(SW_HIDE);
    }
    setUpTransport();
    for (CMCComboBox* combo : {&m_device, &m_transposition}) {
        const UINT id = combo == &m_device ? kDevice : kTransposition;
        CWnd* old = GetDlgItem(static_cast<int>(id));
        CRect rect;
        // The place is read before the takeover, because the new combo is laid out from the old
        // control's rectangle.
        if (old) {
            old->GetWindowRect(&rect);
            ScreenToClient(&rect);
        }
        if (!combo->SubclassComboBox(id, this))
            continue;
        // The field takes two thirds of the old height and is centred in it: from 24 pixels it
        // becomes 16, moved down by 4.
        const int height = rect.Height() * 2 / 3;
        combo->MoveWindow(rect.left, rect.top + (rect.Height() - height) / 2, rect.Width(), height);
        combo->SetItemHeight(-1, static_cast<UINT>(height));
        combo->SetFieldAlignment(0);
    }
    fillDeviceCombo();
    for (UINT id : kHiddenStatics)
        if (CWnd* hidden = GetDlgItem(static_cast<int>(id)))
            hidden->ShowWindow(SW_HIDE);
    Reinitialize();
    m_initialised = true;
    // Must follow Reinitialize, which creates and places the rows panel whose top edge sets the
    // minimum height.
    limitSizing();
    CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kVolume, CTrackPlayRow::kVolumeText);
    return TRUE;
}

void CMidiConsole::limitSizing()
{
    // The console is sized only downwards: its width stays that of its layout, and the controls above
    // the rows panel stay in view.
    CRect window;
    GetWindowRect(&window);
    // Without a rows panel the present height is the minimum. With the window's top at 100 and the
    // panel's at 260, the console can shrink to 160 pixels.
    int minimumHeight = window.Height();
    if (m_rows.GetSafeHwnd()) {
        CRect rows;
        m_rows.GetWindowRect(&rows);
        minimumHeight = rows.top - window.top;
    }
    SetWindowSizeLimits(this, CSize(window.Width(), minimumHeight), CSize(window.Width(), 0));
}

void CMidiConsole::placeWindow()
{
    CVelmora4App* app = GetVelmoraApp();
    CRect window;
    GetWindowRect(&window);
    int x = app ? app->GetSettingInt(kLeftSetting) : window.left;
    int y = app ? app->GetSettingInt(kTopSetting) : window.top;
    // A saved place off the desktop (another screen once, or a damaged setting) comes back inside.
    const CRect work = CMCPopUnrollWnd::WorkArea();
    // On a work area from 0 to 1920, a window 400 wide saved at 3000 comes back to 1520. The inner
    // max keeps the upper bound from falling below the lower one, which std::clamp does not allow;
    // a window wider than the work area is then placed at its left edge.
    x = std::clamp(x, work.left, std::max(work.left, work.right - window.Width()));
    y = std::clamp(y, work.top, std::max(work.top, work.bottom - window.Height()));
    MoveWindow(x, y, window.Width(), window.Height(), FALSE);
}

void CMidiConsole::savePosition()
{
    CVelmora4App* app = GetVelmoraApp();
    // While the flag is clear the console is still being set up, and moves made then must not
    // overwrite the saved place.
    if (!app || !m_initialised || !GetSafeHwnd())
        return;
    CRect window;
    GetWindowRect(&window);
    app->SetSettingInt(kLeftSetting, window.left);
    app->SetSettingInt(kTopSetting, window.top);
}

void CMidiConsole::setUpTransport()
{
    CRect span;
    int width = 0, height = 0;
    for (int k = 0; k < 4; ++k) {
        const UINT id = kRewind + static_cast<UINT>(k);
        CWnd* old = GetDlgItem(static_cast<int>(id));
        if (!old)
            return;
        CRect rect;
        old->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // The first rectangle starts the union by itself; joining it to the empty one at 0,0 would
        // stretch the span to the client's corner.
        span = k == 0 ? rect
                      : CRect(std::min(span.left, rect.left), std::min(span.top, rect.top),
                              std::max(span.right, rect.right), std::max(span.bottom, rect.bottom));
        CMCButton& button = m_transport[k];
        if (!button.SubclassButton(id, this))
            return;
        const TransportPictures& p = kTransportPictures[k];
        // States 1 and 2 (paused, playing; armed) show the pushed picture.
        button.SetBitmaps(p.normal, p.pushed, p.pushed, p.pushed, p.pushed, p.pushed);
        button.SetHoverBitmaps(p.hover);
        if (p.disabled)
            button.SetDisabledBitmaps(p.disabled);
        width += button.GetBitmapSize().cx;
        height = std::max<int>(height, button.GetBitmapSize().cy);
    }
    // The buttons are set side by side without gaps and centred in the area the four old controls
    // covered. Pictures 160 pixels wide in a span of 200 start 20 pixels in. This needs a second
    // pass, as the total width is known only after all four are loaded.
    int x = span.left + (span.Width() - width) / 2;
    const int y = span.top + (span.Height() - height) / 2;
    for (CMCButton& button : m_transport) {
        const CSize size = button.GetBitmapSize();
        button.MoveWindow(x, y, size.cx, size.cy);
        button.ShowWindow(SW_SHOW);
        x += size.cx;
    }
    m_transport[3].EnableWindow(FALSE);
}

void CMidiConsole::fillDeviceCombo()
{
    CMidiChannelRouter* router = GetMidiChannelRouter();
    auto* source = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(kDevice / 2)));
    if (!router || !source)
        return;
    // The list is first built in the standard combo with half the id, then copied entry by entry
    // into the drawn one. The item data must come along: showVolume and setVolume read it as the
    // port, or as kAllDevices.
    source->ResetContent();
    FillDeviceCombo(*router, router->GetOutputMask(), source, 1, true);
    m_device.ResetContent();
    for (int i = 0; i < source->GetCount(); ++i) {
        CString name;
        source->GetLBText(i, name);
        m_device.SetItemData(m_device.AddString(name), source->GetItemData(i));
    }
    m_device.SetCurSel(0);
}

void CMidiConsole::Reinitialize()
{
    // Cleared during the rebuild, so that savePosition writes nothing until the controls are
    // complete again.
    m_initialised = false;
    showTransport();
    m_transposition.ResetContent();
    // The list runs from highest to lowest, so an entry's index is kMaxTransposition minus its
    // value: 0 semitones stands at index kMaxTransposition. OnCommand reverses the same formula,
    // and both must change together.
    for (int value = kMaxTransposition; value >= -kMaxTransposition; --value)
        m_transposition.AddString(format("%d", value));
    m_transposition.SetCurSel(kMaxTransposition - (m_song ? m_song->GetTransposition() : 0));
    if (m_song) {
        // The range comes before the position, because a standard scroll bar limits its position
        // to the range it has at that moment.
        m_position.SetRange(m_song->GetPlayRangeStartTime(), m_song->GetPlayRangeEndTime());
        CMidiPlayRun* run = playRun();
        showPosition(run ? run->GetCurrentTime() : m_song->GetPlayRangeStartTime());
    }
    m_tempo.SetRange(kMinTempo, kMaxTempo);
    showTempo();
    m_volume.SetRange(0, 100);
    // Both sides start switched on; showVolume reads these flags, so they are set first.
    m_leftOn = m_rightOn = true;
    showVolume();
    // The panel is always built anew, so that no row of the earlier song stays behind.
    if (m_rows.GetSafeHwnd())
        m_rows.DestroyWindow();
    m_rows.SetSong(m_song);
    m_rows.SetValueTextColor(CTrPlDlg::ShiftColor(GetSysColor(COLOR_BTNTEXT), kValueTextLighter));
    if (m_rows.Create(this)) {
        CRect client, header;
        GetClientRect(&client);
        if (CWnd* headers = GetDlgItem(1129)) {
            headers->GetWindowRect(&header);
            ScreenToClient(&header);
        }
        // The panel fills the client area from 2 pixels below the headers. With the headers ending
        // at 100 and a client height of 300, it starts at 102 and is 198 high; the max keeps the
        // height from becoming negative in a small window.
        m_rows.MoveWindow(0, header.bottom + 2, client.Width(),
                          std::max(0, client.bottom - header.bottom - 2));
        m_rows.ShowWindow(SW_SHOW);
    }
    m_initialised = true;
    showHandOverBackground();
    const bool withScore = m_song && m_song->GetScore();
    if (CWnd* lock = GetDlgItem(kLock))
        lock->ShowWindow(withScore ? SW_SHOW : SW_HIDE);
    CheckDlgButton(kLock, withScore && m_song->AreChannelsLocked() ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* midiHeader = GetDlgItem(kPartNameMidi))
        midiHeader->ShowWindow(withScore ? SW_HIDE : SW_SHOW);
    if (CWnd* scoreHeader = GetDlgItem(kPartNameScore))
        scoreHeader->ShowWindow(withScore ? SW_SHOW : SW_HIDE);
}

void CMidiConsole::showHandOverBackground()
{
    // The background (with the texts lying on it) moves the console: it shows the hand; the controls and
    // the rows panel keep the arrow, the channel boxes and combo fields their own hand.
    CMCBitmapCache::Instance().ShowCursorOver(this, CMCComboBox::kHandCursor);
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    for (CWnd* child : children())
        if (!dynamic_cast<CStatic*>(child))
            CMCBitmapCache::ShowCursorOver(child, arrow);
}

void CMidiConsole::ScrollHeaders(int dx)
{
    // The shift is added to each header's present place, so a caller passes the change in
    // scrolling, not the total. GetWindowRect gives screen coordinates, while MoveWindow on a
    // child expects those of its parent.
    const auto move = [this, dx](UINT id) {
        if (CWnd* header = GetDlgItem(static_cast<int>(id))) {
            CRect place;
            header->GetWindowRect(&place);
            ScreenToClient(&place);
            place.OffsetRect(dx, 0);
            header->MoveWindow(&place);
        }
    };
    for (UINT id = kFirstHeader; id <= kLastHeader; ++id)
        move(id);
    move(kPartNameScore);
}

void CMidiConsole::showTransport()
{
    m_playing = m_song && m_song->IsPlaying();
    m_paused = m_song && m_song->IsPaused();
    m_recording = m_song && (m_song->IsRecording() || m_song->IsRecordArmed());
    // Stop looks pressed as long as there is something to stop, a paused song included. Play tests
    // playing before paused, and an armed recording already presses Record.
    m_transport[1].SetVariant(m_playing || m_paused ? 1 : 0);
    m_transport[2].SetVariant(m_playing ? 2 : m_paused ? 1 : 0);
    m_transport[3].SetVariant(m_recording ? 1 : 0);
}

void CMidiConsole::showPosition(int tick)
{
    if (!m_song)
        return;
    tick = std::max(tick, 0);
    m_position.SetPos(tick);
    int measure = 0, beat = 0, inBeat = 0;
    m_song->SplitTime(tick, &measure, &beat, &inBeat);
    CString text;
    // SplitTime counts from 0 and the display from 1: measure 4, beat 2 appears as 5:3.
    text.Format("%d:%d", measure + 1, beat + 1);
    SetDlgItemText(kPositionText, text);
}

void CMidiConsole::RefreshPosition()
{
    // A refresh during the drag would overwrite the text that follows the thumb. The counter is
    // set again each time, so the skipped refreshes are counted from the release.
    if (m_dragging) {
        s_skipCount = kSkipAfterDrag;
        return;
    }
    if (s_skipCount > 0) {
        --s_skipCount;
        return;
    }
    if (CMidiPlayRun* run = playRun())
        showPosition(run->GetCurrentTime());
}

void CMidiConsole::showTempo()
{
    // 500000 microseconds per quarter is 120 quarters per minute, used when neither run nor song
    // gives a tempo.
    std::uint32_t tempo = 500000;
    CMidiPlayRun* run = playRun();
    // A stopped run takes the song's tempo only when it starts: until then the song's tempo at the
    // run's place is the one that will play (a new default tempo included).
    if (run && (!run->IsStopped() || run->HasUserTempo())) {
        tempo = run->GetTempo();
    } else if (m_song) {
        const CMidiTempo* event = m_song->FindTempoAt((run ? std::max(run->GetCurrentTime(), 0) : 0) + 1);
        if (!event)
            event = m_song->GetTempoEvent();
        if (event)
            tempo = event->GetMicrosecondsPerQuarter();
    }
    // A tempo of 0 is shown as 120 instead of dividing by it. The value is kept unrounded: 700000
    // gives 85.71, shown as 86, and onTempoScroll rounds it the same way, so a step up leads to
    // 87.
    m_tempoShown = tempo ? 60000000.0 / tempo : 120;
    m_tempo.SetPos(static_cast<int>(std::lround(m_tempoShown)));
    SetDlgItemText(kTempoText, format("%3d", static_cast<int>(std::lround(m_tempoShown))));
}

void CMidiConsole::showVolume()
{
    CMidiChannelRouter* router = GetMidiChannelRouter();
    if (!router || !m_song)
        return;
    const int selection = m_device.GetCurSel();
    const int port = selection >= 0 ? static_cast<int>(m_device.GetItemData(selection)) : 0;
    DWORD value = 0;
    bool leftRight = false;
    if (port == kAllDevices) {
        // A copy: writing a volume gives the router a new list.
        const std::vector<CMidiDeviceEntry> devices = router->GetOutputDevices();
        for (const CMidiDeviceEntry& device : devices) {
            if (!device.IsEnabled(router->GetOutputMask()))
                continue;
            const DWORD left = m_song->GetDeviceVolumeLeft(device.GetPort());
            const DWORD right = m_song->GetDeviceVolumeRight(device.GetPort());
            // Showing all devices also copies the song's volumes into the router, for the enabled
            // ones only. The bar then shows the loudest side of any of them.
            setRouterVolume(*router, device.GetPort(), left, right);
            value = std::max({value, left, right});
        }
    } else if (const CMidiDeviceEntry* device = router->GetDevice(port)) {
        leftRight = hasLeftRight(*device);
        const DWORD left = m_song->GetDeviceVolumeLeft(port);
        const DWORD right = m_song->GetDeviceVolumeRight(port);
        // With one side switched on the bar shows that side, otherwise the louder one. For left
        // 65535 and right 32768 with only the right side on, it shows 50%.
        value = leftRight && m_leftOn && !m_rightOn   ? left
                : leftRight && m_rightOn && !m_leftOn ? right
                                                      : std::max(left, right);
    }
    // A device without separate sides gets both switched back on, so that the next setVolume
    // writes both.
    if (!leftRight)
        m_leftOn = m_rightOn = true;
    for (UINT id : {kLeft, kRight})
        if (CWnd* side = GetDlgItem(static_cast<int>(id)))
            side->EnableWindow(leftRight);
    m_volumeShown = double(value) * 100.0 / 65535.0;
    m_volume.SetPos(static_cast<int>(std::lround(m_volumeShown)));
    SetDlgItemText(kVolumeText, format("%d%%", static_cast<int>(std::lround(m_volumeShown))));
}

void CMidiConsole::setVolume(int percent)
{
    CMidiChannelRouter* router = GetMidiChannelRouter();
    if (!router || !m_song)
        return;
    percent = std::clamp(percent, 0, 100);
    // The division rounds down, 50 giving 32767, but showVolume rounds to the nearest, so 49.999
    // is shown as 50 again. The product stays below 6.6 million and fits in a DWORD.
    const DWORD value = DWORD(percent) * 65535u / 100u;
    const int selection = m_device.GetCurSel();
    const int port = selection >= 0 ? static_cast<int>(m_device.GetItemData(selection)) : 0;
    // Writing a volume gives the router a new list: entries are read from a copy, and a device sends its
    // volume from the new list.
    const auto sendVolume = [router](int devicePort) {
        if (const CMidiDeviceEntry* written = router->GetDevice(devicePort); written && hasLeftRight(*written))
            written->SendVolume();
    };
    if (port == kAllDevices) {
        const std::vector<CMidiDeviceEntry> devices = router->GetOutputDevices();
        for (const CMidiDeviceEntry& device : devices) {
            if (!device.IsEnabled(router->GetOutputMask()))
                continue;
            m_song->SetDeviceVolumeLeft(value, device.GetPort());
            m_song->SetDeviceVolumeRight(value, device.GetPort());
            setRouterVolume(*router, device.GetPort(), value, value);
            sendVolume(device.GetPort());
        }
    } else if (const CMidiDeviceEntry* found = router->GetDevice(port)) {
        // A copy again, because setRouterVolume replaces the list that found points into.
        const CMidiDeviceEntry device = *found;
        // A side that is switched off keeps the router's present value, and its volume in the song
        // is left alone.
        const DWORD left = m_leftOn ? value : device.leftVolume;
        const DWORD right = m_rightOn ? value : device.rightVolume;
        if (m_leftOn)
            m_song->SetDeviceVolumeLeft(value, port);
        if (m_rightOn)
            m_song->SetDeviceVolumeRight(value, port);
        setRouterVolume(*router, port, left, right);
        sendVolume(port);
        CTimerLibrary::MidiMessage(PackPortCommand(kPortVolumeCommand, port, std::uint16_t(percent)), 0);
    }
    // Reads the stored volume back, so bar and text show what was really set.
    showVolume();
}

void CMidiConsole::toggleSide(bool left, bool alone)
{
    // Sets both flags outright, so a toggle from the first click of a double click has no
    // influence. A plain click on the only side that is on switches to the other one.
    if (alone) {
        m_leftOn = left;
        m_rightOn = !left;
    } else {
        bool& side = left ? m_leftOn : m_rightOn;
        side = !side;
        // Both sides off would leave the bar setting nothing: the other side comes back.
        if (!m_leftOn && !m_rightOn)
            (left ? m_rightOn : m_leftOn) = true;
    }
    showVolume();
}

void CMidiConsole::OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar)
{
    // The pointer is only compared by address: the console's bars are CWnd objects, not CScrollBar
    // ones.
    auto* bar = reinterpret_cast<CWnd*>(pScrollBar);
    if (bar == &m_position)
        onPositionScroll(nSBCode);
    else if (bar == &m_tempo)
        onTempoScroll(nSBCode);
    else if (bar == &m_volume)
        onVolumeScroll(nSBCode);
}

void CMidiConsole::onPositionScroll(UINT code)
{
    if (!m_song)
        return;
    // A line is one quarter note and a page eight: at 480 ticks per quarter, 480 and 3840 ticks.
    const int step = m_song->GetTicksPerQuarter();
    if (code == SB_THUMBTRACK) {
        // Only the text follows the drag; playback moves on release.
        m_dragging = true;
        int measure = 0, beat = 0, inBeat = 0;
        m_song->SplitTime(std::max(0, m_position.GetTrackPos()), &measure, &beat, &inBeat);
        CString text;
        text.Format("%d:%d", measure + 1, beat + 1);
        SetDlgItemText(kPositionText, text);
        return;
    }
    const std::optional<int> target = m_position.ScrollTarget(code, m_position.GetPos(), step, 8 * step);
    // Every code but SB_THUMBTRACK ends the drag, even one without a target; otherwise
    // RefreshPosition would stay blocked.
    m_dragging = false;
    if (!target)
        return;
    const int tick = *target;
    showPosition(tick);
    // Without a play run only the display moves, as there is no playback to place.
    if (CMidiPlayRun* run = playRun())
        run->SetPlayPosition(tick);
}

void CMidiConsole::onTempoScroll(UINT code)
{
    CMidiPlayRun* run = playRun();
    if (!run)
        return;
    const std::optional<int> bpm =
        m_tempo.ScrollTarget(code, static_cast<int>(std::lround(m_tempoShown)), 1, 10);
    // A target of zero or below would make the division below meaningless.
    if (!bpm || *bpm <= 0)
        return;
    // Converts back to microseconds per quarter: 90 becomes 666667.
    run->SetUserTempo(static_cast<std::uint32_t>(std::lround(60000000.0 / *bpm)));
    showTempo();
}

void CMidiConsole::onVolumeScroll(UINT code)
{
    // Steps start from the volume last shown, by 1 or 10 percent, and setVolume moves the bar.
    if (const std::optional<int> percent =
            m_volume.ScrollTarget(code, static_cast<int>(std::lround(m_volumeShown)), 1, 10))
        setVolume(*percent);
}

BOOL CMidiConsole::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CVelmora4Doc* doc = document();
    switch (id) {
    case kPlay:
        if (doc)
            doc->Play();
        return TRUE;
    case kStop:
        if (doc)
            doc->OnMidiStop();
        return TRUE;
    case kRewind:
        if (doc)
            doc->OnMidiRewind();
        return TRUE;
    case kLeft:
    case kRight:
        toggleSide(id == kLeft, code == BN_DOUBLECLICKED);
        return TRUE;
    case kDevice:
        if (code == CMCComboBox::kSelChange)
            showVolume();
        return TRUE;
    case kTransposition:
        if (code == CMCComboBox::kSelChange && m_song) {
            // Turns the list index back into semitones, the reverse of the order in which
            // Reinitialize fills the list.
            const int value = kMaxTransposition - m_transposition.GetCurSel();
            m_song->SetTransposition(value);
            // The song keeps the value, and the timing library is told separately. The mask keeps
            // the low 12 bits of a negative number, so -3 is packed as 0xFFD.
            CTimerLibrary::MidiMessage(
                PackCommandPair12(kTranspositionCommand, kAllChannels, std::uint32_t(value) & 0xFFF), 0);
        }
        return TRUE;
    case kLock:
        if (m_song) {
            const bool lock = IsDlgButtonChecked(kLock) == BST_CHECKED;
            m_song->SetChannelsLocked(lock);
            if (lock)
                CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kFixed, CTrackPlayRow::kFixed);
        }
        return TRUE;
    case kDefault:
        onDefault();
        return TRUE;
    case kDefaultTempo:
        if (CScore* score = m_song ? m_song->GetScore() : nullptr; score && m_song->GetUndoTransaction())
            if (CTempoDlg::EditDefaultTempo(*score, *m_song->GetUndoTransaction(), this))
                showTempo();
        return TRUE;
    case kInstrument:
    case kSetInstrument:
        if (CMidiChannelRouter* router = GetMidiChannelRouter();
            router && router->EditInstrumentSettings(this))
            Reinitialize();
        return TRUE;
    case kClose:
        // The object is deleted when this returns, so only the constant result may follow.
        Close();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CMidiConsole::onDefault()
{
    savePosition();
    if (!m_song)
        return;
    const bool wasPlaying = m_song->IsPlaying();
    // Playback rests while channels are assigned anew and the run goes back to the song's
    // defaults, and resumes only if it was running before.
    if (wasPlaying)
        m_song->PausePlayback();
    if (CMidiChannelRouter* router = GetMidiChannelRouter())
        router->AssignChannels(m_song);
    if (CMidiPlayRun* run = playRun())
        run->ResetToSongDefaults();
    showTempo();
    if (wasPlaying)
        m_song->StartPlayback();
    CheckDlgButton(kLock, m_song->AreChannelsLocked() ? BST_CHECKED : BST_UNCHECKED);
    CTrackPlayRow::RefreshRows(nullptr, 0, CTrackPlayRow::kColumns - 1);
}

void CMidiConsole::Notify(int code)
{
    switch (code) {
    case CMidiChannelRouter::kConsoleDevices:
        CheckDlgButton(kLock, m_song && m_song->AreChannelsLocked() ? BST_CHECKED : BST_UNCHECKED);
        CTrackPlayRow::RefreshRows(nullptr, 0, CTrackPlayRow::kColumns - 1);
        // The document's full refresh comes this way too: after a default tempo step or its undo.
        showTempo();
        break;
    // These codes rebuild the whole console, rows included, instead of refreshing single parts.
    case 5:
    case 6:
    case 8:
    case 9:
    case 19:
        Reinitialize();
        break;
    case 13:
        showTransport();
        // Goes through RefreshPosition, so these notifications also count down the refreshes
        // skipped after a drag.
        RefreshPosition();
        showTempo();
        CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kVolume, CTrackPlayRow::kTransposition);
        CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kChannel, CTrackPlayRow::kProgram);
        break;
    case 14:
        showTempo();
        break;
    case CMidiChannelRouter::kConsoleVolume:
        CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kVolume, CTrackPlayRow::kVolumeText);
        break;
    case CMidiChannelRouter::kConsolePan:
        CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kPan, CTrackPlayRow::kPanText);
        break;
    case CMidiChannelRouter::kConsoleTransposition:
        CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kTransposition, CTrackPlayRow::kTransposition);
        break;
    case CMidiChannelRouter::kConsoleProgram:
        CTrackPlayRow::RefreshRows(nullptr, CTrackPlayRow::kChannel, CTrackPlayRow::kProgram);
        break;
    default:
        break;
    }
}

void CMidiConsole::Close()
{
    // Read before the console goes: afterwards nothing of it may be touched.
    const bool convert = m_convertOnClose;
    CMidi* song = m_song;
    CVelmora4Doc* doc = document();
    if (GetSafeHwnd())
        DestroyWindow();
    // The console must therefore have been made with new. From here on only the local copies are
    // used.
    delete this;
    // Conversion is asked for only if the song's score is not already the document's; a song
    // without a score passes this test.
    if (convert && doc && song && !(doc->GetScore() && song->GetScore() == doc->GetScore()))
        doc->OnConvertMidiToScore();
}

void CMidiConsole::OnCancel()
{
    if (CVelmora4Doc* doc = document(); doc && doc->GetMidi() == m_song)
        doc->OpenMidiConsole();
    else
        Close();
}

void CMidiConsole::FollowDocument(CVelmora4Doc* doc)
{
    // Moving to another document offers no conversion of the song left behind.
    m_convertOnClose = false;
    // Close deletes this object, so only the parameter is used afterwards.
    Close();
    if (doc)
        doc->OpenMidiConsole();
}

LRESULT CMidiConsole::OnFollowActive(WPARAM wParam, LPARAM)
{
    m_followActive = wParam != 0;
    return 0;
}

LRESULT CMidiConsole::OnPostedNotify(WPARAM wParam, LPARAM)
{
    // A posted code is handled from the window's message loop, in the thread that owns the window,
    // and then like a direct call.
    Notify(static_cast<int>(wParam));
    return 0;
}

void CMidiConsole::OnMove(int, int)
{
    savePosition();
}

void CMidiConsole::OnActivate(UINT nState, CWnd*, BOOL)
{
    // A scroll bar of the console or its rows held down while another window comes forward would go on
    // stepping with nobody holding the button.
    if (nState == WA_INACTIVE)
        CMCRepetition::StopRepeatWithin(this);
}

LRESULT CMidiConsole::OnNcHitTest(WPARAM, LPARAM lParam)
{
    // The console has no caption: its background moves it. The rows panel is a window of its own, whose
    // background does not.
    const LRESULT hit = Default();
    if (hit != HTCLIENT)
        return hit;
    if (m_rows.GetSafeHwnd() && m_rows.IsWindowVisible()) {
        CRect rows;
        m_rows.GetWindowRect(&rows);
        // Screen coordinates can be negative on a monitor left of or above the main one. The SHORT
        // casts keep the sign: a low word of 65526 means -10.
        if (rows.PtInRect(CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)))))
            return HTCLIENT;
    }
    // Windows moves a window that is dragged by its caption, so this answer makes the background a
    // handle. Child controls receive the mouse themselves and are not affected.
    return HTCAPTION;
}

void CMidiConsole::OnSize(UINT, int cx, int cy)
{
    if (!m_rows.GetSafeHwnd())
        return;
    // The panel keeps its top edge and takes the new width and the remaining height: with its top
    // at 150, a client height of 500 leaves 350.
    CRect rows;
    m_rows.GetWindowRect(&rows);
    ScreenToClient(&rows);
    m_rows.MoveWindow(0, rows.top, cx, std::max(0, cy - rows.top));
}

void CMidiConsole::OnDestroy()
{
    // Saved while the window still has a handle and a place to read.
    savePosition();
    if (m_rows.GetSafeHwnd())
        m_rows.DestroyWindow();
    // Cleared here as well as in the destructor, because the window can go before the object is
    // deleted.
    if (s_console == this)
        s_console = nullptr;
    CDialog::OnDestroy();
}
