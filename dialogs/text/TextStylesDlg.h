#pragma once
// CTextStylesDlg: the "Text style" dialog. It edits a working copy of the caller's style set: styles are
// added, modified and deleted, saved to and loaded from the user's style library. The score's own styles
// keep the first working positions, added ones follow. On OK the caller's set gets the edits; deleted
// score styles stay at their places so that every other index keeps its meaning.

#include "dialogs/text/TextCtrl.h"
#include "platform/dlg/Dialog.h"
#include "score/records/ETextStyleMgr.h"

#include <vector>

class CTextStylesDlg : public CDialog
{
public:
    static constexpr UINT IDD = 24810;
    enum : int {
        IDC_STYLES = 1001,
        IDC_ADD = 1002,
        IDC_MODIFY = 1003,
        IDC_DELETE = 1004,
        IDC_SAVE = 1005,
        IDC_LOAD = 1006,
        IDC_EXAMPLE_PLACE = 1007,
        IDC_EXAMPLE = 1008,
    };

    CTextStylesDlg(CETextStyleMgr& target, const CString& preview, CWnd* pParent = nullptr);

    // The working index of the current style (-1: none) and whether the choice of style is locked.
    int m_current = -1;
    bool m_locked = false;

    // After OK: the target set's indexes of the deleted score styles, in the order of deletion.
    const std::vector<int>& GetDeleted() const { return m_deleted; }
    // After OK: the current style's index in the target set, -1 when there is none.
    int GetTargetIndex() const { return m_targetIndex; }
    const CETextStyleMgr& GetWorking() const { return m_work; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChange();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnSave();
    void OnLoad();
    DECLARE_MESSAGE_MAP()

private:
    class CListBox* list() const;
    void fillList();
    void selectWorking(int index);
    void showCurrent();
    // The common font dialog on the current style; false on Cancel.
    bool chooseFont(LOGFONT& font, COLORREF& colour);
    int scoreStyleCount() const { return static_cast<int>(m_map.size()); }

    CETextStyleMgr& m_target;
    CETextStyleMgr m_work;
    // Working index -> target index of the score styles still present.
    std::vector<int> m_map;
    std::vector<int> m_deleted;
    CString m_preview;
    CTextCtrl m_example;
    int m_targetIndex = -1;
};
