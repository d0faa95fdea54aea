#pragma once
// CMCPopUnrollWnd: the pop-up of the console's combo box. It unrolls the item list over the combo, up to
// nine rows, with the current item on the combo's centre, a picture scroll bar when there are more items
// and optional up and down buttons. A click chooses; Escape, a right click or losing activation closes it
// and brings the previous selection back.

#include "midiedit/console/MCButton.h"
#include "midiedit/console/MCListBox.h"
#include "midiedit/console/MCScrollBar.h"
#include "platform/wnd/Wnd.h"

#include <memory>

class CMCComboBox;

class CMCPopUnrollWnd : public CWnd
{
    DECLARE_DYNAMIC(CMCPopUnrollWnd)
public:
    static constexpr int kVisibleRows = 9;
    static constexpr int kButtonHeight = 12;
    static constexpr int kScrollBarWidth = 11;

    // Where the pop-up goes for a combo rectangle (screen coordinates).
    struct Layout
    {
        CRect popup; // screen coordinates
        CRect list;  // the pop-up's client coordinates
        int topIndex = 0;
        int rows = 0;
        int buttonHeight = 0; // of each of the up and down buttons; 0 when they are hidden
        bool more = false;    // more items than rows: the scroll bar shows
    };
    static Layout ComputeLayout(const CRect& combo, int count, int selection, int itemHeight,
                                bool upDownButtons, bool scrollBar, const CRect& workArea);
    // The desktop's work area, or the screen when there is none.
    static CRect WorkArea();

    explicit CMCPopUnrollWnd(CMCComboBox* combo) : m_combo(combo) {}
    ~CMCPopUnrollWnd() override;

    // Child ids for a combo of id n are 2n + 4 to 2n + 7.
    BOOL Create(UINT comboId, bool upDownButtons = false);
    void LayOut(const CRect& comboScreenRect);
    void Show();
    // Closes; restore brings the selection saved when it was shown back.
    void Hide(bool restore);
    // The user's choice of the list's current item.
    void Choose();
    void Cancel();

    CMCListBox& List() { return m_list; }
    CMCScrollBar& ScrollBar() { return m_bar; }
    const Layout& LastLayout() const { return m_layout; }
    int GetItemHeight() const { return m_itemHeight; }
    int GetSavedSelection() const { return m_savedSelection; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    DECLARE_MESSAGE_MAP()

private:
    void updateButtons();
    void setTopIndex(int top);

    CMCComboBox* m_combo;
    UINT m_listId = UINT(-1), m_barId = UINT(-1), m_upId = UINT(-1), m_downId = UINT(-1);
    int m_itemHeight = 14;
    int m_savedSelection = -1;
    bool m_upDown = false;
    bool m_hasBar = true;
    CMCListBox m_list;
    CMCScrollBar m_bar;
    std::unique_ptr<CMCButton> m_up;
    std::unique_ptr<CMCButton> m_down;
    Layout m_layout;
};
