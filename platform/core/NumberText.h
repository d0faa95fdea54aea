#pragma once
// Real numbers shown to and typed by the user with a decimal point, whatever the process locale says
// (the C library's printf and strtod follow LC_NUMERIC, which Qt sets from the environment).

#include "platform/core/String.h"

namespace vl {

// `value` with `decimals` digits after the point, rounded as "%.*f" rounds in the C locale.
CString formatFixed(double value, int decimals);
// The whole text, less surrounding white space, as a real number; false (and `value` unchanged) when it
// is not one.
bool parseReal(const CString& text, double& value);

} // namespace vl
