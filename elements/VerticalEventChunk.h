#pragma once
// CVerticalEventChunk: one column of a measure, where the stems, tablature stems or rests of up to four
// voices start together. It owns the elements of its four voice slots and holds what belongs to the
// column as a whole: its time in the measure, the grace flag, the dynamics mark in force and the lyric
// syllables sung on it.

#include "elements/LyricEntry.h"
#include "elements/VeBaseChunk.h"
#include "platform/core/BlockPool.h"
#include "platform/core/RarelySet.h"

#include <array>
#include <cstdint>
#include <vector>

class CArpeggioChunk;
class CArticulationSet;
class CChunk;
class CNoteChunk;
class CPoint;
class CDurationChunk;
class CLayoutNodePool;
class CDynaSymbolChunk;
class CTempoChunkData;
class CVisitingVe;

class CVerticalEventChunk final : public CVeBaseChunk, public vl::PoolAllocated<CVerticalEventChunk>
{
public:
    static constexpr int kSlots = 4;
    // Voice element ids and the arpeggio id while reading.
    static constexpr int kLinkIds = kSlots + 1;
    // Line 0 of the lyrics hangs from this many staff steps below the row's bottom line, and further by the
    // row's lyric drop.
    static constexpr LONG kLyricDrop = 5;

    explicit CVerticalEventChunk(std::uint32_t id);
    // Leaves its tempo changes and deletes its voice elements.
    ~CVerticalEventChunk() override;

    // Body: the measure element's, grace flag, four voice element ids, arpeggio id, lyric entries. A
    // lyric entry that runs past the record marks the stream as damaged.
    void Read(CScoreReadStream& stream) override;
    // Takes a rest, stem or tablature stem into the slot whose id it names; an element that another
    // column already holds, or a second copy of one id, stays out.
    void ResolveLinks(CScoreObject* object) override;
    void ResetLinkLists() override;
    // Filled one id at a time by the reader of older files: the element of a voice slot (0-3) or, at 4,
    // the arpeggio.
    void SetPendingSlotId(int slot, std::uint32_t id);
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // The voice elements' records follow the event's (only copy-marked ones with markedOnly).
    bool WriteDependents(CScoreWriteStream& stream, bool markedOnly) override;
    // The voice elements, then the event.
    void AppendToList(CScoreObjectList& list) override;
    void AfterLoad() override;
    // The column has no symbol of its own (its voice elements draw through their own areas); through its
    // lyric area it draws its syllables, with hyphens and extender lines towards its neighbours.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // The column's area over the whole staff, grown over its voices, the areas of every shown voice
    // element and head, and a lyric area below the staff when the column has lyrics.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    // The lyric area alone (none without lyrics or on an ossia row), for a layout of the lyrics only.
    void CreateLyricArea(CHitAreaPool& pool, LONG dx, CLineStaff& row);
    // The position word from which the row's lyric line 0 hangs.
    static std::uint32_t LyricPositionWord(const CLineStaff& row);
    // The column's lyrics are measured with the score's lyric style.
    void MeasureTexts(CScoreDrawContext& context) override { MeasureLyrics(context); }
    bool HasContent() const override { return HasVoices(); }
    bool IsValid() const override { return HasVoices(); }
    // The copy mark (what a selection-only write takes) on the column and every voice element.
    BOOL SetShownSelected(BOOL shown) override;
    // Each voice element takes its mark from its selection; the column is marked when any of them is.
    BOOL UpdateShownSelected() override;
    // The column and its voice elements.
    void Deselect() override;
    bool IsSelectedIn(DWORD) const override { return IsVoiceSelected(0); }
    CChunk* FindChildById(std::uint32_t id) override;
    void SetPosition(std::uint32_t position) override;
    // Each voice element goes through its own delete first, so that undo brings the column back whole.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    // The selected voice elements, the arpeggio when selected, then the column itself when no slot is
    // left occupied.
    void DeleteSelected(CUndoTransaction* transaction);

