#pragma once
// CTransposeRangePage: the "Limits" page of the transpose sheet: which measures (the whole part, the
// selected area or a run of bar numbers), which staff and which voice. A single voice can be chosen only
// for one staff in pitch mode.

#include "platform/core/String.h"
#include "platform/dlg/PropertySheet.h"

#include <vector>

class CTransposeRangePage : public CPropertyPage
{
public:
    static constexpr UINT IDD = 155;
    enum Control {
        IDC_ENTIRE = 1101,
        IDC_SELECTED = 1102,
        IDC_MEASURES = 1103,
        IDC_FROM = 1104,
        IDC_FROM_SPIN = 1105,
        IDC_THROUGH = 1106,
        IDC_THROUGH_SPIN = 1107,
        IDC_STAFF = 1108,
        IDC_VOICE = 1109,
    };
    enum Kind { kEntireScore = 0, kSelectedArea = 1, kMeasures = 2 };
    struct Selection
    {
        int firstBar = 0;
        int lastBar = 0;
    };

    // The part's bar numbers and staff names; with a selection the range starts as the selected area.
    CTransposeRangePage(int lowestBar, int highestBar, std::vector<CString> staffNames,
                        const Selection* selection);

    int GetKind() const { return m_kind; }
    int GetFirstBar() const { return m_first; }
    int GetLastBar() const { return m_last; }
    // 0 all staves, n the staff n - 1.
    int GetStaffEntry() const;
    void SetStaffEntry(int entry);
    // 0 all voices, n the voice slot n - 1.
    int GetVoiceEntry() const { return m_voice; }
    void SetPitchMode(bool pitch);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateControls();

    int m_kind = kEntireScore;
    int m_first = 0;
    int m_last = 0;
    int m_staff = 0;
    int m_voice = 0;
    int m_lowest = 0;
    int m_highest = 0;
    bool m_hasSelection = false;
    bool m_pitchMode = false;
    std::vector<CString> m_staffNames;
};
