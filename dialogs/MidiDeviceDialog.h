#pragma once
// CMidiDeviceDialog, "Midi devices": which MIDI inputs and outputs are in use. It works on its own copies of
// the router's device lists and selections; the mapper is never combined with other outputs, and an empty
// output selection means the mapper. On OK it stores the names of the selected devices in the profile
// (section "Midi Devs") and leaves lists, selections and the modulation flag to its opener.

#include "platform/dlg/Dialog.h"
#include "playback/MidiChannelRouter.h"

#include <vector>

class CListBox;

class CMidiDeviceDialog : public CDialog
{
public:
    static constexpr UINT IDD = 20602;
    static constexpr int kInputList = 20977, kOutputList = 20978, kRefresh = 20981, kModulation = 2124;

    explicit CMidiDeviceDialog(const CMidiChannelRouter& router, CWnd* pParent = nullptr);

    std::vector<CMidiDeviceEntry> m_outputs;
    std::vector<CMidiInputDeviceEntry> m_inputs;
    DWORD m_outputMask = 1;
    DWORD m_inputMask = 0;
    // "Use Mod Wheel Controller for Velocity".
    BOOL m_modulation = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnOutputSelChange();
    void OnRefresh();
    DECLARE_MESSAGE_MAP()

private:
    void fillLists();
    CListBox* list(int id) const;

    const CMidiChannelRouter& m_router;
};
