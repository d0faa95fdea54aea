#pragma once
// A page drawn in code through a whole recognition run: saved as a one-bit TIFF at 300 dpi, then read
// into a score of one part as the program reads a scanned page.

#include <string>

class CScore;
class CStaff;
class QImage;

namespace vl::test {

// Every pixel darker than mid grey is ink; false when the file could not be written.
bool saveBilevelTiff(const QImage& image, const std::string& path);
// The first staff of the page file recognized into `score` as one part; none when the run failed or made
// no part.
const CStaff* recognizedStaff(const std::string& path, CScore& score);

} // namespace vl::test
