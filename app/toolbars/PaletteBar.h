#pragma once
// CPaletteBar: one of the palette's floating tool boxes. Losing the mouse capture brings its floating frame
// to the top and gives the keyboard back to the active view; a right click shows the Palettes menu.

#include "app/toolbars/VLToolBox.h"

class CPaletteBar : public CVLToolBox
{
    DECLARE_DYNAMIC(CPaletteBar)
public:
    static constexpr UINT kPaletteMenuCommand = 16384;
    // How many palette context menus are open (a second one does not open while one is tracked).
    static int MenuDepth();

protected:
    void OnCaptureChanged(CWnd* pWnd);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()
};
