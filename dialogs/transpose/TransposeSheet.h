#pragma once
// CTransposeSheet: the "Transpose" sheet with its "Type" and "Limits" pages, no Apply. It starts from the
// remembered choices and the key and clef of the measure given; OK stores the type page's choices (clamped
// into their ranges) as the remembered ones, Cancel stores nothing.

#include "dialogs/transpose/TransposeRangePage.h"
#include "dialogs/transpose/TransposeSettings.h"
#include "dialogs/transpose/TransposeTypePage.h"

class CTransposeSheet : public CPropertySheet
{
public:
    CTransposeSheet(CWnd* parent, const CMeasure* startMeasure, int currentStaffEntry, int lowestBar,
                    int highestBar, std::vector<CString> staffNames,
                    const CTransposeRangePage::Selection* selection);

    INT_PTR DoModal() override;

    CTransposeTypePage& GetTypePage() { return m_type; }
    CTransposeRangePage& GetRangePage() { return m_range; }
    // The choices after OK.
    const CTransposeSettings& GetSettings() const { return m_settings; }

private:
    CTransposeSettings m_settings;
    CTransposeRangePage m_range;
    CTransposeTypePage m_type;
};
