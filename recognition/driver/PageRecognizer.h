#pragma once
// One page's recognition state, owned by one recognition thread and reused page after page: the scale
// values of the page, its description and run-length image, the stave block, the barline tables and the
// classic staff finder's working memory. Nothing in it is shared between threads.
//
// Page preparation encodes the page, makes the stave block and the barline tables ready and runs a
// staff finder; the classic finder follows the staff lines that cross the page's middle (candidate
// lines), groups them into staves, finds the stave ends and exports the staves into the block.

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CGear;
class CPageLocalizer;
class CRecogPageResult;
struct TBarlineCandidateTable;
struct TClampedProjection;
class IProgressSink;
class IQuestionSink;
class CString;
struct TRecogPageJob;

// One barline (or barline piece) of a stave: five 16-bit words.
struct TBarlineRecord
{
    std::int16_t left = 0, top = 0, right = 0, bottom = 0, kind = 0;
};
// The barlines of one stave: 150 slots, slot 0 the header (word 0: used slots including the header).
struct TBarlineList
{
    TBarlineRecord slots[150];
};
static_assert(sizeof(TBarlineList) == 1500);

// A candidate staff line of the classic finder: ten 16-bit words. Record 0 of the list is its header.
struct TLongRun
{
    std::int16_t w[10] = {};
};
enum : int {
    kRunLeftX = 0,
    kRunLeftY = 1,
    kRunRightX = 2,
    kRunRightY = 3,
    kRunCentreLeft = 4,
    kRunCentreRight = 5,
    kRunMiddleY = 6,
    kRunSecondMiddleY = 7,
    kRunSlope = 8,
};
// Header words of the candidate list.
enum : int {
    kRunsCount = 0,
    kRunsMeanLength = 1,
    kRunsCountCopy = 4,
    kRunsLineDistance = 5,
    kRunsSecondDistance = 8,
    kRunsMergeGap = 9,
};
constexpr int kLongRunRecords = 200;
using TLongRunList = std::array<TLongRun, kLongRunRecords>;

// A stave being built by the classic finder: 15 slots of 40 16-bit words, slot 0 the header, slots 1
// to 14 lines (polylines of (x, row) points held in words first .. end - 1 of the slot).
struct TWorkStave
{
    std::int16_t w[600] = {};
    std::int16_t* Slot(int s) { return w + 40 * s; }
    const std::int16_t* Slot(int s) const { return w + 40 * s; }
};
enum : int {
    kWsFirst = 0,
    kWsEnd = 1,
    kWsDistance = 2,
    kWsLeft1 = 4, // x, count, slot of the leftmost left-end cluster
    kWsLeft2 = 8,
    kWsRight1 = 12,
    kWsRight2 = 16,
};
// Words of a line slot.
enum : int {
    kLineFirst = 0,
    kLineEnd = 1,
    kLineRun = 2,
    kLineSlope = 3,
    kLinePointsMin = 4,
    kLineWords = 40
};
constexpr int kWorkStaves = 37;

class CPageRecognizer
{
public:
    // `questions` shows the boxes of recognition on the main thread (may be null: unanswered boxes).
    explicit CPageRecognizer(IQuestionSink* questions = nullptr);
    ~CPageRecognizer();
    CPageRecognizer(const CPageRecognizer&) = delete;
    CPageRecognizer& operator=(const CPageRecognizer&) = delete;

    // The whole recognition of the job's page into the result: scale values, page preparation and the
    // staff finder, barlines, the lines and staves of the page in the result's grid, the measure
    // columns and the symbol stage. False when a stage failed, or when the first attempt found the page
    // skewed (the slope is then in the job, for a retry on the page turned level). Every per-page block
    // is released on the way out.
    bool RecognizePage(TRecogPageJob& job, IProgressSink* progress, CRecogPageResult& result);
    // Finds the barlines of every stave; 1 on success.
    int GetBarlines();

