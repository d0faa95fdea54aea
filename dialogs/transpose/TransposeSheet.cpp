/*
 * Joins the two pages and the remembered settings into one modal sheet. The constructor prepares
 * the type page from the settings and the start measure; DoModal reads that page back and saves it
 * only on IDOK.
 */
#include "dialogs/transpose/TransposeSheet.h"

#include <utility>

namespace {
constexpr UINT IDS_TRANSPOSE = 24900;

CString caption()
{
    CString text;
    text.LoadString(IDS_TRANSPOSE);
    return text;
}
} // namespace

CTransposeSheet::CTransposeSheet(CWnd* parent, const CMeasure* startMeasure, int currentStaffEntry,
                                 int lowestBar, int highestBar, std::vector<CString> staffNames,
                                 const CTransposeRangePage::Selection* selection)
    : CPropertySheet(caption(), parent, 0), m_range(lowestBar, highestBar, std::move(staffNames), selection),
      m_type(&m_range, currentStaffEntry)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_settings.Load();
    AddPage(&m_type);
    AddPage(&m_range);
    m_settings.ApplyToPage(m_type);
    // The settings hold neither key nor clef, so these come from the measure.
    m_type.InitFromMeasure(startMeasure);
}

INT_PTR CTransposeSheet::DoModal()
{
    const INT_PTR result = CPropertySheet::DoModal();
    if (result == IDOK) {
        m_settings.ReadFromPage(m_type);
        m_settings.Save();
    }
    return result;
}
