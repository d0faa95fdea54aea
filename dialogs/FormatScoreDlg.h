#pragma once
// CFormatScoreDlg: the "Format Score" dialog. Five check boxes choose the steps of one reformatting of a
// part (measures per system, first-system indent, staff and system spacing, a scale of the whole score,
// punctuation); each enables its own fields. "Find Optimal" proposes the largest scale at which every
// page's music fits. The conversions between layout units and the unit shown live here, for the command
// that fills the dialog and applies its result.

#include "platform/dlg/Dialog.h"

#include <cstdint>

class CFormatScoreDlg : public CDialog
{
public:
    static constexpr UINT IDD = 346;
    // The area every page's music must fit at the proposed scale, in layout units (190 mm by 10 inches).
    static constexpr std::int64_t kTargetWidth = 68400;
    static constexpr std::int64_t kTargetHeight = 91440;
    static constexpr int kMinScale = 10;

    explicit CFormatScoreDlg(CWnd* pParent = nullptr);

    // Shows the distances in centimetres (`metric`) or inches, with the unit's text.
    void SetUnits(bool metric);

    // A length in layout units as shown: in thousandths of a centimetre or an inch, rounded.
    static double ToUnit(std::int32_t layoutUnits, bool metric);
    // A shown length back in layout units, truncated; false when it does not fit 32 bits.
    static bool FromUnit(double value, bool metric, std::int32_t& layoutUnits);
    // The largest scale in percent at which content of this largest width and height fits the target;
    // a zero (or negative) size leaves the other bound, and neither gives 100.
    static int OptimalScale(std::int32_t maxWidth, std::int32_t maxHeight);
    // The scale that is applied for a scale field.
    static int ScaleToApply(int percent) { return percent < kMinScale ? kMinScale : percent; }

    int m_measures = 1;
    int m_setMeasures = FALSE;
    int m_setIndents = FALSE;
    int m_setSpacing = FALSE;
    int m_scaleScore = FALSE;
    int m_punctuation = FALSE;
    CString m_unit = "mm";
    bool m_metric = false;
    double m_indent = 0;
    double m_overStaff = 0;
    double m_belowStaff = 0;
    double m_betweenSystems = 0;
    int m_scale = 100;
    int m_optimalScale = 100;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCheck();
    void OnFindOptimal();
    DECLARE_MESSAGE_MAP()

private:
    void updateEnabling();
};
