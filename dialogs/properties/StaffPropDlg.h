#pragma once
// CStaffPropDlg: "Staff properties": the range of a staff change (all parts, the whole part, from this
// system on, or the current line), the current line's spacing, measures per line, a staff type (melody,
// tablature or percussion of so many lines) and the drum map of percussion staves. The dialog changes
// nothing in the score; its caller fills the fields and runs the change.

#include "platform/dlg/Dialog.h"
#include "score/DrumSetMap.h"

#include <cstdint>

class CStaffPropDlg : public CDialog
{
public:
    static constexpr UINT IDD = 314;
    enum Control {
        IDC_NAME = 1001,
        IDC_RANGE = 1002,
        IDC_VISIBILITY = 1003,
        IDC_HIDE = 1004,
        IDC_SHOW = 1005,
        IDC_LINE_SPACING = 1006,
        IDC_SET_MEASURES = 1007,
        IDC_MEASURES = 1008,
        IDC_MEASURES_SPIN = 1009,
        IDC_APPLY_TYPE = 1010,
        IDC_TYPE = 1011,
        IDC_DRUM_SET = 1012,
    };
    enum Range { kAllParts = 0, kEntirePart = 1, kSystemOn = 2, kCurrentLine = 3 };
    enum Family { kStandard = 0, kPercussion = 1, kTablature = 2 };
    static constexpr int kMaxMeasures = 20;

    struct StaffType
    {
        const char* name;
        int lines;
        std::int32_t lowestLine; // step position
        bool droppedLine;
        int family;
    };
    static const StaffType kStaffTypes[9];

    explicit CStaffPropDlg(CWnd* parent = nullptr);

    // Chooses the row that matches; false (keeping the choice) when none does.
    bool FindStaffType(int lines, std::int32_t lowestLine, bool droppedLine, int family);
    void GetStaffType(int& lines, std::int32_t& lowestLine, bool& droppedLine, int& family) const;

    CString m_name;
    int m_range = kAllParts;
    bool m_hasCurrentLine = false;
    int m_visibility = FALSE;
    int m_show = 1; // 0 hide, 1 show
    int m_lineSpacing = FALSE;
    int m_setMeasures = FALSE;
    int m_measures = 4;
    int m_applyType = FALSE;
    int m_type = 0;
    CDrumSetMap m_drumMap;
    bool m_drumMapChanged = false;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateControls();
    // A staff type is for the whole part unless the user chose a range first.
    void TypeChosen();
    void OpenDrumSet();

    bool m_rangeChosen = false;
};
