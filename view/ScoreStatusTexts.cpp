/*
 * Builds the short texts of the status bar and writes them into its panes. Each Show method
 * formats its values with the matching Format method and hands the result to one helper, which
 * reaches the pane through the main frame. The Format methods touch no window, so they also work
 * without a frame.
 */
#include "view/ScoreStatusTexts.h"

#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "host/settings/PropertiesOwner.h"

#include <cstdio>
#include <cstdlib>

namespace vl::view {

namespace {

constexpr UINT IDS_PAGE_STATUS = 24695;

// Does nothing while there is no main frame or its status bar has no window yet, so callers need
// no check of their own.
void statusPaneText(int pane, const CString& text)
{
    if (CMainFrame* frame = GetMainFrame())
        if (frame->GetStatusBar().GetSafeHwnd())
            frame->GetStatusBar().SetPaneText(pane, text, TRUE);
}

} // namespace

CString ScoreStatusTexts::FormatPageStatus(int page, int count)
{
    CString format;
    if (!format.LoadString(IDS_PAGE_STATUS))
        format = " Page %d / %d";
    // The loaded text serves as the printf format, so a translation must keep two int conversions,
    // page before count.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format.c_str(), page, count);
    return CString(buffer);
}

CString ScoreStatusTexts::FormatPositionStatus(int docX, int docY, const CPoint& origin, int units)
{
    // Distances from the page's corner, positive on both sides of it as the rulers show them.
    const double dx = std::abs(static_cast<double>(docX) - origin.x);
    // Subtracting as doubles keeps far-apart coordinates from overflowing int. A centimetre is
    // 3600 units and an inch 9144, so 7200 units read 2.0 cm or 0.79 inches.
    const double dy = std::abs(static_cast<double>(docY) - origin.y);
    char buffer[64];
    if (units == 1)
        std::snprintf(buffer, sizeof buffer, " %.1lf,%.1lf cm", dx / 3600.0, dy / 3600.0);
    else if (units == 0)
        std::snprintf(buffer, sizeof buffer, " %.2lf,%.2lf inches", dx / 9144.0, dy / 9144.0);
    else
        buffer[0] = 0;
    return CString(buffer);
}

CString ScoreStatusTexts::FormatPageLabelStatus(const CString& label)
{
    return CString(" ") + label;
}

CString ScoreStatusTexts::FormatZoomStatus(int percent)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3d%%", percent);
    return CString(buffer);
}

void ScoreStatusTexts::ShowPageStatus(int page, int count)
{
    statusPaneText(kPagePane, FormatPageStatus(page, count));
}

void ScoreStatusTexts::ShowPositionStatus(int docX, int docY, const CPoint& origin)
{
    // Without program settings the unit falls back to 0, inches.
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    statusPaneText(kPositionPane,
                   FormatPositionStatus(docX, docY, origin, program ? program->GetPrefInt(48) : 0));
}

void ScoreStatusTexts::ShowPageLabelStatus(const CString& label)
{
    statusPaneText(kPageLabelPane, FormatPageLabelStatus(label));
}

void ScoreStatusTexts::ShowZoomStatus(int percent)
{
    statusPaneText(kZoomPane, FormatZoomStatus(percent));
}

} // namespace vl::view
