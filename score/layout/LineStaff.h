#pragma once
// CLineStaff: one staff's row through the systems of a layout line. It refers to the staff's measures of
// those systems, keeps the row's vertical sizes, and lists the pooled records that its elements placed in
// it: hit areas (ordinary, once per line, lyric), edit handles and boxes. A row is laid out lazily: a
// change releases its records and the next use lays it out again.

#include "platform/core/Types.h"

#include <cstdint>
#include <map>
#include <vector>

class CHitAreaPool;
class CScoreDrawContext;
class ILayoutCursor;
class CChunk;
class CLayoutArea;
class CLayoutBoxPool;
class CLayoutLine;
class CLayoutNodePool;
class CLongChunkData;
class CMeasure;
class CMeasureChunk;
class CScoreSelection;
class CStaff;
class CSystem;
class CUndoTransaction;

class CLineStaff
{
public:
    // Staff steps of the top and bottom line of a five-line staff.
    static constexpr LONG kFiveLineTop = 32776, kFiveLineBottom = 32768;

    CLineStaff(CStaff* staff, CLayoutLine* line, CHitAreaPool* areas, CLayoutNodePool* handles,
               CLayoutBoxPool* boxes);
    CLineStaff(const CLineStaff&) = delete;
    CLineStaff& operator=(const CLineStaff&) = delete;
    ~CLineStaff();

    // The vertical sizes a row takes from its measures.
    struct Sizes
    {
        LONG spaceAbove = 0;
        LONG spaceBelow = 0;
        int lineSpacing = 609;
        LONG topStep = 32772;
        LONG bottomStep = 32772;
        bool operator==(const Sizes&) const = default;
    };
    // The sizes after the staff's measure of the next system of the line: the first one gives the spaces
    // and line spacing; the steps widen to cover every measure.
    static Sizes GrowSizes(Sizes sizes, const CMeasure& measure, bool first);
    // A staff of fewer lines gets the room of a five-line staff.
    static Sizes WidenSizesToFiveLines(Sizes sizes);
    const Sizes& GetSizes() const { return m_sizes; }
    // The sizes as WidenToFiveLines left them, before the line gave up any space.
    const Sizes& GetBuiltSizes() const { return m_builtSizes; }
    void AddMeasure(CMeasure* measure);
    void WidenToFiveLines();
    // Back to the row as it was built: its sizes, no records, no drawing geometry; it lays itself out
    // when next used.
    void ForgetLayout();

