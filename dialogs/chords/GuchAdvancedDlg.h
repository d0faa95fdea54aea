#pragma once
// CGuchAdvancedDlg: "Advanced Library Management" of the chord editor: export the library to a .GCL
// file, import one, reset to the program's library, clear it. Each operation ends the dialog; the
// result says what was done.

#include "platform/dlg/Dialog.h"

class CGuchLibrary;

class CGuchAdvancedDlg : public CDialog
{
public:
    static constexpr UINT IDD = 213;
    enum : int { IDC_EXPORT = 1001, IDC_IMPORT = 1002, IDC_RESET = 1003, IDC_CLEAR = 1004 };
    enum Result : int { kNothing = 0, kExported = 1, kImported = 2, kReset = 3, kCleared = 4 };

    CGuchAdvancedDlg(CGuchLibrary& library, CWnd* pParent = nullptr);

    // The code of what was done (the dialog's result).
    int GetDone() const { return m_done; }

protected:
    void OnExport();
    void OnImport();
    void OnReset();
    void OnClear();
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()

private:
    void finish(int code);

    CGuchLibrary& m_library;
    int m_done = kNothing;
};
