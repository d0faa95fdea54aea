#pragma once
// Whole numbers typed into a dialog's edits. Reading takes the digits the text begins with and holds
// them to a range as they are read, so a long number never wraps; writing marks the dialog as busy so
// that its change handlers can tell the program's own edits from the user's.

#include "platform/dlg/Dialog.h"

// The number the text of control `id` begins with, held to [low, high]; `low` when it begins with no digit.
int GetDlgItemNumber(const CDialog& dialog, int id, int low, int high);
// Shows `value` in control `id` with `updating` set meanwhile (and restored after).
void SetDlgItemNumber(CDialog& dialog, int id, int value, bool& updating);
