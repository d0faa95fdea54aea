#pragma once
// CMCBitmapCache: the pictures and cursors of the playback console's controls, loaded from the program's
// resources on first use and kept until the program ends (controls never free them). A picture that
// cannot be loaded is not remembered, so a later request tries again.

#include "midiedit/console/MCBitmap.h"
#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

#include <unordered_map>

class CDC;
class CWnd;

class CMCBitmapCache
{
public:
    // The program's cache, made at start-up.
    static CMCBitmapCache& Instance();

    // The picture of a bitmap resource and, when asked, its size; null when the resource is missing.
    HBITMAP GetBitmap(UINT id, CSize* size = nullptr);
    HCURSOR GetCursor(UINT id);
    // The cached cursor shows while the mouse is over the window (not its children's own).
    void ShowCursorOver(CWnd* window, UINT cursorId);
    static void ShowCursorOver(CWnd* window, HCURSOR cursor);
    // Deletes every picture (at exit); cursors live for the whole run.
    void Clear();

    // Draws a cached picture into dest, stretched when the sizes differ: with a mask, the mask with AND and
    // the picture with OR; without one, the picture with its magenta pixels left out, as the program's
    // unmasked button pictures mark their background so.
    static void Draw(CDC& dc, const CRect& dest, HBITMAP picture, CSize size, HBITMAP mask);

private:
    std::unordered_map<UINT, CMCBitmap> m_bitmaps;
    std::unordered_map<UINT, HCURSOR> m_cursors;
};

// A cursor of the program's resources, not cached.
HCURSOR LoadResourceCursor(UINT id);