    // Scale values from the image's resolution: dpi = the mean of the two directions' dpi as the image
    // library reads them (300 when none), page unit = dpi / 64 (1 below 128 dpi), dpi/6.
    void SetResolution(long xPelsPerMeter, long yPelsPerMeter);
    void SetDpi(int dpi);
    // The page description of a bottom-up one-bit page whose 0 bits are black.
    void SetPageSize(int width, int height);

    // Encodes the page, zeroes the stave block and the barline tables and runs the staff finder that
    // setting 531 chooses. Non-zero when the page is ready; 0 after a failure (reported to the user).
    int PreparePage(const BYTE* bits);
    // How often the found staves' lines break off, per 1000 pixels of stave (all lines together).
    double StaffLineGaps() const;
    // The mean share of the staves' lines that has ink, in percent over every line of every stave.
    int InkedLinePercent(const TStaveBlock& block) const;
    int FindStaves();
    // The classic finder's reading, its candidate lines crossing the page's middle column, or column
    // `middle`.
    int FindStavesClassic() { return FindStavesClassicAt(m_info.width / 2); }
    int FindStavesClassicAt(int middle);
    // The middle column of the page's long horizontal strokes (the median of their centres), the page's
    // middle where it has none.
    int LongStrokesMiddle() const;
    int FindStavesBySegments();
    // Staves of a page whose staff lines were all wiped out, found from the stubs that the stems, barlines
    // and clefs crossing them keep on their rows; the number of staves found.
    // `stubDistance8`, when given, takes the line distance (1/8 rows) at which the stubs stood, 0 where they
    // showed none.
    int FindStavesByStubs(int* stubDistance8 = nullptr);
    // Joins the staves into systems; 1 on success.
    int GetSystems();
    // 1 accepted, 0 rejected, -1 or -2 when one side of the bar is much darker.
    int TestBraceAt(const TStaveRecord& record, const TRect16& rect, int p) const;

    // Barlines of the staves (per-stave search), their widths, repeat dots and stave links.
    int TestStaveBarline(int run, int slot, int W, TBarlineRecord& record, bool above, bool below);
    int TestSingleStaveBarline(int run, int slot, int W, TBarlineRecord& record);
    void ClassifyBarlineWidths(int first, int end);
    void FindRepeatDots();
    int TestRepeatDotsBeside(TBarlineRecord& record, int side, int type);
    int MarkStaveLinks();
    // Joining pieces between staves and the barlines traced through a whole system.
    int TestSpaceBarline(int run, int slot, int W, TBarlineRecord& record);
    void MergeSpaceBarlines();
    void LinkSystemBarlines();
    void TraceSystemBarlines(int first, int end, int mode);
    void TraceSystemBarlineAt(int j, int first, int end, int y0, int mode);
    // A band over a traced stroke: its largest count, whether the stroke fills it, and whether the
    // system pass's classifier finds a clean line in it.
    struct SystemPassBand
    {
        int maximum = 0;
        bool filled = false;
        bool line = false;
    };
    SystemPassBand ClassifySystemPassBand(const TStaveRecord& record, int left, int top, int right,
                                          int bottom);
    // A stroke that plainly runs through its stave into the joined gaps needs no line-end tests.
    bool LineRunsThroughStave(const TStaveRecord& record, const TBarlineRecord& rec, int D0);
    int TestBarlineSides(const TStaveRecord& record, const TRect16& rect, int W);
    int TestStrokeSides(const TStaveRecord& record, const TRect16& rect, int p);
    int TestLineEndAbove(const TRect16& rect);
    int TestLineEndBelow(const TRect16& rect);
    // Measure columns.
    int AlignSystemBarlines(TStaveBlock& block, TBarlineList* table);
    int BuildMeasureColumns(TStaveBlock& block, TBarlineList* table, int flag, CRecogPageResult& result);
    void AddStaveStartBarlines(TBarlineList* table, CRecogPageResult& result);
    // Every barline of the page, with the pieces between staves that meet it, into the localizer's
    // barline manager.
    void RecordBarlines();
    // The page image is too small for a stave to be found on it (a failed page is told so).
    bool IsTooSmallForStaves() const;
    // Frees every per-page block (the next page allocates them again).
    void ReleaseBuffers();

