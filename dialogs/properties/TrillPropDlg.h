#pragma once
// CTrillPropDlg: "Trill Properties": the permutation level (1 to 32) of a trill, with the number of
// sub-notes a trill of that level makes on a whole, half, quarter, eighth and sixteenth note; its default
// is setting 1030, kept in six bits.

#include "dialogs/properties/SettingSliderDlg.h"

class CTrillPropDlg : public CSettingSliderDlg
{
public:
    static constexpr UINT IDD = 361;
    enum : int { IDC_LEVEL = 1010, IDC_EXAMPLE = 1011 }; // five examples, whole note first
    static constexpr unsigned kSettingLevel = 1030;
    static constexpr int kFactoryLevel = 5;
    static constexpr int kMinLevel = 1, kMaxLevel = 32;
    static constexpr int kExamples = 5;

    explicit CTrillPropDlg(CWnd* parent = nullptr);

    // Sub-notes of a trill of `level` on the note of example `example` (0 whole note ... 4 sixteenth).
    static int SubNotes(int level, int example);

protected:
    int PositionOf(int value) const override { return value; }
    int ValueAt(int position) const override { return position; }
    int ValueOfSetting(int stored) const override;
    void ShowPosition(int position) override;
};
