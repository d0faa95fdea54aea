#pragma once
// CSelectionRect: the rubber band that the select and zoom tools drag, as two view points (anchor and
// current) with the history needed to erase the frame drawn before. ViewPoint pairs a point in scrolled
// device pixels with the same point in document units.

#include "platform/core/Geometry.h"

#include <cstdint>

struct ViewPoint
{
    int deviceX = 0;
    int deviceY = 0;
    int docX = 0;
    int docY = 0;
    // Carried along for the callers; the band never reads it.
    int extra = 0;
};

// Device point from a document point at the zoom (percent); the fifth word is left alone.
void MakeViewPoint(ViewPoint& out, const POINT& doc, double zoom);
// Document point from a device point at the zoom; a zoom of 0 or less gives document 0.
void ViewPointFromDevice(ViewPoint& out, const POINT& device, double zoom);
// Moves the device point and recomputes the document point.
void OffsetViewPoint(ViewPoint& point, int dx, int dy, double zoom);
// A double truncated toward zero and kept inside 32 bits (NaN gives 0).
int TruncToInt(double value);
// Device pixels to document units at the zoom, truncated and kept inside 32 bits.
int DeviceToDoc(double device, double zoom);
// Document units to device pixels at the zoom, truncated and kept inside 32 bits.
int DocToDevice(double doc, double zoom);

class CSelectionRect
{
public:
    CSelectionRect() = default;
    virtual ~CSelectionRect() = default;

    // Anchor, current and previous all become the point.
    void SetAnchor(const ViewPoint& point);
    void SetCurrent(const ViewPoint& point);
    const ViewPoint& GetAnchor() const { return m_anchor; }
    const ViewPoint& GetCurrent() const { return m_current; }
    const ViewPoint& GetPrevious() const { return m_previous; }
    // More than 40 pixels between anchor and current in either direction.
    bool IsLarge() const;
    void ComputeUpward() { m_upward = m_current.deviceY < m_anchor.deviceY; }
    bool IsUpward() const { return m_upward; }
    static CRect OffsetRectBy(const CRect& rect, int dx, int dy);

    // The frames of one drawing: the new frame, the old one (none on the first drawing after arming) and
    // where the client rectangle was when the old frame was drawn, given the scroll since.
    struct Frames
    {
        CRect current;
        bool hasOld = false;
        CRect old;
        CRect shiftedClient;
    };
    Frames PrepareFrames(const CRect& client, int scrollX, int scrollY);

    void Arm(bool visible)
    {
        m_visible = visible;
        m_firstDraw = true;
    }
    bool IsVisible() const { return m_visible; }
    bool IsFirstDraw() const { return m_firstDraw; }
    // The device rectangle from anchor to current with ordered corners.
    CRect GetDeviceRect() const;
    // The same in document units.
    CRect GetDocRect() const;

private:
    static void copyPoint(ViewPoint& to, const ViewPoint& from);

    ViewPoint m_anchor;
    ViewPoint m_current;
    ViewPoint m_previous;
    CPoint m_scrollNow;
    CPoint m_scrollBefore;
    bool m_firstDraw = true;
    bool m_upward = false;
    bool m_visible = false;
};