    // Column editing.
    // Deletes every voice element without content (a stem without heads).
    void DeleteEmptyVoices(CUndoTransaction* transaction);
    // Every selected voice element moves by the steps (heads and rests alike, staves as given).
    void ShiftSelected(CUndoTransaction* transaction, int steps, int staves);
    // The copy mark of the voice elements in the listed slots (the others' cleared with clearOthers); the
    // column is marked when any of them was.
    void MarkVoicesForCopy(const int* slots, int count, bool clearOthers);
    // The selected voice elements and the arpeggio when selected; every voice element in slot order.
    void CollectSelected(std::vector<CChunk*>& list) const;
    void CollectVoices(std::vector<CDurationChunk*>& list) const;
    // One stem operation on the column's stems: the selected ones, or all.
    void ToggleSelectedHalfBeamDirections(CUndoTransaction* transaction);
    void ChangeSelectedArticulations(CUndoTransaction* transaction, const CArticulationSet& articulations);
    void SetSelectedHeadTypeForMatching(CUndoTransaction* transaction, const CNoteChunk* model,
                                        std::int32_t type);
    void SetHeadTypeForMatching(CUndoTransaction* transaction, const CNoteChunk* model, std::int32_t type);
    void SumHeadWidths(std::int64_t& sum, int& count) const;
    // The head nearest to the point over all stems (distance squared, 0x7FFFFFFF when none).
    CNoteChunk* FindNoteNearPoint(const CPoint& point, bool leftward, bool downward,
                                  std::int64_t& distance) const;
    // Every head of the column sounds at the velocity.
    void ChangeSoundingVelocity(CUndoTransaction* transaction, std::int32_t velocity);
    // The slot order that the voice arrangement proposes (nothing for none or the identity); with
    // withSpanners the tuplets, ties and slurs that begin at a moved element follow its slot, and every
    // beam follows its stems.
    void SetDefaultVoices(CUndoTransaction* transaction, bool withSpanners);
    // Each selected voice moves to a new column of its own between this column and its neighbours,
    // spread by voice number.
    void SplitVoices(CUndoTransaction* transaction);
    // The first two selected voice elements exchange their voice numbers; with equal numbers the one
    // with the smaller head-column shift takes number + 4.
    void SwapVoiceNumbers(CUndoTransaction* transaction);
    // Voice numbers 10, 11, ... by the left edge of the elements on the scanned page.
    void NumberVoicesByImagePosition();

    // Merging columns: together at most four voices and no beam shared between them.
    bool CanMergeWith(const CVerticalEventChunk& other) const;
    // This column's voices move to the other one slot by slot until it holds four; of two voices of one
    // number the incoming one moves up four (the held one when only it points up); a voice that shares a
    // beam with the other column stays. Returns how many moved.
    int MergeInto(CUndoTransaction* transaction, CVerticalEventChunk* other);
    // The same for the selected voices, each deselected and moved up four voice numbers.
    int MoveSelectedVoicesTo(CUndoTransaction* transaction, CVerticalEventChunk* other);
    // A column keeps a gap of 5/4 spacing unit to its neighbouring columns and clefs: false, with the
    // nearest allowed position (or the current one when that lies behind) in adjusted, beyond it.
    bool AdjustPosition(std::uint32_t position, std::uint32_t& adjusted) const override;
    // Which palette tools apply to the column (tempo changes, lyrics, notes and rests while a slot is
    // free; a grace column takes only eighth to thirty-second notes).
    bool PassesFilter(const CLayoutArea* area, DWORD flags, UINT command, DWORD mode) const override;
    // Its own staff's state, then the staves its heads reach get their visiting columns.
    void ApplyAccidentals(vl::AccidentalState& state) override;
    // Out of its measure: the visiting columns go (they are made again in the new place).
    bool DetachFromMeasure(CMeasure* measure, bool deleteIt, CScoreObjectList* removed) override;

    // Visiting columns, by the staff selector of a head's position word (above 0x200000, below 0x10000):
    // the one on that staff, made on demand in the measure of the same system there; null for the own
    // staff, another selector or when there is no such measure.
    CVisitingVe* GetVisitingVe(std::uint32_t direction) const;
    // A visiting column going away.
    void ForgetVisitingVe(const CVisitingVe* visitor);
    // The clef and the accidentals after the column on the staff of the selector; the own ones when the
    // staff has no visiting column.
    CClefChunk* GetClefForStaff(std::uint32_t direction) const;
    const vl::AccidentalState& GetAccidentalStateForStaff(std::uint32_t direction, bool before = false) const;

