#pragma once
// CScrollZoomView: a CScrView with a zoom between document units and device pixels (pixels = units x
// zoom / 100), the zoom commands of the View menu, zooming about a point and fitting a rectangle or the
// current page into the window. The derived view supplies its page's size and origin and re-lays
// itself out (and sets its scroll sizes) in OnUpdate.

#include "view/ScrView.h"

class CCmdUI;
class CSelectionRect;

class CScrollZoomView : public CScrView
{
    DECLARE_DYNAMIC(CScrollZoomView)
public:
    static constexpr double kMinZoom = 0.2160763888888889;
    static constexpr double kMaxZoom = 14.11111111111111;
    // One zoom step: 2^(1/4) in, 2^(-1/4) out.
    static constexpr double kZoomInStep = 1.189207115002721;
    static constexpr double kZoomOutStep = 0.8408964152537146;
    // The zoom commands: fourteen preset percentages, fit page width, fit page height, zoom 100.
    static constexpr UINT kFirstZoomCommand = 40270, kFitWidthCommand = 40284, kFitHeightCommand = 40285,
                          kZoom100Command = 40286;
    static constexpr int kPresetPercents[14] = {8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400, 800, 1600};
    // Preferences: display units (0 inches, 1 cm) and the zoom calibration length.
    static constexpr UINT kPrefDisplayUnits = 48, kPrefZoomCalibration = 49;

    CScrollZoomView();

    double GetZoom() const { return m_zoom; }
    // Percent shown per unit of zoom, from the display unit and the user's calibration; an unknown unit
    // or a calibration that is not a positive number counts as inches with calibration 1.
    static double GetPercentFactor();
    double GetZoomPercent() const { return m_zoom * GetPercentFactor(); }

    // The current page's size in document units; its top-left in document units (flag 0) or device
    // pixels (flag 1).
    virtual void GetPageSize(CSize& size) const;
    virtual void GetPageOrigin(int flag, CPoint& origin) const;
    // Clamps and stores; NaN and infinity leave the zoom as it was.
    virtual void SetZoom(double zoom, int arg1 = 0, int arg2 = 0);
    // Zooms and scrolls so that the document point is at the window's centre (mode 1: the page's top
    // at the window's top when the point is at the page's middle).
    virtual void ZoomAt(double zoom, int docX, int docY, int mode, bool propagate);
    // Scrolls so that the pixel point is at the centre (mode 2: at the top-left).
    virtual void CenterOn(int px, int py, int mode, bool propagate);
    // A band of 40 pixels or less zooms by the square root of 2 about its centre; a larger band is fitted.
    virtual void ZoomToRect(const CSelectionRect& rect, int mode);
    // Zooms by the factor keeping the document point where it is in the window.
    virtual void ZoomAboutPoint(int docX, int docY, double factor);
    // Pixels per display unit at the zoom for the rulers: an inch, a centimetre, or 1 for another unit.
    virtual double GetPixelsPerDisplayUnit() const;
    // A ruler mark was dragged to a position (document units from the page's edge).
    virtual void ApplyRulerMark(UINT, int) {}
    void ZoomIn() override;
    void ZoomOut() override;

    void OnZoom(UINT id);
    void OnUpdateZoom(CCmdUI* pCmdUI);

protected:
    // The document rectangle shown in the client area (bands included or not) and its centre.
    CPoint visibleCentre(bool withBands) const;
    DECLARE_MESSAGE_MAP()

    double m_zoom = 0.0;
};
