#pragma once
// CDrumTrackCreateDialog, "Generate Automatic Drumtrack Pattern": makes a drum style from the percussion
// notes of a song over a range of measures (one track or all) and saves it in the user's style folder.

#include "platform/dlg/Dialog.h"

class CMidi;
class CMidiPart;
class CMidiTrack;

class CDrumTrackCreateDialog : public CDialog
{
public:
    static constexpr UINT IDD = 274;
    static constexpr int kName = 1172, kStyle = 1171, kTrack = 20996, kFirst = 1167, kFirstSpin = 1168,
                         kLength = 1169, kLengthSpin = 1170;

    CDrumTrackCreateDialog(CMidi* song, CWnd* parent = nullptr);

    // Measures shown from 1.
    int m_first = 1;
    int m_length = 1;
    CString m_name;
    int m_style = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnRangeChange();
    DECLARE_MESSAGE_MAP()

private:
    void updateRanges();
    CMidiTrack* selectedTrack() const;

    CMidi* m_song;
    bool m_ready = false;
    bool m_updating = false;
};
