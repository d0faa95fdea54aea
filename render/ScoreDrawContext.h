#pragma once
// CScoreDrawContext: what every score element needs to draw itself: the DC of the current drawing pass,
// element colours from state and voice, stacks that restore what a drawer selected, the thin-line width
// for the zoom, and the page and staff geometry of the laid-out score, through which drawers turn staff
// steps and packed positions into device y.

#include "platform/core/Color.h"
#include "render/ScoreFontSet.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class CBrush;
class CDC;
class CETextStyleMgr;
class CGuitarChordChunkDrawer;
class CLayoutPage;
class CLineStaff;
class IPropertiesOwner;
class CPen;
class CString;
class CTextLines;

class CScoreDrawContext : public CScoreFontSet
{
public:
    // Colour slots, read from the program's "Score colors" preferences at every BeginDraw.
    enum ColourSlot {
        kDefault,
        kVoice1,
        kHidden = kVoice1 + 4,
        kHiddenVoice1,
        kSelected = kHiddenVoice1 + 4,
        kHighlighted,
        kHighlightedEvent,
        kPageBackground,
        kImagePageBackground,
        kError,
        kSelectedMeasure,
        kMargins,
        kColourCount
    };
    // Element state bits.
    enum : int {
        kStateSelected = 1,
        kStateHighlighted = 2,
        kStateHighlightedEvent = 4,
        kStateFullStrength = 8,
        kStateHidden = 16,
        kStateBackground = 32,
        kStateOwnColour = 64,
    };
    // Staff record flags.
    enum : int { kFirstRow = 1, kLastRow = 2, kJoinsAbove = 4, kPassesThrough = 8 };
    static constexpr int kPageGap = 457;

    struct StaffRecord
    {
        int topY = 0;
        int space = 2;
        double exactSpace = 0;
        int x = 0;
        int spaceAbove = 0;
        int spaceBelow = 0;
        int rowCount = 0;
        int topStep = 0;
        int bottomStep = 0;
        bool partial = false;
        std::vector<std::pair<int, int>> ranges;
        int flags = 0;
        int staffIndex = 0;

        // The y of the staff's bottom line.
        int BottomLineY() const { return topY + ((topStep - bottomStep) / 2) * space; }
    };
    struct PageRecord
    {
        std::vector<StaffRecord> staves;
        CRect rect;
        // Top, left, third and fourth margin as AddPage was given them.
        std::array<int, 4> margins{};
    };

    explicit CScoreDrawContext(const CETextStyleMgr* textStyles);
    ~CScoreDrawContext();

    // The program's settings owner, whose "Score colors" preferences every pass reads; without one the
    // colours are those the preferences are registered with.
    void SetProgramSettings(const IPropertiesOwner* program) { m_programSettings = program; }

    // Drawing passes.
    void BeginDraw(CDC* dc, bool monochrome, bool cleanOutput);
    void EndDraw();
    // On paper a row's staff lines wait while its measures add to them, and go out here as one band per
    // line across the measures that continue each other (a printed file holds one shape per line, not
    // one per measure). The row ends them before anything is drawn over them; EndDraw ends any left.
    void EndStaffLines();
    CDC* GetDrawDC() const { return m_passDc; }
    HDC GetDrawHdc() const { return m_hdc; }
    bool IsMonochrome() const { return m_monochrome; }
    bool IsCleanOutput() const { return m_cleanOutput; }
    int GetLineWidth() const { return m_lineWidth; }
    double GetZoom() const { return m_zoom; }
    void SetZoom(double zoom) { m_zoom = zoom; }
    // The zoom of a printer: its smaller resolution in dots per inch over the layout units per inch.
    static double PrinterZoom(int dpi) { return dpi * 0.010608048993875767; }
    bool GetRehearsalMarkStyle() const { return m_rehearsalMarkStyle; }
    void SetRehearsalMarkStyle(bool letters) { m_rehearsalMarkStyle = letters; }
    bool GetVoiceColours() const { return m_voiceColours; }
    void SetVoiceColours(bool on) { m_voiceColours = on; }
    const CETextStyleMgr* GetTextStyles() const { return m_textStyles; }

    // Colours.
    COLORREF GetColour(int slot) const { return slot >= 0 && slot < kColourCount ? m_colours[slot] : 0; }
    COLORREF GetElementColor(int voice, signed char state, COLORREF ownColour) const;
    COLORREF GetFaintColor() const;

