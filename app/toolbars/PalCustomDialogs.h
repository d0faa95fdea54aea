#pragma once
// The palette's custom-value dialogs: the count of a multiple-measure rest (146), a custom time signature
// (147) and a custom rhythmic group (148). Each starts from the palette's custom values and writes them
// back only on OK; values outside the spin ranges are refused by the dialog.

#include "platform/dlg/Dialog.h"

#include <array>
#include <cstdint>

// One or two numbers, each an edit with a spin beside it (edits 1152/1153, spins 1168/1169).
class CPalCustomValueDlg : public CDialog
{
public:
    static constexpr int IDC_FIRST = 1152, IDC_SECOND = 1153, IDC_FIRST_SPIN = 1168, IDC_SECOND_SPIN = 1169;

    BOOL OnInitDialog() override;
    int m_values[2] = {1, 1};

protected:
    CPalCustomValueDlg(UINT idd, int fields, int firstMax, int secondMax, CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;

private:
    int m_fields;
    int m_max[2];
};

class CPalCustomRestDlg : public CPalCustomValueDlg
{
public:
    static constexpr UINT IDD = 146;
    explicit CPalCustomRestDlg(CWnd* parent = nullptr) : CPalCustomValueDlg(IDD, 1, 127, 127, parent) {}
};

class CPalCustomTimeSignatureDlg : public CPalCustomValueDlg
{
public:
    static constexpr UINT IDD = 147;
    explicit CPalCustomTimeSignatureDlg(CWnd* parent = nullptr) : CPalCustomValueDlg(IDD, 2, 64, 64, parent) {}
};

class CPalCustomRhytmicGroupDlg : public CPalCustomValueDlg
{
public:
    static constexpr UINT IDD = 148;
    explicit CPalCustomRhytmicGroupDlg(CWnd* parent = nullptr) : CPalCustomValueDlg(IDD, 2, 64, 64, parent) {}
};

namespace vl::palette {
// Runs the dialog that tool `id` asks for (16431, 16497, 16503) over `values` (the five custom values);
// false when the tool has none or the user cancelled.
bool EditCustomValues(int id, std::array<std::uint16_t, 5>& values, CWnd* parent);
} // namespace vl::palette
