#pragma once
// What the symbol passes read as text from the page: the characters of a page rectangle, each with its box,
// its reading and the reading the text recognizer doubted (its alternatives), left to right.

#include "platform/core/String.h"
#include "recognition/driver/Rect16.h"

#include <functional>
#include <vector>

struct TReadGlyph
{
    TRect32 rect;
    CString text;
    CString alternatives;
};
using TGlyphReader = std::function<std::vector<TReadGlyph>(const TRect32&)>;
