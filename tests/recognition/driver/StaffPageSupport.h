#pragma once
// Pages for the staff finder's tests: drawn in code (staves, text blocks, columns) or read from the
// shared corpus, and a recognizer prepared on them.

#include "host/QuestionSink.h"
#include "host/settings/PropertiesOwner.h"
#include "recognition/driver/PageRecognizer.h"

#include <string>
#include <vector>

class CGear;
class QImage;
struct RasterImage;

namespace vl {
struct TPageLevelling;
}

namespace vl::test {

// A bottom-up one-bit page whose 0 bits are black, as page preparation takes it.
class DrawnPage
{
public:
    DrawnPage(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    void ink(int x, int y);
    void fill(int left, int top, int right, int bottom);
    // Paper over the rectangle.
    void erase(int left, int top, int right, int bottom);
    // A staff line `thickness` rows thick from x0 to x1 at row y (at x0), falling `drop` rows over its
    // length.
    void line(int x0, int x1, int y, int thickness, int drop = 0);
    // A stave of `lines` lines; returns the rows of its lines at x0.
    std::vector<int> stave(int x0, int x1, int top, int distance, int thickness, int lines = 5, int drop = 0);
    const BYTE* bits() const { return m_bits.data(); }
    // The page as a job hands it over: header, two palette entries, then the rows.
    std::vector<BYTE> packedDib() const;

private:
    int m_width, m_height, m_stride;
    std::vector<BYTE> m_bits;
};

// The segment staff finder (setting 531) chosen for the holder's lifetime.
class SegmentFinderChosen
{
public:
    SegmentFinderChosen();
    ~SegmentFinderChosen();

private:
    IPropertiesOwner m_program;
};

// Records every box asked and answers OK (or Yes).
class RecordingQuestions : public IQuestionSink
{
public:
    int AskQuestion(const CString& text, const CString& caption, UINT type) override;
    std::vector<std::string> texts, captions;
};

int prepare(CPageRecognizer& recognizer, const DrawnPage& page, int dpi);
// A corpus page made bilevel the way the page holder keeps it; none when it cannot be read.
RasterImage* loadPage(const std::string& file);
int prepare(CPageRecognizer& recognizer, const RasterImage* page);
// A page file loaded into the holder and levelled as the run does it; false when it cannot be read or
// levelled.
bool loadLevelled(CGear& holder, const std::string& file, vl::TPageLevelling& done);
// A one-bit page as a colour picture to draw findings on: ink grey, paper white.
QImage overlayOf(const RasterImage* page);

} // namespace vl::test
