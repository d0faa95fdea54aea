/*
 * Works out an arrow from the positions of three controls and shows it as a child window cut to
 * that outline. Create measures the controls, lets ShapeFor place the pieces in the parent's
 * coordinates, makes a window of their bounding size and sets its region; OnPaint then just fills
 * the window. The position is computed once, in Create, so the controls must already be laid out.
 */
#include "dialogs/commands/AssociateArrow.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

namespace {

// Pixels: the shaft's thickness and the head's length and half height.
constexpr int kThickness = 2, kHeadLength = 7, kHeadHalf = 4;

// The control's rectangle in the parent's client coordinates, or an empty one when the control
// does not exist.
CRect childRect(const CWnd& parent, UINT id)
{
    CRect rect;
    if (CWnd* control = parent.GetDlgItem(static_cast<int>(id))) {
        control->GetWindowRect(&rect);
        parent.ScreenToClient(&rect);
    }
    return rect;
}

} // namespace

BEGIN_MESSAGE_MAP(CAssociateArrow, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CRect CAssociateArrow::Shape::Bounds() const
{
    CRect bounds;
    for (const CRect& piece : shaft)
        bounds.UnionRect(&bounds, &piece);
    // UnionRect ignores empty rectangles, so a corner counts as one pixel.
    for (const CPoint& corner : head)
        bounds.UnionRect(&bounds, CRect(corner.x, corner.y, corner.x + 1, corner.y + 1));
    return bounds;
}

CAssociateArrow::Shape CAssociateArrow::ShapeFor(const CRect& pages, const CRect& images, const CRect& button,
                                                 const CRect& client)
{
    // With pages.right 100, images.bottom 80, a button from 100 to 120 ending at x 200 and
    // client.right 220, start is 110, rise 90 and side 210: the shaft leaves the button at y 110,
    // climbs at x 210 and runs left at y 90 to x 107, where the head begins, its tip at 100.
    const int start = button.CenterPoint().y;
    const int rise = (images.bottom + button.top) / 2; // the gap between the image list and the buttons
    const int side = (button.right + client.right) / 2;
    const int tip = pages.right;
    // No arrow if the climb would touch the button, the gap is not above the button's middle, or
    // the head would reach the climb.
    if (side - kThickness < button.right || rise >= start || tip + kHeadLength >= side)
        return {};
    const int half = kThickness / 2;
    Shape shape;
    // The pieces overlap at the corners, so the joined region has no notches.
    shape.shaft = {CRect(button.right, start - half, side + half, start - half + kThickness),
                   CRect(side - half, rise - half, side - half + kThickness, start - half + kThickness),
                   CRect(tip + kHeadLength, rise - half, side + half, rise - half + kThickness)};
    shape.head = {CPoint(tip, rise), CPoint(tip + kHeadLength, rise - kHeadHalf),
                  CPoint(tip + kHeadLength, rise + kHeadHalf)};
    return shape;
}

BOOL CAssociateArrow::Create(CWnd* parent, UINT pagesId, UINT imagesId, UINT buttonId, UINT nID)
{
    CRect client;
    parent->GetClientRect(&client);
    const Shape shape = ShapeFor(childRect(*parent, pagesId), childRect(*parent, imagesId),
                                 childRect(*parent, buttonId), client);
    // Checked before the window is made, so a refused arrow leaves nothing behind.
    if (shape.shaft.empty())
        return FALSE;
    const CRect bounds = shape.Bounds();
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, bounds, parent, nID))
        return FALSE;
    // The window's shape: the shaft's rectangles and the head, moved into the window's own coordinates.
    CRgn outline;
    std::vector<POINT> head;
    for (const CPoint& corner : shape.head)
        head.push_back(POINT{corner.x - bounds.left, corner.y - bounds.top});
    outline.CreatePolygonRgn(head.data(), static_cast<int>(head.size()), WINDING);
    for (CRect piece : shape.shaft) {
        piece.OffsetRect(-bounds.left, -bounds.top);
        CRgn part;
        part.CreateRectRgn(piece.left, piece.top, piece.right, piece.bottom);
        outline.CombineRgn(&outline, &part, RGN_OR);
    }
    SetWindowRgn(outline, TRUE);
    // After SetWindowRgn the window owns the region; detaching stops the CRgn destructor from
    // deleting it.
    outline.Detach();
    Invalidate(TRUE);
    return TRUE;
}

void CAssociateArrow::OnPaint()
{
    CPaintDC dc(this);
    CRect area;
    GetClientRect(&area);
    // The window's shape keeps the ink to the arrow.
    dc.FillSolidRect(&area, GetSysColor(COLOR_WINDOWTEXT));
}
