/*
 * Shows one channel set-up record of the copied devices at a time and writes the edited controls
 * into the copy on OK. The pair m_port and m_bank picks the record: the port, bank and "all"
 * handlers change it, then call showSetup to load the record and updateControls to bring the bank
 * controls in line. Radio and list choices live in the controls until OnOK passes them to applyTo,
 * so showing another record replaces choices not yet confirmed.
 */
#include "dialogs/InstrumentSettingsDialog.h"

#include "dialogs/InstrumentSettingsDialogCustom.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/InstrumentNames.h"
#include "platform/core/StringTable.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/Edit.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

namespace {

constexpr UINT IDS_SAVE_NAMES_FAILED = 24720;
constexpr UINT IDS_LOAD_NAMES_FAILED = 24721;
constexpr UINT IDS_NAME_FILES = 24724;
constexpr UINT IDS_ALL_FILES = 24725;
constexpr UINT kLastCustomNameFile = 147;
constexpr int kCustomEntry = 5;

// The file dialog's filter: custom name files, then all files.
CString nameFileFilter()
{
    CString names, all;
    names.LoadString(IDS_NAME_FILES);
    all.LoadString(IDS_ALL_FILES);
    return names + "|*.CIF|" + all + "|*.*||";
}

CString lastNameFile()
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    return settings ? settings->GetSettingString(kLastCustomNameFile) : CString();
}

} // namespace

BEGIN_MESSAGE_MAP(CInstrumentSettingsDialog, CDialog)
ON_CONTROL(CBN_SELCHANGE, CInstrumentSettingsDialog::kPorts, OnPortChange)
ON_BN_CLICKED(CInstrumentSettingsDialog::kAll, OnAll)
ON_NOTIFY(UDN_DELTAPOS, CInstrumentSettingsDialog::kBankSpin, OnBankSpin)
ON_CONTROL(EN_SETFOCUS, CInstrumentSettingsDialog::kBankEdit, OnBankFocus)
ON_CONTROL(EN_CHANGE, CInstrumentSettingsDialog::kBankEdit, OnBankChange)
ON_CONTROL(EN_KILLFOCUS, CInstrumentSettingsDialog::kBankEdit, OnBankLeave)
ON_BN_CLICKED(CInstrumentSettingsDialog::kSave, OnSave)
ON_BN_CLICKED(CInstrumentSettingsDialog::kLoad, OnLoad)
ON_BN_CLICKED(CInstrumentSettingsDialog::kEdit, OnEditNames)
END_MESSAGE_MAP()

CInstrumentSettingsDialog::CInstrumentSettingsDialog(const CMidiChannelRouter& router, CWnd* parent)
    : CDialog(IDD, parent), m_devices(router.GetOutputDevices()), m_router(router)
{
}

CComboBox* CInstrumentSettingsDialog::combo(int id) const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(id));
}

// Null for -1 and for a number past the copied devices. The pointer reaches into m_devices and
// lasts until that vector is resized.
CMidiDeviceEntry* CInstrumentSettingsDialog::device(int port)
{
    return port >= 0 && size_t(port) < m_devices.size() ? &m_devices[size_t(port)] : nullptr;
}

BOOL CInstrumentSettingsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CComboBox* ports = combo(kPorts);
    FillDeviceCombo(m_router, m_router.GetOutputMask(), ports, 1, true);
    // m_allDevice becomes the first listed entry that has a device; an entry with -1 has none and
    // is passed over. Its records are what the controls show while m_port is -1.
    for (int i = 0; ports && i < ports->GetCount(); ++i) {
        const int port = int(ports->GetItemData(i));
        if (device(port)) {
            m_allDevice = port;
            break;
        }
    }
    if (ports && ports->GetCount() > 0) {
        if (m_port == -1) {
            ports->SetCurSel(0);
            m_port = int(ports->GetItemData(0));
        } else {
            for (int i = 0; i < ports->GetCount(); ++i)
                if (int(ports->GetItemData(i)) == m_port)
                    ports->SetCurSel(i);
        }
    }
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(kBankSpin)))
        spin->SetRange32(0, kMaxBank);
    // Five digits hold kMaxBank, 16383, and keep the number OnBankLeave reads within an int.
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(kBankEdit)))
        edit->LimitText(5);
    updateControls();
    // Name sets 0 to 5 go to the instrument list and 6 to 11 to the drum list, so a drum entry is
    // its set number less 6.
    for (int set = 0; set < 6; ++set) {
        if (CComboBox* instruments = combo(kInstrumentSets))
            instruments->AddString(GetNameSetName(set));
        if (CComboBox* drums = combo(kDrumSets))
            drums->AddString(GetNameSetName(set + 6));
    }
    // Last, because SetCurSel needs the entries added above.
    showSetup();
    return TRUE;
}