    // Voice slots.
    // Inline: the timing and pitch passes ask for every slot of every column.
    CDurationChunk* GetVoiceElement(int slot) const
    {
        return slot >= 0 && slot < kSlots ? m_slots[static_cast<size_t>(slot)] : nullptr;
    }
    int GetFreeVoiceSlot() const;
    bool IsVoiceSlotFree(int slot) const;
    bool HasVoices() const;
    // Occupied slots; with stemsOnly only those holding a stem.
    int CountVoices(bool stemsOnly) const;
    // The first occupied slot's element after the given element's slot (from the start for null).
    CDurationChunk* GetNextVoiceChunk(const CDurationChunk* element) const;
    // The occupied slots by voice number, ascending; equal numbers keep slot order. Returns the count.
    int GetVoiceSlotsByNumber(std::array<int, kSlots>& slots) const;
    bool HasTablatureStem() const;
    // Whether a voice element of the tag (any for 0) is selected.
    bool IsVoiceSelected(std::uint32_t tag) const;
    // Places the element into the slot (-1: the first free one). False, and the element not placed,
    // for an occupied slot, a full column or a slot outside 0..3.
    bool InsertVoiceElement(CDurationChunk* element, int slot);
    // Empties the slot that holds the element.
    void RemoveVoiceElement(CDurationChunk* element);
    // The element in slot moves to otherSlot (or, when that is taken, to a free slot), the element takes
    // slot. False, nothing changed, when the displaced element would have nowhere to go.
    bool PlaceVoiceElement(CDurationChunk* element, int slot, int otherSlot);
    // Slot i receives what was in slot order[i]; false, nothing changed, unless order is a permutation
    // of 0..3.
    bool ApplyVoiceOrder(const std::array<int, kSlots>& order);
    // Puts the voices in the slot order that matches the neighbouring event best (one undoable reorder,
    // nothing when the order stays).
    void RebuildVoices(CUndoTransaction* transaction);

    // Lengths (0 for an empty slot or column).
    std::int32_t GetVoiceLength(int slot, bool raw) const;
    std::int32_t GetMaxVoiceLength(bool raw) const;
    // In 1/256 staff steps: the largest top end (0 when empty), the smallest bottom end (0x7FFFFFFF).
    std::int32_t GetUpperExtent() const;
    std::int32_t GetLowerExtent() const;

    // The next or previous column: within the measure when sameMeasure, else along the staff.
    CVerticalEventChunk* GetNextVe(bool sameMeasure, bool skipGrace) const;
    CVerticalEventChunk* GetPrevVe(bool sameMeasure, bool skipGrace) const;

    // Time in the measure (a whole note is 172032; -1 for a grace column not timed yet) and the part of
    // it that preceding grace columns took from this one.
    std::int32_t GetTime() const { return m_time; }
    void SetTime(std::int32_t time) { m_time = time; }
    std::int32_t GetTimeCorrection() const { return m_timeCorrection; }
    void SetTimeCorrection(std::int32_t correction) { m_timeCorrection = correction; }

    BYTE GetGrace() const { return m_grace; }
    void SetGrace(BYTE grace) { m_grace = grace ? 1 : 0; }
    void ChangeGrace(CUndoTransaction* transaction, BYTE grace);

    CDynaSymbolChunk* GetDynamicSymbol() const { return m_dynamics; }
    // Both sides are kept: the mark lists the events that take their velocity from it.
    void SetDynamicSymbol(CDynaSymbolChunk* mark);
    // The arpeggio before the column, owned; the arpeggio keeps the back link.
    CArpeggioChunk* GetArpeggio() const { return m_arpeggio; }
    void SetArpeggio(CArpeggioChunk* arpeggio) { m_arpeggio = arpeggio; }
    void RefreshArpeggio() {}
    // Tempo changes over the event; both sides are kept in step here.
    void AddSpannerData(CTempoChunkData* data);
    void RemoveSpannerData(CTempoChunkData* data);
    const std::vector<CTempoChunkData*>& GetSpannerData() const { return m_rare.get().tempoChanges; }

