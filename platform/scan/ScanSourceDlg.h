#pragma once
// The scanner source list: the devices libsane sees (vendor, model, name), the default one selected.

#include "platform/dlg/Dialog.h"
#include "platform/scan/ScanSource.h"

#include <vector>

class CScanSourceDlg : public CDialog
{
public:
    enum { IDC_SOURCES = 1000 };
    CScanSourceDlg(std::vector<ScanDevice> devices, CString selected, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The chosen device's name after IDOK.
    CString GetChoice() const { return m_choice; }

private:
    std::vector<ScanDevice> m_devices;
    CString m_selected;
    CString m_choice;
};
