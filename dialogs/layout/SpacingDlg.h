#pragma once
// CENFSpacingDlg: the vertical spacing of the line of music where the score view's cursor stands: for each
// staff the space above and below it and the distance of its staff lines, for the line the spacing of its
// systems and the offset of its top. Every change shows in the score at once: the line's values go into
// one undo step that is built again after each change, committed when the user moves on, copies or
// presses OK, and taken back by Cancel. "Copy" carries the line's spacing to the following lines or to
// the whole part. Lengths show in millimetres or tenths of an inch, after the program's page units.

#include "dialogs/layout/EMFPrevNextDialog.h"
#include "dialogs/layout/ScrollListBox.h"

#include <cstdint>

class CLayoutLine;
class CUndoTransaction;

class CENFSpacingDlg : public CEMFPrevNextDialog
{
public:
    static constexpr UINT IDD = 312;
    // Preference: page units (0 inches, else centimetres).
    static constexpr UINT kPrefPageUnits = 48;
    enum : int { kCopyNextSystems = 0, kCopyAllSystems = 1 };
    // Controls of the template.
    enum : UINT {
        IDC_TABLE = 1000,
        IDC_TOP = 1001,
        IDC_TOP_SPIN,
        IDC_BOTTOM,
        IDC_BOTTOM_SPIN,
        IDC_LINE_DISTANCE,
        IDC_LINE_DISTANCE_SPIN,
        IDC_SYSTEM_SPACING,
        IDC_SYSTEM_SPACING_SPIN,
        IDC_TOP_OFFSET,
        IDC_TOP_OFFSET_SPIN,
        IDC_COPY_TARGET,
        IDC_COPY,
    };

    explicit CENFSpacingDlg(CWnd* pParent = nullptr);

    INT_PTR DoModal() override;
    CString GetRowText(int row) override;
    bool CanLeavePosition() override;
    bool ConfirmPendingChanges() override;
    void ReloadFromCursor() override;

    // Builds the line's undo step again from the dialog's values; `toEnd` extends staff and system
    // spacing from the line to the end of the part.
    void ApplySpacing(bool toEnd);

    // A stored length as shown, and back (truncated); false for a shown value whose length does not fit.
    double ToShown(std::int32_t stored) const;
    bool ToStored(double shown, std::int32_t& stored) const;

    double m_top = 10.0;
    double m_bottom = 10.0;
    double m_lineDistance = 10.0;
    double m_systemSpacing = 0.0;
    double m_topOffset = 0.0;
    int m_copyTarget = kCopyAllSystems;
    // The table row whose editor was opened last (-1: none).
    int m_editedRow = -1;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnValueChange(UINT id);
    void OnCopy();
    DECLARE_MESSAGE_MAP()

private:
    static double unitsPerShown();
    CLayoutLine* currentLine() const;
    void fillTable();
    void showValues();
    void readControls();
    void finishCellEdit();
    void closeTransaction();
    void syncCursor();

    CScrollListBox m_table;
    CUndoTransaction* m_transaction = nullptr;
    bool m_ready = false;
    // The program is writing the edits: their changes are not the user's.
    bool m_showing = false;
    // The cell editor open now (0: none).
    int m_openEditor = 0;
};
