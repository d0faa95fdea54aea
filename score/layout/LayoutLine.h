#pragma once
// CLayoutLine: a line of music, a run of consecutive systems spread over the width of its page, with one
// staff row per staff shown in it. It owns its rows and its staff boxes (one per regular staff of the
// part, from the score's pool) and keeps the layout parameters of its first system.

#include "platform/core/Geometry.h"
#include "score/SystemManager.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CBarlineChunk;
class CHitAreaPool;
class CLayoutBoxPool;
class CLayoutNodePool;
class CLayoutPage;
class CScoreDrawContext;
class ILayoutCursor;
class CLineStaff;
class CStaff;
class CStaffBox;
class CStaffBoxPool;
class CMeasure;
class CSystem;
class CUndoTransaction;

class CLayoutLine
{
public:
    // A system of the line with the offsets of its leading part (0..4) and trailing part (5..8).
    struct SystemEntry
    {
        CSystem* system = nullptr;
        std::array<std::int32_t, 9> offsets{};
    };
    static constexpr LONG kNoNamesOffset = -100;

    explicit CLayoutLine(CStaffBoxPool* staffBoxes);
    CLayoutLine(const CLayoutLine&) = delete;
    CLayoutLine& operator=(const CLayoutLine&) = delete;
    // Gives its staff boxes back and destroys its rows.
    ~CLayoutLine();

    // Appends the system; the first one gives the line its layout parameters. A staff counts as shown in
    // the line when its measure is shown in any system of it.
    void AddSystem(CSystem* system);
    // New rows, one per shown staff (the first regular staff when none is shown), with their group
    // flags; measures learn whether they have a row.
    void BuildRows(CHitAreaPool* areas, CLayoutNodePool* handles, CLayoutBoxPool* boxes);
    // One box per staff of the part, centred on its row or between its shown neighbours.
    void BuildStaffBoxes();
    // Whether the rows are as BuildRows made them: built, and no system added nor space given up since.
    bool HasRowsAsBuilt() const { return m_rowsAsBuilt; }
    // Whether this line of an earlier layout can take the place of the fresh one (the same systems, rows
    // not built): its rows are what building the fresh line's would make, from the same staves and
    // measures with the same sizes as built (a page may have taken space from them since), and its
    // layout parameters are the fresh line's; the systems' widths may have changed. The grid's staves
    // must be as they were when this line was built.
    bool CanReplace(const CLayoutLine& fresh) const;
    // This line as the fresh one it can replace would be before a page takes it: its widths, rows as
    // built (with their spaces back) and not laid out, no staff boxes, the measures marked with whether
    // they have a row.
    void TakePlaceOf(const CLayoutLine& fresh);
    // This line where it stands on a page of the content width, after an edit left it one that can
    // replace the fresh line: with the fresh line's widths, justified and its systems placed again, its
    // rows to lay themselves out anew when next used. Its height and staff boxes stay.
    void RelayoutInPlace(const CLayoutLine& fresh, LONG width);

    // Rows with their spaces, the top space and twice the inner margin; cached.
    LONG ComputeHeight();
    // The y on the page of the row's top line; -1 when the row is not in the line.
    LONG GetStaffRowY(const CLineStaff* row);

    // Horizontal sizes. Used width: the indents and the systems' nominal widths.
    LONG GetNominalWidth() const { return m_nominalWidth; }
    LONG GetUsedWidth() const { return m_leftIndent + m_rightIndent + m_nominalWidth; }
    LONG GetContentWidth() const { return m_contentWidth; }
    LONG GetLeftIndent() const { return m_leftIndent; }
    LONG GetRightIndent() const { return m_rightIndent; }
    LONG GetNamesOffset() const { return m_namesOffset; }
    LONG GetInnerMargin() const { return m_innerMargin; }
    LONG GetTopSpace() const { return m_topSpace; }
    // Every system's justified width in proportion to its nominal width, so that together they fill
    // the width less the indents.
    void Justify(LONG width);
    // Takes the excess height out of the rows' spaces in proportion, when they have that much.
    void ShrinkSpaces(LONG excess);
    // Room before position 0 and after the end of the systems for clefs, signatures and repeats.
    void PlaceLeadingParts();
    void PlaceTrailingParts();
    void PlaceSystems();
    // Places the systems again and sends every row back to the not-laid-out state; rows lay themselves
    // out when next used.
    void RelayoutRows();
    // Every row back to the not-laid-out state, the systems where they stand.
    void ReleaseRows();
    // A row took layout records or flags; until then ReleaseRows has nothing to give back. An edit
    // releases every line of the part, and most lines of a long score were never laid out.
    void NoteRowHoldsLayout() { m_rowsHoldLayout = true; }
    // Places the systems and lays every row out at once.
    void Relayout();
    // Every row is laid out with its handles: a change sends a row back to the not-laid-out state, so
    // Relayout would give the line as it stands. False for a line without rows.
    bool IsLaidOut() const;
    // Only the rows' lyric areas are laid out again; everything else keeps its place.
    void RelayoutLyrics();
    // The text sizes of the line's systems measured again.
    void MeasureTexts(CScoreDrawContext& context);

