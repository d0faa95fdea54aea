/*
 * Shows a chord diagram or, without a chord, a text, and maps between client points and diagram
 * places. Draw computes the fitting size and stores the line positions that HitTest and MarkPoint
 * read, so both answer for the last drawing. SetChord only invalidates: until the repaint they
 * still describe the previous diagram. Mouse handlers pass raw client points to the listener,
 * which can call HitTest itself.
 */
#include "dialogs/chords/GuchCtrl.h"

#include "elements/GuitarChordChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/WindowMessageMap.h"
#include "render/GuitarChordChunkDrawer.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CGuchCtrl, CWnd)

BEGIN_MESSAGE_MAP(CGuchCtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CGuchCtrl::~CGuchCtrl()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CGuchCtrl::CreateInPlaceOf(CWnd* parent, UINT nID)
{
    CWnd* place = parent ? parent->GetDlgItem(static_cast<int>(nID)) : nullptr;
    if (!place)
        return FALSE;
    CRect rect;
    place->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    // The rectangle and text must be read before the placeholder is destroyed; its removal also
    // frees nID for the new window.
    place->GetWindowText(m_text);
    place->DestroyWindow();
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, nID);
}

void CGuchCtrl::SetChord(const CGuitarChordChunk* chord)
{
    // Only the pointer is kept, so the chord must live until another one or null is set.
    m_chord = chord;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void CGuchCtrl::SetText(const CString& text)
{
    m_text = text;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

BOOL CGuchCtrl::OnEraseBkgnd(CDC*)
{
    // Draw fills the whole area itself, so erasing first would only add flicker.
    return FALSE;
}

void CGuchCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect area;
    GetClientRect(&area);
    Draw(dc, area);
}

void CGuchCtrl::Draw(CDC& dc, const CRect& area)
{
    dc.FillSolidRect(&area, RGB(255, 255, 255));
    if (!m_chord) {
        // With no strings or rows, HitTest returns false and MarkPoint gives (0, 0) while the text
        // is shown.
        m_strings = m_rows = 0;
        CRect text = area;
        text.DeflateRect(4, 4);
        const int saved = dc.SaveDC();
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.DrawText(m_text, &text, DT_CENTER | DT_WORDBREAK);
        dc.RestoreDC(saved);
        return;
    }
    const IPropertiesOwner* prefs = m_chord->GetPreferences();
    // Without preferences the diagram uses plain Times New Roman in black.
    const bool hasPrefs = prefs && prefs->GetPreferences();
    LOGFONT font;
    MakeChordDiagramFont(
        &font, hasPrefs ? prefs->GetPrefString(CGuitarChordChunk::kFontFacePref).c_str() : "Times New Roman",
        hasPrefs && prefs->GetPrefBool(CGuitarChordChunk::kFontBoldPref),
        hasPrefs && prefs->GetPrefBool(CGuitarChordChunk::kFontItalicPref), 100, 1);
    const COLORREF colour = hasPrefs ? prefs->GetPrefDword(CGuitarChordChunk::kColourPref) & 0xFFFFFF : 0;
    CGuitarChordChunkDrawer drawer(&m_chord->GetChord(), CString(), font, colour);
    drawer.SetUnit(CGuitarChordChunkDrawer::kUnitPercent);
    // Both counts go into the fit and are kept for hit testing. With 6 strings and 4 frets, an
    // area of 144 by 150 allows 14400 / 144 = 100 across and 15000 / 100 = 150 down; the smaller,
    // 100, is taken. A tiny area still gets 10.
    const int strings = drawer.DrawnStrings();
    const int frets = drawer.DrawnFrets();
    // A string spacing of 18 and a fret spacing of 20 hundredths of the size; room for the open-string
    // marks above the nut and the position label beside the grid.
    const int size = std::max(
        10, std::min(area.Width() * 100 / (18 * (strings + 2)), area.Height() * 100 / (20 * (frets + 1))));
    // HitTest and MarkPoint index these arrays by string and row, so neither count may exceed 16.
    std::array<int, 16> xs{}, ys{};
    const CPoint centre = area.CenterPoint();
    // Moves the diagram down by half the mark height, so that grid and marks together look
    // centred.
    const int markRoom = drawer.ComputeLengths(size, 100.0).markHeight / 2;
    drawer.DrawCentred(&dc, centre.x, centre.y + markRoom, size, 100.0, xs.data(), ys.data(), colour, colour,
                       0, CGuitarChordChunkDrawer::kDiagramOnly);
    m_stringXs = xs;
    m_rowYs = ys;
    m_strings = strings;
    m_rows = frets;
}

bool CGuchCtrl::HitTest(CPoint point, int& string, int& row) const
{
    if (m_strings < 1 || m_rows < 1)
        return false;
    // The border between two strings lies halfway, compared in doubled units to avoid a division.
    // With strings at 20 and 40, x = 29 belongs to the first and x = 30 to the second; points
    // outside go to the nearest end.
    string = 0;
    for (int s = 1; s < m_strings; ++s)
        if (point.x * 2 >= m_stringXs[static_cast<size_t>(s - 1)] + m_stringXs[static_cast<size_t>(s)])
            string = s;
    // The first line below the point decides the row; below the last line it stays the last row.
    // With lines at 10, 30 and 50, y = 5 is row 0, y = 20 is row 1, and both y = 30 and y = 70 are
    // row 2.
    row = m_rows - 1;
    for (int r = 0; r < m_rows; ++r)
        if (m_rowYs[static_cast<size_t>(r)] > point.y) {
            row = r;
            break;
        }
    return true;
}

CPoint CGuchCtrl::MarkPoint(int string, int row) const
{
    if (m_strings < 1 || m_rows < 1)
        return CPoint(0, 0);
    // Clamping comes after the empty check, since std::clamp needs an upper bound not below the
    // lower one.
    string = std::clamp(string, 0, m_strings - 1);
    row = std::clamp(row, 0, m_rows - 1);
    const int x = m_stringXs[static_cast<size_t>(string)];
    // Row 0 lies above the top line, so its mark sits 3 pixels higher. Other rows use the middle
    // between their lines: lines at 10 and 30 give 20 for row 1.
    const int y = row == 0 ? m_rowYs[0] - 3
                           : (m_rowYs[static_cast<size_t>(row - 1)] + m_rowYs[static_cast<size_t>(row)]) / 2;
    return CPoint(x, y);
}

void CGuchCtrl::notify(UINT message, CPoint point)
{
    // Calling an empty std::function would throw, so a control without a listener ignores the
    // mouse.
    if (m_listener)
        m_listener(message, point);
}

void CGuchCtrl::OnLButtonDown(UINT, CPoint point)
{
    notify(WM_LBUTTONDOWN, point);
}

void CGuchCtrl::OnLButtonUp(UINT, CPoint point)
{
    notify(WM_LBUTTONUP, point);
}

void CGuchCtrl::OnMouseMove(UINT, CPoint point)
{
    notify(WM_MOUSEMOVE, point);
}

void CGuchCtrl::OnRButtonDown(UINT, CPoint point)
{
    notify(WM_RBUTTONDOWN, point);
}

BOOL CGuchCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The set pointer applies only while a chord is shown. TRUE ends the handling, so the default
    // does not put its own pointer back.
    if (m_cursor && m_chord) {
        ::SetCursor(m_cursor);
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}
