#pragma once
// CVLColorDlg: the program's colour dialog. It offers the run's sixteen custom colours and adds to them the
// colour it starts with and the colour the user confirms, so that colours used before come back.

#include "platform/dlg/CommonDialogs.h"

#include <array>

// The run's custom colours: seven light colours, then free places (all bits set).
std::array<COLORREF, 16>& CustomColors();
// True when the colour is already there (compared on its low 24 bits); else it takes the first free
// place, or place 0 when none is free, and the answer is false.
bool RememberCustomColor(COLORREF colour);

class CVLColorDlg : public CColorDialog
{
public:
    explicit CVLColorDlg(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal();
};
