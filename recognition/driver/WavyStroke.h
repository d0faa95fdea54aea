#pragma once
// The wavy vertical stroke test: an arpeggio sign is a tall stroke whose two edges wave in step. The
// barline stage rejects joining pieces that hold one; the free-symbol pass finds arpeggios with it.

#include "recognition/driver/Rect16.h"

#include <climits>
#include <cstdint>
#include <vector>

class CPageRecognizer;
class CRunLengthImage;

// Cleans a profile in place: with the filter on, values above `limit` and jumps of more than 5 become
// gaps and lone values next to a gap go; gaps are then filled by linear interpolation (always).
void CleanProfile(std::int16_t* profile, int n, int limit, bool filter);
// The black run of row y that replaces [l, r] as the stroke's edges; both -1 when the row shows none.
void TrackStrokeRow(const CRunLengthImage& image, int& l, int& r, int y);
// True when the rectangle holds a wavy vertical stroke no taller than `maxHeight` whose waves are no
// longer than `period`; the rectangle then becomes the stroke's box. `work` is the caller's buffer.
bool IsWavyVerticalStroke(const CPageRecognizer& recognizer, TRect32& rect, std::vector<std::int16_t>& work,
                          int maxHeight, int period);
// The barline stage's form: no height limit, waves at most a fifth of the rectangle's height.
bool IsWavyStrokeInRect(const CPageRecognizer& recognizer, TRect16& rect);
