#pragma once
// CScoreDrawContext: what every score element needs to draw itself: the DC of the current drawing pass,
// element colours from state and voice, stacks that restore what a drawer selected, the thin-line width
// for the zoom, and the page and staff geometry of the laid-out score, through which drawers turn staff
// steps and packed positions into device y.

#include "platform/core/Color.h"
#include "render/ScoreFontSet.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class CBrush;
class CDC;
class CETextStyleMgr;
class CLayoutPage;
class CLineStaff;
class IPropertiesOwner;
class CPen;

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
    void DrawBarNumber(int number);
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
    bool m_monochrome = false;
    bool m_cleanOutput = false;
    int m_lineWidth = 1;
    bool m_rehearsalMarkStyle = false;
    bool m_voiceColours = true;
    std::vector<PenEntry> m_penStack;
    std::vector<BrushEntry> m_brushStack;
    std::vector<COLORREF> m_textColourStack;
    std::vector<int> m_ropStack;
    std::array<COLORREF, kColourCount> m_colours{};

    int m_currentPage = 0;
    int m_currentStaff = -1;
    const CLineStaff* m_currentStaffKey = nullptr;
    std::unordered_map<const CLineStaff*, std::pair<int, int>> m_staffMap;
    std::unordered_map<const CLayoutPage*, int> m_pageMap;
    std::vector<PageRecord> m_pages;
    const CETextStyleMgr* m_textStyles;

    // The layout cursor.
    int m_currentX = 0;
    int m_runningY = 0;
    int m_nextPageX = 3600;
    int m_nextPageY = 3600;
    int m_rowHeight = 0;
    int m_rowCount = 0;
    int m_pageViewMode = 0;
};
