#pragma once
// The names of the installed font faces.

#include "platform/core/String.h"

#include <vector>

// Empties the list, then appends every installed face name in the order the font database gives them.
void EnumFontFaceNames(std::vector<CString>& names);
