#pragma once
// CArpeggioPropDlg: "Arpeggio properties": how much of the chord's time the arpeggio spreads over, in
// five steps from not at all to the full duration (styles 0, 32, 64, 96, 128); its default is setting
// 1062.

#include "dialogs/properties/SettingSliderDlg.h"

class CArpeggioPropDlg : public CSettingSliderDlg
{
public:
    static constexpr UINT IDD = 360;
    static constexpr unsigned kSettingStyle = 1062;
    static constexpr int kFactoryStyle = 32;

    explicit CArpeggioPropDlg(CWnd* parent = nullptr);

    // Styles between the steps show at the middle one.
    static int PositionOfStyle(int style);
    static int StyleAt(int position);

protected:
    int PositionOf(int value) const override { return PositionOfStyle(value); }
    int ValueAt(int position) const override { return StyleAt(position); }
};
