#pragma once
// Lengths between pixels, inches and metres, and the paper sizes the scan dialogs offer.

namespace vl::units {
enum : int { kPixels = 0, kInches = 1, kMetres = 2 };
} // namespace vl::units

// `resolution` is pixels per inch or per metre, whichever unit is not pixels. The same unit gives the
// value back; pixels need a positive resolution (0.0 otherwise); an unknown unit gives 0.0.
double ConvertUnits(double value, int fromUnit, int toUnit, double resolution);

// Rows 0 Letter, 1 A4 (as the scanner dialogs measure it), 2 Legal, 3 Letter; 0.0 outside them.
double GetPaperWidthInches(int index);
double GetPaperHeightInches(int index);
