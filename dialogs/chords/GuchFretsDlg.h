#pragma once
// CGuchFretsDlg: the "Frets" page of the chord editor: diagram size and position lists, the three
// drawing tools, Clear all, Copy and Paste (through the editor's clipboard) and the name's preview.

#include "dialogs/chords/GuchTabDlg.h"
#include "dialogs/chords/MappedBitmapButton.h"
#include "platform/dlg/ToolTipCtrl.h"

#include <array>
#include <cstdint>

class CGuchFretsDlg : public CGuchTabDlg
{
public:
    static constexpr UINT IDD = 212;
    enum : int {
        IDC_PREVIEW = 1010,
        IDC_SIZE = 1040,
        IDC_POSITION = 1041,
        IDC_TOOL_STRING = 1042,
        IDC_TOOL_MUTE = 1043,
        IDC_TOOL_BARRE = 1044,
        IDC_CLEAR = 1045,
        IDC_COPY = 1046,
        IDC_PASTE = 1047,
    };
    // Pictures of the six buttons (normal; the disabled ones follow 10 later).
    static constexpr UINT kFirstPicture = 2101;

    // The diagram sizes of the size list, in its order, and the positions of the position list.
    static const std::array<std::uint8_t, 16>& Sizes();
    static const std::array<std::uint8_t, 11>& Positions();

    CGuchFretsDlg();
    BOOL OnSetActive() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void showTool() override;

private:
    void showLists();

    std::array<CMappedBitmapButton, 6> m_buttons;
    CToolTipCtrl m_tips;
};