    // Classic finder: candidate lines.
    int CollectLongRuns(TLongRunList& list);
    int ScanLineBand(int startRow, TLongRun* list, int capacity, int halfWindow, int x0);
    int FindRunLengthAt(int y, int x, int& endX) const;
    int FindBridgedRunAt(int y, int x, int& endX) const;
    bool ExtendLongRuns(TLongRunList& list, int sides);
    void DropShortLongRuns(TLongRunList& list, int threshold);
    void MergeCloseLongRuns(TLongRunList& list);
    int EstimateLineGap(const TLongRunList& list) const;
    void EstimateLineDistance(TLongRunList& list);

    // Classic finder: staves.
    int AssembleStaves(TLongRunList& list);
    // The staves found joined into systems, their backward slices dropped, the page's skew measured and
    // (unless `splitSideBySide` is false) systems standing side by side split; GetSystems' result.
    int JoinStaveSystems(TStaveBlock& block, bool splitSideBySide = true);
    // The lines of the stave whose first pair is candidates `first` and `first` + 1; a line above it is
    // taken only below `ceiling`, the bottom line of the stave above.
    int GroupStaveLines(int first, TWorkStave& stave, TLongRunList& list, int ceiling = 0);
    // Whether candidate `first` + 1 is a beam lying along the stave between its top line `first` and the
    // next line left standing (those between wiped by a blur): off the page's distance `D` from both, less
    // than half as long as the line above it or more than twice as thick, with the next line a whole
    // number of distances below the first.
    bool BeamBelowFirstLine(const TLongRunList& list, int first, int count, int L, int D) const;
    // The median height of the ink a candidate runs along, over columns across its length.
    int CandidateThickness(const TLongRun& run) const;
    // A stave of which a thinning left the one line `first`, at the page's line distance: its other lines
    // placed where their rows hold the stubs of the wiped lines. Returns 1, or 0 with no such stave.
    int GroupLoneLine(int first, TWorkStave& stave, TLongRunList& list);
    // The row within one of `expected` rows off the line `along` whose stubs stand out most, their excess
    // in `excess` (-1 where no row's do).
    int StubRowNear(const std::int16_t* along, int expected, int dist, int& excess);
    // The rows, off the line in `first`, of the five lines of a stave of which a thinning left the lines in
    // slots `first` to `end` - 1: each wiped line a distance on from the last where the stubs of the stems
    // and barlines that crossed it stand, on the side that holds the most stubs. Returns how many lines
    // stand above those found, or -1 where no placement has stubs on every row.
    int PlaceStubbedLines(const TWorkStave& stave, int first, int end, int dist, std::array<int, 5>& rows);
    // The stave's five lines in slots 4 to 8, its wiped ones copies of `run` (its line in slot 4) on the
    // rows of their stubs; false, the stave unchanged, where the stubs place none.
    bool CompleteStubbedStave(TWorkStave& stave, const TLongRun& run, int dist);
    bool ProbeLineInBand(int row, int rows, TLongRun& found, int* scanned = nullptr);
    void SetLineFromLongRun(TWorkStave& stave, int slot, const TLongRun& run, int extension);
    // The `gaps` - 1 lines evenly between two lines found, from `slot` on: lines a blur or a coarse scan
    // wiped out, which leave no ink to find.
    void PlaceWipedLines(TWorkStave& stave, int slot, const TLongRun& above, const TLongRun& below, int gaps);
    // A line of the stave spanning the columns `left` to `right` in any of the `bands` bands a line
    // distance apart below `row`, running through the stave: a staff line scanned thin and broken still
    // inks half of most of its stave's eighths, the beams of a few measures on one row do not.
    bool HasLineInBands(int row, int distance, int L, int bands, int left, int right);
    // Whether the row, or a row beside it, is inked along half of three quarters of the stave's eighths
    // from `left` to `right`.
    bool InkedInMostParts(int row, int left, int right);
    // A line in the `rows` rows from `row` that the probe finds and that is inked along a quarter of the
    // columns `left` to `right` at the least.
    bool ProbeStaveLine(int row, int rows, int left, int right, TLongRun& found);
    int NormalizeLineCount(TWorkStave& stave, bool guideLines);
    // Ink along the row `shift` rows off the line `along`, shaped like it.
    int InkAlongLine(const std::int16_t* along, int shift);
    // The ink the row `shift` rows off `along` holds beyond the rows a third of `dist` off it, where it
    // holds the stubs a staff line wiped by a thinning leaves at every stem and barline that crossed it;
    // -1 where it holds none.
    int StubExcess(const std::int16_t* along, int shift, int dist);
    // Whether the rows of the lines a thinning wiped out of a stave of which the lines in slots `first`
    // to `end` - 1 were found or placed hold ink where stems and barlines crossed them.
    bool WipedLinesInked(const TWorkStave& stave, int first, int end, int dist);
    int ExportWorkStave(TStaveBlock& block, const TWorkStave& stave);
    static int InterpolateLineY(int x, const std::int16_t* line);

