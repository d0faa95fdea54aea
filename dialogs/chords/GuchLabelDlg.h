#pragma once
// CGuchLabelDlg: the "Label" page of the chord editor: the chord label controls on the editor's chord,
// its preview refreshed on every change. Its "Long Tonality Form" box only sets the chord's own flag.

#include "dialogs/chords/GuchTabDlg.h"

class CGuchLabelDlg : public CGuchTabDlg
{
public:
    static constexpr UINT IDD = 211;

    CGuchLabelDlg();
    BOOL OnSetActive() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
