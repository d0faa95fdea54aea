/*
 * Shows the MIDI inputs and outputs in two list boxes and turns the user's selection back into
 * device masks. While the dialog is open the selection lives in the list boxes: fill sets it from
 * a mask, and selectedMask reads it back on OK. Refreshing replaces the lists and both masks
 * before the boxes are filled again. Device numbers can shift between scans, so names are what is
 * stored and matched.
 */
#include "dialogs/MidiDeviceDialog.h"

#include "platform/dlg/Button.h"
#include "platform/dlg/ListBox.h"
#include "platform/settings/ProfileStore.h"
#include "platform/wnd/WindowMessageMap.h"

namespace {

// The names of the selected devices, each followed by a line feed, as the profile stores them.
template <class Entry> CString selectedNames(const std::vector<Entry>& devices, DWORD mask)
{
    std::string names;
    for (const Entry& device : devices)
        if (device.IsEnabled(mask))
            names += device.GetName().str() + "\n";
    return CString(names.c_str());
}

// A list item per device (at most 32), data = device number, selected when its bit is in the mask.
template <class Entry>
void fill(CListBox* box, const std::vector<Entry>& devices, DWORD mask, int deviceOf(const Entry&))
{
    box->ResetContent();
    // The selection mask is a DWORD, which has one bit for each of 32 devices.
    for (size_t i = 0; i < devices.size() && i < 32; ++i) {
        const int item = box->AddString(devices[i].GetName());
        // The device number travels with the item, so selectedMask does not depend on an item's
        // position matching its number.
        box->SetItemData(item, DWORD_PTR(deviceOf(devices[i])));
        box->SetSel(item, devices[i].IsEnabled(mask));
    }
}

int outputNumber(const CMidiDeviceEntry& device)
{
    return device.device;
}

int inputNumber(const CMidiInputDeviceEntry& device)
{
    return int(device.index);
}

// The OR of the bits of the selected items.
DWORD selectedMask(CListBox* box)
{
    DWORD mask = 0;
    // GetSel gives a negative value on error, so only a positive result counts as selected.
    for (int i = 0; i < box->GetCount(); ++i)
        if (box->GetSel(i) > 0)
            mask |= DeviceBit(int(box->GetItemData(i)));
    return mask;
}

} // namespace

BEGIN_MESSAGE_MAP(CMidiDeviceDialog, CDialog)
ON_CONTROL(LBN_SELCHANGE, CMidiDeviceDialog::kOutputList, OnOutputSelChange)
ON_BN_CLICKED(CMidiDeviceDialog::kRefresh, OnRefresh)
END_MESSAGE_MAP()

CMidiDeviceDialog::CMidiDeviceDialog(const CMidiChannelRouter& router, CWnd* pParent)
    : CDialog(IDD, pParent), m_outputs(router.GetOutputDevices()), m_inputs(router.GetInputDevices()),
      m_outputMask(router.GetOutputMask()), m_inputMask(router.GetInputDeviceMask()), m_router(router)
{
}

CListBox* CMidiDeviceDialog::list(int id) const
{
    return static_cast<CListBox*>(GetDlgItem(id));
}

BOOL CMidiDeviceDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    fillLists();
    CheckDlgButton(kModulation, m_modulation ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CMidiDeviceDialog::fillLists()
{
    fill(list(kInputList), m_inputs, m_inputMask, inputNumber);
    fill(list(kOutputList), m_outputs, m_outputMask, outputNumber);
}

void CMidiDeviceDialog::OnOutputSelChange()
{
    CListBox* box = list(kOutputList);
    if (box->GetCount() == 0)
        return;
    // With items 0 and 3 selected, the count is 2 and item 0 is on, so item 3 is cleared again.
    // Other outputs can be combined only once item 0 is off.
    if (box->GetSelCount() == 0) {
        box->SetSel(0, TRUE);
    } else if (box->GetSelCount() >= 2 && box->GetSel(0) > 0) {
        // The mapper plays alone.
        for (int i = 1; i < box->GetCount(); ++i)
            box->SetSel(i, FALSE);
    }
}

void CMidiDeviceDialog::OnRefresh()
{
    // Device numbers may change with the lists: the router's selection is carried over by name.
    m_outputs = BuildOutputDeviceList();
    m_inputs = BuildInputDeviceList();
    // The names come from the router, not from the list boxes, so selections not yet confirmed
    // with OK are dropped by a refresh. The new lists must exist first, because the masks are
    // built against them.
    m_outputMask =
        SelectDevicesByNames(m_outputs, selectedNames(m_router.GetOutputDevices(), m_router.GetOutputMask()));
    m_inputMask = SelectDevicesByNames(
        m_inputs, selectedNames(m_router.GetInputDevices(), m_router.GetInputDeviceMask()));
    fillLists();
}

void CMidiDeviceDialog::OnOK()
{
    CListBox* outputs = list(kOutputList);
    // OnOutputSelChange runs only when the user changes the selection, so a list filled from a
    // mask that matches nothing can still arrive here with no output selected.
    if (outputs->GetSelCount() == 0 && outputs->GetCount() > 0)
        outputs->SetSel(0, TRUE);
    // The controls are read before the base OnOK ends the dialog, and the masks come first because
    // the stored names are derived from them.
    m_inputMask = selectedMask(list(kInputList));
    m_outputMask = selectedMask(outputs);
    m_modulation = IsDlgButtonChecked(kModulation) == BST_CHECKED;
    vl::ProfileStore& profile = vl::ProfileStore::application();
    profile.WriteProfileString(CMidiChannelRouter::kProfileSection, CMidiChannelRouter::kInputNames,
                               selectedNames(m_inputs, m_inputMask));
    profile.WriteProfileString(CMidiChannelRouter::kProfileSection, CMidiChannelRouter::kOutputNames,
                               selectedNames(m_outputs, m_outputMask));
    CDialog::OnOK();
}