    // Classic finder: line ends.
    void ClusterLineEnds(TWorkStave& stave, int side);
    void TraceLineEnds(TWorkStave& stave, int side);
    int TraceLineStep(const std::int16_t* line, int side, int& newX, int& newY);
    int ImproveEnds(TWorkStave& stave, int& endX, TRect16& window, int side);
    int ReachStaveEnds(TWorkStave& stave, bool improve, int side);
    // `projection` holds the columns from `origin` on.
    int FindInkEnd(int start, int length, int direction, const std::int16_t* projection, int origin) const;
    // Rows are indexes into the projection of `rows` values.
    bool FindLineBandInProfile(int expected, int distance, int maximum, int level,
                               const std::int16_t* projection, int rows, int& start, int& length,
                               int& peak) const;

    // Classic finder: record refinement and page checks.
    void RefineStaveRecords(TStaveBlock& block);
    void RefineLineRowsAtSlice(const TRect16& box, int maximum, int distance, TStaveSlice& slice,
                               const std::int16_t* projection) const;
    void RefineLeftEnd(const TRect16& box, int maximum, TStaveRecord& record,
                       const std::int16_t* projection) const;
    void RefineRightEnd(const TRect16& box, int maximum, TStaveRecord& record,
                        const std::int16_t* projection) const;
    int FindEndStructure(TStaveRecord& record, std::int16_t* projection, int margin);
    static void DropBackwardSlices(TStaveBlock& block);
    // Staves whose outer lines were wiped out get those lines on the side where the strokes crossing the
    // stave end.
    void SeatWipedLines(TStaveBlock& block);
    // A five-line reading of which a line was wiped out, with a line inked as a staff line a distance
    // beyond it, is a tablature stave that lost its thinnest string: it gets the sixth line. So is a bowed one
    // that kept its five lines under a staff of notes at two thirds of its distance.
    void CompleteWipedTablature(TStaveBlock& block) const;
    // A stave shorter than 16 of its spaces whose lines are under three quarters ink is dropped, as the
    // segment finder drops one: a title's letters stand on rows a line distance apart, and the stubs of
    // their stems complete them to five lines.
    void DropShortFaintStaves(TStaveBlock& block) const;
    // Columns of strokes crossing a five-line record that end on its bottom line, or with `below` a line
    // distance under it, and then reach a distance over its top line too.
    int CountStrokeFeet(const TStaveRecord& record, bool below) const;
    // The share of a record's line (in percent of the columns along it) that has ink.
    int LineInkPercent(const TStaveRecord& record, int line) const;
    // Columns of strokes crossing the lines found (between `above` and `below` wiped lines) that run
    // from k line distances above the top line found to as many below the bottom one as the other
    // wiped lines make (votes[k]): a barline's both ends, which a clef, a digit or a stem seldom match.
    // Returns how many of those columns run on past both outer lines into the staves beside.
    int CountStrokeEnds(const TStaveRecord& record, int above, int below, std::array<int, 3>& votes) const;
    // Stave ends that the line tracing left short where a scan broke and wiped the lines are moved out
    // as far as the stave's lines go on.
    void ExtendBrokenStaveEnds(TStaveBlock& block) const;
    int MeasurePageSkew(TStaveBlock& block) const;
    int SplitSideBySideSystems(TStaveBlock& block);