    CStaff* GetStaff() const { return m_staff; }
    CLayoutLine* GetLine() const { return m_line; }
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }
    bool IsOssia() const;
    // -1 without a staff.
    int GetStaffIndex() const;
    int GetMainStaffIndex() const;
    LONG GetSpaceAbove() const { return m_sizes.spaceAbove; }
    LONG GetSpaceBelow() const { return m_sizes.spaceBelow; }
    void SetSpaces(LONG above, LONG below);
    LONG GetTopStep() const { return m_sizes.topStep; }
    LONG GetBottomStep() const { return m_sizes.bottomStep; }
    // How many steps the lyrics stand under their usual line, clear of the marks under the notes.
    LONG GetLyricDrop() const { return m_lyricDrop; }
    LONG GetStaffHeight() const;
    // The first measure's staff position word; 0 without measures.
    std::uint32_t GetVerticalPosition() const;
    std::uint32_t GetGroupFlags() const { return m_groupFlags; }
    void SetGroupFlags(std::uint32_t flags) { m_groupFlags = flags; }

    // The measure under x (from the page, the row's left x subtracted) and x's offset in it; a point on
    // the boundary of two measures belongs to the right one. With clamp a point left of the row finds
    // the first measure and one right of it the last, at offsets outside the measure.
    bool FindMeasureAt(LONG x, CMeasure*& measure, LONG& offset, bool clamp) const;
    // The stretch of one ossia spanner in an ossia row: x from the row's left edge, bounds included.
    struct OssiaRange
    {
        LONG start = 0;
        LONG end = 0;
        std::uint32_t position = 0; // the spanner's vertical position word
        std::uint32_t id = 0;       // the spanner's id
    };
    // Rebuilt by each layout of an ossia row; empty for other rows.
    const std::vector<OssiaRange>& GetOssiaRanges() const { return m_ossiaRanges; }
    // The ossia spanner of the row's staff whose laid-out stretch holds x (x from the row's left edge):
    // the first such range; null when none does. Lays the row out first when it is not.
    CLongChunkData* FindOssiaAt(LONG x);
    // x's offset in the measure; false when the measure is not in the row.
    bool FindOffsetInMeasure(const CMeasure* measure, LONG x, LONG& offset) const;

    // The first vertical event of the row, measures scanned left to right.
    CMeasureChunk* FindFirstVerticalEvent() const;
    // The next element of the tag after the given one, continuing into the row's following measures;
    // null after the last measure.
    CMeasureChunk* FindNextChunk(const CMeasureChunk* after, std::uint32_t tag) const;

    // Lays the elements of every measure out into the row's hit areas, measure after measure at the
    // justified widths of their systems, smallest areas first, and marks the row laid out.
    void Layout();
    // The lyric areas alone laid out again (after a syllable changed): the other records stay. A row not
    // laid out is left to its next full layout.
    void LayoutLyrics();
    // Lays the row out when a change left it without its records; then its handles.
    void EnsureLaidOut();
    bool IsLaidOut() const { return m_laidOut; }
    bool HandlesPrepared() const { return m_handlesPrepared; }
    // Gives the hit areas back (all of them, or only the lyric ones) and forgets the layout.
    void ReleaseAreas(bool lyricsOnly);
    void ReleaseHandles();
    void ReleaseBoxes();
    // Every owner of an area of the row adds its edit handles.
    void PrepareHandles();

    // Adds a record of the pools to the row's lists; the record remembers the row.
    void AddArea(int index);
    void AddHandle(int index);
    void AddBox(int index);
    // Drop an index from the lists (the record leaves on its own release).
    void ForgetArea(int index, DWORD areaFlags);
    void ForgetHandle(int index);
    void ForgetBox(int index);
    // Gives every listed record back to its pool at once.
    void ReleaseAll();

    // The first area under (x, staff step), x from the page; ordinary areas before once-per-line ones,
    // bounds included, and only where the owner passes the filter.
    CLayoutArea* FindAreaAt(LONG x, LONG step, DWORD kindMask, UINT paletteId, DWORD extra) const;

    // Rectangle selection through the selection's band (document x, device y through the context): every
    // ordinary area that overlaps it and, when filtered, passes the filter; every measure whose box from
    // the bottom to the top line overlaps it. Nothing without a band.
    void SelectAreasInRect(CScoreSelection& selection, CScoreDrawContext& context, bool filtered, DWORD mode,
                           UINT tool, DWORD extra) const;
    void CollectMeasuresInRect(CScoreSelection& selection, CScoreDrawContext& context) const;

    // Drawing geometry, written when the row is drawn or measured.
    struct DrawGeometry
    {
        int sizePercent = 100;
        LONG leftX = 0;
        LONG rightX = 0;
        int middleY = 0;
    };
    // The row as the index-th of its line.
    void RegisterGeometry(CScoreDrawContext& context, int index);
    void UpdateGeometry(CScoreDrawContext& context);
    const DrawGeometry& GetDrawGeometry() const { return m_geometry; }
    // The colour state its areas are drawn with: 8 full strength, 128 black (printing without colours).
    static DWORD ColourFlags(const CLineStaff* row, const ILayoutCursor* cursor);
    // Staff lines of every measure at the systems' justified widths.
    void Draw(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD flags);
    void DrawAreas(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD flags);
    void DrawLineAreas(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD flags);
    void DrawLyrics(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD flags);
    void DrawHandles(CScoreDrawContext& context);

    // Velocity overlay: a bar per vertical event with notes, from the floor (the word seven steps below
    // the bottom line) up by 44 units per velocity step; velocity 128 reaches seven steps above the top.
    static constexpr LONG kVelocityFloor = 8386816;
    static constexpr LONG kVelocityCeiling = 8392448;
    static constexpr int kVelocityStep = 44;
    static constexpr std::uint32_t kOwnStaffBits = 0x08000000;
    static constexpr std::uint32_t kStaffSelectorBits = 0x2F000000;
    static LONG VelocityWord(std::int64_t velocity);
    // The velocity a word of the graph stands for: 0..127.
    static int VelocityOfWord(std::int64_t word);
    // The velocity at offset along a span from start to end; a span without length keeps the start.
    static int InterpolateVelocity(int start, int end, std::int64_t offset, std::int64_t span);
    // Boxes of the vertical events with notes, at each event's left edge, once per layout.
    void BuildEventBoxes();
    bool EventBoxesBuilt() const { return m_eventBoxesBuilt; }
    // The bar height of each vertical event with notes by area index: its own velocity, or inside a
    // crescendo or hairpin the velocity the spanner gives it there.
    std::map<int, LONG> CollectVelocityBars();
    void DrawVelocityBars(CScoreDrawContext& context);
    // Sets the velocity of each event under the line dragged from (x1, y1) to (x2, y2); true when any
    // changed.
    bool DragVelocities(CUndoTransaction* transaction, LONG x1, LONG y1, LONG x2, LONG y2);

    // Tempo overlay: a curve at 33 units per beat per minute, tempo 30 at the floor.
    static constexpr LONG kTempoBase = 8385826;
    static constexpr int kTempoStep = 33;
    static constexpr int kDefaultTempo = 120;
    static LONG TempoWord(std::int64_t tempo);
    static int TempoOfWord(std::int64_t word);
    // Where a point of time lies between two columns (x, time); columns of equal x or time give the
    // first one.
    static std::int64_t InterpolateTime(std::int64_t x, std::int64_t xLeft, std::int64_t tLeft,
                                        std::int64_t xRight, std::int64_t tRight);
    static std::int64_t InterpolateX(std::int64_t time, std::int64_t xLeft, std::int64_t tLeft,
                                     std::int64_t xRight, std::int64_t tRight);
    // The points of the line's accelerandos and tempo marks in x order (boxes of the box pool), once.
    void BuildTempoPoints();
    const std::vector<int>& GetTempoPoints() const { return m_tempoPoints; }
    CLayoutBoxPool* GetBoxPool() const { return m_boxPool; }
    void DrawTempoCurve(CScoreDrawContext& context, const DrawGeometry& geometry, const CSystem* firstSystem);
    // Deletes the tempo marks with x1 < x <= x2; true when any went (the points are built again).
    bool DeleteTempoMarksIn(CUndoTransaction* transaction, LONG x1, LONG x2);
    // x of a measure's left edge in the row; false when the measure is not in it.
    bool MeasureLeft(const CMeasure* measure, LONG& left) const;
    // The x in this row of the time that x has in another row of the same line.
    LONG MapXFrom(const CLineStaff& other, LONG x) const;

    CHitAreaPool* GetAreaPool() const { return m_areaPool; }
    CLayoutNodePool* GetNodePool() const { return m_nodePool; }
    const std::vector<int>& GetAreas() const { return m_areas; }
    const std::vector<int>& GetLineAreas() const { return m_lineAreas; }
    const std::vector<int>& GetLyricAreas() const { return m_lyricAreas; }
    const std::vector<int>& GetHandles() const { return m_handles; }
    const std::vector<int>& GetBoxes() const { return m_boxes; }
    LONG GetLeft() const { return m_left; }
    void SetLeft(LONG left) { m_left = left; }
    int GetLineSpacing() const { return m_sizes.lineSpacing; }
    void SetLineSpacing(int spacing) { m_sizes.lineSpacing = spacing < 1 ? 1 : spacing; }

