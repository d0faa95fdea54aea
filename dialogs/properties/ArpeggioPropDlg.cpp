/*
 * Converts between the stored style and the slider position.
 */
#include "dialogs/properties/ArpeggioPropDlg.h"

#include <algorithm>

namespace {
constexpr int kStep = 32;
constexpr int kSteps = 5;
constexpr int kMiddle = 2;
} // namespace

CArpeggioPropDlg::CArpeggioPropDlg(CWnd* parent)
    : CSettingSliderDlg(IDD, Range{kSettingStyle, kFactoryStyle, 0, kSteps - 1}, parent)
{
}

int CArpeggioPropDlg::PositionOfStyle(int style)
{
    // The sign needs its own test, since -32 % 32 is also 0; 96 gives position 3, while 100 and
    // 160 give the middle.
    if (style < 0 || style % kStep != 0 || style / kStep >= kSteps)
        return kMiddle;
    return style / kStep;
}

int CArpeggioPropDlg::StyleAt(int position)
{
    return std::clamp(position, 0, kSteps - 1) * kStep;
}