    // Page rectangles.
    bool ClipRectToPage(TRect16& result, const TRect16& rect) const;
    bool InflateRectInsidePage(TRect16& rect, std::int16_t dx, std::int16_t dy) const;

    int GetDpi() const { return m_dpi; }
    int GetPageUnit() const { return m_pageUnit; }
    int GetDpiSixth() const { return m_dpiSixth; }
    const TPageBitmapInfo& GetPageInfo() const { return m_info; }
    const CRunLengthImage& GetRunLengthImage() const { return m_runs; }
    // The symbol stage rebuilds the runs after wiping recognized symbols from the bitmap.
    CRunLengthImage& GetRunLengthImageToRebuild() { return m_runs; }
    TStaveBlock* GetStaveBlock() { return m_staveBlock.get(); }
    TBarlineList* GetBarlineTable() { return m_barlines.get(); }
    TBarlineList* GetSpaceBarlineTable() { return m_spaceBarlines.get(); }
    const TWorkStave* GetWorkStaves() const { return m_workStaves.get(); }
    void SetQuestionSink(IQuestionSink* questions) { m_questions = questions; }
    // The page symbol localizer of the symbol stage (made with the recognizer); a test may put its own.
    CPageLocalizer& GetLocalizer() { return *m_localizer; }
    void SetLocalizer(std::unique_ptr<CPageLocalizer> localizer);
    // A box on the main thread through the question sink (unanswered without one).
    int Ask(const CString& text, const CString& caption, unsigned type) const;

private:
    int RowInk(int y) const;
    std::int16_t* Scratch(int values);
    void ReleaseFinderBuffers();
    // The barline stage's projection tables (four at most in use at a time).
    TClampedProjection& Profile(int i) const;
    int TestBarlineCandidate(int run, int slot, int W, TBarlineRecord& record, bool above, bool below,
                             bool single);

    IQuestionSink* m_questions = nullptr;
    std::unique_ptr<CPageLocalizer> m_localizer;
    std::uint16_t m_dpi = 0;
    std::int16_t m_pageUnit = 0;
    std::int16_t m_dpiSixth = 0;
    std::unique_ptr<TLongRunList> m_longRuns;
    // The column the classic finder's candidate lines cross, set for each of its readings.
    int m_finderMiddle = 0;
    std::unique_ptr<TBarlineList[]> m_barlines;
    std::unique_ptr<TBarlineList[]> m_spaceBarlines;
    TPageBitmapInfo m_info;
    std::unique_ptr<TStaveBlock> m_staveBlock;
    // The page's staves were found from the stubs of their wiped lines.
    bool m_stubStaves = false;
    std::unique_ptr<TWorkStave[]> m_workStaves;
    // Projection scratch of the line-end steps; grows to the longest window asked for.
    std::vector<std::int16_t> m_scratch;
    CRunLengthImage m_runs;
    std::unique_ptr<TClampedProjection[]> m_profiles;
    std::unique_ptr<TBarlineCandidateTable> m_candidates;
    // The column profile of the barline stage: one count per page column.
    std::vector<std::int16_t> m_columnProfile;
};

// Marks staves taken in pairs as joined at their right ends when most of the pairs show it already.
void MarkStavePairs(TStaveBlock& block);

// Releases the page holder's images once the page has been recognized: true when it held pixel data.
// The holder reference is cleared (its owner keeps the object).
bool ReleasePageImage(CGear*& holder);
