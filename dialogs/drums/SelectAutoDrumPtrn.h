#pragma once
// CSelectAutoDrumPtrn, "Automatic Drum Track": arranges drum styles over the measures of a score (a
// working copy of its assignment list) and chooses the part that carries the drum track. Styles come
// from the user's style folder and the program's; a user's style hides the program's of its name.

#include "edit/EditContext.h"
#include "platform/dlg/Dialog.h"
#include "score/records/DrumStyleAssignments.h"

class CPart;
class CScore;

class CSelectAutoDrumPtrn : public CDialog
{
public:
    static constexpr UINT IDD = 275;
    static constexpr int kStyles = 1173, kInsert = 2012, kInsertSilents = 2015, kAssignments = 2019,
                         kClearEntry = 3, kDeleteAll = 1306, kSwapPrevious = 2016, kSwapNext = 2017,
                         kBegin = 2027, kBeginSpin = 2029, kEnd = 2028, kEndSpin = 2030, kFrom = 2022,
                         kFromSpin = 2026, kParts = 2076, kPartsLabel = 2077, kModify = 2125,
                         kNewPattern = 2126;
    static constexpr int kMaxFrom = 999;

    CSelectAutoDrumPtrn(CScore& score, CWnd* parent = nullptr);

    // Filled by the opener; read back after OK.
    CDrumStyleAssignments m_assignments;
    CPart* m_part = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnSelectEntry();
    void OnInsert();
    void OnInsertSilents();
    void OnClearEntry();
    void OnDeleteAll();
    void OnSwapPrevious();
    void OnSwapNext();
    void OnBeginChange();
    void OnEndChange();
    void OnPartChange();
    void OnSortStyles(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void fillStyles(const CString& folder);
    void fillAssignments(int shift);
    void updateControls();
    std::uint32_t fromMeasure() const;

    CScore& m_score;
    bool m_ready = false;
    bool m_updating = false;
    int m_beginLow = 1, m_endLow = 1, m_high = 1;
};

// The score view's "Automatic Drum Track..." command: the dialog over a copy of the score's assignments;
// OK hands the list and the part to the edit layer's command, one undo step. True on OK.
bool EditAutomaticDrumTrack(const vl::edit::CEditContext& context, CWnd* parent);
