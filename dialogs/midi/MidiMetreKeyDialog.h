#pragma once
// CMidiMetreKeyDialog: what the song settings and the system settings dialogs share: the tempo in beats per
// minute (an edit and a bar of 20-300 that a typed tempo beyond widens; 0 is refused), the metre as a
// numerator of 1-32 and a denominator of 1-64, and the key signature (-7 flats to 7 sharps) with its mode.
// It opens on the values of a system: its metre, its key signature event and the tempo in force there.

#include "dialogs/midi/ScrollNumber.h"
#include "platform/dlg/Dialog.h"

class CMidiSystem;

class CMidiMetreKeyDialog : public CDialog
{
public:
    static constexpr int kTempo = 20959, kTempoBar = 21013, kNumerator = 20949, kDenominator = 20950;
    static constexpr int kKey = 20951, kMajor = 20952, kMinor = 20953;

    int GetNumerator() const { return m_numeratorIndex + 1; }
    int GetDenominator() const { return 1 << m_denominatorIndex; }
    int GetKey() const { return m_keyIndex - 7; }
    int GetMode() const { return m_mode; }
    int GetTempo() const { return m_tempo.GetValue(); }
    int GetTempoHigh() const { return m_tempo.GetHigh(); }

protected:
    // `tempoSystem`: the system whose starting tempo is shown (null: the song's tempo event).
    CMidiMetreKeyDialog(UINT templateId, const CMidiSystem* system, bool tempoAtSystem, CWnd* pParent);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnTempoChange() { m_tempo.OnChange(*this); }
    void OnTempoKillFocus() { m_tempo.OnKillFocus(*this); }
    DECLARE_MESSAGE_MAP()

private:
    int m_numeratorIndex = 3;
    int m_denominatorIndex = 2;
    int m_keyIndex = 7;
    int m_mode = 0;
    int m_initialTempo = 120;
    CScrollNumber m_tempo{kTempo, kTempoBar, 20, 300};
};
