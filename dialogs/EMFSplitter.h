#pragma once
// CEMFSplitter: the splitter of a score window. It holds the score view alone or beside a second view of
// the same document that shows only the scanned page image: one above the other (horizontal: the image
// on top) or side by side (vertical: the score at the left). Whatever makes the second pane, it becomes
// the image pane, and whatever removes a pane, the image pane goes; every view learns its role from its
// pane index and count (index 0 of 2 is the image pane).

#include "platform/docview/SplitterWnd.h"

class CEMFSplitter : public CSplitterWnd
{
    DECLARE_DYNAMIC(CEMFSplitter)
public:
    enum : int { kHorizontal = 0, kVertical = 1 };
    // Posted by a view to its splitter: split at the position in wParam unless there are two panes.
    static constexpr UINT WM_SPLIT_REQUEST = 0x0800;
    // Which of the view commands the arrangement stands for.
    enum class View { kNone, kBoth, kImageOnly, kScoreOnly };

    // The client of a score window: one score pane, horizontal, panes at least 10 pixels.
    BOOL CreateClient(CWnd* frame, CCreateContext* pContext);
    BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                    CCreateContext* pContext) override;
    void DeleteView(int row, int col) override;
    // Adds the image pane, the row (column) before it `position` pixels.
    virtual void Split(int position);

    // Exchanges the two panes' places; returns the number of panes.
    int SwapPanes();
    void SetHorizontal();
    void SetVertical();
    int GetOrientation() const { return m_orientation; }
    bool BothShown() const { return PaneCount() == 2; }

    // "View TIFF and ZAR": both halves even; "View TIFF only": the score a strip (20 pixels wide at the
    // left, or the bottom 40 pixels); "View ZAR only": the image pane removed.
    void ShowBoth();
    void ShowImageLarge();
    void ShowScoreOnly();
    // The command whose mark the arrangement earns: the first position's pane against a fifth and four
    // fifths of the splitter's area, strictly.
    View CurrentView() const;

protected:
    LRESULT OnSplitRequest(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* paneAt(int position) const;
    void removeImagePane();
    void setRoles();
    void setOrientation(int orientation);

    int m_orientation = kHorizontal;
};
