#pragma once
// CUnifyScoreDlg: the choices of the clean-up that makes a recognized part's signatures and spacing uniform
// (which signatures to unify, on what basis, whether spacing follows one system, and whether the clean-up
// starts by itself after a recognition). It only collects them: the caller presets the members, runs the
// dialog and reads them back; the work is the score view's.

#include "platform/dlg/Dialog.h"

class CUnifyScoreDlg : public CDialog
{
public:
    static constexpr UINT IDD = 157;
    enum : int { kKeyTopmostStaff = 0, kKeyFirstMeasure = 1 };
    enum : int { kSpacingActiveSystem = 0, kSpacingFirstSystem = 1 };

    explicit CUnifyScoreDlg(CWnd* pParent = nullptr);

    int m_unifyKeys = TRUE;
    int m_keyBasis = kKeyFirstMeasure;
    int m_unifyTimes = FALSE;
    int m_unifyClefs = FALSE;
    int m_parseChanges = FALSE;
    int m_unifySpacing = FALSE;
    int m_spacingBasis = kSpacingActiveSystem;
    int m_doNotLaunch = FALSE;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // A click on one of the three boxes that govern other controls: the values are taken, then the
    // dependent controls follow.
    void OnGoverningBox();
    DECLARE_MESSAGE_MAP()

private:
    void updateEnabling();
};
