/*
 * Collects what a new score or an added part needs: texts, system type, staff numbers, tempo and
 * page layout. OnInitDialog decodes the list's stored entries, settles the type and fills the
 * settings and staff layout from the template table or the program settings; the data exchange
 * then carries the settings to and from the controls. A type change reads the controls first,
 * replaces the numbers and shows them again. OnOK turns custom numbers into layout records and
 * stores them for next time. A list position must go through TableIndexOf before it indexes the
 * table, because a new part's list may be shorter.
 */
#include "dialogs/NewEmfDlg.h"

#include "dialogs/TempoDlg.h"
#include "dialogs/pages/DialogDocumentPageSetup.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/DataExchange.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "score/Score.h"

#include <algorithm>

namespace {

constexpr int IDC_NEW_EMF_DLG_TITLE = 1001;
constexpr int IDC_NEW_EMF_DLG_COMPOSER = 1002;
constexpr int IDC_SYSTEM = 1003;
constexpr int IDC_NEW_EMF_DLG_SHOW_TITLE = 1010;
constexpr int IDC_NEW_EMF_DLG_SHOW_COMPOSER = 1011;
constexpr int IDC_NEW_EMF_DLG_PART_NAME = 1012;
constexpr int IDC_SYSTEM_LABEL = 1013;
// The six numbers: edit, then its spin at id + 1.
constexpr int IDC_STAVES = 1020;
constexpr int IDC_SYSTEMS = 1022;
constexpr int IDC_NEW_EMF_DLG_MEASURES = 1024;
constexpr int IDC_STAFF_SPACING = 1026;
constexpr int IDC_SYSTEM_SPACING = 1028;
constexpr int IDC_LINE_SPACING = 1030;
constexpr int IDC_INSERT_CLEFS = 1032;
constexpr int IDC_PAGE_SETUP = 1040;
constexpr int IDC_TEMPO = 1041;

constexpr UINT IDS_NEW_PART_SETTINGS = 24795;
constexpr UINT IDS_SYSTEM_TYPE_IN_PART = 24796;

// The limits are inclusive and serve twice: as the range of the spin and as the check when the
// dialog's values are read.
struct NumberField
{
    int id;
    int lo;
    int hi;
};
// Edits and their ranges (their labels precede them in the template, ids -1).
constexpr NumberField kNumbers[] = {
    {IDC_STAVES, 1, CNewEmfDlg::kMaxStaves}, {IDC_SYSTEMS, 1, 32},
    {IDC_NEW_EMF_DLG_MEASURES, 1, 16},       {IDC_STAFF_SPACING, 72, 720},
    {IDC_SYSTEM_SPACING, 120, 1200},         {IDC_LINE_SPACING, 18, 180},
};

// An encoded entry: availability sign, two digits of staff count, two kind letters, then the name.
constexpr int kEntryNameStart = 5;

// The registered owner is the application's own settings owner; this dialog remembers its choices in it.
IPropertiesOwner* program()
{
    // The getter returns a const pointer, but setSettingInt has to write through it. The result
    // may be null, which both helpers below check.
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

// Gives -1 when no settings owner is registered; for the system type OnInitDialog turns that into
// the first entry.
int settingInt(UINT id)
{
    const IPropertiesOwner* settings = program();
    return settings ? settings->GetSettingInt(id) : -1;
}

// Without a settings owner the value is dropped: the dialog still works but remembers nothing.
void setSettingInt(UINT id, int value)
{
    if (IPropertiesOwner* settings = program())
        settings->SetSettingInt(id, value);
}

} // namespace

BEGIN_MESSAGE_MAP(CNewEmfDlg, CDialog)
ON_CONTROL(CBN_SELCHANGE, IDC_SYSTEM, OnSystemTypeChange)
ON_BN_CLICKED(IDC_TEMPO, OnTempo)
ON_BN_CLICKED(IDC_PAGE_SETUP, OnPageSetup)
END_MESSAGE_MAP()

CNewEmfDlg::CNewEmfDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    // Valid numbers even where the table has no entry for a type: the custom type's first defaults.
    m_settings.stavesPerSystem = 1;
    // Each default lies inside its range in kNumbers (317 within 72 to 720, for example), so
    // reading the dialog back accepts them unchanged.
    m_settings.systems = 3;
    m_settings.measuresPerSystem = 4;
    m_settings.staffSpacing = 317;
    m_settings.systemSpacing = 400;
    m_settings.lineSpacing = 50;
    // Letter size, portrait; the paper kind stays unset, so the Letter variant of the layouts is used.
    m_pageTemplate.m_orientation = CPageTemplate::kPortrait;
}

