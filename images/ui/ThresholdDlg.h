#pragma once
// CThresholdDlg: the threshold at which a grey page becomes black and white. "Preview" ends the dialog
// with 2012 after keeping the slider and the window's place, so that the caller can show the result and
// open it again where it was.

#include "platform/dlg/Dialog.h"

class CThresholdDlg : public CDialog
{
public:
    static constexpr UINT IDD = 300;
    static constexpr int IDC_PREVIEW = 2012;
    explicit CThresholdDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    BOOL OnInitDialog() override;
    void HideExplanation() { m_showExplanation = false; }
    void ShowApplyToAll(bool show) { m_showApplyToAll = show; }

    int m_threshold = 128;
    BOOL m_applyToAll = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnPreview();
    DECLARE_MESSAGE_MAP()

private:
    bool m_showExplanation = true;
    bool m_showApplyToAll = true;
    CRect m_lastRect;
};

// The loader's threshold dialog: without "Apply to all pages"; the slider's value on OK, else the
// proposal. Installed as the image files' threshold picker.
int RunThresholdDialog(int proposed);
void InstallThresholdPicker();
