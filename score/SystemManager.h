#pragma once
// CSystemManager: the grid of a part. It owns the systems (measure columns) and the staves (rows through
// all systems), keeps every system's and every staff's measure slots in step, links the barlines that
// neighbouring systems share, and numbers the bars.

#include "platform/core/Types.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class CBarlineChunk;
class CLayoutLine;
class CLayoutPage;
class CLongChunkData;
class CMidiInstrument;
class CMeasure;
class CPageTemplateSet;
class CPart;
class CScoreDrawContext;
class CScoreObjectList;
class CScoreWriteStream;
class CStaff;
class CSystem;
class CUndoTransaction;
class IProgressSink;
class IPropertiesOwner;

class CSystemManager
{
public:
    static constexpr int kNotFound = 0x7FFFFFFF;
    static constexpr LONG kEmptyPartWidth = 100;
    static constexpr UINT kFirstBarNumberSetting = 8242;

    // New objects take their ids from the counter (pre-incremented); without one the grid counts alone.
    explicit CSystemManager(std::uint32_t* idCounter = nullptr);
    CSystemManager(const CSystemManager&) = delete;
    CSystemManager& operator=(const CSystemManager&) = delete;
    // Systems go first: their measures leave the staves' rows before the staves are destroyed.
    ~CSystemManager();

    void SetIdCounter(std::uint32_t* counter) { m_counter = counter ? counter : &m_ownCounter; }
    std::uint32_t* GetIdCounter() const;
    std::uint32_t NewId();
    // An id for an element that another makes as it attaches (its copies standing in other staves): from
    // the counter of the transaction open on this thread when it edits this grid's document, which may
    // differ from the grid's (a score built without a document), else from the grid's.
    std::uint32_t NewIdDuringEdit();

    // A new part's grid: one staff and one system of width 100 with new ids.
    void InitEmpty();
    // One staff and one system of the default width under the given ids.
    void InitWithIds(std::uint32_t staffId, std::uint32_t systemId, std::uint32_t measureId,
                     std::uint32_t startBarlineId, std::uint32_t endBarlineId);

    int GetSystemCount() const { return static_cast<int>(m_systems.size()); }
    CSystem* GetSystem(int index) const;
    CSystem* GetFirstSystem() const { return GetSystem(0); }
    CSystem* GetLastSystem() const { return GetSystem(GetSystemCount() - 1); }
    int IndexOfSystem(const CSystem* system) const;
    int GetStaffCount() const { return static_cast<int>(m_staves.size()); }
    CStaff* GetStaff(int index) const;
    CStaff* FindStaffById(std::uint32_t id) const;
    // Spanner data of any staff.
    CLongChunkData* FindSpannerById(std::uint32_t id) const;
    // By an index of ids (the first in column order when a damaged file repeats one), so that building a
    // grid of N columns does not take N searches over the grid.
    CSystem* FindSystemById(std::uint32_t id) const;
    CMeasure* FindMeasureById(std::uint32_t id) const;
    // The systems keep the index: a measure put into or taken out of a slot of a system of this grid, and
    // slots changed wholesale (the index is built again when next asked).
    void OnMeasurePlaced(const CSystem* system, CMeasure* measure);
    void OnMeasureTaken(const CMeasure* measure);
    void InvalidateIdIndex() { m_idIndexValid = false; }
    CBarlineChunk* FindBarlineById(std::uint32_t id) const;
    // The index among all staves, or kNotFound.
    int IndexOfStaff(const CStaff* staff) const;
    int GetMainStaffCount() const;
    // The n-th staff that is not an ossia staff.
    CStaff* GetMainStaff(int n) const;
    // The index among the staves that are not ossia staves, or kNotFound.
    int MainIndexOfStaff(const CStaff* staff) const;

