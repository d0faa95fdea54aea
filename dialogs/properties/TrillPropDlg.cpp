/*
 * Gives the slider dialog its trill range and setting, limits a stored level and shows the
 * sub-notes for each slider position.
 */
#include "dialogs/properties/TrillPropDlg.h"

#include <algorithm>

namespace {
constexpr int kLevelMask = 63;
} // namespace

CTrillPropDlg::CTrillPropDlg(CWnd* parent)
    : CSettingSliderDlg(IDD, Range{kSettingLevel, kFactoryLevel, kMinLevel, kMaxLevel}, parent)
{
}

int CTrillPropDlg::SubNotes(int level, int example)
{
    switch (example) {
    case 0:
        return 4 * level;
    case 1:
        return 2 * level;
    default: {
        // A quarter note halves the level, each shorter note halves it again, rounding up.
        const int divisor = 1 << (example - 1);
        return 2 * ((level + divisor - 1) / divisor);
    }
    }
}

// Bits above the six are dropped before clamping: 0 becomes 1, 63 becomes 32.
int CTrillPropDlg::ValueOfSetting(int stored) const
{
    return std::clamp(stored & kLevelMask, kMinLevel, kMaxLevel);
}

void CTrillPropDlg::ShowPosition(int position)
{
    SetDlgItemInt(IDC_LEVEL, static_cast<UINT>(position), FALSE);
    for (int e = 0; e < kExamples; ++e)
        SetDlgItemInt(IDC_EXAMPLE + e, static_cast<UINT>(SubNotes(position, e)), FALSE);
}