private:
    std::vector<int>& AreaListFor(DWORD areaFlags);
    // Whether the row holds records or flags of a layout that ReleaseAll would clear.
    bool holdsLayout() const;
    // Called wherever the row takes a record or raises a flag that ReleaseAll clears.
    void noteHolding();
    // An ossia row keeps the areas of its ossia pieces and of what meets their stretches; the rest goes.
    void ClipToOssiaRanges();
    void InsertTempoPoint(CChunk* owner, LONG x, LONG y);
    // The vertical-event columns of the row's k-th measure as (left x, time) in x order.
    std::vector<std::pair<LONG, std::int64_t>> ColumnsOf(size_t k) const;

    std::vector<CMeasure*> m_measures;
    CHitAreaPool* m_areaPool;
    CLayoutNodePool* m_nodePool;
    CLayoutBoxPool* m_boxPool;
    CStaff* m_staff;
    CLayoutLine* m_line;
    Sizes m_sizes;
    Sizes m_builtSizes;
    LONG m_left = 0;
    std::uint32_t m_groupFlags = 1;
    DrawGeometry m_geometry;
    bool m_laidOut = false;
    LONG m_lyricDrop = 0;
    bool m_handlesPrepared = false;
    std::vector<int> m_areas;
    std::vector<int> m_lineAreas;
    std::vector<int> m_lyricAreas;
    std::vector<int> m_handles;
    std::vector<int> m_boxes;
    std::vector<int> m_tempoPoints;
    std::vector<OssiaRange> m_ossiaRanges;
    bool m_eventBoxesBuilt = false;
    bool m_tempoPointsBuilt = false;
};
