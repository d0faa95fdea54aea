#pragma once
// CEMFSystemDlg: the System Manager. A table of every staff of the score (the cursor's part editable,
// the others greyed) decides, for the current line of music or wider, which staves are shown, and carries
// the staves' names and voice instruments. Changes collect in the dialog and go into the score as one
// "System manager changes" step when applied. "Controlling System" chooses between working on the line
// ("Active") and on the part as a whole ("Super"); "Apply To" chooses how far a change reaches.

#include "dialogs/layout/EMFPrevNextDialog.h"
#include "dialogs/layout/ScrollListBox.h"
#include "dialogs/layout/StaffRow.h"
#include "score/SystemManager.h"

#include <array>
#include <cstdint>
#include <vector>

class CScore;
class CUndoTransaction;

class CEMFSystemDlg : public CEMFPrevNextDialog
{
public:
    static constexpr UINT IDD = 141;
    enum : UINT {
        IDC_TABLE = 1000,
        IDC_ROW_CHECK = 1100,   // eight, one per visible table row
        IDC_VOICE_CHECK = 1110, // four
        IDC_APPLY_VISIBILITY = 1120,
        IDC_APPLY_NAMES,
        IDC_APPLY_VOICES,
        IDC_APPLY_TO,
        IDC_CONTROLLING,
        IDC_APPLY,
        IDC_APPLY_TO_NEW,
        IDC_TEMPLATES,
    };
    // The in-place editors of the table's cells: name (a drop-down with an edit field), abbreviation,
    // voice instrument.
    enum : UINT { IDC_NAME_EDITOR = 1130, IDC_ABBREVIATION_EDITOR, IDC_VOICE_EDITOR };
    static constexpr int kNameLimit = 127, kAbbreviationLimit = 15;
    static constexpr int kRowChecks = 8;
    // "Controlling System" choices and "Apply To" choices, in their combo boxes' order.
    enum : int { kActive = 0, kSuper = 1 };
    enum : int { kApplySystem = 0, kApplySystemPlus, kApplyPart, kApplySuperSystem, kApplyAll };
    // Row flags.
    enum : std::uint8_t { kRowTicked = 1, kRowOtherPart = 16, kRowFixed = 32 };

    explicit CEMFSystemDlg(CWnd* pParent = nullptr);
    // Asked for from the report after a recognition: the next System Manager opens in "Super" (once).
    static void OpenNextInSuperMode() { s_openInSuperMode = true; }

    CString GetRowText(int row) override;
    bool CanLeavePosition() override;
    void ReloadFromCursor() override;
    void ApplyChanges() override;
    // Writes the collected changes into the score; false (nothing applied, the dialog stays) when the
    // check of the visibility refuses them or the user cancels. With `closing`, unticked staves may first
    // ask whether to make a new document instead: `result` then says how the dialog ends (IDOK, or
    // kResultApplyToNew with nothing applied here).
    bool Apply(bool closing = false, int* result = nullptr);
    static constexpr int kResultApplyToNew = 6;
    // After the dialog ended with kResultApplyToNew: the changes onto `part`, a copy of the cursor's part
    // in a new score, in one "System manager changes" group of `transaction`; part names always, hidden
    // staves deleted and the spacing reset when "Visibility" was ticked.
    void ApplyToPart(CUndoTransaction& transaction, CPart& part);
    // Preference: warn before an apply that may lose notes.
    static constexpr UINT kPrefWarnDataLoss = 770;

    int m_controlling = kActive;
    int m_applyTo = kApplyAll;

    // The table's state, for the tests' eyes.
    const std::vector<std::uint8_t>& GetRowFlags() const { return m_rowFlags; }
    int GetFirstRow() const { return m_firstRow; }
    const std::vector<CStaffRow>& GetRows() const { return m_working; }
    // The open cell editor's id, 0 when none is open.
    int GetOpenEditor() const { return m_openEditor; }
    // The voices the user left ticked, per row of the cursor's part.
    const std::vector<std::array<bool, 4>>& GetVoicesShown() const { return m_voiceShown; }

    void BeginCellEdit(CListBox& list, int editorId, const CRect& cell) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnApplyToNew();
    void OnOpenTemplates();
    void OnNameChoice();
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnRowCheck(UINT id);
    void OnVoiceCheck(UINT id);
    void OnTableSelection();
    void OnModeChange();
    void OnApplyBox();
    void OnApplyButton();
    DECLARE_MESSAGE_MAP()

private:
    struct Mode
    {
        bool stavesCheckable, namesEditable, visibilityUsable, voicesUsable;
    };
    Mode mode() const;
    void buildRows();
    void fillTable();
    void refreshState();
    void updateRowChecks();
    // The four voice boxes for the selected row.
    void updateVoiceChecks();
    // Whether the score shows the row's voice: in the part in "Super", in the line otherwise.
    bool isVoiceVisible(const CStaffRow& row, int voice) const;
    // The voices to keep, by the staff index of `part`'s grid: its regular staff i from row i.
    CSystemManager::VoiceFlags voiceFlagsFor(const CPart& part) const;
    void updateButtons();
    bool applyBox(UINT id) const;
    void readApplyBoxes();
    void openEditor(int row, int column);
    // Commits (`store`) or drops the open editor's value and closes it.
    void closeEditor(bool store);
    // The instrument templates dialog on a copy of the score's table, in its mode for adding one when
    // asked; OK replaces the table in one "Change score voices" step. `added`: the chosen template's name.
    bool editTemplates(bool adding, CString* added);
    const std::vector<bool>& shownStaves() const;
    // The program a voice plays: its own, else its template's.
    int shownProgram(const CStaffRow& row, int voice) const;
    CScore* score() const;

    CScrollListBox m_table;
    static inline bool s_openInSuperMode = false;
    std::vector<CStaffRow> m_partRows;
    std::vector<CStaffRow> m_working;
    std::vector<bool> m_shownInLine;
    std::vector<bool> m_shownInPart;
    std::vector<std::uint8_t> m_rowFlags;
    int m_firstRow = 0;
    // The user unticked a staff that the line showed, or a voice.
    bool m_dataLoss = false;
    // The voices the user keeps, per row; all ticked on opening and after each move.
    std::vector<std::array<bool, 4>> m_voiceShown;
    // Which voices the score shows in the current line and in the part.
    CSystemManager::VoiceFlags m_lineVoices{}, m_partVoices{};
    // The apply boxes as last read; they outlive the window for ApplyToPart.
    bool m_applyVisibility = false, m_applyNames = false, m_applyVoices = false;
    std::vector<CString> m_instrumentNames;
    // The name editor's list: "Add New Part...", the rows' names, the templates' names.
    std::vector<CString> m_offeredNames;
    int m_openEditor = 0;
    int m_editedRow = -1; // a table row
    int m_editedVoice = 0;
};