// Loads the chosen record into m_mask and the two set numbers, then sets the controls from those.
// With -1, record 0 stands for them all. A bank past the device's records leaves the members
// alone, so the controls return to the values loaded last.
void CInstrumentSettingsDialog::showSetup()
{
    const CMidiDeviceEntry* shown = device(m_port == -1 ? m_allDevice : m_port);
    if (shown && m_bank < int(shown->channelSetups.size())) {
        const CMidiChannelSetup& setup = shown->channelSetups[size_t(std::max(m_bank, 0))];
        m_mask = setup.percussionMask;
        m_instrumentSet = int(setup.instrumentNames);
        m_drumSet = int(setup.drumNames);
    }
    // Set numbers from elsewhere never select past the lists.
    if (CComboBox* instruments = combo(kInstrumentSets))
        instruments->SetCurSel(std::clamp(m_instrumentSet, 0, 5));
    if (CComboBox* drums = combo(kDrumSets))
        drums->SetCurSel(std::clamp(m_drumSet - 6, 0, 5));
    // Bit n of the mask marks channel n as percussion: mask 0x0200 has bit 9 set, so radio 21058 +
    // 19 = 21077 is checked and 21076 is not.
    for (int channel = 0; channel < 16; ++channel) {
        const bool percussion = (m_mask >> channel) & 1;
        CheckDlgButton(InstrumentRadio(channel), percussion ? BST_UNCHECKED : BST_CHECKED);
        CheckDlgButton(PercussionRadio(channel), percussion ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Derives the bank controls from m_port and m_bank. It can change m_bank too, since a single
// record can be chosen for one device at a time.
void CInstrumentSettingsDialog::updateControls()
{
    const bool onePort = m_port >= 0;
    if (!onePort)
        m_bank = -1;
    for (const int id : {kAll, kBankLabel})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(onePort);
    const bool oneBank = m_bank >= 0;
    CheckDlgButton(kAll, oneBank ? BST_UNCHECKED : BST_CHECKED);
    for (const int id : {kBankEdit, kBankSpin})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(oneBank);
    m_bankText.Empty();
    if (oneBank)
        m_bankText.Format("%u", unsigned(m_bank));
    // SetDlgItemText raises EN_CHANGE. Without the flag OnBankChange would take the empty text of
    // "every record" for a wrong entry, beep and set it again.
    m_settingBank = true;
    SetDlgItemText(kBankEdit, m_bankText);
    m_settingBank = false;
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(kBankSpin)))
        spin->SetPos32(std::max(m_bank, 0));
}

void CInstrumentSettingsDialog::OnPortChange()
{
    if (CComboBox* ports = combo(kPorts); ports && ports->GetCurSel() >= 0)
        m_port = int(ports->GetItemData(ports->GetCurSel()));
    m_bank = -1;
    showSetup();
    updateControls();
}

void CInstrumentSettingsDialog::OnAll()
{
    m_bank = IsDlgButtonChecked(kAll) == BST_CHECKED ? -1 : 0;
    showSetup();
    updateControls();
}

// Moves one bank per notification, by the sign of iDelta alone, and stops at 0 and kMaxBank.
void CInstrumentSettingsDialog::OnBankSpin(NMHDR* header, LRESULT* result)
{
    const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
    if (change && change->iDelta > 0)
        m_bank = std::min(m_bank + 1, kMaxBank);
    else if (change && change->iDelta < 0)
        m_bank = std::max(m_bank - 1, 0);
    showSetup();
    updateControls();
    if (result)
        *result = 0;
}

// Empty text fails too, so OnBankChange brings back the last number when the user empties the
// field.
bool CInstrumentSettingsDialog::bankTextValid() const
{
    CString text;
    GetDlgItemText(kBankEdit, text);
    return !text.IsEmpty() && text.SpanIncluding("0123456789") == text;
}

void CInstrumentSettingsDialog::OnBankFocus()
{
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(kBankEdit)))
        edit->SetSel(0, -1);
}

