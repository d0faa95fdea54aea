#pragma once
// CMidi2ScoreDialog: the "MIDI To ZAR" dialog, where the user chooses how a MIDI song becomes notation:
// the note-on and note-off (or duration) grids, how durations are fitted, tuplets, splitting by channel,
// the maximum number of voices and the measures per system. The two grids are kept in one family (plain
// or triplet) with the end grid never finer than the start grid. After IDOK the choices are in m_options.

#include "midi/MidiToScoreConverter.h"
#include "platform/dlg/Dialog.h"

class CMidi;

class CMidi2ScoreDialog : public CDialog
{
public:
    static constexpr UINT IDD = 178;
    static constexpr int kNone = 1040, kTuplets = 1041, kByChannel = 1042;
    static constexpr int kNoteOff = 1059, kNoteDuration = 1060;
    static constexpr int kShorten = 1061, kLengthen = 1062, kJustify = 1063;
    static constexpr int kStartGrid = 1136, kEndGrid = 1137, kMeasuresPerSystem = 1138, kMaxVoices = 1140;

    CMidi2ScoreDialog(CMidi* song, CWnd* pParent = nullptr);

    MidiConversionOptions m_options;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnNoneClicked();
    void OnModeClicked();
    void OnStartGridChange();
    void OnEndGridChange();
    DECLARE_MESSAGE_MAP()

private:
    int selection(int id) const;
    void select(int id, int item);
    // "&None" set: the quantization controls are disabled and both grids go to "1/128"; cleared: they
    // come back with both grids on "1/16".
    void applyNone(bool none);
    // Fitting radios only quantize durations; the end grid's label names what it quantizes.
    void applyMode();
    // The other grid follows the one just chosen, back and forth until both agree.
    void settleGrids(bool startChosen);

    CMidi* m_song;
};