    // Edits of one staff in the line's systems, or with toEnd in every later system of the part too,
    // through the transaction. A staff index outside the systems changes nothing.
    void ShowStaff(CUndoTransaction* transaction, int staffIndex, bool toEnd);
    // Every measure of the staff there emptied of its elements and hidden.
    void ClearAndHideStaff(CUndoTransaction* transaction, int staffIndex, bool toEnd);
    // Which voices of the staves with a row here show in the line's systems, by staff index as the grid
    // gives them (nothing for the staves without a row).
    void GetVoiceVisibility(CSystemManager::VoiceFlags& shown) const;
    // Each voice of those staves whose flag is clear is hidden in the line's systems, or with toEnd from
    // the line's first system to the end of the part.
    void HideVoices(CUndoTransaction* transaction, const CSystemManager::VoiceFlags& shown, bool toEnd);
    // One undo step: the row's texts and tempo marks go to the nearest regular row below it (above it for
    // the last row) when both rows have as many measures; the top ossia staves directly above and the
    // bottom ossia staves directly below are cleared and hidden; each measure hands its own key signature
    // and start clef on to the staff's next measure and is cleared and hidden. A row not in the line
    // changes nothing.
    void DeleteStaffRow(CUndoTransaction* transaction, const CLineStaff* row);
    // The regular staff next to the row's, above or below it and past the ossia staves between: a
    // regular staff without a row in this line is shown again; otherwise a new staff goes next to the
    // row's, below a bottom ossia of the staff above it and above a top ossia of the staff below it.
    // An ossia staff (kind 1 above the row, 2 below it) goes next to the row; one of that kind already
    // there is reused when the line does not show it or its row has no ossia at x (from the row's left
    // edge). Earlier hidden measures of the staff take the size of its first shown one. Null when the row
    // is not in the line.
    CStaff* InsertStaffNear(CUndoTransaction* transaction, const CLineStaff* row, bool below,
                            std::int32_t kind = 0, LONG x = 0);
    // The spaces above and below and the line spacing of the row's staff.
    void SetStaffSizeParams(CUndoTransaction* transaction, int rowIndex, std::int32_t above,
                            std::int32_t below, std::int32_t spacing, bool toEnd);

    // Drawing: the rows go to the context after the line's top space; the staff boxes are built.
    void RegisterGeometry(CScoreDrawContext& context);
    void UpdateGeometry(CScoreDrawContext& context);
    // Brackets and braces, part names, every row with its areas and overlays, the barlines once.
    void Draw(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD flags);

    // Systems; null out of range.
    const std::vector<SystemEntry>& GetSystems() const { return m_systems; }
    int GetSystemCount() const { return static_cast<int>(m_systems.size()); }
    CSystem* GetSystemAt(int index) const;
    CSystem* GetFirstSystem() const { return GetSystemAt(0); }
    CSystem* GetLastSystem() const { return GetSystemAt(GetSystemCount() - 1); }
    bool IsStaffShown(int staffIndex) const;
    // The first system's start barline breaks the page.
    bool StartsWithPageBreak() const;

    // Rows, top to bottom; null or -1 when absent.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CLineStaff* GetRow(int index) const;
    CLineStaff* GetFirstStaffRow() const { return GetRow(0); }
    CLineStaff* GetLastStaffRow() const { return GetRow(GetRowCount() - 1); }
    // Rows of staves that are not ossia staves.
    CLineStaff* GetFirstRegularStaffRow() const { return GetRegularStaffRow(0); }
    CLineStaff* GetRegularStaffRow(int n) const;
    int CountRegularStaffRows() const;
    int IndexOfStaffRow(const CLineStaff* row) const;
    CLineStaff* FindRowOfStaff(const CStaff* staff) const;
    bool HasStaff(const CStaff* staff) const { return FindRowOfStaff(staff) != nullptr; }

