#pragma once
// CGuchMainDlg: the "Guitar Chord" dialog. The user names a chord symbol and picks its diagram from the
// chord library, whose chords of the typed name it shows; it adds (through the edit sheet), changes,
// deletes, reorders and marks chords, and imports, exports, resets or clears the library through
// "Advanced Library Management". The library is written back to the user's file at OK or Cancel, and
// only when it was changed. The dialog's chord becomes the last chord used when it closes.

#include "dialogs/chords/GuchCtrl.h"
#include "elements/GuitarChordChunk.h"
#include "platform/dlg/Dialog.h"
#include "platform/dlg/ToolTipCtrl.h"
#include "score/records/GuchLibrary.h"

class CScrollBar;
class IPropertiesOwner;

class CGuchMainDlg : public CDialog
{
public:
    static constexpr UINT IDD = 210;
    enum : int {
        IDC_SLIDER = 1021,
        IDC_DIAGRAM = 1022,
        IDC_ADD = 1023,
        IDC_CHANGE = 1024,
        IDC_DELETE = 1025,
        IDC_REORDER = 1026,
        IDC_FILE = 1027,
        IDC_PRIMARY = 1028,
        IDC_INDEX_LABEL = 1029,
        IDC_INDEX = 1030,
        IDC_INDEX_SPIN = 1031,
        IDC_COUNT = 1032,
        IDC_SCALE = 1034,
        IDC_SCALE_SPIN = 1035,
        IDC_DISPLAY = 1036,
    };

    // The preferences (the document's) are read for names and drawing and take the long-form switch and
    // the scale; null leaves them alone.
    explicit CGuchMainDlg(CWnd* pParent = nullptr, IPropertiesOwner* preferences = nullptr);

    // The caller copies the starting chord in (Assign) and reads it back after OK.
    CGuitarChordChunk& GetChord() { return m_chord; }
    CGuchLibrary& GetLibrary() { return m_library; }
    // The current library index, -1 for none.
    int GetIndex() const { return m_index; }
    bool IsLibraryChanged() const { return m_changed; }

    // The last chord used, kept for the program's run; its augmentation reads "undefined" until a
    // chord was chosen.
    static CGuitarChordChunk& LastChordUsed();
    static bool IsLastChordUndefined();
    // Opening the dialog on an existing chord symbol clears the marker.
    static void ClearLastChordMarker();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnAdd();
    void OnChange();
    void OnDelete();
    void OnReorder();
    void OnPrimary();
    void OnFile();
    DECLARE_MESSAGE_MAP()

private:
    // Makes library chord `index` current (its record into the chord; outside the library the name stays
    // and the diagram is cleared).
    void select(int index);
    // Every control from the state; the label controls too when `labels`.
    void refresh(bool labels);
    void reorder();
    void typedIndex();
    void typedScale();
    void finish();
    void setText(int id, const CString& text);

    CGuitarChordChunk m_chord;
    CGuchLibrary m_library;
    IPropertiesOwner* m_preferences;
    int m_index = -1;
    bool m_changed = false;
    // While the dialog writes a field itself, its change notification is ignored.
    bool m_writing = false;
    CString m_indexLabel;
    CGuchCtrl m_diagram;
    CToolTipCtrl m_tips;
};