// The mode must be set before DoModal, since OnInitDialog shortens the list by it. It is not
// cleared afterwards, so this object stays in new-part mode.
INT_PTR CNewEmfDlg::RunForNewPart(const CScore& score)
{
    m_newPart = true;
    m_settings.title = score.GetTitle();
    m_settings.composer = score.GetComposer();
    return DoModal();
}

// For a new score the position is the index. For a new part it counts available entries: with
// availability yes, no, yes, position 1 passes entry 0 (k becomes 1), skips entry 1 without
// counting it and returns 2. A position past the last available entry gives -1.
int CNewEmfDlg::TableIndexOf(int position) const
{
    if (position < 0)
        return -1;
    if (!m_newPart)
        return position;
    int k = 0;
    for (size_t i = 0; i < m_available.size(); ++i)
        if (m_available[i] && k++ == position)
            return static_cast<int>(i);
    return -1;
}

// Replaces all six numbers in the settings record; the edits show them only after the next
// UpdateData(FALSE).
void CNewEmfDlg::loadCustomValues()
{
    m_settings.stavesPerSystem = settingInt(kSettingStaves);
    m_settings.systems = settingInt(kSettingSystems);
    m_settings.measuresPerSystem = settingInt(kSettingMeasures);
    m_settings.staffSpacing = settingInt(kSettingStaffSpacing);
    m_settings.systemSpacing = settingInt(kSettingSystemSpacing);
    m_settings.lineSpacing = settingInt(kSettingLineSpacing);
}

// OnOK calls this after the range checks and the spacing adjustment, so the stored system spacing
// is never below the staff spacing.
void CNewEmfDlg::saveCustomValues() const
{
    setSettingInt(kSettingStaves, m_settings.stavesPerSystem);
    setSettingInt(kSettingSystems, m_settings.systems);
    setSettingInt(kSettingMeasures, m_settings.measuresPerSystem);
    setSettingInt(kSettingStaffSpacing, m_settings.staffSpacing);
    setSettingInt(kSettingSystemSpacing, m_settings.systemSpacing);
    setSettingInt(kSettingLineSpacing, m_settings.lineSpacing);
}

// Relies on each spin having its edit's id + 1. The clef box follows the custom type too.
void CNewEmfDlg::enableCustomFields(bool custom)
{
    for (const NumberField& field : kNumbers) {
        if (CWnd* edit = GetDlgItem(field.id))
            edit->EnableWindow(custom);
        if (CWnd* spin = GetDlgItem(field.id + 1))
            spin->EnableWindow(custom);
    }
    if (CWnd* clefs = GetDlgItem(IDC_INSERT_CLEFS))
        clefs->EnableWindow(custom);
}

// Changes the records and enables controls but does not refresh the edits; the caller does that
// with UpdateData(FALSE). After a switch to the custom type the layout still holds the former
// type's staves until OnOK rewrites the records.
void CNewEmfDlg::applySystemType(int position, bool force)
{
    const int index = TableIndexOf(position);
    const bool custom = index == kCustomType;
    // A type the table does not hold (a short or missing file), or whose template lists no staves, keeps
    // the layout and numbers the dialog has.
    const bool known = index >= 0 && index < m_table.GetCount() && m_table.GetTemplate(index).staffCount > 0;
    if ((!custom || force) && known) {
        CopySystemTemplateStaves(m_layout, m_table, index,
                                 m_pageTemplate.m_paperKind == CPageTemplate::kA4 ? 1 : 0);
        m_settings.stavesPerSystem = m_layout.staffCount;
        m_settings.systems = m_layout.systems;
        m_settings.measuresPerSystem = m_layout.measuresPerSystem;
        m_settings.staffSpacing = m_layout.records[0].distance;
        // A record's distance leads to the next staff, so the last staff's distance is the gap to
        // the next system. With one staff both spacings come from record 0. The clamp keeps the
        // index inside the records if the count is larger.
        const int last = std::clamp<int>(m_layout.staffCount - 1, 0, CSystemStaffLayout::kRecords - 1);
        m_settings.systemSpacing = m_layout.records[static_cast<size_t>(last)].distance;
        m_settings.lineSpacing = m_layout.records[0].sizeByte;
        m_settings.CopyStaffValues(m_layout);
    }
    enableCustomFields(custom);
}

