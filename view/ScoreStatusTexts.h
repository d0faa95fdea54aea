#pragma once
// The texts the score view shows in the main frame's status bar: the page and the part's page count, the
// pointer's distance from the page's corner, the page's label and the zoom.

#include "platform/core/Geometry.h"
#include "platform/core/String.h"

namespace vl::view {

class ScoreStatusTexts
{
public:
    // The status bar panes the score view fills.
    static constexpr int kPagePane = 1, kPositionPane = 2, kPageLabelPane = 3, kZoomPane = 9;

    // " Page 2 / 5", the distance of a document point from the page's origin in the display unit (0
    // inches, 1 centimetres, anything else nothing), " label", " 75%".
    static CString FormatPageStatus(int page, int count);
    static CString FormatPositionStatus(int docX, int docY, const CPoint& origin, int units);
    static CString FormatPageLabelStatus(const CString& label);
    static CString FormatZoomStatus(int percent);
    // Each into its pane; the position in the program's display unit (preference 48).
    static void ShowPageStatus(int page, int count);
    static void ShowPositionStatus(int docX, int docY, const CPoint& origin);
    static void ShowPageLabelStatus(const CString& label);
    static void ShowZoomStatus(int percent);
};

} // namespace vl::view
