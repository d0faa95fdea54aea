#pragma once
// CScrollNumber: a number shown twice in a dialog, in an edit and on a horizontal scroll bar. The bar moves
// by 1 per line and 10 per page and shows its value in the edit; the edit takes digits only (no number of
// zero) and, when it loses the focus, a number beyond the bar's range widens the range to include it.

#include "dialogs/midi/EditGuard.h"
#include "platform/core/Types.h"

class CScrollBar;
class CDialog;

class CScrollNumber
{
public:
    CScrollNumber(int editId, int barId, int low, int high);

    void Init(CDialog& dialog, int value);
    bool IsBar(CDialog& dialog, const CScrollBar* bar) const;
    void OnScroll(CDialog& dialog, UINT code, UINT position);
    void OnChange(CDialog& dialog) { m_guard.OnChange(dialog); }
    void OnKillFocus(CDialog& dialog);

    int GetValue() const { return m_value; }
    int GetHigh() const { return m_high; }

private:
    void show(CDialog& dialog, int value);

    CEditGuard m_guard;
    int m_bar;
    int m_low;
    int m_high;
    int m_value = 0;
};
