#pragma once
// CRotateDlg: asks for the angle and whether the turned page is clipped to its size or expanded.

#include "platform/dlg/Dialog.h"

class CRotateDlg : public CDialog
{
public:
    static constexpr UINT IDD = 11006;
    explicit CRotateDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    double m_angle = 45.0;
    int m_mode = 1; // 0 clip, 1 expand

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