    // Staff boxes of the regular staves, in staff order. A line registered for drawing builds them when
    // they are first asked for: registration runs over every line of the part on each edit, and the boxes
    // are a box per staff per line.
    const std::vector<int>& GetStaffBoxes();
    CStaffBox* GetStaffBox(int n);
    // The first box whose device rectangle holds the point.
    CStaffBox* FindStaffBoxAt(POINT point);

    // Place on the page; the page sets itself when it takes the line.
    CLayoutPage* GetPage() const { return m_page; }
    void SetPage(CLayoutPage* page) { m_page = page; }
    bool IsFirstOnPage() const;
    bool IsLastOnPage() const;
    bool IsFirstLineOfPart() const;
    // The line before, on this page or the last line of the page before.
    CLayoutLine* GetPreviousLine() const;
    LONG GetOffsetOnPage() const;
    LONG GetTop() const;

    // Undoable edits of the line's systems and rows, through the transaction given.
    // Each system's nominal width becomes what is shown: its justified width.
    void FixSystemWidths(CUndoTransaction* transaction);
    // Dragging the line's right end by delta scales every system by the content width's change.
    void ScaleSystemWidths(CUndoTransaction* transaction, LONG delta);
    // Every system but the first takes the source's measure sizes and its layout parameters.
    void CopyParamsFrom(CUndoTransaction* transaction, const CSystem* source);
    // From the system after the line, or the line's first system at the end of the part.
    void CopyParamsFromNext(CUndoTransaction* transaction);
    void SetLeftIndent(CUndoTransaction* transaction, std::int32_t value);
    void SetRightIndent(CUndoTransaction* transaction, std::int32_t value);
    // For the line's systems, or for every system from the line's first to the end of the part.
    void SetInnerMargin(CUndoTransaction* transaction, std::int32_t value, bool toEnd);
    void SetTopSpace(CUndoTransaction* transaction, std::int32_t value);
    void SetTopSpaceAll(CUndoTransaction* transaction, std::int32_t value);
    void SetNamesOffset(CUndoTransaction* transaction, std::int32_t value);
    // Starts a new line at the barline (from the barline's properties); false unless systems stand on
    // both sides of it.
    bool SplitAtBarline(CUndoTransaction* transaction, const CBarlineChunk* barline, LONG delta);
    // Space above, space below and staff line distance of one staff's measures in the line, or from the
    // line's first system to the end of the part.
    void SetStaffSpacing(CUndoTransaction* transaction, int staffIndex, std::int32_t above, std::int32_t below,
                         std::int32_t lineDistance, bool toEnd);
    // A size of every measure of the row; the other two stay.
    static void ChangeSpaceAbove(CUndoTransaction* transaction, const CLineStaff& row, std::int32_t value);
    static void ChangeSpaceBelow(CUndoTransaction* transaction, const CLineStaff& row, std::int32_t value);
    static void ChangeLineSpacing(CUndoTransaction* transaction, const CLineStaff& row, std::int32_t value);

private:
    CStaff* insertOssiaNear(CUndoTransaction* transaction, CSystemManager& grid, int i, bool below,
                            std::int32_t kind, LONG x);
    // Shows a regular staff's measures in the line when asked; earlier hidden measures take the size of
    // the first shown one.
    CStaff* finishInsertedStaff(CUndoTransaction* transaction, CStaff* staff, bool show);
    void DestroyRows();
    void ReleaseStaffBoxes();
    // The shown staves a build gives rows: those shown in a system of the line, or the main staff when
    // none is.
    std::vector<bool> rowStaves() const;
    // The staff of the row of staff index i.
    CStaff* rowStaff(int i) const;
    bool rowMatches(const CLineStaff& row, int i) const;
    // Marks the measures of the line's systems with whether their staff has a row.
    void markLaidOutMeasures() const;
    void ComputeGroupFlags();
    void ForEachMeasureOfStaff(int staffIndex, bool toEnd, const std::function<void(CMeasure&)>& visit) const;

    std::vector<std::unique_ptr<CLineStaff>> m_rows;
    std::vector<SystemEntry> m_systems;
    CLayoutPage* m_page = nullptr;
    CStaffBoxPool* m_staffBoxPool;
    std::vector<int> m_staffBoxes;
    bool m_staffBoxesOwed = false;
    LONG m_height = 0;
    LONG m_nominalWidth = 0;
    LONG m_contentWidth = 0;
    LONG m_leftIndent = 0;
    LONG m_rightIndent = 0;
    LONG m_namesOffset = kNoNamesOffset;
    LONG m_innerMargin = 0;
    LONG m_topSpace = 0;
    std::vector<bool> m_staffShown;
    bool m_rowsAsBuilt = false;
    bool m_rowsHoldLayout = false;
};