    // Lyrics: entry i belongs to verse i.
    int GetLyricCount() const { return static_cast<int>(lyrics().size()); }
    // A default entry past the end.
    CLyricEntry GetLyric(int index) const;
    // Stores the entry; an empty entry past the end is not stored, and storing an empty entry trims the
    // empty entries at the end.
    void SetLyric(const CLyricEntry& entry, int index);
    // One group "Set lyric" holding the undoable change.
    void SetLyricEntry(CUndoTransaction* transaction, int index, const CLyricEntry& entry);
    // The syllable (text, separator) of verse index, as one "Set lyric" step. The simple way to put a
    // lyric on a column.
    void ChangeLyric(CUndoTransaction* transaction, int index, const CString& text, char separator);
    // An empty verse at index, the later ones moving down one (one "Set lyric" step). False, nothing
    // changed, for an index outside 0..254 or when the last verse would move past the stored count.
    bool InsertLyric(CUndoTransaction* transaction, int index);
    // Removes verse index, the later ones moving up one (one "Set lyric" step); nothing past the end.
    void DeleteLyric(CUndoTransaction* transaction, int index);
    // The measured width of entry index, 0 past the end.
    std::int32_t GetLyricWidth(int index) const;
    // Measures every entry with the lyric text style.
    void MeasureLyrics(CScoreDrawContext& context);
    // The lyric line handle of the row (kind 1, handle 8, at x 0 and the row's vertical position), taken
    // when any measure of the row has lyric lines; true when it was.
    bool BuildLyricLayout(CLayoutNodePool& pool, CLineStaff& row);
    int CountLyrics() const;
    void TrimLyrics();
    std::int32_t GetLyricIndexInEdit() const { return m_rare.get().lyricInEdit; }
    void SetLyricIndexInEdit(std::int32_t index);

    // The measure times its columns again after a change of the voices' lengths or places.
    void RetimeMeasure() const;
    // The measure's pitch pass again, after a change of what the column's heads carry.
    void RelayoutDependents() const;
    // After a tablature note changed its sounding pitch: the tablature notes refresh their pitches and the
    // measure's pitch pass runs again.
    void ArrangeTablature(CUndoTransaction* transaction);
    // To standard notation every tablature stem becomes a stem with a head per note at its pitch; to
    // tablature the stems of slots 0 and 1 become tablature stems with at most one note per string, placed
    // by the fret assigner, and the elements of slots 2 and 3 are deleted. Beams keep their elements.
    void ConvertTablature(CUndoTransaction* transaction, bool toTablature);
    // Moves colliding voices apart and stacks the heads' accidentals in columns (CVeCollisionLayout); the
    // column runs it whenever a voice comes, goes or changes its code, voice number, place or heads.
    void ArrangeVoices();

private:
    // Each out of its measure and deleted, its back link cleared first.
    void DestroyVisitors();
    static bool SharesBeamWith(const CDurationChunk* element, const CVerticalEventChunk& other);
    // Draws every verse but the one in edit between the neighbouring lyric areas of the row.
    void DrawLyrics(CScoreDrawContext& context, const CLayoutArea& area);
    void MeasureUnmeasuredLyrics(CScoreDrawContext& context);
    // Empties the element's slot without any follow-up (destruction, loading repairs).
    void ForgetVoiceElement(const CDurationChunk* element);
    bool HoldsVoiceElement(const CDurationChunk* element) const;
    friend class CDurationChunk;

    const std::vector<CLyricEntry>& lyrics() const { return m_rare.get().lyrics; }

    // First: it takes a byte of the base's tail padding.
    BYTE m_grace = 0;
    std::array<CDurationChunk*, kSlots> m_slots{};
    // The tempo changes and the lyrics, which most columns have none of.
    struct Rare
    {
        std::vector<CTempoChunkData*> tempoChanges;
        std::vector<CLyricEntry> lyrics;
        std::int32_t lyricInEdit = -1;
    };
    vl::RarelySet<Rare> m_rare;
    std::int32_t m_time = 0;
    std::int32_t m_timeCorrection = 0;
    CDynaSymbolChunk* m_dynamics = nullptr;
    CArpeggioChunk* m_arpeggio = nullptr;
    // Above and below; made when a head first asks, so kept as a cache of the other staves' state.
    mutable std::array<CVisitingVe*, 2> m_visitors{};
};
