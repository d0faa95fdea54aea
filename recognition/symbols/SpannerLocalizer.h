#pragma once
// The spanner pass of a page (`CSpannerLocalizer`): scans every stave's region row by row from the top and
// from the bottom for horizontal ink runs, and offers each as a seed to the hairpin detectors and the arc
// finders, which follow the thin strokes leaving it (leg tracers, with crossers over heads, stems and
// staff lines). Flat strokes below a stave go to the long pedal manager. The arcs and hairpins kept are
// committed into the page result at the end of the page: ties first, then slurs where no tie pair
// encloses them.

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/ArcheInfo.h"
#include "recognition/symbols/Ending.h"
#include "recognition/symbols/Tuplet.h"
#include "recognition/symbols/StemStore.h"

#include <cstdint>
#include <memory>
#include <vector>

struct BITMAPINFOHEADER;
struct CGlyphRecord;
struct CTextLine;
class CPageLocalizer;
class CRecogPageResult;
class CRunLengthImage;

class CSpannerLocalizer
{
public:
    CSpannerLocalizer(const CRunLengthImage& runs, CPageLocalizer* localizer);

    void Clear();
    // The whole pass over the page's `staveCount` staves, whose stem stores hold their contexts; contexts
    // without work buffers take `buffers`. Ending and tuplet numbers are read on `bitmap` (none: not read);
    // tuplets are searched only when asked.
    void Run(int staveCount, std::int16_t* const* buffers = nullptr, const BITMAPINFOHEADER* bitmap = nullptr,
             bool tuplets = false);
    // Makes stave s (of `count`) the current one; false when its context is not set up.
    bool SelectStave(int s, int count);
    void ScanStaveRegion(int x0, int top, int x1, int bottom);
    bool TrySeed(const TRect32& seed, bool fromTop);
    bool RemovePairedArcs();
    bool AddPedalLine(const TRect32& rect, int stave);
    // CLocExc_BadNum for an index outside the arc list (the page ends, not the program).
    bool IsHairpinDuplicate(int index) const;
    void CommitAll(CRecogPageResult& result, int slot);

    // Hairpins; the seed becomes the hairpin's core when one is kept.
    bool FindCrescendo(TRect32& seed);
    bool FindDecrescendo(TRect32& seed);
    // Slurs and ties.
    bool TryArc(TRect32 seed, bool fromTop);
    bool FindArcFromTop(TRect32 seed);
    bool FindArcFromBottom(TRect32 seed);
    bool FindStaveArcFromTop(TRect32 seed);
    bool FindStaveArcFromBottom(TRect32 seed);
    bool IsThinRun(int x0, int y, int x1) const;
    bool IsBlobArc(const CArcheInfo& arc) const;
    bool IsSolidStaveArc(const CArcheInfo& arc) const;
    int ChooseArcStave(int stave, int sign, int x, int y) const;
    bool HasMatchingArc(const CArcheInfo& arc);
    bool MergeStaveArc(const CArcheInfo& arc);

    // Volta brackets.
    bool FindEnding(const TRect32& seed);
    void ReadEndingNumber(CEnding& ending) const;
    static std::uint8_t EndingNumbers(const std::vector<CGlyphRecord>& words, const TRect32& area, int d);
    bool IsInsideEnding(const TRect32& rect) const;
    // A horizontal line followed to its true ends (gaps bridged when asked); `row`: the line's top row.
    void RefineLineEnds(TRect32& rect, bool bridge, int* row = nullptr) const;
    double MeanRowThickness(int x0, int y, int x1, const TStaveContext& context) const;
    const std::vector<CEnding>& Endings() const { return m_endings; }

    // Tuplets: numbers over and under beamed groups, brackets from the seeds outside the stave (half
    // brackets joined, or completed along their row after the scan), and slur-shaped marks with a number;
    // a rectangle near a complete tuplet is the tuplet's.
    void FindBeamTuplets();
    bool TryTupletSeed(const TRect32& seed);
    bool FindBracketTuplet(TRect32 seed);
    // True when the arc is a tuplet's mark and must not be kept as an arc.
    bool IsTupletArc(const CArcheInfo& arc);
    // A kept complete tuplet touches the tuplet's rectangle; `within`: the arc's span lies inside its columns.
    bool FindTupletOverArc(const CArcheInfo& arc, const CTuplet& tuplet, bool& within) const;
    void CompleteTuplets();
    void BoxFromStems(TRect32& box, int group) const;
    // A number read over a group's heads with its middle inside one of their boxes, or holding a head's
    // middle, is a head, not a tuplet's.
    bool NumberOnGroupHead(const TRect32& number, int group) const;
    // The same over every stem of the stave (an arc's number read on the notes under it).
    bool NumberOnStaveHead(const TRect32& number, int stave) const;
    // 2 to 10, else -1; a digit word of the page's lines meeting the box is taken from them.
    int ReadTupletNumber(TRect32& number, const TRect32& box, const TStaveContext* context) const;
    // The text lines the page's text reader found (none until the next Clear).
    void SetPageWords(std::vector<CTextLine>* lines) { m_pageWords = lines; }
    bool IsInsideTuplet(const TRect32& rect) const;
    // CLocExc_BadNum for an index outside the tuplet list.
    bool IsDuplicateTuplet(int index) const;
    void CommitTuplets(CRecogPageResult& result, int slot, int tag);
    void KeepTuplet(const CTuplet& tuplet);
    const std::vector<CTuplet>& Tuplets() const { return m_tuplets; }

