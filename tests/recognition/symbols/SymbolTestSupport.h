#pragma once
// Stave records made from known line rows (drawn pages, or the corpus truth's `lines_y` and `x_range`),
// so that each symbol pass can be tested alone.

#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/Rect16.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageJob.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/run/RecogTestSupport.h"

class CGear;
class CPageRecognizer;
class CRecogPageResult;
class CStemChunk;
class CVerticalEventChunk;
struct RasterImage;
struct TBarlineList;
struct TRecogPageJob;
namespace vl {
struct TPageLevelling;
}

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vl::test {

// A stave record with two slices (at its ends) holding the same rows.
inline TStaveRecord staveFromRows(const std::vector<double>& rows, int left, int right, int thickness = 2)
{
    TStaveRecord record;
    record.left = left;
    record.right = right;
    record.lineThickness = thickness;
    const int n = std::min<int>(int(rows.size()), kMaxSliceLines);
    record.lineDistance = n > 1 ? int(std::lround((rows[std::size_t(n - 1)] - rows[0]) / (n - 1))) : 0;
    record.sliceCount = 2;
    for (int s = 0; s < 2; ++s) {
        TStaveSlice& slice = record.slices[s];
        slice.x = s == 0 ? left : right;
        slice.lineCount = n;
        slice.lineDistance = record.lineDistance;
        for (int l = 0; l < n; ++l)
            slice.lineY[l] = int(std::lround(rows[std::size_t(l)]));
    }
    return record;
}

inline TStaveRecord staveFromRows(const std::vector<int>& rows, int left, int right, int thickness = 2)
{
    return staveFromRows(std::vector<double>(rows.begin(), rows.end()), left, right, thickness);
}

// A corpus image through the page recognizer as page 1 into a result of its own; the symbol stage erases
// what it recognized from the image. False when the page was not recognized.
bool recognizeImage(CPageRecognizer& recognizer, RasterImage* image, TRecogPageJob& job);
// The same into a result the caller reads afterwards (its part begun here).
bool recognizeImage(CPageRecognizer& recognizer, RasterImage* image, TRecogPageJob& job,
                    CRecogPageResult& result);
// A page file as a recognition run reads it: `loaded` is what the file gave (the caller deletes it), and
// with `levelled` the page is levelled and scaled into `holder`. Returns the image to recognize, or
// nullptr when the file was not read or not levelled.
RasterImage* loadRunPage(const std::string& file, bool levelled, CGear& holder, vl::TPageLevelling& levelling,
                         RasterImage*& loaded);
// A small page of tests/data/recognition/engraved (LilyPond, its source beside it) through a page
// recognizer of its own into `result`; false when it was not read or not recognized. With `tuplets` the
// run's tuplet setting is on, and tuplets are looked for; with `levelled` the page is first levelled and
// scaled as the run prepares it (a dirty page is read so).
bool recognizeEngravedPage(const std::string& name, CRecogPageResult& result, bool tuplets = false,
                           bool levelled = false);
// The same for any page of tests/data/recognition (a crop of a corpus page), by its path there.
bool recognizeDataPage(const std::string& path, CRecogPageResult& result, bool tuplets = false,
                       bool levelled = false);
// The vertical events of staff `staff` of the result's part, measure by measure (on a page of one system,
// its stave `staff`).
std::vector<CVerticalEventChunk*> staffEvents(const CRecogPageResult& result, int staff);
// The chords of staff `staff` in the order staffEvents gives their events.
std::vector<const CStemChunk*> staffChords(const CRecogPageResult& result, int staff);
// A barline list without barlines: the stave is one measure that closes at its right end.
void setNoBarlines(TBarlineList& list);
// Puts a barline record in a slot (files that see Qt's keywords cannot name the slots themselves).
void setBarline(TBarlineList& list, int slot, int left, int top, int right, int bottom, int kind = 1);
// Measure m's span (1 .. count - 1): from the right of barline m - 1 to the left of barline m; top and
// bottom 0.
TRect16 measureWindow(const TBarlineList& list, int m);

} // namespace vl::test
