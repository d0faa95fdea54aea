#pragma once
// ImageRectTracker: the rectangle with which the image view selects, moves and resizes a piece of the
// page, and the line it draws for the line, brush and deskew tools. All coordinates are the caller's
// (the view's coordinates); the frame is drawn with R2_NOTXORPEN, so drawing it twice takes it away.

#include "platform/core/Color.h"
#include "platform/core/Geometry.h"

class CDC;
class CWnd;

struct ImageRectTracker
{
    enum HitCode {
        kNone = 0,
        kInside = 1,
        kLeft = 2,
        kRight = 3,
        kTop = 4,
        kBottom = 5,
        kTopLeft = 6,
        kBottomRight = 7,
        kTopRight = 8,
        kBottomLeft = 9,
        kNewFromPoint = 10,
        kSpanFromLast = 11,
    };
    // The border zone around the rectangle's edges, in the caller's units.
    static constexpr int kBorder = 4;

    ImageRectTracker() = default;
    explicit ImageRectTracker(const CRect& r) : rect(r) {}

    int HitTest(CPoint p) const;
    // Starts tracking (the window, when given, captures the mouse).
    void BeginTracking(CWnd* wnd, CPoint p, int code, DWORD extra = 0);
    void TrackTo(CPoint p);
    // Ends tracking; with `normalize` the rectangle is put in order and an empty one collapses to its
    // top-left point (false then).
    bool EndTracking(bool normalize);
    bool IsTracking() const { return hitCode != kNone; }

    // The frame, optionally with the viewport origin at (0, 0) while it is drawn; with a clip rectangle
    // only the sides lying on that rectangle grown by one are drawn again.
    void DrawFrame(CDC* dc, bool resetOrigin, const CRect* clip = nullptr) const;
    void DrawLine(CDC* dc, int width, COLORREF colour, int mixMode) const;

    CRect rect;
    CPoint last;
    int hitCode = kNone;
    DWORD extra = 0;
};
