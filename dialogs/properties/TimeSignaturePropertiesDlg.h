#pragma once
// CTimeSignaturePropertiesDlg: "Time Signature properties": beats and beat unit typed or chosen as
// "6/8", "C" (common time) or "C|" (cut time), and whether the change is left out at the end of the
// system before it. A text it cannot read keeps the values it was opened with.

#include "platform/dlg/Dialog.h"

#include <cstdint>

class CTimeSignaturePropertiesDlg : public CDialog
{
public:
    static constexpr UINT IDD = 339;
    static constexpr int IDC_TYPE = 1001;
    static constexpr int IDC_HIDE_COURTESY = 1002;
    // More beats than a signature's byte holds are refused.
    static constexpr std::uint32_t kMaxBeats = 255;

    CTimeSignaturePropertiesDlg(std::uint32_t beats, std::uint32_t unit, bool courtesy, CWnd* parent = nullptr);

    // "%i/%i", or "C" and "C|" for the symbol forms (beat unit 0).
    static CString Format(std::uint32_t beats, std::uint32_t unit);
    // False, leaving the values, for a text that names no signature: no beats, more than kMaxBeats, a
    // beat unit that is not a power of two up to 128, or numbers too long to read.
    static bool Parse(const CString& text, std::uint32_t& beats, std::uint32_t& unit);

    std::uint32_t GetBeats() const { return m_beats; }
    std::uint32_t GetUnit() const { return m_unit; }
    bool GetCourtesy() const { return !m_hideCourtesy; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    std::uint32_t m_beats;
    std::uint32_t m_unit;
    int m_hideCourtesy;
};
