#pragma once
// ILayoutCursor: what the drawing of pages, lines and rows asks of the view's cursor: where the cursor
// stands, the view's modes and overlays, and whether an area is to be drawn. Printing passes no cursor.

#include "platform/core/Types.h"

class CLayoutArea;
class CLayoutLine;
class CLayoutPage;
class CLineStaff;

class ILayoutCursor
{
public:
    // Display bits of the view.
    static constexpr DWORD kShowHidden = 0x10000;

    virtual ~ILayoutCursor() = default;
    virtual bool IsPrinting() const = 0;
    // The view shows the state of the score rather than its layout for editing.
    virtual bool IsViewState() const = 0;
    virtual const CLayoutPage* GetCursorPage() const = 0;
    virtual const CLayoutLine* GetCursorLine() const = 0;
    virtual const CLineStaff* GetCursorRow() const = 0;
    // The current line marked by a filled band, and by thin lines above and below.
    virtual bool GetLineBand() const = 0;
    virtual bool GetLineEdges() const = 0;
    virtual bool IsVelocityMode() const = 0;
    virtual bool IsTempoMode() const = 0;
    virtual bool IsHandleMode() const = 0;
    virtual bool IsStaffSelectionMode() const = 0;
    virtual bool IsRowActive(const CLineStaff* row) const = 0;
    // The application's first and second display modes.
    virtual bool GetDisplayMode(int which) const = 0;
    virtual DWORD GetDisplayFlags() const = 0;
    // Whether the area is left out of this drawing (an element being dragged, for one).
    virtual bool SkipsArea(const CLayoutArea* area) const = 0;
};
