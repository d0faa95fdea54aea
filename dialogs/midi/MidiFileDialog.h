#pragma once
// CMidiFileDialog: the song's settings: the metre, key and tempo of the part's first system, the time
// resolution in ticks per quarter (a resolution of 0 is refused) and how the score names instruments.

#include "dialogs/midi/MidiMetreKeyDialog.h"

class CMidiPart;

class CMidiFileDialog : public CMidiMetreKeyDialog
{
public:
    static constexpr UINT IDD = 20595;
    static constexpr int kResolution = 20948, kNameKind = 20981;

    CMidiFileDialog(const CMidiPart* part, CWnd* pParent = nullptr);

    int GetTicksPerQuarter() const { return m_ticksPerQuarter; }
    int GetNameKind() const { return m_nameKind; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnResolutionChange() { m_resolution.OnChange(*this); }
    DECLARE_MESSAGE_MAP()

private:
    int m_ticksPerQuarter = 120;
    int m_nameKind = 0;
    CEditGuard m_resolution{kResolution, CEditGuard::IsPositive};
};
