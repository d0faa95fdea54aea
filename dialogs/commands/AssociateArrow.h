#pragma once
// CAssociateArrow: the arrow of "Associate Image Files" showing where "Associate" sends an image page:
// from the button's right side it rises into the gap under the image list and runs left to the score
// page list. The window is cut to the arrow's shape, so the controls it passes stay visible and usable.

#include "platform/wnd/Wnd.h"

#include <vector>

class CAssociateArrow : public CWnd
{
public:
    // The arrow's pieces in the parent's client coordinates: the shaft's rectangles and the head's
    // triangle, whose tip touches the page list's right side. Empty when the controls leave no room.
    struct Shape
    {
        std::vector<CRect> shaft;
        std::vector<CPoint> head;
        CRect Bounds() const;
    };
    static Shape ShapeFor(const CRect& pages, const CRect& images, const CRect& button, const CRect& client);

    // Creates the arrow over `parent` between its controls; false when there is no room for it.
    BOOL Create(CWnd* parent, UINT pagesId, UINT imagesId, UINT buttonId, UINT nID);

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