BOOL CNewEmfDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_settings.systemType = settingInt(kSettingSystemType);
    if (m_settings.systemType == kCustomType)
        loadCustomValues();

    // The stored entries carry their availability for a new part before the name.
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_SYSTEM));
    const int count = list ? list->GetCount() : 0;
    // Sized to the full stored list and left whole when rows are deleted below, because
    // TableIndexOf counts through it to get back to table indices.
    m_available.assign(static_cast<size_t>(count), false);
    // Each row is replaced at its own index, so the order stays that of the table. An entry such
    // as "+02abDuo" is marked available and shown as "Duo"; one of five characters or fewer
    // becomes blank.
    for (int i = count - 1; i >= 0; --i) {
        CString entry;
        list->GetLBText(i, entry);
        m_available[static_cast<size_t>(i)] = entry.GetLength() > 0 && entry[0] == '+';
        list->DeleteString(i);
        list->InsertString(i, entry.GetLength() > kEntryNameStart ? entry.Mid(kEntryNameStart).c_str() : "");
    }

    // Catches a type never stored, a missing settings owner (-1) and a stored index beyond the
    // list.
    if (m_settings.systemType < 0 || m_settings.systemType >= count)
        m_settings.systemType = 0;
    if (m_newPart) {
        m_settings.systemType = 0;
        // Runs from the end so that a deletion does not shift the rows still to be checked against
        // m_available.
        for (int i = count - 1; i >= 0; --i)
            if (!m_available[static_cast<size_t>(i)])
                list->DeleteString(i);
    }
    if (list)
        list->SetCurSel(m_settings.systemType);

    if (TableIndexOf(m_settings.systemType) != kCustomType) {
        applySystemType(m_settings.systemType, true);
    } else {
        // The custom type takes its staves from the table, but its numbers stay those loaded from
        // the program settings above.
        if (kCustomType < m_table.GetCount())
            CopySystemTemplateStaves(m_layout, m_table, kCustomType,
                                     m_pageTemplate.m_paperKind == CPageTemplate::kA4 ? 1 : 0);
        enableCustomFields(true);
    }

    for (const NumberField& field : kNumbers)
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(field.id + 1)))
            spin->SetRange32(field.lo, field.hi);

    if (m_newPart) {
        SetWindowText(CString::Load(IDS_NEW_PART_SETTINGS).c_str());
        SetDlgItemText(IDC_SYSTEM_LABEL, CString::Load(IDS_SYSTEM_TYPE_IN_PART).c_str());
        // Title and composer were copied from the score and are shown for information; the tempo
        // is not chosen for a part either.
        for (int id : {IDC_NEW_EMF_DLG_TITLE, IDC_NEW_EMF_DLG_COMPOSER, IDC_TEMPO})
            if (CWnd* control = GetDlgItem(id))
                control->EnableWindow(FALSE);
    }
    // Comes last, when type, numbers and list rows are settled; an earlier call would show values
    // that the steps above still replace.
    UpdateData(FALSE);
    return TRUE;
}

void CNewEmfDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // The check box exchange works on ints while the settings hold flags, so locals stand in and
    // are copied back at the end when reading.
    int showTitle = m_settings.showTitle ? 1 : 0;
    int showComposer = m_settings.showComposer ? 1 : 0;
    int insertClefs = m_settings.insertClefs ? 1 : 0;
    DDX_Check(pDX, IDC_NEW_EMF_DLG_SHOW_TITLE, showTitle);
    DDX_Text(pDX, IDC_NEW_EMF_DLG_TITLE, m_settings.title);
    DDX_Check(pDX, IDC_NEW_EMF_DLG_SHOW_COMPOSER, showComposer);
    DDX_Text(pDX, IDC_NEW_EMF_DLG_COMPOSER, m_settings.composer);
    DDX_Text(pDX, IDC_NEW_EMF_DLG_PART_NAME, m_settings.partName);
    DDX_CBIndex(pDX, IDC_SYSTEM, m_settings.systemType);
    // Pairs fields by position: the order must match kNumbers, or a value would be read from
    // another edit and checked against the wrong range.
    const std::pair<const NumberField*, int*> numbers[] = {
        {&kNumbers[0], &m_settings.stavesPerSystem},   {&kNumbers[1], &m_settings.systems},
        {&kNumbers[2], &m_settings.measuresPerSystem}, {&kNumbers[3], &m_settings.staffSpacing},
        {&kNumbers[4], &m_settings.systemSpacing},     {&kNumbers[5], &m_settings.lineSpacing},
    };
    for (const auto& [field, value] : numbers) {
        DDX_Text(pDX, field->id, *value);
        // Must directly follow its DDX_Text, because a failed check returns the focus to the
        // control exchanged last.
        DDV_MinMaxInt(pDX, *value, field->lo, field->hi);
    }
    DDX_Check(pDX, IDC_INSERT_CLEFS, insertClefs);
    if (pDX->m_bSaveAndValidate) {
        m_settings.showTitle = showTitle != 0;
        m_settings.showComposer = showComposer != 0;
        m_settings.insertClefs = insertClefs != 0;
    }
}

void CNewEmfDlg::OnSystemTypeChange()
{
    // The exchange stores the new list selection before it reaches the numbers, so a rejected
    // number would leave the type already changed. Both the setting and the list are put back.
    const int previous = m_settings.systemType;
    if (!UpdateData(TRUE)) {
        m_settings.systemType = previous;
        if (auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_SYSTEM)))
            list->SetCurSel(previous);
        return;
    }
    // Remembered as the type itself: a new part's shorter list must not name another type next time.
    setSettingInt(kSettingSystemType, TableIndexOf(m_settings.systemType));
    applySystemType(m_settings.systemType, false);
    // Custom numbers come from the program settings, where only OnOK writes them. Numbers typed
    // and then left by choosing another type are therefore not restored on return.
    if (TableIndexOf(m_settings.systemType) == kCustomType)
        loadCustomValues();
    UpdateData(FALSE);
}

void CNewEmfDlg::OnTempo()
{
    CTempoDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // Kept in the settings record only; no control of this dialog shows the tempo.
    m_settings.tempoBeat = dialog.m_beat;
    m_settings.tempoDots = dialog.m_dots;
    m_settings.tempo = dialog.m_tempo;
}

void CNewEmfDlg::OnPageSetup()
{
    CDialogDocumentPageSetup dialog(this);
    // The page set dialog edits a copy, so leaving it without OK keeps the former layout.
    dialog.m_set = m_pageSet;
    dialog.m_partCount = 1;
    // Apply has no score to act on here: only OK takes the layout over.
    if (dialog.DoModal() == IDOK)
        m_pageSet = dialog.m_set;
}

void CNewEmfDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Systems may not stand closer than staves: staff spacing 400 with system spacing 300 gives
    // 400 for both.
    if (m_settings.systemSpacing < m_settings.staffSpacing)
        m_settings.systemSpacing = m_settings.staffSpacing;
    const int index = TableIndexOf(m_settings.systemType);
    if (index == kCustomType) {
        const int staves = std::clamp(m_settings.stavesPerSystem, 1, kMaxStaves);
        m_layout.staffCount = static_cast<std::uint16_t>(staves);
        m_layout.systems = static_cast<std::uint16_t>(m_settings.systems);
        // With three staves, records 0 and 1 get the staff spacing and record 2 the system
        // spacing, the same convention applySystemType reads.
        for (int i = 0; i < staves; ++i) {
            CSystemStaffLayout::Record& record = m_layout.records[static_cast<size_t>(i)];
            record.distance = static_cast<std::uint16_t>(i + 1 < staves ? m_settings.staffSpacing
                                                                        : m_settings.systemSpacing);
            record.staffIndex = static_cast<BYTE>(i);
        }
        saveCustomValues();
    }
    // Turns the list position into a table index for the caller. It must follow the last
    // TableIndexOf call, which would otherwise convert the value twice.
    if (m_newPart)
        m_settings.systemType = index;
    // A layout without staves (a template that lists none) still gives the score one.
    if (m_layout.staffCount < 1) {
        m_layout.staffCount = 1;
        m_layout.records[0].staffIndex = 0;
    }
    // Closes directly: the base class's OnOK would read the controls again and undo the adjusted
    // spacing and type.
    EndDialog(IDOK);
}
