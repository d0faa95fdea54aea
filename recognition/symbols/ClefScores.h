#pragma once
// How much a candidate rectangle looks like a bass, treble or C clef: each scorer measures a fixed list
// of shape features of the ink inside the rectangle, maps each through a weighted trapezoid and returns
// the weighted mean membership (0 to 1). Each also narrows the rectangle to the clef's own ink box.
//
// `work` is a 16-bit buffer of `words` entries for the row and column counts; a candidate taller or
// wider than fits is cut to the buffer.

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CPageRecognizer;

// Change mode scores a clef inside a measure; best mode a clef at a stave's start, whose treble clef is
// expected to reach above the top line.
enum class EClefMode { Best, Change };

double ScoreFClef(const CPageRecognizer& recognizer, TRect16& rect, std::int16_t* work, int words,
                  EClefMode mode);
double ScoreGClef(const CPageRecognizer& recognizer, TRect16& rect, std::int16_t* work, int words,
                  EClefMode mode);
double ScoreCClef(const CPageRecognizer& recognizer, TRect16& rect, std::int16_t* work, int words);
