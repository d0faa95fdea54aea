#pragma once
// CLScroll: the console's picture scroll bar for the song position, which reads the dragged position in
// full: a scroll message carries only 16 bits of it, too few for a song of a few minutes.

#include "midiedit/console/MCScrollBar.h"

class CLScroll : public CMCScrollBar
{
    DECLARE_DYNAMIC(CLScroll)
public:
    int GetTrackPos() const;
};
