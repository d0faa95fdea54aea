#pragma once
// CAltEndRepDlg: "Repeats": which endings (1 to 8) a repeat's alternate ending stands for, one check box
// per number; bit n - 1 of the mask is ending n. The caller fills the mask from the barline and applies it.

#include "platform/dlg/Dialog.h"

#include <cstdint>

class CAltEndRepDlg : public CDialog
{
public:
    static constexpr UINT IDD = 363;
    static constexpr int IDC_ENDING = 1001; // eight, ending 1 first
    static constexpr int kEndings = 8;

    explicit CAltEndRepDlg(CWnd* parent = nullptr);

    std::uint8_t m_mask = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
