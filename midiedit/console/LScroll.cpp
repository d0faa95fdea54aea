/*
 * Queries the bar's own SCROLLINFO, whose nTrackPos is a full 32-bit int.
 */
#include "midiedit/console/LScroll.h"

IMPLEMENT_DYNAMIC(CLScroll, CMCScrollBar)

int CLScroll::GetTrackPos() const
{
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    GetScrollInfo(&info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS);
    return info.nTrackPos;
}