    // Bars: the number of the first system's start barline and of the last one's end barline.
    std::int32_t GetFirstBarNumber() const;
    std::int32_t GetLastBarNumber() const;
    // The system where bar n lies (inside a multi-measure rest: the system of the rest); null outside.
    CSystem* FindSystemByBarNumber(std::int32_t n) const;
    // All systems' widths and the first system's parameters 1 and 2.
    LONG GetTotalWidth() const;
    // Breaks the systems into lines and the lines into new pages, one template of the set per page. A
    // line closes when the next system's chain does not fit its width, unless the barline between them
    // may not break, or when the next system starts a new page. In the single-line view one page is as
    // wide as all systems and as tall as its one line. Needs the part's score for its layout pools.
    void LayoutPages(std::vector<std::unique_ptr<CLayoutPage>>& pages, CPageTemplateSet& templates,
                     bool singleLine);
    // After an edit inside the measures of one line's systems that left their barlines alone, on the
    // pages LayoutPages made: when the line would be built again with the same staves, systems, layout
    // parameters, rows and row sizes, and every line break around it still falls where it fell, no line
    // moves, so the line alone is justified and its systems placed again (CLayoutLine::RelayoutInPlace)
    // and every row of the pages lays itself out anew when next used, as after LayoutPages. False, with
    // nothing done, when the pages must be laid out again.
    bool RelayoutLine(const std::vector<std::unique_ptr<CLayoutPage>>& pages, CLayoutLine& line,
                      bool singleLine);
    // Moves the other grid's systems behind this grid's. Rows are paired from the last upward (atEnd)
    // or from the first downward; two rows pair when they are of the same ossia, percussion and
    // tablature kind, and a row that does not pair gets a new partner row in the other grid (this
    // grid's first), filled with new measures. The other grid keeps its rows, empty, and no systems.
    void AppendPart(CSystemManager& other, bool atEnd);

    // Without undo: the other grid's columns come in at the index, its row k into this grid's row
    // rows[k] when those exist with its kind, else plain rows top-down and an ossia row beside its own
    // plain row (left out where none). With insert every column is new; otherwise columns that
    // exist take the pasted contents in (emptied first with replace) and new ones follow past the last. A
    // time signature that changes in the pasted columns comes with them, and the column after them keeps
    // the one it had. The other grid is left with empty slots. Returns the index of the first pasted
    // column.
    int PasteColumns(CSystemManager& other, int index, bool insert, bool replace,
                     const std::vector<int>& rows = {});
    // Without undo: the other grid's contents go into the measures from the column and row given (rows
    // paired as above, the given row first), at the offset (32768 a measure) running on into the columns
    // after; what runs past the last column is left out. With replace the covered range is emptied first.
    void PasteAtOffset(CSystemManager& other, int systemIndex, int staffIndex, std::int32_t offset, bool replace);

    // Grid changes without undo (the undo operations, loading, recognition, import).
    // A new column with the id at the index (appended past the end) with empty measure slots and a new
    // barline of the id: with side set on its left, else on its right (at index 0 always on its left;
    // before a first column without a start barline, between the two, the new first left without one).
    CSystem* InsertSystem(std::uint32_t systemId, std::uint32_t barlineId, int index, bool side);
    // Takes the column out of the grid. With dropStart its start barline goes and its end barline stays
    // between the neighbours; without, the other way round. A barline that goes goes into released
    // (whose holder owns it), or is destroyed without a list. The system, with whatever measures it still
    // holds, belongs to the caller from then on.
    [[nodiscard]] std::unique_ptr<CSystem> RemoveSystem(CSystem* system, bool dropStart, CScoreObjectList* released);
    // The barline RemoveSystem takes with the column: a first column without a start barline takes its
    // end barline even with dropStart, so that the next column is left without one as the grid was.
    CBarlineChunk* BarlineRemovedWith(const CSystem& system, bool dropStart) const;
    // A new column with a new id, filled with new measures, with barlines of the kind: the previous
    // column's end barline is its start, a new end barline the next one's start.
    CSystem* InsertColumn(int index, LONG width, std::int32_t barlineKind);
    // A new row (a new id for 0) with an empty slot in every column.
    CStaff* InsertStaff(std::uint32_t staffId, std::int32_t ossiaKind, int index);
    // Destroys the row with whatever measures are still in it.
    void RemoveStaff(CStaff* staff);
    // A staff put in whole (its measures in place) gets its MIDI track when the part has a twin.
    void TwinNewStaff(CStaff* staff);

