#pragma once
// CDrumSetDlg, "Drum Set": edits a copy of a staff's drum map, one tab per line count. The opener fills
// the map and the line count and, after OK, takes the edited rows back.

#include "dialogs/drums/DrumStatic.h"
#include "platform/dlg/Dialog.h"
#include "score/DrumSetMap.h"

class CDrumSetDlg : public CDialog
{
public:
    static constexpr UINT IDD = 102;
    static constexpr int kDrums = 1088, kTabs = 2015, kDefault = 1024;

    explicit CDrumSetDlg(CWnd* parent = nullptr);

    CDrumSetMap m_map;
    int m_lineCount = 1;

    CDrumStatic& GetDrumStatic() { return m_drums; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDefault();
    void OnTabChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CDrumStatic m_drums;
};
