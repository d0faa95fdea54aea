#pragma once
// CDynaChunkPropDlg: the playback property dialog of hairpins, crescendo lines, slurs, dynamic marks,
// tempo marks and tempo changes: one or two sliders with their values, an optional check button, the
// defaults ("Back to default" loads them, "Reset Defaults" makes the factory values the defaults), and
// whether to apply to every element of the kind or to future files. The caller sets every text and
// value before showing it and reads the results after; the dialog writes no setting itself.

#include "platform/dlg/Dialog.h"

class CDynaChunkPropDlg : public CDialog
{
public:
    static constexpr UINT IDD = 270;
    enum Control {
        IDC_FIRST_SLIDER = 1001,
        IDC_FIRST_VALUE = 1002,
        IDC_FIRST_LABEL = 1003,
        IDC_SECOND_SLIDER = 1004,
        IDC_SECOND_VALUE = 1005,
        IDC_SECOND_LABEL = 1006,
        IDC_NONE = 1007,
        IDC_BACK_TO_DEFAULT = 1008,
        IDC_RESET_DEFAULTS = 1009,
        IDC_APPLY_ALL = 1010,
        IDC_FUTURE_FILES = 1011,
        IDC_NAME = 1012,
        IDC_NAME_LABEL = 1013,
    };

    explicit CDynaChunkPropDlg(CWnd* parent = nullptr);

    CString m_caption;
    CString m_applyAllCaption;
    CString m_firstLabel;
    CString m_secondLabel;
    CString m_noneCaption = "None";
    bool m_showApplyAll = true;
    bool m_showFutureFiles = true;
    bool m_showReset = true;
    bool m_hideFirst = false;
    bool m_hideSecond = false;
    bool m_hideNone = true;
    bool m_showName = false;
    // Couplings: the slider just moved wins and pulls the other along.
    bool m_firstNotAboveSecond = false;
    bool m_secondNotAboveFirst = false;
    int m_minimum = 0;
    int m_maximum = 127;
    int m_first = 0;
    int m_second = 0;
    int m_firstDefault = 0;
    int m_secondDefault = 0;
    int m_firstFactory = 0;
    int m_secondFactory = 0;
    bool m_none = false;
    bool m_noneDefault = false;
    bool m_noneFactory = false;
    bool m_applyAll = false;
    bool m_futureFiles = false;
    bool m_resetPressed = false;
    CString m_name;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    void ShowValues();
    void EnableSecond();
};