// Runs on EN_CHANGE and again from OnBankLeave. With "12" as the last valid text, "12a" beeps and
// returns to "12", all selected so that the next digit replaces it.
void CInstrumentSettingsDialog::OnBankChange()
{
    if (m_settingBank)
        return;
    if (bankTextValid()) {
        GetDlgItemText(kBankEdit, m_bankText);
        return;
    }
    MessageBeep(MB_ICONHAND);
    m_settingBank = true;
    SetDlgItemText(kBankEdit, m_bankText);
    m_settingBank = false;
    OnBankFocus();
}

// Typed digits reach m_bank here, not while typing; 99999 becomes 16383. With every record chosen
// there is no number to take over, and m_bank stays -1.
void CInstrumentSettingsDialog::OnBankLeave()
{
    if (m_bank < 0)
        return;
    OnBankChange();
    // Five digits at most: the number never wraps.
    m_bank = std::min(std::atoi(m_bankText.c_str()), kMaxBank);
    showSetup();
    updateControls();
}

void CInstrumentSettingsDialog::OnSave()
{
    CFileDialog dialog(FALSE, "CIF", lastNameFile(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nameFileFilter(),
                       this);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    if (!SaveCustomNames(kNameSetCustomInstruments, kNameSetCustomDrums, path))
        AfxMessageBox(vl::formatString(IDS_SAVE_NAMES_FAILED, {path.c_str()}), MB_OK | MB_ICONEXCLAMATION);
}

void CInstrumentSettingsDialog::OnLoad()
{
    CFileDialog dialog(TRUE, "CIF", lastNameFile(), OFN_HIDEREADONLY, nameFileFilter(), this);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    if (!LoadCustomNames(path))
        AfxMessageBox(vl::formatString(IDS_LOAD_NAMES_FAILED, {path.c_str()}), MB_OK | MB_ICONEXCLAMATION);
    for (const int id : {kInstrumentSets, kDrumSets})
        if (CComboBox* sets = combo(id))
            sets->SetCurSel(kCustomEntry);
}

// With m_bank at -1 the records already there are overwritten and their number stays; otherwise
// one record is replaced. Bank 3 on a device with one record grows it to four, of which records 1
// and 2 hold defaults.
void CInstrumentSettingsDialog::applyTo(int port, WORD mask, int instrumentSet, int drumSet)
{
    CMidiDeviceEntry* target = device(port);
    if (!target)
        return;
    std::vector<CMidiChannelSetup>& setups = target->channelSetups;
    const CMidiChannelSetup edited{DWORD(instrumentSet), DWORD(drumSet), mask};
    if (m_bank < 0) {
        std::fill(setups.begin(), setups.end(), edited);
        return;
    }
    // A bank past the device's records first brings in default records up to it.
    if (size_t(m_bank) >= setups.size())
        setups.resize(size_t(m_bank) + 1);
    setups[size_t(m_bank)] = edited;
}

void CInstrumentSettingsDialog::OnOK()
{
    WORD mask = 0;
    // An instrument button that is not checked sets the channel's percussion bit, the reverse of
    // showSetup.
    for (int channel = 0; channel < 16; ++channel)
        if (IsDlgButtonChecked(InstrumentRadio(channel)) != BST_CHECKED)
            mask = WORD(mask | (1u << channel));
    const CComboBox* instruments = combo(kInstrumentSets);
    const CComboBox* drums = combo(kDrumSets);
    const int instrumentSet = instruments ? std::max(instruments->GetCurSel(), 0) : 0;
    const int drumSet = (drums ? std::max(drums->GetCurSel(), 0) : 0) + 6;
    if (m_port >= 0) {
        applyTo(m_port, mask, instrumentSet, drumSet);
    } else if (const CComboBox* ports = combo(kPorts)) {
        // The listed devices take the same values for all their records, because updateControls
        // holds m_bank at -1 while no single port is chosen. An entry with -1 stands for
        // m_allDevice, which may be written twice with equal values.
        for (int i = 0; i < ports->GetCount(); ++i) {
            const int port = int(ports->GetItemData(i));
            applyTo(port == -1 ? m_allDevice : port, mask, instrumentSet, drumSet);
        }
    }
    CDialog::OnOK();
}

void CInstrumentSettingsDialog::OnEditNames()
{
    CInstrumentSettingsDialogCustom names(this);
    names.DoModal();
}
