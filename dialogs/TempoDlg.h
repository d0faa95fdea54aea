#pragma once
// CTempoDlg: the "Tempo" dialog. The user chooses a beat unit (eighth, quarter, dotted quarter, half) and
// 30 to 200 beats per minute with a slider, an edit or its arrows, and sees the metronome mark. Changing
// the beat unit converts the tempo so that the speed stays the same. The caller presets the three values
// and reads them back after IDOK.

#include "dialogs/TempoCtrl.h"
#include "platform/dlg/Dialog.h"

class CScore;
class CScrollBar;
class CUndoTransaction;

class CTempoDlg : public CDialog
{
public:
    static constexpr UINT IDD = 171;
    static constexpr int kMinTempo = 30;
    static constexpr int kMaxTempo = 200;

    explicit CTempoDlg(CWnd* pParent = nullptr);

    // Note value code of the beat (3 half, 4 quarter, 5 eighth), its dots, beats per minute.
    int m_beat = 4;
    int m_dots = 0;
    int m_tempo = 120;
    // Set once the controls exist; before that the handlers and OK do nothing.
    bool m_ready = false;

    // The tempo a text of the edit stands for, within 30 to 200: its leading digits (however many), an
    // empty or digitless text as 0.
    static int TempoFromText(const CString& text);
    // The same speed in another beat unit (rounded to the nearest), within 30 to 200.
    static int ConvertTempo(int tempo, int fromBeat, int fromDots, int toBeat, int toDots);
    // The length of a note value with dots, a quarter being 16384.
    static int NoteValueLength(int code, int dots);

    CTempoCtrl& GetSymbol() { return m_symbol; }

    // The dialog on the score's default tempo; OK changes it in one undo step of the transaction. False
    // when cancelled.
    static bool EditDefaultTempo(CScore& score, CUndoTransaction& transaction, CWnd* owner);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnTempoChange();
    void OnBaseNoteChange();
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    // Beat unit and dots of the selected base note; false when none is selected.
    bool selectedBeat(int& beat, int& dots) const;

    CTempoCtrl m_symbol;
};
