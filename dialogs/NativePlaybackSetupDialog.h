#pragma once
// CNativePlaybackSetupDialog, "VST Playback Setup": edits the chain of plug-ins kept in setting 1824 (one
// library path per line, the first line the instrument, the others its effects in order), applies it to the
// running native sounds player, and shows or hides each plug-in's editor and parameter window. While it
// exists it is the process's open set-up dialog, whose buttons the player refreshes when the user closes
// one of those windows.

#include "platform/dlg/Dialog.h"

#include <vector>

class CListBox;

class CNativePlaybackSetupDialog : public CDialog
{
public:
    static constexpr UINT IDD = 20719;
    static constexpr int kList = 2101, kAdd = 2012, kChange = 2016, kMoveUp = 2017, kMoveDown = 2018,
                         kRemove = 3, kApply = 20900, kEditor = 2019, kParameters = 2024, kModulation = 2124;

    explicit CNativePlaybackSetupDialog(CWnd* pParent = nullptr);
    ~CNativePlaybackSetupDialog() override;

    // The set-up dialog that exists now, or null.
    static CNativePlaybackSetupDialog* GetOpen();
    // Enables the buttons for the selection and the player, and names the toggles by their windows.
    void UpdateButtons();
    // The list box differs from the stored setting.
    bool IsChanged() const { return m_changed; }

    // "Use Mod Wheel Controller for Velocity", in and out.
    int m_modulation = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    // The library the user chooses, or an empty text when cancelled.
    virtual CString ChoosePlugin();
    void OnSelChange();
    void OnAdd();
    void OnChange();
    void OnMoveUp();
    void OnMoveDown();
    void OnRemove();
    void OnApply();
    void OnEditor();
    void OnParameters();
    DECLARE_MESSAGE_MAP()

private:
    CListBox* list() const;
    void moveSelection(int by);
    void markChanged();

    bool m_changed = false;
};
