#pragma once
// CSelectPDFPrinterDlg, "PDF Printer": the user names any installed printer for the save-as-PDF option.
// On OK the chosen name is the value for the preference that names the "other" printer.

#include "platform/dlg/Dialog.h"

class CSelectPDFPrinterDlg : public CDialog
{
public:
    static constexpr int kPrinterList = 2036;

    explicit CSelectPDFPrinterDlg(CWnd* parent = nullptr);

    CString m_printerName;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
