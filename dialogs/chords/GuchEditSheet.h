#pragma once
// CGuchEditSheet: the chord editor's property sheet, resizable, without Apply. With a library it has the
// pages "Label" and "Frets" and adds chords to that library ("Add" stays open, "Done" closes; "Add" is
// enabled while the chord is not in the library yet); without one it is a plain editor with the "Frets"
// page and OK/Cancel. The pages work on the sheet's own chord.

#include "dialogs/chords/GuchFretsDlg.h"
#include "dialogs/chords/GuchLabelDlg.h"
#include "elements/GuitarChordChunk.h"
#include "platform/dlg/PropertySheet.h"

class CGuchLibrary;

class CGuchEditSheet : public CPropertySheet
{
public:
    CGuchEditSheet(LPCTSTR caption, CWnd* parent, UINT page, CGuchLibrary* library);

    CGuitarChordChunk& GetChord() { return m_chord; }
    CGuchLabelDlg& GetLabelPage() { return m_label; }
    CGuchFretsDlg& GetFretsPage() { return m_frets; }
    bool IsAdding() const { return m_library != nullptr; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnChanged(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void updateAdd();

    CGuitarChordChunk m_chord;
    CGuchLibrary* m_library;
    CGuchLabelDlg m_label;
    CGuchFretsDlg m_frets;
};
