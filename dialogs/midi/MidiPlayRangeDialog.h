#pragma once
// CMidiPlayRangeDialog: "Set MIDI Play Range": playback covers either the whole song or the measures
// from-to (1-based), optionally in a loop. The measures are held to minimum-maximum and the last to at
// least the first when OK is pressed.

#include "platform/dlg/Dialog.h"

class CMidi;

class CMidiPlayRangeDialog : public CDialog
{
public:
    static constexpr UINT IDD = 168;
    static constexpr int kRange = 1056, kAll = 1057, kFrom = 1152, kTo = 1153, kFromSpin = 1168, kToSpin = 1169;
    static constexpr int kFirstButton = 1024, kLastButton = 1025, kLoop = 1040;

    // A first measure below the minimum opens on "Play &All", showing the whole song's measures.
    CMidiPlayRangeDialog(int minimum, int maximum, int first, int last, bool loop, CWnd* pParent = nullptr);

    // The document's "Set Play &Range..." command: the song's range (0-based, or the whole song) and its
    // run's loop in the dialog; on OK they go back and playback stops and rewinds. False on Cancel.
    static bool EditSongRange(CMidi* song, CWnd* pParent);

    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    bool IsAll() const { return m_all != 0; }
    bool IsLoop() const { return m_loop != 0; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnModeClicked();
    void OnFirstButton();
    void OnLastButton();
    DECLARE_MESSAGE_MAP()

private:
    void enableRange();

    int m_minimum;
    int m_maximum;
    int m_first;
    int m_last;
    int m_all;
    int m_loop;
};
