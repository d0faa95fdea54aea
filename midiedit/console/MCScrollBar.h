#pragma once
// CMCScrollBar: the console kit's picture scroll bar (window class "MCScrollBar"). It draws a track and a
// thumb picture, lets the user drag the thumb or step by pressing the track (with auto-repeat), and reports
// WM_HSCROLL or WM_VSCROLL to its parent: SB_LINEUP/SB_LINEDOWN for steps, SB_THUMBTRACK while dragging and
// SB_THUMBPOSITION on release. Range and position live in a hidden standard scroll bar, so that the parent
// reads and sets them as usual; the parent sets the position after a step.

#include "midiedit/console/MCRepetition.h"
#include "platform/dlg/ScrollBar.h"
#include "platform/gdi/GdiObject.h"
#include "platform/msg/Atom.h"
#include "platform/wnd/Wnd.h"

#include <optional>

class CMCScrollBar : public CWnd, public CMCRepetition
{
    DECLARE_DYNAMIC(CMCScrollBar)
public:
    static constexpr LPCTSTR kClassName = "MCScrollBar";
    // Registers the window class (at program start); the registration's result.
    static ATOM RegisterWindowClass();

    CMCScrollBar() = default;
    ~CMCScrollBar() override;

    // SBS_VERT in the style makes a vertical bar; the value store gets the id 2 x nID.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Takes over a dialog's scroll bar: it keeps range and position (with the id 2 x its id), hidden; this
    // window takes its place and id.
    BOOL SubclassScrollBar(CScrollBar* existing);

    // Track and thumb pictures (the others optional, 0); the track area in client coordinates. True when
    // every requested picture was found.
    bool SetBitmaps(UINT track, UINT thumb, int left, int top, int right, int bottom, UINT trackMask = 0,
                    UINT thumbMask = 0, UINT disabledTrack = 0, UINT disabledThumb = 0);
    void SetBackground(COLORREF color) { m_backgroundColor = color; }

    int SetPos(int nPos, BOOL bRedraw = TRUE);
    int GetPos() const;
    void GetRange(LPINT lpMin, LPINT lpMax) const;
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    // The store's information; a track position asked for is the last one reported while dragging.
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;

    bool IsHorizontal() const { return m_horizontal; }
    bool IsDragging() const { return m_dragging; }
    CRect GetThumbRect() const { return m_thumb; }
    CRect GetTrackRect() const { return m_track; }
    CScrollBar* GetValueStore() const { return m_store; }

    // Where a scroll code takes a value on this bar: a line or page towards either end, the dragged thumb
    // (its full position), or an end of the range; limited to the range. Nothing for other codes.
    std::optional<int> ScrollTarget(UINT code, int current, int line, int page) const;

    // The thumb start for a position, and the position for a thumb start, along the bar's axis.
    int ThumbStartForPos(int pos) const;
    int PosForThumbStart(int start) const;

protected:
    void OnRepeat() override;

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    LRESULT OnEnableChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int axis(CPoint point) const { return m_horizontal ? point.x : point.y; }
    int trackStart() const { return m_horizontal ? m_track.left : m_track.top; }
    int trackEnd() const { return m_horizontal ? m_track.right : m_track.bottom; }
    int thumbLength() const { return m_horizontal ? m_thumbRest.Width() : m_thumbRest.Height(); }
    int travel() const { return trackEnd() - thumbLength() - trackStart(); }
    int limitThumbStart(int start) const;
    void placeThumb(int start);
    bool beforeThumb(CPoint point) const;
    void notify(UINT code, int pos);

    CScrollBar* m_store = nullptr;
    bool m_ownsStore = false;
    bool m_pagingToStart = false;
    bool m_horizontal = true;
    CRect m_client;
    CRect m_track;
    CRect m_thumbRest;
    CRect m_thumb;
    int m_dragOffset = 0;
    int m_lastDragPos = 0;
    bool m_dragging = false;
    // The pointer of the last mouse message, which the auto-repeat compares with the thumb.
    CPoint m_pointer;
    COLORREF m_backgroundColor = RGB(0, 0, 0);
    CSize m_trackSize;
    CSize m_thumbSize;
    HBITMAP m_trackBitmap = nullptr;
    HBITMAP m_thumbBitmap = nullptr;
    HBITMAP m_trackMask = nullptr;
    HBITMAP m_thumbMask = nullptr;
    HBITMAP m_disabledTrack = nullptr;
    HBITMAP m_disabledThumb = nullptr;
};
