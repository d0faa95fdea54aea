#pragma once
// What the mini console and the track play rows share: the pictures of their volume sliders and the
// range of a transposition in semitones either way.

#include "platform/core/Types.h"

constexpr UINT kConsoleSliderTrack = 761, kConsoleSliderThumb = 762, kConsoleSliderTrackMask = 763,
               kConsoleSliderThumbMask = 764;
constexpr int kMaxTransposition = 24;
