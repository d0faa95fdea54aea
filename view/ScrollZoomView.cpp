/*
 * Adds a zoom to the scrolling view and turns zoom commands, steps and rectangles into a new zoom
 * and scroll position. These routes end in ZoomAt, which stores the zoom, has the derived view lay
 * itself out again through OnUpdate, and then scrolls within the new limits. Positions are passed
 * in document units and become pixels only at the zoom in force. Percentages belong to the menu
 * alone and are converted through GetPercentFactor, which depends on the program settings.
 */
#include "view/ScrollZoomView.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/msg/CmdUI.h"
#include "score/SelectionRect.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CScrollZoomView, CScrView)

BEGIN_MESSAGE_MAP(CScrollZoomView, CScrView)
ON_COMMAND_RANGE(CScrollZoomView::kFirstZoomCommand, CScrollZoomView::kZoom100Command, OnZoom)
ON_UPDATE_COMMAND_UI_RANGE(CScrollZoomView::kFirstZoomCommand, CScrollZoomView::kZoom100Command, OnUpdateZoom)
END_MESSAGE_MAP()

namespace {

// Percent per zoom unit for calibration 1: 20.952 / 2.54 for centimetres, just below 20.952 for inches.
constexpr double kCentimetreFactor = 8.248818897637795;
constexpr double kInchFactor = 20.951999999999998;

} // namespace

CScrollZoomView::CScrollZoomView() = default;

// Read from the settings at each call, so a changed unit or calibration counts from the next use.
double CScrollZoomView::GetPercentFactor()
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    if (!program)
        return kInchFactor;
    const int unit = program->GetPrefInt(kPrefDisplayUnits);
    const double calibration = program->GetPrefDouble(kPrefZoomCalibration);
    if ((unit != 0 && unit != 1) || !std::isfinite(calibration) || calibration <= 0)
        return kInchFactor;
    return calibration * (unit == 1 ? kCentimetreFactor : kInchFactor);
}

double CScrollZoomView::GetPixelsPerDisplayUnit() const
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    const int unit = program ? program->GetPrefInt(kPrefDisplayUnits) : 0;
    // An inch is 9144 document units and a centimetre 3600; times zoom / 100 this gives the
    // factors 91.44 and 36.
    return unit == 0 ? m_zoom * 91.44 : unit == 1 ? m_zoom * 36.0 : 1.0;
}

// The base view has no page. A derived view has to supply size and origin for the fit commands and
// for mode 1 of ZoomAt.
void CScrollZoomView::GetPageSize(CSize& size) const
{
    size = CSize(0, 0);
}

void CScrollZoomView::GetPageOrigin(int, CPoint& origin) const
{
    origin = CPoint(0, 0);
}

void CScrollZoomView::SetZoom(double zoom, int, int)
{
    // Checked first because std::clamp would let NaN through, and infinity would end up as the
    // largest zoom.
    if (!std::isfinite(zoom))
        return;
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
}

// The last argument is not used here; it is there for overrides.
void CScrollZoomView::ZoomAt(double zoom, int docX, int docY, int mode, bool)
{
    SetZoom(zoom);
    CRect client;
    GetClientRect(&client);
    // Converted with m_zoom and not the argument, since SetZoom may have limited it.
    const int tx = DocToDevice(docX, m_zoom);
    const int ty = DocToDevice(docY, m_zoom);
    CSize page;
    GetPageSize(page);
    const int pageHeight = DocToDevice(page.cy, m_zoom);
    // The derived view sets its scroll sizes here. The limits below must be read afterwards, or
    // the target would be clamped to the old zoom's range.
    OnUpdate(nullptr, 0, nullptr);
    const long long x = static_cast<long long>(tx) - client.Width() / 2;
    // Mode 1 steps back half a page instead of half a window: with a page 800 pixels high and its
    // middle at 500, y becomes 100, the page's top.
    const long long y = static_cast<long long>(ty) - (mode == 1 ? pageHeight : client.Height()) / 2;
    const int limitX = std::max(GetScrollLimitPixels(SB_HORZ), 0);
    const int limitY = std::max(GetScrollLimitPixels(SB_VERT), 0);
    SetScrollPositionPixels(SB_HORZ, SB_THUMBPOSITION, static_cast<int>(std::clamp<long long>(x, 0, limitX)));
    SetScrollPositionPixels(SB_VERT, SB_THUMBPOSITION, static_cast<int>(std::clamp<long long>(y, 0, limitY)));
}

