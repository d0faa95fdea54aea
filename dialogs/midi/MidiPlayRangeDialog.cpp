/*
 * Edits a playback range in measures and, through EditSongRange, carries it between the song and
 * the dialog. The song counts measures from 0 and its end time is exclusive, while the dialog
 * counts from 1 and includes the last measure; EditSongRange converts both ways. Data exchange
 * moves the numbers and checks them, and m_all decides whether the range controls are enabled.
 */
#include "dialogs/midi/MidiPlayRangeDialog.h"

#include "app/Velmora4Doc.h"
#include "dialogs/DlgItems.h"
#include "midi/Midi.h"
#include "platform/dlg/DataExchange.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/MidiPlayRun.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CMidiPlayRangeDialog, CDialog)
ON_BN_CLICKED(CMidiPlayRangeDialog::kRange, OnModeClicked)
ON_BN_CLICKED(CMidiPlayRangeDialog::kAll, OnModeClicked)
ON_BN_CLICKED(CMidiPlayRangeDialog::kFirstButton, OnFirstButton)
ON_BN_CLICKED(CMidiPlayRangeDialog::kLastButton, OnLastButton)
END_MESSAGE_MAP()

CMidiPlayRangeDialog::CMidiPlayRangeDialog(int minimum, int maximum, int first, int last, bool loop,
                                           CWnd* pParent)
    : CDialog(IDD, pParent), m_minimum(minimum), m_maximum(std::max(minimum, maximum)), m_first(first),
      m_last(last), m_all(first < minimum ? 1 : 0), m_loop(loop ? 1 : 0)
{
    // The numbers must be valid for a whole song too, since the exchange checks them in both modes
    // and a switch to the range starts from them.
    if (m_all) {
        m_first = m_minimum;
        m_last = m_maximum;
    }
}

BOOL CMidiPlayRangeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int id : {kFromSpin, kToSpin})
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(id)))
            spin->SetRange32(m_minimum, m_maximum);
    enableRange();
    return TRUE;
}

void CMidiPlayRangeDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // The radio exchange stores the button's position in its group: 0 for the range, 1 for
    // everything.
    DDX_Radio(pDX, kRange, m_all);
    DDX_Check(pDX, kLoop, m_loop);
    DDX_Text(pDX, kFrom, m_first);
    DDV_MinMaxInt(pDX, m_first, m_minimum, m_maximum);
    DDX_Text(pDX, kTo, m_last);
    // The first measure is the lower bound here, so it has to be exchanged and checked before:
    // with measures 1 to 50 and a first of 10, the last may be 10 to 50.
    DDV_MinMaxInt(pDX, m_last, m_first, m_maximum);
}

void CMidiPlayRangeDialog::enableRange()
{
    vl::EnableDlgItems(*this, {kFrom, kTo, kFromSpin, kToSpin, kFirstButton, kLastButton}, m_all == 0);
}

void CMidiPlayRangeDialog::OnModeClicked()
{
    // Updated by hand because enableRange reads m_all before any exchange has taken place.
    m_all = GetCheckedRadioButton(kRange, kAll) == kAll ? 1 : 0;
    enableRange();
}

void CMidiPlayRangeDialog::OnFirstButton()
{
    // Changes just the text; m_first follows at the next exchange.
    SetDlgItemInt(kFrom, static_cast<UINT>(m_minimum));
}

void CMidiPlayRangeDialog::OnLastButton()
{
    SetDlgItemInt(kTo, static_cast<UINT>(m_maximum));
}

bool CMidiPlayRangeDialog::EditSongRange(CMidi* song, CWnd* pParent)
{
    if (!song)
        return false;
    // The song keeps its range 0-based; the dialog shows measures from 1, and a whole song as no first.
    const int count = song->GetMeasureCount();
    // A first of -1 lies below the minimum of 1, which makes the constructor open on the whole
    // song.
    int first = -1, last = count;
    if (!song->IsWholeSong()) {
        int beat = 0, tick = 0;
        song->SplitTime(song->GetPlayRangeStartTime(), &first, &beat, &tick);
        // The end is exclusive, so the tick before it is looked up. A range ending on the barline
        // after the fourth measure gives index 3, shown as 4; without the -1 it would show 5.
        song->SplitTime(song->GetPlayRangeEndTime() - 1, &last, &beat, &tick);
        ++first;
        ++last;
    }
    // Null when there is no run or it is of another type; the loop box then opens unticked and its
    // state is not stored.
    auto* run = dynamic_cast<CMidiPlayRun*>(song->GetPlayRun());
    CMidiPlayRangeDialog dialog(1, count, first, last, run && run->IsLooping(), pParent);
    if (dialog.DoModal() != IDOK)
        return false;
    // Back to the song's 0-based measures: 1 to 4 is passed as 0 to 3.
    song->SetPlayRange(dialog.GetFirst() - 1, dialog.GetLast() - 1, dialog.IsAll());
    if (run)
        run->SetLoop(dialog.IsLoop());
    song->StopPlayback();
    song->SetCursorTime(-1);
    song->NotifyViews(static_cast<DWORD>(CVelmora4Doc::kHintPlayPosition), nullptr);
    return true;
}
