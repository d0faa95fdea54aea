#pragma once
// CGotoDlg: the "Go To ..." dialog: a page or a measure number within its kind's bounds, and whether to
// open the target in a new view. The chosen kind is remembered for the program's lifetime, so the next
// opening starts on it; a starting kind the application asks for replaces it once. A line connects the
// chosen kind's button to the number field. CGotoConnector draws that line in the gap between them; the
// window is cut to the line's pixels, so the dialog shows around it.

#include "platform/dlg/Dialog.h"

#include <array>
#include <vector>

class CGotoConnector : public CWnd
{
public:
    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);
    // The line's ends in this window's client coordinates.
    void SetLine(CPoint from, CPoint to);
    // The pixels of the line from `from` to `to`, one per step along its longer extent.
    static std::vector<CPoint> LinePixels(CPoint from, CPoint to);

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<CPoint> m_pixels;
};

class CGotoDlg : public CDialog
{
public:
    static constexpr UINT IDD = 158;
    // Target kinds.
    static constexpr int kScorePart = 0, kPage = 1, kMeasure = 2;
    static constexpr int kKindCount = 3;

    explicit CGotoDlg(CWnd* pParent = nullptr);

    // The kind the next opening starts on (shared by every instance).
    static int GetSharedKind();
    static void SetSharedKind(int kind);
    // `value` within [lower, upper]; an empty range (upper below lower) gives lower.
    static int ClampToRange(long long value, int lower, int upper);
    // The number an edit's text stands for: an optional sign and digits (a long run of digits stays
    // beyond every bound); anything else is 0.
    static long long ParseNumber(const CString& text);

    std::array<int, kKindCount> m_upper{1, 1, 1};
    std::array<int, kKindCount> m_lower{1, 1, 1};
    std::array<int, kKindCount> m_current{1, 1, 1};
    BOOL m_newView = TRUE;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnKindChange();
    DECLARE_MESSAGE_MAP()

private:
    void showKind(int kind);
    void readControls();
    int checkedKind() const;
    void placeConnector();

    // The kind whose value the controls show.
    int m_shown = kPage;
    CGotoConnector m_connector;
};
