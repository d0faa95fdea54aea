#pragma once
// CMCCheckBox: a two-state picture button of the playback console: a press toggles it, the pushed picture
// shows it on and the normal one off. The click reaches the parent as a button click.

#include "midiedit/console/MCButton.h"

class CMCCheckBox : public CMCButton
{
    DECLARE_DYNAMIC(CMCCheckBox)
public:
    int GetCheck() const { return m_check; }
    void SetCheck(int nCheck);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int m_check = 0;
};
