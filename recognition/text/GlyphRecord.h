#pragma once
// One recognized character or word of a text line.

#include "platform/core/Geometry.h"
#include "platform/core/String.h"

#include <vector>

struct CGlyphRecord
{
    RECT rect{0, 0, 0, 0}; // page pixels
    CString text;
    CString alternatives;
    int status = 0;
};

using CGlyphRecordList = std::vector<CGlyphRecord>;
