#pragma once
// CInstrumentSettingsDialog, "INSTRUMENT SETTINGS": the channel set-ups of the output devices (which
// names the programs and drum keys have, and which channels play percussion), per device and set-up
// record ("Bank"), or for every device and record at once. It works on a copy of the router's devices;
// its opener copies the set-ups back after OK. It also saves and loads custom name files.

#include "platform/dlg/Dialog.h"
#include "playback/MidiChannelRouter.h"

#include <vector>

class CComboBox;

class CInstrumentSettingsDialog : public CDialog
{
public:
    static constexpr UINT IDD = 20614;
    static constexpr int kFirstRadio = 21058, kAll = 21029, kBankLabel = 21030, kBankSpin = 21028,
                         kBankEdit = 21027, kInstrumentSets = 21022, kDrumSets = 21023, kPorts = 21026,
                         kSave = 1024, kLoad = 1025, kEdit = 1026;
    static constexpr int kMaxBank = 16383;

    explicit CInstrumentSettingsDialog(const CMidiChannelRouter& router, CWnd* parent = nullptr);

    std::vector<CMidiDeviceEntry> m_devices;
    // -1: every device.
    int m_port = -1;
    // -1: every set-up record.
    int m_bank = -1;

    // The radio buttons of channel `channel` (0..15).
    static int InstrumentRadio(int channel) { return kFirstRadio + 2 * channel; }
    static int PercussionRadio(int channel) { return kFirstRadio + 2 * channel + 1; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPortChange();
    void OnAll();
    void OnBankSpin(NMHDR* header, LRESULT* result);
    void OnBankFocus();
    void OnBankChange();
    void OnBankLeave();
    void OnSave();
    void OnLoad();
    void OnEditNames();
    DECLARE_MESSAGE_MAP()

private:
    void showSetup();
    void updateControls();
    bool bankTextValid() const;
    void applyTo(int port, WORD mask, int instrumentSet, int drumSet);
    CMidiDeviceEntry* device(int port);
    CComboBox* combo(int id) const;

    const CMidiChannelRouter& m_router;
    int m_instrumentSet = 0;
    int m_drumSet = 6;
    WORD m_mask = 0;
    // The device shown while every device is chosen.
    int m_allDevice = 0;
    // The last valid text of the bank edit, which an invalid change goes back to.
    CString m_bankText;
    bool m_settingBank = false;
};
