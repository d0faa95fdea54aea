#pragma once
// CMidiNewView: the dialog with which the user chooses what a new MIDI view shows: the kind of view (0
// piano roll, 1 event list, 2 overview, 3 karaoke) and the track, or for the overview the part (given as
// its first track).

#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Dialog.h"
#include "platform/dlg/ListBox.h"

class CMidi;
class CMidiTrack;
class CVelmora4Doc;

class CMidiNewView : public CDialog
{
public:
    enum { IDD = 20777, IDC_KIND = 20889, IDC_ITEMS = 20890 };
    static constexpr int kOverview = 2, kKaraoke = 3;

    CMidiNewView(CVelmora4Doc* document, CWnd* parent);

    int GetKind() const { return m_kind; }
    // The document presets the kind before the dialog runs.
    void SetKind(int kind) { m_kind = kind; }
    CMidiTrack* GetChosenTrack() const { return m_chosen; }
    int GetListSelection() const { return m_selection; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnKindChanged();
    DECLARE_MESSAGE_MAP()

private:
    void readControls();
    CMidiTrack* firstTrackForKind() const;
    void fillList();

    CComboBox m_kindBox;
    CListBox m_items;
    int m_kind = kOverview;
    CMidiTrack* m_chosen = nullptr;
    int m_selection = -1;
    CMidi* m_song;
};
