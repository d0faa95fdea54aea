#pragma once
// CInstrumentTemplatesDialog, "Instrument Templates": edits a working copy of a score's instrument
// templates in a list with editors over its cells, beside a strip of the templates' colours. The
// templates can be reset to the program's file and kept as the user's file for new scores.

#include "dialogs/templates/VoiceColors.h"
#include "platform/dlg/Dialog.h"
#include "platform/dlg/OwnerDraw.h"
#include "score/records/InstrumentTemplateTable.h"

class CComboBox;
class CDC;

class CInstrumentTemplatesDialog : public CDialog
{
public:
    static constexpr UINT IDD = 137;
    static constexpr int kStrip = 1088, kList = 1120, kInstrumentSets = 1138, kDrumSets = 1143, kEdit = 1153,
                         kPrograms = 1137, kDrumKits = 1144, kTranspositions = 1142, kAdd = 1025,
                         kDefault = 1026, kResetDefault = 1027, kInstrumentSettings = 1035,
                         kKeepAsDefault = 1168, kDrumSetLegend = 1089;
    static constexpr int kHeaders[4] = {1172, 2119, 2120, 2121};
    enum Column { kNone = -1, kName, kAbbreviation, kInstrument, kTransposition };

    explicit CInstrumentTemplatesDialog(CWnd* parent = nullptr);

    CInstrumentTemplateTable m_table;
    // Adds a template as soon as the dialog opens.
    bool m_addOnOpen = false;
    int m_initialSelection = 0;
    // After OK: the name of the template selected then, when one was.
    CString m_selectedName;
    bool m_hasSelection = false;

    // A press in the list at a point of its client area, as the list hands it on.
    void PressInList(CPoint point);
    // Takes the open editor's value into the table, or drops it.
    void EndEdit(bool store);
    int GetEditColumn() const { return m_editColumn; }
    CVoiceColorsListBox& GetList() { return m_list; }
    CVoiceColorsStatic& GetStrip() { return m_strip; }
    // Swatch double click: the colour dialog for a row.
    void PickColor(int row);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void OnAdd();
    void OnDefault();
    void OnResetDefault();
    void OnInstrumentSettings();
    void OnInstrumentSetChange();
    void OnDrumSetChange();
    DECLARE_MESSAGE_MAP()

private:
    void fillList();
    void fillNames(int comboId, bool drums);
    void beginEdit(int row, Column column);
    // The editor of a cell: the text edit, or the list of programs, drum kits or transpositions.
    int editorId(int row, Column column) const;
    void updateAdd();
    int headerX(int column) const;
    CComboBox* combo(int id) const;

    CVoiceColorsListBox m_list;
    CVoiceColorsStatic m_strip;
    int m_editColumn = kNone;
    int m_editRow = -1;
};
