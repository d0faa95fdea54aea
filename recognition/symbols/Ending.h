#pragma once
// A volta bracket found by the spanner pass (`CEnding`): the line with its longer hook below it, the
// numbers printed inside its left hook as a mask (bit k - 1 for ending k, 0 when none was read), and which
// ends have hooks.

#include "recognition/driver/Rect16.h"

#include <cstdint>

struct CEnding
{
    int stave = 0;
    TRect32 rect;
    std::uint8_t numbers = 0;
    bool leftHook = false;
    bool rightHook = false;
};