// Takes pixels at the current zoom and leaves zoom and layout alone. Near an edge the clamp wins
// and the point stays off centre.
void CScrollZoomView::CenterOn(int px, int py, int mode, bool)
{
    CRect client;
    GetClientRect(&client);
    long long x = px;
    long long y = py;
    if (mode != 2) {
        x -= client.Width() / 2;
        y -= client.Height() / 2;
    }
    const int limitX = std::max(GetScrollLimitPixels(SB_HORZ), 0);
    const int limitY = std::max(GetScrollLimitPixels(SB_VERT), 0);
    SetScrollPositionPixels(SB_HORZ, SB_THUMBPOSITION, static_cast<int>(std::clamp<long long>(x, 0, limitX)));
    SetScrollPositionPixels(SB_VERT, SB_THUMBPOSITION, static_cast<int>(std::clamp<long long>(y, 0, limitY)));
}

CPoint CScrollZoomView::visibleCentre(bool withBands) const
{
    CRect client;
    if (withBands)
        GetClientRect(&client);
    else
        client = GetContentRect();
    const CPoint pos = GetScrollPosition();
    // The sums are formed in long long, so adding two large edges cannot overflow before the
    // halving.
    const long long left = DeviceToDoc(pos.x, m_zoom);
    const long long top = DeviceToDoc(pos.y, m_zoom);
    const long long right = DeviceToDoc(static_cast<double>(pos.x) + client.Width(), m_zoom);
    const long long bottom = DeviceToDoc(static_cast<double>(pos.y) + client.Height(), m_zoom);
    return CPoint(static_cast<int>((left + right) / 2), static_cast<int>((top + bottom) / 2));
}

void CScrollZoomView::ZoomIn()
{
    // The bands are included because ZoomAt also halves the full client rectangle; the two must
    // agree for the centre to hold over repeated steps.
    const CPoint c = visibleCentre(true);
    ZoomAt(m_zoom * kZoomInStep, c.x, c.y, 0, true);
}

void CScrollZoomView::ZoomOut()
{
    const CPoint c = visibleCentre(true);
    ZoomAt(m_zoom * kZoomOutStep, c.x, c.y, 0, true);
}

void CScrollZoomView::ZoomAboutPoint(int docX, int docY, double factor)
{
    if (!std::isfinite(factor) || factor <= 0)
        return;
    const CPoint c = visibleCentre(true);
    // Finds the new centre that leaves the point in place. With factor 2, a point at 1000 and the
    // centre at 1400, the new centre is 500 + 700 = 1200: the distance drops from 400 to 200
    // units, which is the same number of pixels at twice the zoom.
    const double keep = 1.0 - 1.0 / factor;
    const int x = TruncToInt(docX * keep + c.x / factor);
    const int y = TruncToInt(docY * keep + c.y / factor);
    ZoomAt(m_zoom * factor, x, y, 0, true);
}

