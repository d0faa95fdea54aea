#pragma once
// CDPMExceptionalBehavior: the preferences dialog's one rule that ties two controls together. When the
// page unit changes between inches and centimetres, the measured length of the zoom calibration line is
// converted into the new unit, so that the length the user measured stays the same.

#include "platform/core/String.h"

class CDialog;

class CDPMExceptionalBehavior
{
public:
    static constexpr int kPageUnits = 48;
    static constexpr int kCalibrationLength = 49;

    explicit CDPMExceptionalBehavior(CDialog& dialog) : m_dialog(dialog) {}
    virtual ~CDPMExceptionalBehavior() = default;

    // `initial`: only remembers the unit shown (the dialog has just filled its controls).
    void OnUnitsChanged(bool initial);

    // The length text converted from one unit (0 inches, 1 cm) to the other with two decimals, whatever
    // the locale; the text unchanged when it holds no number.
    static CString ConvertLength(const CString& text, int fromUnit, int toUnit);

private:
    CDialog& m_dialog;
    int m_unit = -1;
};