    // Pushes select into the pass's DC and remember what was there; pops restore it.
    void PushPen(COLORREF colour, int width, int style);
    void PushBrush(COLORREF colour);
    void PushTextColor(COLORREF colour);
    void PushColor(COLORREF colour);
    void PushElementColors(signed char state, int voice, COLORREF ownColour);
    void PushRop(int mode);
    void PopPens(int n);
    void PopBrushes(int n);
    void PopTextColors(int n);
    void PopRops(int n);
    void PopElementColors(int n);

    // Page and staff geometry.
    void Reset(int pageViewMode);
    void AddPage(const CLayoutPage* page, int width, int height, int leftMargin, int topMargin,
                 int fourthMargin, int thirdMargin, int headerHeight1, int headerHeight2, bool rowEnding);
    void AddStaff(int staffIndex, const CLineStaff* row, int xOffset, int spaceAbove, int lineSpacing,
                  int spaceBelow, int rowCount, bool join, bool pass, bool firstRow, bool lastRow,
                  bool partial, const std::vector<std::pair<int, int>>& ranges, int topStep, int bottomStep);
    void SelectStaff(const CLineStaff* row);
    // Whether the row was registered since the last Reset.
    bool IsStaffRegistered(const CLineStaff* row) const;
    const CLineStaff* GetCurrentStaffId() const { return m_currentStaffKey; }
    void UpdateStaffGeometry();
    int GetStaffSpace() const;
    int GetCurrentPage() const { return m_currentPage; }
    int GetCurrentStaff() const { return m_currentStaff; }
    int GetCurrentX() const { return m_currentX; }
    int GetCanvasWidth() const { return m_canvasWidth; }
    int GetCanvasHeight() const { return m_canvasHeight; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    const PageRecord* GetPage(int index) const;
    // Index of a registered layout page, -1 when it is not registered.
    int IndexOfPage(const CLayoutPage* page) const;
    // The page about to be drawn becomes the current one: its title and header texts go on it (no staff is
    // current until one is selected).
    void BeginPage(const CLayoutPage* page);
    // The current staff record, null when none is current.
    const StaffRecord* CurrentStaff() const;

    int StepToY(int step) const;
    int PositionToY(int position) const;
    double StepToYExact(int step) const;
    double PositionToYExact(int position) const;
    int YToStep(int y, int page, int staff) const;
    int YToLineStep(int y, int page, int staff) const;
    int GetStaffStepAtY(int y, bool allowNeighbour, int preferred) const;
    int GetStaffLineStepAtY(int y) const;
    static bool IsOutsideStaffRanges(const StaffRecord& staff, int x);

    // Painters over the rows of the current line and plain GDI (device units unless said otherwise).
    // Each leaves the DC's objects, colours, alignment, background mode and raster operation as it
    // found them.
    void DrawBarlineSegment(int staffIndex, int x, int width, int span);
    void DrawBarline(int x, int width, bool joinAll);
    void DrawRepeatDots(int x);
    // lift: how far over its usual place the number stands, in position words (256 a step).
    void DrawBarNumber(int number, int lift = 0);
    void DrawBarlineHook(int x, int width);
    // x in layout units from the current x.
    void DrawTabRhythmStem(int x, int duration, int dots, bool up);
    void DrawTabRhythmRest(int x, int duration, int dots, bool above);
    // Dashes and gaps of length dash; a dash of 0 or less draws the line solid.
    void DrawDashedLine(int x1, int y1, int x2, int y2, int dash);
    void DrawBrace(int x, int top, int bottom);
    // Clips the DC to vertical bands over the given ranges (layout units from the current x); an empty
    // list leaves nothing drawable until ClearClip.
    void ClipToColumns(const std::vector<std::pair<int, int>>& ranges);
    void ClearClip();
    // Whether a rectangle in layout units from the current x, widened by its own width on both sides,
    // meets a device clip rectangle; a missing rectangle or clip counts as visible.
    bool IsVisibleHorizontally(const CRect* rect, const CRect* clip) const;
    // The rubber band's inverted frame, moved from the previous one (when given) in one paint: drawing
    // the same frame twice restores the picture. Rectangles in logical units, clips in device units.
    void DrawDragFrame(const CRect& rect, int frameWidth, int frameHeight, const CRect* last, int lastWidth,
                       int lastHeight, const CRect& clip, const CRect* lastClip);

    // ---- Element drawing (layout x from the current x origin, step words, packed positions) ----
    // Device x of a layout x relative to the current x origin.
    int ToDeviceX(int x) const
    {
        return static_cast<int>((m_currentX + static_cast<double>(x)) * m_zoom * 0.01);
    }
    int GetThinLine() const;
    // The x origin stack that lines and rows push while they walk their systems.
    void SetCurrentX(int x) { m_currentX = x; }
    void PushX() { m_xStack.push_back(m_currentX); }
    void PopX();
    int GetRunningY() const { return m_runningY; }
    void AdvanceRunningY(int dy) { m_runningY += dy; }

    // Notes, rests, stems and beams.
    void RenderRest(int x, int duration, int step);
    void RenderNoteHead(int x, int duration, int step, bool leftOfStem, int shape);
    void RenderAccidental(int x, int step, int accidental);
    void RenderGraceNoteHead(int x, int step, bool leftOfStem);
    void RenderGraceAccidental(int x, int step, int accidental);
    void RenderAugmentationDots(int x, int dots, int count, const int* steps);
    // record: the stem's 15 articulation bytes, or null.
    void RenderArticulations(int x, int upper, int lower, const unsigned char* record, int fermata);
    void RenderStem(int x, int duration, int lowest, int highest, int length, bool grace, int strokes,
                    bool beamed);
    void RenderLedgerLines(int x, int lowestLeft, int highestLeft, int lowestRight, int highestRight,
                           int widthClass, int bottom, int top);
    void RenderBeamSegment(int dx, int dy, int x, int clipLeft, int clipRight, int position, bool small,
                           bool inset);
    void RenderBeams(int count, int dx, int dy, int x, int clipLeft, int clipRight, int position, bool upward,
                     bool small);
    void RenderTremoloBeams(int count, int dx, int dy, int x, int clipLeft, int clipRight, int position,
                            bool upward);
    void RenderHeadConnector(int x1, int position1, int x2, int position2, bool dashed, int voice, int state);
    void RenderGhostHead(int x, int step);

    // Staves, clefs, signatures, barlines.
    void RenderStaffLines(int lineCount, int firstStep, int hiddenMask, int width, bool measureRepeat,
                          bool selected, bool error, bool fill);
    void RenderMultiMeasureRest(int x, int count);
    void RenderClef(int kind, int x, int step, bool small);
    void RenderKeySignature(int x, int accidental, int naturalCount, const int* naturalSteps, int count,
                            const int* steps);
    void RenderTimeSignature(int x, int numerator, int denominator, bool small);
    int RenderBarline(int kind, bool systemStart, bool systemEnd);
    // endingWidth (layout units) is how far the bracket of an ending that begins here runs to the right;
    // 0 draws its short form.
    void RenderBarlineChunk(bool systemStart, bool systemEnd, DWORD endingMask, bool endingCloses,
                            LONG endingWidth = 0);
    // length is the bracket's in device units; 0 gives four staff spaces.
    void RenderEndingBracket(int x, DWORD endingMask, int thickness, int length = 0);
    // The bracket of an ending carried over from the line before, width layout units from the current x.
    void RenderEndingContinuation(LONG width);
    // " 1. 3." for endings 1 and 3: each set bit of the mask, rising.
    static CString EndingText(DWORD endingMask);
    void RenderJump(int x, int position, int kind);
    int GetPositionAtY(int y, bool allowNeighbour, int preferred) const;

    // Pages and system furniture.
    void RenderPageFrame(const CLayoutPage* page, bool imagePage);
    void RenderPageMargins(const CLayoutPage* page, int top, int bottom, int left, int right);
    void RenderPageNumber(const CLayoutPage* page, bool atTop, int distance, int leftMargin, int rightMargin,
                          int alignment, int number);
    void RenderPageTitle(int distance, const CTextLines& text);
    void RenderPageHeaderRight(int distance, const CTextLines& text);
    // The picture (a DC holding a page-sized image) is laid over the page with white left out.
    void RenderPageImage(const CLayoutPage* page, CDC* picture, const CRect& clip);
    // The part of a page (device rectangle) inside a clip rectangle: where it goes and where it starts in
    // the picture; false when nothing of the page is inside.
    static bool PageImagePart(const CRect& page, const CRect& clip, CRect& part, CPoint& source);
    void RenderPartName(const CLineStaff* row, const CString& text, int xOffset, bool shortName);
    void RenderStaffBrace(const CLineStaff* first, const CLineStaff* last, bool shifted);
    void RenderStaffGroupBracket(const CLineStaff* first, const CLineStaff* last);
    void RenderStaffBracket(int x, int top, int bottom);
    void RenderSystemBackground(const CLineStaff* first, const CLineStaff* last);
    void RenderStaffBoundaries(const CLineStaff* first, const CLineStaff* last);
    void RenderSpacingMark(int x, int position);
    void RenderGuideRunH(int x1, int x2, int position);
    void RenderGuideRunV(int x, int position1, int position2);
    // Stores the device point for hit tests.
    void RenderLayoutHandle(int x, int position, CPoint* stored);
    void RenderLayoutLink(const CPoint* from, const CPoint* to);
    CRect RenderStaffDistanceArrow(int x, int distance);
    void GetStaffLeftTop(CPoint& out, const CLineStaff* row);
    int GetStaffHeight(const CLineStaff* row);

    // Marks, texts, lyrics, tablature.
    void RenderDynamicsSymbol(int x, int position, int kind);
    void RenderDynamicsText(int x, int position, LPCTSTR text);
    void RenderTempoSymbol(int x, int position, int kind);
    void RenderTempoText(int x, int position, LPCTSTR text);
    void RenderExpression(int x, int position, LPCTSTR text);
    void RenderBreathMark(int x, int position);
    void RenderPedalMark(int x, int position, int kind);
    void RenderRehearsalMark(int x, int position, int kind);
    void RenderTempoMark(int x, int position, int beat, int dots, int tempo);
    // The chord's diagram (and name, by mode) with its lowest fret line at the position, at the zoom, in
    // the element colour of the state.
    void RenderGuitarChord(int x, int position, int size, CGuitarChordChunkDrawer& drawer, int state,
                           int mode);
    void RenderTextChunk(int x, int position, const CTextLines& text);
    double GetLyricLineY(int position, int line, int offset);
    void RenderLyric(int x, int position, int line, int offset, const CString& text);
    void RenderLyricFill(int x1, int x2, int position, int line, int offset, const CString& filler,
                         bool snap);
    // Where a run of fillers of the width starts and how many there are between device x1 and x2, the ends
    // snapped to multiples of the width when asked; false for no width or no room.
    static bool LyricFillRun(int x1, int x2, int width, bool snap, int& start, int& copies);
    // A fret number on its string, in parentheses for a note a tie ends at.
    void RenderTabNote(int x, int step, int fret, bool parenthesized = false);
    void RenderTabNoteFrame(int x1, int position1, int x2, int position2);

    // Spanners: start and end x of the whole spanner, clip range of this segment.
    void RenderDashedExtension(int start, int clipLeft, int clipRight, int end, int position, int hookEnd,
                               int startOffset);
    void RenderOctaveLine(bool word, int start, int clipLeft, int clipRight, int end, int kind, int position);
    void RenderTrill(bool sign, int start, int clipLeft, int clipRight, int end, int position,
                     int accidental);
    void RenderCrescendoWord(int wordX, int position, int kind, int state, bool line, int start, int clipLeft,
                             int clipRight, int end);
    void RenderCrescendoText(int wordX, int position, LPCTSTR text, int state, bool line, int start,
                             int clipLeft, int clipRight, int end);
    void RenderAccelerandoWord(int wordX, int position, int kind, int state, bool line, int start,
                               int clipLeft, int clipRight, int end);
    void RenderAccelerandoText(int wordX, int position, LPCTSTR text, int state, bool line, int start,
                               int clipLeft, int clipRight, int end);
    // The selection frame around a whole word spanner, from start to end and from the lowest to the highest
    // position word, clipped to this segment: its sides show only on the segments where the spanner begins
    // and ends.
    void RenderSpannerFrame(int start, int clipLeft, int clipRight, int end, int lowPosition,
                            int highPosition);
    void RenderHairpin(int start, int clipLeft, int clipRight, int end, bool crescendo, int position1,
                       int position2);
    // xs and positions of the four control points.
    // lineStyle: 0 solid (thick in the middle), 1 dashed, 2 dotted (thin, of even width).
    void RenderSlurCurve(const int* xs, const int* positions, int clipLeft, int clipRight, int lineStyle = 0);
    void RenderPedalBracket(int start, int clipLeft, int clipRight, int end, int positionA, int positionB);
    void RenderPedalLine(int start, int clipLeft, int clipRight, int end, int positionA, int positionB,
                         const std::vector<int>& releases);
    void RenderTupletBracket(int start, int startPosition, int clipLeft, int clipRight, int end,
                             int endPosition, LPCTSTR number, int style, bool small, bool flip);
    void RenderGlissando(int x1, int position1, int x2, int position2, int clipLeft, int clipRight);
    void RenderArpeggio(int x, const CLineStaff* staff1, int position1, const CLineStaff* staff2,
                        int position2, int style);

    int PageAtPoint(CPoint point) const;
    CPoint GetPageOrigin(int index) const;
    CRect GetPageRect(int index) const;
    CRect GetPageRectWithGap(int index) const;
    CPoint GetPageOriginUnscaled(int index) const;
    CPoint GetPageOriginScaled(int index) const;

private:
    struct PenEntry
    {
        CPen* previous;
        std::unique_ptr<CPen> created;
    };
    struct BrushEntry
    {
        CBrush* previous;
        std::unique_ptr<CBrush> created;
    };

    void loadColours();
    // Fills the band between two corners, in either order, with the pass's current brush.
    void fillBand(int l, int t, int r, int b) const;
    // A staff line's band: filled at once on screen, joined to the row's waiting bands on paper.
    void addStaffLineBand(int l, int t, int r, int b);
    // The record a step's selector picks from the current one, and the shift beyond the first or last.
    const StaffRecord* pickRow(bool below, bool above, int* shift) const;
    const StaffRecord* recordAt(int page, int staff) const;
    int scaled(int layoutUnits) const;

    const IPropertiesOwner* m_programSettings = nullptr;
    double m_zoom = 100.0;
    int m_canvasHeight = 0;
    int m_canvasWidth = 0;
    HDC m_hdc = nullptr;
    CDC* m_passDc = nullptr;
    // The device's state when the pass began, given back at its end (the font set's fonts stay
    // selected while a pass draws and are deleted at the next).
    int m_savedDcState = 0;
    bool m_monochrome = false;
    bool m_cleanOutput = false;
    int m_lineWidth = 1;
    bool m_rehearsalMarkStyle = false;
    bool m_voiceColours = true;
    std::vector<PenEntry> m_penStack;
    std::vector<BrushEntry> m_brushStack;
    std::vector<COLORREF> m_textColourStack;
    std::vector<int> m_ropStack;
    struct StaffLineBand
    {
        CRect rect;
        LOGBRUSH brush;
    };
    std::vector<StaffLineBand> m_waitingStaffLines;
    std::array<COLORREF, kColourCount> m_colours{};

    int m_currentPage = 0;
    int m_currentStaff = -1;
    const CLineStaff* m_currentStaffKey = nullptr;
    // Where each row's record is. Rows mostly outlive a layout, so Reset keeps the entries and starts a new
    // registration: an entry of an earlier one is stale (dropped once the stale ones outnumber the rest).
    struct StaffSlot
    {
        int page = 0;
        int staff = 0;
        std::uint32_t registration = 0;
    };
    std::unordered_map<const CLineStaff*, StaffSlot> m_staffMap;
    std::uint32_t m_registration = 1;
    size_t m_registeredStaves = 0;
    std::unordered_map<const CLayoutPage*, int> m_pageMap;
    std::vector<PageRecord> m_pages;
    // The staff lists of the pages before the last Reset, emptied, for the next pages to fill.
    std::vector<std::vector<StaffRecord>> m_spareStaves;
    const CETextStyleMgr* m_textStyles;

    // The layout cursor.
    int m_currentX = 0;
    int m_runningY = 0;
    int m_nextPageX = 3600;
    int m_nextPageY = 3600;
    int m_rowHeight = 0;
    int m_rowCount = 0;
    int m_pageViewMode = 0;
    std::vector<int> m_xStack;

    // Clips to a device rectangle (intersected with the clip in force) until the guard ends.
    void wordLine(int wordX, int position, int state, bool line, int start, int clipLeft, int clipRight,
                  int end, int offset);
};