void CScrollZoomView::ZoomToRect(const CSelectionRect& rect, int mode)
{
    const CRect client = GetContentRect();
    const ViewPoint& a = rect.GetAnchor();
    const ViewPoint& b = rect.GetCurrent();
    // A band that is not large counts as a click and zooms in one fixed step about its middle.
    if (!rect.IsLarge()) {
        ZoomAboutPoint(static_cast<int>((static_cast<long long>(a.docX) + b.docX) / 2),
                       static_cast<int>((static_cast<long long>(a.docY) + b.docY) / 2), 1.4142135623730951);
        return;
    }
    // Absolute values let the band be dragged in any direction.
    const double w = std::abs(static_cast<double>(b.docX) - a.docX);
    const double h = std::abs(static_cast<double>(b.docY) - a.docY);
    double zoom;
    // A band with no width or no height is fitted by its other side.
    if (w != 0 && h != 0)
        zoom = std::min(client.Width() / w, client.Height() / h);
    else if (w != 0)
        zoom = client.Width() / w;
    else if (h != 0)
        zoom = client.Height() / h;
    else
        return;
    // The ratio so far is pixels per unit, while the zoom is a hundred times that: 800 pixels over
    // 20000 units give 0.04, a zoom of 4.
    zoom *= 100.0;
    const int cx = static_cast<int>((static_cast<double>(a.docX) + b.docX) * 0.5);
    // Mode 1 passes on the anchor's height, which OnZoom sets to the page's middle as ZoomAt
    // expects for that mode.
    const int cy = mode == 1 ? a.docY : static_cast<int>((static_cast<double>(a.docY) + b.docY) * 0.5);
    ZoomAt(zoom, cx, cy, mode, true);
}

void CScrollZoomView::OnZoom(UINT id)
{
    const CPoint c = visibleCentre(false);
    CPoint origin;
    GetPageOrigin(0, origin);
    CSize page;
    GetPageSize(page);
    // The preset ids run in step with the percentage table, so 40279 is entry 9, 100 percent.
    // Dividing by the factor turns the percentage into a zoom.
    if (id >= kFirstZoomCommand && id < kFitWidthCommand) {
        ZoomAt(kPresetPercents[id - kFirstZoomCommand] / GetPercentFactor(), c.x, c.y, 0, true);
        return;
    }
    CSelectionRect band;
    ViewPoint anchor;
    ViewPoint current;
    if (id == kFitWidthCommand) {
        // A flat band across the page's middle: with no height, ZoomToRect fits the width alone.
        const int y = origin.y + page.cy / 2;
        MakeViewPoint(anchor, CPoint(origin.x, y), m_zoom);
        MakeViewPoint(current, CPoint(origin.x + page.cx, y), m_zoom);
        band.SetAnchor(anchor);
        band.SetCurrent(current);
        ZoomToRect(band, 1);
    } else if (id == kFitHeightCommand) {
        // The upright counterpart has no width, so only the height decides, and mode 0 centres it.
        const int x = origin.x + page.cx / 2;
        MakeViewPoint(anchor, CPoint(x, origin.y), m_zoom);
        MakeViewPoint(current, CPoint(x, origin.y + page.cy), m_zoom);
        band.SetAnchor(anchor);
        band.SetCurrent(current);
        ZoomToRect(band, 0);
    } else if (id == kZoom100Command) {
        ZoomAt(100.0, c.x, c.y, 0, true);
    }
}

void CScrollZoomView::OnUpdateZoom(CCmdUI* pCmdUI)
{
    const double factor = GetPercentFactor();
    // Rounding up lets a product that falls just short of a preset, such as 32.999, still mark it.
    const double shown = std::ceil(m_zoom * factor);
    for (int i = 0; i < 14; ++i)
        if (shown == kPresetPercents[i]) {
            pCmdUI->SetRadio(pCmdUI->m_nID == kFirstZoomCommand + static_cast<UINT>(i));
            break;
        }
    // Counting works because the table ascends. With the inch factor the zoom limits lie near 4.5
    // and 296 percent, so lowest stays at the first preset and highest drops by three to 200. The
    // loops skip entry 9, so 100 percent stays enabled under any calibration.
    UINT lowest = kFirstZoomCommand;
    for (int i = 0; i < 9; ++i)
        if (kPresetPercents[i] < factor * kMinZoom)
            ++lowest;
    UINT highest = kFitWidthCommand - 1;
    for (int i = 13; i >= 10; --i)
        if (kPresetPercents[i] > factor * kMaxZoom)
            --highest;
    if (pCmdUI->m_nID < kFitWidthCommand)
        pCmdUI->Enable(pCmdUI->m_nID >= lowest && pCmdUI->m_nID <= highest);
    else
        pCmdUI->Enable(TRUE);
}
