#pragma once
// CPdfToTiffFileExistDlg: asks what to do with a TIFF file that a PDF would be converted into.

#include "platform/dlg/Dialog.h"

class CPdfToTiffFileExistDlg : public CDialog
{
public:
    static constexpr UINT IDD = 302;
    static constexpr UINT IDC_FILE_NAME = 1185;
    static constexpr UINT IDC_CONVERT_AGAIN = 1179;
    enum Choice { kConvertAgain = 0, kUseThisFile = 1 };

    explicit CPdfToTiffFileExistDlg(const CString& fileName, CWnd* pParent = nullptr)
        : CDialog(IDD, pParent), m_fileName(fileName)
    {
    }

    int m_choice = kConvertAgain;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    CString m_fileName;
};
