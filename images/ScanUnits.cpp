/*
 * Converts lengths between pixels, inches and metres, and looks up paper sizes in a fixed table.
 * Inches and metres convert by constants and ignore the resolution; it matters only when one side
 * is pixels.
 */
#include "images/ScanUnits.h"

#include <array>
#include <utility>

namespace {

constexpr double kMetresPerInch = 0.0254, kInchesPerMetre = 39.37007874015748;

// Width and height in inches.
constexpr std::array<std::pair<double, double>, 4> kPapers{
    {{8.5, 11.0}, {8.284, 11.716}, {8.5, 14.0}, {8.5, 11.0}}};

bool knownUnit(int unit)
{
    return unit == vl::units::kPixels || unit == vl::units::kInches || unit == vl::units::kMetres;
}

} // namespace

double ConvertUnits(double value, int fromUnit, int toUnit, double resolution)
{
    using namespace vl::units;
    if (!knownUnit(fromUnit) || !knownUnit(toUnit))
        return 0.0;
    if (fromUnit == toUnit)
        return value;
    if (fromUnit == kInches && toUnit == kMetres)
        return value * kMetresPerInch;
    if (fromUnit == kMetres && toUnit == kInches)
        return value * kInchesPerMetre;
    // A resolution of 0 would divide by zero: no length.
    if (!(resolution > 0.0))
        return 0.0;
    // Exactly one unit is pixels by now: 600 pixels at 300 per inch give 2 inches, and 2 inches
    // give 600 pixels back.
    return fromUnit == kPixels ? value / resolution : value * resolution;
}

double GetPaperWidthInches(int index)
{
    return index >= 0 && index < static_cast<int>(kPapers.size()) ? kPapers[index].first : 0.0;
}

double GetPaperHeightInches(int index)
{
    return index >= 0 && index < static_cast<int>(kPapers.size()) ? kPapers[index].second : 0.0;
}
