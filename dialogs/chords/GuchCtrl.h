#pragma once
// CGuchCtrl: draws a chord's fret diagram (no name) with the score's chord painter, fitted into its
// client area, in the chord font and colour of the chord's preferences. Without a chord it shows its
// text. It keeps where it last drew the strings and rows, so that clicks can be placed on the diagram;
// mouse messages go to the listener (the chord editor's pages), the pointer is the one set.

#include "platform/core/String.h"
#include "platform/wnd/Wnd.h"

#include <array>
#include <functional>

class CDC;
class CGuitarChordChunk;

class CGuchCtrl : public CWnd
{
    DECLARE_DYNAMIC(CGuchCtrl)
public:
    CGuchCtrl() = default;
    ~CGuchCtrl() override;

    // A self-drawn control in the place of the template's control nID of `parent`, taking its text.
    BOOL CreateInPlaceOf(CWnd* parent, UINT nID);
    // Not owned; null shows the text.
    void SetChord(const CGuitarChordChunk* chord);
    const CGuitarChordChunk* GetChord() const { return m_chord; }
    void SetText(const CString& text);
    const CString& GetText() const { return m_text; }
    void SetPointer(HCURSOR cursor) { m_cursor = cursor; }
    // Mouse messages (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_RBUTTONDOWN) with client points.
    void SetMouseListener(std::function<void(UINT, CPoint)> listener) { m_listener = std::move(listener); }

    // The string and row under a client point, clamped into the diagram; false before a diagram was
    // drawn.
    bool HitTest(CPoint point, int& string, int& row) const;
    // The centre of a string's mark at a row, where HitTest finds them again (for drawing pointers).
    CPoint MarkPoint(int string, int row) const;

    void Draw(CDC& dc, const CRect& area);

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void notify(UINT message, CPoint point);

    const CGuitarChordChunk* m_chord = nullptr;
    CString m_text;
    HCURSOR m_cursor = nullptr;
    std::function<void(UINT, CPoint)> m_listener;
    std::array<int, 16> m_stringXs{};
    std::array<int, 16> m_rowYs{};
    int m_strings = 0;
    int m_rows = 0;
};
