/*
 * Moves whole numbers between a dialog's edits and the program, and leaves the caller's busy flag
 * as it was, so nested writes stay marked.
 */
#include "dialogs/DlgItemNumber.h"

#include <algorithm>
#include <string>

int GetDlgItemNumber(const CDialog& dialog, int id, int low, int high)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    // A high below low narrows the range to low: with 5 and 3, "12" gives 5.
    const long long top = std::max(low, high);
    long long value = 0;
    bool any = false;
    for (const char c : std::string(text.c_str())) {
        if (c < '0' || c > '9')
            break;
        // Held before the next digit, so the value never overflows.
        value = std::min(value * 10 + (c - '0'), top);
        any = true;
    }
    return any ? int(std::max<long long>(value, low)) : low;
}

void SetDlgItemNumber(CDialog& dialog, int id, int value, bool& updating)
{
    const bool was = updating;
    updating = true;
    CString text;
    text.Format("%d", value);
    dialog.SetDlgItemText(id, text);
    updating = was;
}
