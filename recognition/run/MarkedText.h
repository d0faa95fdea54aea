#pragma once
// Recognized words carry marks for uncertain letters ("~", "@", "^", "*"). Mode 0 drops them; mode 1
// turns each run of them into one blank.

#include "platform/core/String.h"

CString NormalizeMarkedText(const CString& text, int mode);
