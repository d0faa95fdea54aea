#pragma once
// CPDFtoTIFFDlg: the window shown, without a modal loop, while a PDF file is rendered into TIFF pages.

#include "platform/dlg/Dialog.h"

class CPDFtoTIFFDlg : public CDialog
{
public:
    static constexpr UINT IDD = 301;
    static constexpr UINT IDC_PDF_NAME = 1185;
    static constexpr UINT IDC_TIFF_NAME = 1186;

    CPDFtoTIFFDlg(const CString& pdfName, const CString& tiffName) : m_pdfName(pdfName), m_tiffName(tiffName)
    {
    }
    using CDialog::Create;
    BOOL Create(CWnd* pParentWnd);

protected:
    BOOL OnInitDialog() override;

private:
    CString m_pdfName;
    CString m_tiffName;
};
