#pragma once
// CTupletPropertiesDlg: "Tuplet Properties:": the tuplet's division (actual count) and value (normal
// count), whether the number alone is shown ("Value Number", else "actual:normal"), and whether the change
// goes to every tuplet of the score. The hidden flag and the second scope are shown but cannot be changed.
// The caller fills and applies the fields.

#include "platform/dlg/Dialog.h"

class CTupletPropertiesDlg : public CDialog
{
public:
    static constexpr UINT IDD = 362;
    enum : int {
        IDC_DIVISION = 1001,
        IDC_DIVISION_SPIN = 1002,
        IDC_VALUE = 1003,
        IDC_VALUE_SPIN = 1004,
        IDC_VALUE_NUMBER = 1005,
        IDC_SYMBOL = 1006,
        IDC_APPLY_TO = 1007,
        IDC_APPLY_SUBSEQUENT = 1008,
    };
    // The spins' range; a typed count is taken up to what the tuplet's 16-bit counts hold.
    static constexpr int kSpinMin = 1, kSpinMax = 100, kMaxCount = 65535;

    explicit CTupletPropertiesDlg(CWnd* parent = nullptr);

    // "Value Number" starts ticked for a text without ":".
    void SetText(const CString& text);
    // The text the tuplet gets: the actual count, or "actual:normal".
    CString GetText() const;

    int m_actual = 3;
    int m_normal = 2;
    BOOL m_valueNumber = FALSE;
    BOOL m_hidden = FALSE;
    int m_applyTo = 0;         // 0 only this symbol, 1 all symbols
    int m_applySubsequent = 0; // 0 only this symbol, 1 all subsequent symbols

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
