#pragma once
// CInstrumentSettingsDialogCustom, "Custom Instrument Names": edits working copies of the two custom name
// lists (programs and drum keys, one tab each) in a list with an editor over the selected row. The lists
// change only on OK.

#include "platform/dlg/Dialog.h"
#include "platform/dlg/ListBox.h"

#include <array>

class CComboBox;

class CInstrumentSettingsDialogCustom : public CDialog
{
public:
    static constexpr UINT IDD = 255;
    static constexpr int kNameSets = 1136, kTakeNames = 1027, kClearAll = 1026, kClear = 1025, kEdit = 1024,
                         kTabs = 1148, kEditor = 1152, kList = 1120;
    static constexpr int kNames = 128;

    explicit CInstrumentSettingsDialogCustom(CWnd* parent = nullptr);

    // Tab 0 programs, tab 1 drum keys.
    const CString& GetWorkingName(int tab, int index) const { return m_names[size_t(tab)][size_t(index)]; }
    int GetTab() const { return m_tab; }
    bool IsEditing() const { return m_editing; }

protected:
    BOOL OnInitDialog() override;
    // Up and Down in the editor move it to the row above or below, storing its text.
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;
    void OnEdit();
    void OnClear();
    void OnClearAll();
    void OnTakeNames();
    void OnTabChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void fill();
    void endEdit(bool store);
    void enableButtons();
    CListBox* list() const;
    CComboBox* sets() const;

    std::array<std::array<CString, kNames>, 2> m_names;
    int m_tab = 0;
    bool m_editing = false;
    int m_selectedSet = -1;
};
