/*
 * Shows a time signature as text and reads the typed text back, with beat unit 0 standing for the
 * symbol forms. OnInitDialog fills the field through Format; when the dialog is confirmed,
 * DoDataExchange passes the text to Parse, which writes both members together or leaves both
 * alone.
 */
#include "dialogs/properties/TimeSignaturePropertiesDlg.h"

#include "platform/dlg/DataExchange.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Digits beyond this many read as too long: no signature number needs them.
constexpr int kMaxDigits = 6;

// The number at `at` as a leading-number reader takes it: spaces, a sign, digits; 0 without digits,
// none when the digits run too long. `at` moves past what was read.
std::optional<long> leadingNumber(const std::string& text, std::size_t& at)
{
    // The cast matters: isspace and isdigit are undefined for negative char values.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long value = 0;
    int digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // Six digits stay below a million, so the sum cannot overflow a long. Leading zeros count
        // too: "0000004" is refused.
        if (++digits > kMaxDigits)
            return std::nullopt;
        value = value * 10 + (text[at++] - '0');
    }
    return negative ? -value : value;
}

// A power of two shares no bit with the number below it: 16 & 15 is 0, while 12 & 11 is 8.
bool isBeatUnit(long unit)
{
    return unit >= 1 && unit <= 128 && (unit & (unit - 1)) == 0;
}

} // namespace

CTimeSignaturePropertiesDlg::CTimeSignaturePropertiesDlg(std::uint32_t beats, std::uint32_t unit, bool courtesy,
                                                         CWnd* parent)
    : CDialog(IDD, parent), m_beats(beats), m_unit(unit), m_hideCourtesy(courtesy ? FALSE : TRUE)
{
}

CString CTimeSignaturePropertiesDlg::Format(std::uint32_t beats, std::uint32_t unit)
{
    if (unit == 0)
        return beats == 2 ? CString("C|") : CString("C");
    return CString((std::to_string(beats) + "/" + std::to_string(unit)).c_str());
}

bool CTimeSignaturePropertiesDlg::Parse(const CString& text, std::uint32_t& beats, std::uint32_t& unit)
{
    const std::string s = text.str();
    if (s == "C" || s == "c") {
        beats = 4;
        unit = 0;
        return true;
    }
    if (s == "C|" || s == "c|") {
        beats = 2;
        unit = 0;
        return true;
    }
    const std::size_t slash = s.find('/');
    if (slash == 0)
        return false;
    std::size_t at = 0;
    // Without a slash the one number serves as both: "4" is 4/4, while "6" fails because 6 is no
    // beat unit.
    const std::optional<long> first = leadingNumber(s, at);
    std::optional<long> second = first;
    if (slash != std::string::npos) {
        at = slash + 1;
        second = leadingNumber(s, at);
    }
    if (!first || !second)
        return false;
    // Signs are dropped and text after a number is ignored, so "-3/4" gives 3/4 and "6/8x" gives
    // 6/8.
    const long b = std::labs(*first);
    const long u = std::labs(*second);
    if (b == 0 || b > static_cast<long>(kMaxBeats) || !isBeatUnit(u))
        return false;
    beats = static_cast<std::uint32_t>(b);
    unit = static_cast<std::uint32_t>(u);
    return true;
}

BOOL CTimeSignaturePropertiesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TYPE, Format(m_beats, m_unit));
    return TRUE;
}

void CTimeSignaturePropertiesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_HIDE_COURTESY, m_hideCourtesy);
    if (pDX->m_bSaveAndValidate) {
        CString text;
        GetDlgItemText(IDC_TYPE, text);
        // The result can be ignored: on false the members still hold the opening values.
        Parse(text, m_beats, m_unit);
    }
}