    // Grid changes through the transaction: operations when it keeps undo (and the grid has a part to
    // find them again), else the changes themselves. New ids come from the transaction.
    // A new column with a new measure in every row.
    CSystem* CreateSystem(CUndoTransaction* transaction, int index, bool side);
    // A new row (the index clamped) of the ossia kind (0 a regular staff) with a new measure in every column.
    // With a base staff each new measure takes the size, lines and place of the base's measure in its
    // column (scaled between regular and ossia sizes), and the first one the clef that starts the base.
    CStaff* CreateStaff(CUndoTransaction* transaction, int index, std::int32_t ossiaKind = 0,
                        const CStaff* base = nullptr);
    // A new measure in every column that has none in the row.
    void CreateMissingMeasures(int staffIndex, CUndoTransaction* transaction);
    // A new measure in an empty cell; null when the cell is not empty.
    CMeasure* CreateMeasure(int systemIndex, int staffIndex, CUndoTransaction* transaction);
    // Takes the row out and destroys it with its measures and spanners; undo brings all of it back.
    void DeleteStaff(CUndoTransaction* transaction, CStaff* staff);

    // Back to one row and one column: rows and then columns are deleted from the last.
    void DeleteAll(CUndoTransaction* transaction);
    // Every column deletes its selected elements; a column left with no shown measure goes, but the last
    // one: then the grid is emptied instead. The first column rebuilds its vertical events after.
    void DeleteSelectionAndEmptyColumns(CUndoTransaction* transaction);
    // Every ossia staff whose measures hold no music goes.
    void DeleteEmptyOssiaStaves(CUndoTransaction* transaction);
    // Two regular staves make one bracket group (an ossia staff after the first joins it).
    void SetTwoStaffBracket(CUndoTransaction* transaction);

    // Takes ownership of a made column or row and places it at the index (appending when past the end);
    // the loader links their contents itself.
    void InsertSystem(int index, CSystem* system);
    void InsertStaff(int index, CStaff* staff);
    // Hands the staff back to the caller and closes its row in every system; measures still in the row
    // are deleted with it.
    CStaff* TakeStaff(const CStaff* staff);
    // Index words of systems and staves, then the bar numbers.
    void Renumber();
    // The first system's start barline takes the first bar number of the document; each end barline the
    // number after its system's bars.
    void RenumberMeasures();
    // After loading: a column without a time signature joins the one of the column before it.
    void ShareTimeSignatures();
    // After loading and pasting: every row rebuilds its chain of key signatures, then its clef links.
    void RelinkStaffSignatures();
    // Every column times its events (after loading: times are not stored).
    void ComputeEventTimes();
    void MeasureTexts(CScoreDrawContext& context);
    // Every column's text style changes (CSystem's of the same name), in column order.
    void ResetTextStyle(std::uint16_t style, CUndoTransaction* transaction);
    void SetTextStyle(std::uint16_t style, CUndoTransaction* transaction);
    void RemapTextStyles(CUndoTransaction* transaction, const std::map<std::uint16_t, std::uint16_t>& styles);
    // The selection mark goes to every column and row; any of them marked marks the grid (all are asked).
    void SetShownSelected(BOOL shown);
    BOOL UpdateShownSelected();
    // The id of the part the grid belongs to, which staff records name.
    std::uint32_t GetPartId() const { return m_partId; }
    void SetPartId(std::uint32_t id) { m_partId = id; }
    // The part that owns the grid; null for a grid on its own.
    CPart* GetPart() const { return m_part; }
    // The preferences of the document that holds the part; null outside a document.
    const IPropertiesOwner* GetDocumentPreferences() const;
    // The clean-up of a recognized grid, without undo: percussion and tablature staves are told by their
    // line counts, spanners rebuilt, time signatures shared, clef links and vertical events renewed,
    // alternative endings numbered, tablature staves linked. One progress step per staff.
    void FinishRecognizedPart(CUndoTransaction* transaction, IProgressSink* progress);
    // Beamed groups of three equal notes become triplets where that makes an overlong voice fit its measure.
    void MarkMissedTriplets(CUndoTransaction* transaction, CMeasure& measure);
    // A voice that runs past its measure by exactly what one dot, or a whole rest read for a half rest, is
    // worth loses it; nothing changes where more than one element could give the excess back.
    void FitOverlongVoices(CUndoTransaction* transaction, CMeasure& measure);
    // Recognized alternative endings (mask 255) numbered from left to right.
    void NumberRecognizedEndings();
    // Columns of a recognised part that hold only signatures or clefs join a neighbour.
    void MergeSignatureOnlyColumns(CUndoTransaction* transaction);
    // Every tablature staff's notes refresh their pitches; then each tablature staff under a staff that
    // is neither tablature nor percussion takes that staff's grouping (CTablatureAligner). Without undo.
    void LinkTablatureStaves(CUndoTransaction* transaction);
    // The tablature step of finishing a recognised part: LinkTablatureStaves in a transaction of its own
    // that records nothing, its ids from the grid's counter.
    void AlignTablatureStaves();

