/*
 * Remembers which page unit the dialog shows and, when the user picks the other one, rewrites the
 * calibration length through ConvertLength.
 */
#include "dialogs/DPMExceptionalBehavior.h"

#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Dialog.h"

#include <charconv>
#include <string>

namespace {
constexpr double kInchesPerCentimetre = 0.39370078740157477;
constexpr double kCentimetresPerInch = 2.54;
} // namespace

CString CDPMExceptionalBehavior::ConvertLength(const CString& text, int fromUnit, int toUnit)
{
    // from_chars and to_chars ignore the locale, whose decimal separator the platform may have set.
    const std::string source = text.str();
    size_t begin = source.find_first_not_of(" \t");
    if (begin == std::string::npos || fromUnit == toUnit)
        return text;
    // from_chars accepts a minus sign but no leading plus, so the plus is skipped by hand.
    if (source[begin] == '+')
        ++begin;
    double value = 0;
    const auto parsed = std::from_chars(source.data() + begin, source.data() + source.size(), value);
    if (parsed.ec != std::errc())
        return text;
    // The target unit alone picks the factor: "10" going to unit 1 becomes "25.40", and "25.4"
    // going to unit 0 becomes "10.00".
    value *= toUnit == 1 ? kCentimetresPerInch : kInchesPerCentimetre;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (written.ec != std::errc())
        return text;
    return CString(std::string(buffer, written.ptr).c_str());
}

void CDPMExceptionalBehavior::OnUnitsChanged(bool initial)
{
    auto* units = dynamic_cast<CComboBox*>(m_dialog.GetDlgItem(kPageUnits));
    if (!units)
        return;
    const int unit = units->GetCurSel();
    if (!initial && unit >= 0 && m_unit >= 0 && unit != m_unit) {
        CString length;
        m_dialog.GetDlgItemText(kCalibrationLength, length);
        m_dialog.SetDlgItemText(kCalibrationLength, ConvertLength(length, m_unit, unit));
    }
    // Stored even when nothing was converted, since the next change converts from this unit.
    m_unit = unit;
}
