#pragma once
// CSettingSliderDlg: the base of the arpeggio and trill property dialogs: one slider for the element's
// value, "Back to default" (loads the program setting), "Reset Defaults" (writes the factory value into
// the setting at once), and the boxes for applying to every element of the kind and for future files.
// The caller reads the fields after OK and applies them; the dialog changes nothing in the score.

#include "platform/dlg/Dialog.h"

class CSettingSliderDlg : public CDialog
{
public:
    enum : int {
        IDC_SLIDER = 1001,
        IDC_APPLY_ALL = 1002,
        IDC_FUTURE_FILES = 1003,
        IDC_BACK_TO_DEFAULT = 1004,
        IDC_RESET_DEFAULTS = 1005,
    };

    int m_value = 0;
    bool m_applyAll = false;
    bool m_futureFiles = false;

protected:
    struct Range
    {
        unsigned setting;
        int factory;
        int low, high; // slider positions
    };
    CSettingSliderDlg(UINT idd, const Range& range, CWnd* parent);

    // Between the element's value and the slider's position.
    virtual int PositionOf(int value) const = 0;
    virtual int ValueAt(int position) const = 0;
    // The value a stored setting stands for.
    virtual int ValueOfSetting(int stored) const { return stored; }
    // The slider has moved (or been set) to `position`.
    virtual void ShowPosition(int /*position*/) {}

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    int position() const;
    void setPosition(int position);

    Range m_range;
};