    // The voice instruments of the first staves, four a staff (null where a voice has none, and past the
    // last staff), kept across a change of the grid; FillMissingVoices then gives every voice of those
    // staves whose entry is null an instrument of its own.
    static constexpr int kVoiceTableStaves = 100;
    using VoiceTable = std::array<std::array<const CMidiInstrument*, 4>, kVoiceTableStaves>;
    void GetVoiceTable(VoiceTable& table) const;
    void FillMissingVoices(CUndoTransaction* transaction, const VoiceTable& table);
    // Which voices of the first staves show (by staff index, ossia staves counted), four a staff. A voice
    // shows unless it has elements and every one of them is hidden; past the last staff nothing shows.
    using VoiceFlags = std::array<std::array<bool, 4>, kVoiceTableStaves>;
    void GetVoiceVisibility(VoiceFlags& shown) const;
    // Every voice of those staves whose flag is clear is hidden in all the staff's measures; a voice is
    // never shown here.
    void HideVoices(CUndoTransaction* transaction, const VoiceFlags& shown);
    // Pans a piano's two staves apart: a pan controller for each voice at the start of each staff, the
    // upper to the left, the lower to the right; one undo step "Change controller value" for each staff.
    void SetPianoPan(CUndoTransaction* transaction, CStaff* upper, CStaff* lower);
    // Every staff's pedal marks and steps re-link their visiting copies.
    void RefreshPedals();
    void SetPart(CPart* part) { m_part = part; }

    // Every system, then each system's end barline, then every staff, then the first start barline, each
    // with its contents.
    void AppendToList(CScoreObjectList& list);
    // The records that follow a part's: every staff's, the first start barline's, then each system's
    // followed by its end barline's. False when the stream refused a record.
    bool WriteRecords(CScoreWriteStream& stream) const;

private:
    std::int32_t GetFirstBarNumberSetting() const;
    bool RecordsUndo(const CUndoTransaction* transaction) const;
    std::uint32_t NewId(CUndoTransaction* transaction);
    CBarlineChunk* NewBarline(std::uint32_t id, std::int32_t kind);
    // A new column owned at the index (within range), with an empty measure in every row; no barlines yet.
    CSystem* PlaceNewSystem(int index, std::uint32_t id);
    // The id index: built from the columns in order; a column and its measures entered or taken out.
    void buildIdIndex() const;
    // Each staff with its grouping flags, what the rows of a layout depend on beyond their measures.
    std::vector<std::pair<const CStaff*, std::uint32_t>> stavesForLayout() const;
    // Whether a line of the used width, filled on a page of the available width, takes system k + 1 too:
    // not when that system starts a new line (but in the single-line view), always when the barline
    // before it may not break, else when its chain of unbreakable systems fits.
    bool lineTakesNext(LONG usedWidth, int k, LONG available, bool singleLine) const;
    // Whether, with the systems' widths as they are now, the line still takes each of its systems on the
    // page it was filled on and closes after its last, and the line before it still closes before it.
    bool keepsBreaksAround(const CLayoutLine& line) const;
    // Whether the line's systems are still this grid's, one after another: an edit that took a system
    // out or put one in leaves the line to a full layout.
    bool holdsSystemsOf(const CLayoutLine& line) const;
    bool holdsSystemAtItsIndex(const CSystem* system) const;
    void indexSystem(CSystem* system);
    void unindexSystem(const CSystem* system);

    std::vector<std::unique_ptr<CSystem>> m_systems;
    mutable std::unordered_map<std::uint32_t, CSystem*> m_systemsById;
    mutable std::unordered_map<std::uint32_t, CMeasure*> m_measuresById;
    mutable bool m_idIndexValid = false;
    // A damaged file named one id twice: taking a measure out cannot tell what the id finds then.
    mutable bool m_idIndexHasRepeats = false;
    std::vector<std::unique_ptr<CStaff>> m_staves;
    // Each staff with its grouping flags when the pages were last laid out.
    std::vector<std::pair<const CStaff*, std::uint32_t>> m_stavesOfLastLayout;
    std::uint32_t m_partId = 0;
    CPart* m_part = nullptr;
    std::uint32_t m_ownCounter = 0;
    std::uint32_t* m_counter = &m_ownCounter;
};
