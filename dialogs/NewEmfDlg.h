#pragma once
// CNewEmfDlg: the new-score dialog "New Velmora Document". The user gives title, composer and part name,
// chooses a system type (a staff layout of the system template table, or Custom with its own numbers of
// staves, systems and measures and its spacings), the tempo and the page layout. After IDOK the caller
// builds the score from the settings record, the staff layout and the page template set. With
// RunForNewPart the same dialog ("New Part Settings") chooses the layout of a part added to a score.

#include "platform/dlg/Dialog.h"
#include "score/records/NewScoreSettings.h"
#include "score/records/PageTemplate.h"
#include "score/records/SystemTemplateTable.h"

#include <vector>

class CScore;

class CNewEmfDlg : public CDialog
{
public:
    static constexpr UINT IDD = 153;
    // The last system type of the list; its numbers are the user's own.
    static constexpr int kCustomType = 17;
    // The staff layout's records are more, but the settings keep 64 staves.
    static constexpr int kMaxStaves = CNewScoreSettings::kMaxStaves;
    // Program settings: the last system type, then the custom type's numbers.
    static constexpr UINT kSettingSystemType = 224;
    static constexpr UINT kSettingStaves = 225;
    static constexpr UINT kSettingSystems = 226;
    static constexpr UINT kSettingStaffSpacing = 227;
    static constexpr UINT kSettingSystemSpacing = 228;
    static constexpr UINT kSettingLineSpacing = 229;
    static constexpr UINT kSettingMeasures = 230;

    explicit CNewEmfDlg(CWnd* pParent = nullptr);

    // Runs the dialog for a part added to `score`: only the system types marked available are offered;
    // after IDOK the settings' system type is the table index of the chosen one.
    INT_PTR RunForNewPart(const CScore& score);

    // The table index of list position `position` in the current mode; -1 for none.
    int TableIndexOf(int position) const;
    bool IsNewPartMode() const { return m_newPart; }

    CNewScoreSettings m_settings;
    CSystemStaffLayout m_layout;
    CSystemTemplateTable m_table;
    // Chooses the Letter or A4 variant of the staff layouts.
    CPageTemplate m_pageTemplate;
    CPageTemplateSet m_pageSet;
    // Per stored system type entry: whether a new part may take it.
    std::vector<bool> m_available;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSystemTypeChange();
    void OnTempo();
    void OnPageSetup();
    DECLARE_MESSAGE_MAP()

private:
    // Takes list position `position`'s staff layout and, unless it is the custom type (or `force`), its
    // numbers; enables the numbers for the custom type only.
    void applySystemType(int position, bool force);
    // The custom type's numbers from the program settings.
    void loadCustomValues();
    void saveCustomValues() const;
    void enableCustomFields(bool custom);

    bool m_newPart = false;
};
