#pragma once
// CAddEmptyPagesDlg: "Add empty pages": how many systems to append at the end of the part and how many
// empty measures each gets. The caller fills the fields from the current page and line and adds the
// systems.

#include "platform/dlg/Dialog.h"

class CAddEmptyPagesDlg : public CDialog
{
public:
    static constexpr UINT IDD = 345;
    static constexpr int IDC_SYSTEMS = 1001;
    static constexpr int IDC_SYSTEMS_SPIN = 1002;
    static constexpr int IDC_MEASURES = 1003;
    static constexpr int IDC_MEASURES_SPIN = 1004;
    static constexpr int kMaxSystems = 100;
    static constexpr int kMaxMeasures = 10;

    explicit CAddEmptyPagesDlg(CWnd* parent = nullptr);

    int m_systems = 3;
    int m_measures = 3;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