    // Tracers: a hairpin line down and left (run start) or down and right (run end); true when it moved.
    bool TraceWedgeLineLeft(TArchePoint& point, TArchePoint other) const;
    bool TraceWedgeLineRight(TArchePoint reference, TArchePoint& point) const;
    // Legs of arcs outside the staves (dx -1 left, +1 right; dy +1 down, -1 up), crossing heads and lines
    // they run into; the flag lets a crosser aim at the leg's start.
    bool TraceLeg(TArchePoint start, TArchePoint& end, bool flag, int dx, int dy) const;
    bool TraceLegDownLeft(TArchePoint start, TArchePoint& end, bool flag) const { return TraceLeg(start, end, flag, -1, 1); }
    bool TraceLegDownRight(TArchePoint start, TArchePoint& end, bool flag) const { return TraceLeg(start, end, flag, 1, 1); }
    bool TraceLegUpLeft(TArchePoint start, TArchePoint& end, bool flag) const { return TraceLeg(start, end, flag, -1, -1); }
    bool TraceLegUpRight(TArchePoint start, TArchePoint& end, bool flag) const { return TraceLeg(start, end, flag, 1, -1); }
    // Legs of arcs inside a stave.
    bool TraceStaveLeg(TArchePoint start, TArchePoint& end, int dx, int dy) const;
    // The rows between the current stave and its neighbour on the point's side.
    void GetInterStaveBand(int x, int y, int& top, int& bottom) const;

    // A heap copy into the arc list (false when the list is full).
    bool Keep(const CArcheInfo& arc);
    const std::vector<std::unique_ptr<CArcheInfo>>& Arcs() const { return m_arcs; }
    const TStaveContext& Context() const { return m_context; }
    void SetReach(int reach) { m_reach = reach; }

private:
    enum class Cross { Fail, Done, Resume };
    Cross crossJunction(int xs, int y, TArchePoint& end, TArchePoint start, bool flag, int dx, int dy,
                        bool stave) const;
    const TStaveContext* contextOf(int stave) const;
    // No stave is current (none of a page until SelectStave).
    void forgetStave();
    int b() const { return m_context.second.mean; }
    int c() const { return m_context.third.mean; }
    int lineDistance() const;
    int lineThickness() const;
    int pageWidth() const;
    int pageHeight() const;
    bool ink(int x, int y, int& s, int& e) const;
    bool inkInColumn(int x, int y, int& s, int& e) const;

    // Steps shared by the finders from the top (dy 1) and bottom (dy -1): ends clipped to the seed, the
    // height and reach tests, and the core's far edge.
    int measureArc(TRect32& seed, TArchePoint& left, TArchePoint& right, int dy, bool moveRows) const;
    CArcheInfo makeArc(const TRect32& seed, TArchePoint left, TArchePoint right, int dy) const;
    bool isCommittable(int index) const;
    void commitArcsAndTuplets(CRecogPageResult& result, int slot);
    // The palette's mode bits that exclude each other, and its insert mode.
    static constexpr std::uint32_t kExclusivePaletteModes = 0x30BF58, kPaletteInsertMode = 0x10;
    // True when the hairpin lies in no gap between staves (AssignStave with the current stave's neighbours).
    bool assignHairpinStave(CArcheInfo& arc) const;
    int hookLength(int from, int to, int y, int c) const;
    bool touchesCompleteTuplet(const TRect32& rect) const;
    bool keepHalfBracket(const CTuplet& half);
    static constexpr std::size_t kMaxTuplets = 512;
    static constexpr std::size_t kMaxEndings = 256;

    const CRunLengthImage& m_runs;
    CPageLocalizer* m_localizer;
    TStaveContext m_context;
    int m_stave = -1;
    int m_count = 0;
    int m_reach = 0;
    std::int16_t* const* m_buffers = nullptr;
    const BITMAPINFOHEADER* m_bitmap = nullptr;
    std::vector<CTextLine>* m_pageWords = nullptr;
    std::vector<std::unique_ptr<CArcheInfo>> m_arcs;
    std::vector<CEnding> m_endings;
    std::vector<CTuplet> m_tuplets;
    bool m_tupletsOn = false;
};
