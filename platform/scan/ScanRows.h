#pragma once
// What a scanner device hands over, made safe and brought into the program's bitmap form: values fitted
// to an option's constraint, and the device's rows turned into a packed bottom-up DIB. Device data is
// untrusted: parameters and byte counts are checked before anything is copied.

#include "platform/core/Types.h"

#include <sane/sane.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Bounds a scan must keep (the image library's limits, handed down by the caller).
struct ScanLimits
{
    int maxSide = 1 << 20;
    std::int64_t maxPixelBytes = std::int64_t(512) << 20;
};

// The value of an integer or fixed option nearest to `value` (in the option's own unit): a range clamps
// (its step is not used), a word list gives the nearest item (the first of two equally near), other
// options take the value as it is. The result is in the option's representation (SANE_FIX for fixed).
SANE_Word NearestOptionValue(const SANE_Option_Descriptor& option, double value);
// The option's range or list as plain numbers; false for an option without a numeric constraint.
bool OptionBounds(const SANE_Option_Descriptor& option, double* low, double* high);
// A value of -1000..1000 mapped linearly onto [low, high].
double MapThousandOnto(double value, double low, double high);

// Bytes per row the device must at least send for its parameters; 0 when they make no sense.
std::int64_t ScanRowBytesNeeded(const SANE_Parameters& params);
// Whether the parameters describe a picture this layer can take within the limits (lines may be -1:
// unknown until the end of the data).
bool ScanParametersUsable(const SANE_Parameters& params, const ScanLimits& limits);

// A packed DIB (header, colour table, rows bottom-up) from `lines` top-down device rows of
// `params.bytes_per_line` bytes each: line art (1 = black) as 1 bit with white then black in the
// table, grey as 8 bits with a grey table (16-bit samples keep their high byte), colour as 24 bits.
// `dpi` fills both resolutions. False (and `dib` empty) when the rows do not fit the parameters.
bool ConvertScanRows(const SANE_Parameters& params, const BYTE* data, std::size_t bytes, int lines,
                     double dpi, std::vector<BYTE>* dib);
