#pragma once
// CTrackPlayRow: one row of the playback console's panel, for a track and one instrument its notes use:
// the track's number and name and the instrument's number, device, channel, program, fixed flag, mute,
// solo, volume, pan and transposition. Every row is in a program-wide list that the console's refreshes
// walk; the controls of column k in row r have the id 21200 + 16 r + k.

#include "midiedit/console/ChanBox.h"
#include "midiedit/console/MCCheckBox.h"
#include "midiedit/console/MCComboBox.h"
#include "midiedit/console/MCScrollBar.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Edit.h"
#include "platform/dlg/Static.h"

#include <array>

class CMidi;
class CMidiInstrument;
class CMidiTrack;

class CTrackPlayRow
{
public:
    static constexpr UINT kFirstId = 21200;
    static constexpr int kColumns = 16;
    enum Column {
        kNumber,
        kChannelBox,
        kName,
        kNameEdit,
        kInstrument,
        kChannel,
        kDevice,
        kFixed,
        kProgram,
        kMute,
        kSolo,
        kVolume,
        kVolumeText,
        kPan,
        kPanText,
        kTransposition
    };
    // Column places in the panel: x and width in pixels.
    struct ColumnPlace
    {
        int x = 0;
        int width = 0;
    };
    using ColumnTable = std::array<ColumnPlace, kColumns>;

    CTrackPlayRow(CMidi* song, CMidiTrack* track, CMidiInstrument* instrument, int rowIndex);
    ~CTrackPlayRow();
    CTrackPlayRow(const CTrackPlayRow&) = delete;
    CTrackPlayRow& operator=(const CTrackPlayRow&) = delete;

    bool Create(CWnd* panel, const ColumnTable& columns, int top, int height);
    // Shows the instrument's state in columns first to last.
    void Refresh(int first, int last);
    // The panel scrolled: the row's controls and rectangle move by the amounts.
    void Offset(int dx, int dy);
    // Fills the program list with the names of the set the instrument's device and kind use.
    void FillProgramList();

    CMidiTrack* GetTrack() const { return m_track; }
    CMidiInstrument* GetInstrument() const { return m_instrument; }
    const CRect& GetRect() const { return m_rect; }
    UINT GetIdBase() const { return m_idBase; }
    CWnd* GetControl(int column) const;
    CMCComboBox& Combo(int column);
    CMCCheckBox& Check(int column) { return column == kFixed ? m_fixed : column == kMute ? m_mute : m_solo; }
    CMCScrollBar& Bar(int column) { return column == kVolume ? m_volume : m_pan; }
    CTrackPlayRow* GetNext() const { return m_next; }

    // The first row of the program-wide list (the newest).
    static CTrackPlayRow* GetFirst() { return s_first; }
    // Columns first to last of every row whose instrument shares port and channel with `instrument` (all
    // rows for null); of one track's rows only with RefreshTrackRows.
    static void RefreshRows(const CMidiInstrument* instrument, int first, int last);
    static void RefreshTrackRows(const CMidiTrack* track, const CMidiInstrument* instrument, int first,
                                 int last);

private:
    bool sharesChannel(const CMidiInstrument* instrument) const;

    CMidi* m_song;
    CMidiTrack* m_track;
    CMidiInstrument* m_instrument;
    int m_rowIndex;
    UINT m_idBase;
    CRect m_rect;
    CTrackPlayRow* m_next = nullptr;
    CTrackPlayRow* m_prev = nullptr;
    bool m_programsPercussion = false;

    CStatic m_number;
    CChanBox m_channelBox;
    CStatic m_name;
    CEdit m_nameEdit;
    CMCComboBox m_instrumentCombo;
    CMCComboBox m_channel;
    CComboBox m_deviceSource; // the device list is filled here first, then taken over
    CMCComboBox m_device;
    CMCCheckBox m_fixed;
    CMCComboBox m_program;
    CMCCheckBox m_mute;
    CMCCheckBox m_solo;
    CMCScrollBar m_volume;
    CStatic m_volumeText;
    CMCScrollBar m_pan;
    CStatic m_panText;
    CMCComboBox m_transposition;

    static CTrackPlayRow* s_first;
};
