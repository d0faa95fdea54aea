#pragma once
// CMeasure: the cell of the score grid where one staff crosses one system. It owns its elements, kept in
// position order (equal positions in entry order); knows the clefs and dynamics in force at its start and
// end and the key signature that governs it; and carries its layout parameters, visibility and where it
// was found on a scanned page.

#include "score/RecogRect.h"
#include "score/ScoreObject.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

class CScoreDrawContext;
class CLineStaff;
class CHitAreaPool;
class CArticulationSet;
class CClefChunk;
class CDurationChunk;
class CDynaSymbolChunk;
class CEventPitchProfile;
class CKeySignatureChunk;
class CLongChunkEnd;
class CMeasureChunk;
class CNoteChunk;
class CRestChunk;
class CScoreWriteStream;
class CTabulatureNoteChunk;
class CStaff;
class CSystem;
class CSystemManager;
class CTimeSignatureChunk;
class CUndoTransaction;
class CVerticalEventChunk;

class CMeasure final : public CScoreObject
{
public:
    static constexpr int kParamCount = 7;
    static constexpr std::int32_t kDefaultSpace = 2286;
    static constexpr std::int32_t kDefaultSpacing = 609;
    static constexpr std::uint32_t kDefaultStaffPosition = 0x087FF900;
    static constexpr std::int32_t kDefaultLines = 5;
    static constexpr std::int32_t kBottomLineBase = 0x8005; // bottom-line step = base - line count
    static constexpr std::uint32_t kWholeNote = 172032;
    static constexpr UINT kRepeatLastText = 44086;

    explicit CMeasure(std::uint32_t id);
    // Deletes its elements and leaves every clef, key signature and dynamics symbol that lists it.
    ~CMeasure() override;

    // Record body; the ids met become pending links: 0 system, 1 staff, 2 elements, 3 key signature.
    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject* object) override;
    void ResolveLinkAt(int list, size_t index, CScoreObject* object) override;
    // The finishing step of a load: the element list in position order.
    void AfterLoad() override;
    // Owned by the system that holds it.
    bool HasOwner() const override;
    // Appends the elements and the own key signature; the measure itself is appended by its container.
    void AppendToList(CScoreObjectList& list) override;
    // The record, then the element records and the own key signature's. With markedOnly only the own
    // start clef and the copy-marked elements go (a copied selection). False when the stream refused.
    bool WriteRecord(CScoreWriteStream& stream, bool markedOnly);

    // Pending links filled one at a time by the reader of older files.
    void SetPendingGrid(std::uint32_t staffId, std::uint32_t systemId);
    void AddPendingChunkId(std::uint32_t id);
    void SetPendingKeySignatureId(std::uint32_t id);

    // Grid.
    void AttachToGrid(CSystem* system, CStaff* staff);
    // Without undo: every element leaves and goes into removed (whose holder owns it) or is deleted; the
    // repeat-last flag is cleared; with hide the measure is hidden.
    void ClearDirect(CScoreObjectList* removed, bool hide);
    // Empties its slots in the system and the staff, then Destroy.
    void DetachFromGrid(CScoreObjectList* removed);
    // Takes the measure out of the grid: recorded as hiding then deleting it when undo is kept,
    // otherwise detached directly.
    void RemoveFromGrid(CUndoTransaction* transaction, bool undo);
    // Leaves its system (when the system holds it), its clefs and its key signature, then goes into
    // removed, whose holder owns it from then on, or deletes itself when no list is given.
    void Destroy(CScoreObjectList* removed);
    void SetSystem(CSystem* system, bool shown);
    void SetStaff(CStaff* staff) { m_staff = staff; }
    CSystem* GetSystem() const { return m_system; }
    CStaff* GetStaff() const { return m_staff; }
    // Where the staff's list last held the measure; the staff checks it before it searches.
    int GetStaffSlotHint() const { return m_staffSlotHint.load(std::memory_order_relaxed); }
    void SetStaffSlotHint(int slot) const { m_staffSlotHint.store(slot, std::memory_order_relaxed); }
    CSystemManager* GetSystemManager() const;
    int GetIndex() const;
    CMeasure* GetNextMeasure() const;
    CMeasure* GetPrevMeasure() const;
    CMeasure* GetMeasureBelow(bool skipNotLaidOut) const;
    CMeasure* GetMeasureAbove(bool skipNotLaidOut) const;
    // The time signature in force in its system; null without one.
    CTimeSignatureChunk* GetTimeSignature() const;
    // The time signature's length; a whole note without one.
    std::uint32_t GetMeasureLength() const;
    LONG GetSystemWidth() const;
    LONG GetSystemNominalWidth() const;
    LONG GetSystemLeftPart() const;
    LONG GetSystemInnerWidth() const;

    // Parameters 0..6: space above, space below, spacing unit, staff position word, line count,
    // bottom-line step, hidden-line mask. Other indices read 0 and write nothing.
    std::int32_t GetParam(int index) const;
    void SetParam(int index, std::int32_t value);
    // Two lines are drawn as three with the middle one hidden.
    void SetStaffLines(int count);
    int GetVisibleStaffLineCount() const;
    // MIDI pitch of a tablature string (0..5) and fret; -1 for a string outside the table.
    int GetTabPitch(int string, int fret) const;
    bool IsTablature() const;
    bool IsPercussion() const;
    bool IsOnOssiaStaff() const;
    int GetSpacingUnitPos() const;
    int GetInnerSpacingUnitPos() const;

    BOOL IsShown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown ? 1 : 0; }
    BOOL IsLaidOut() const { return m_laidOut; }
    void SetLaidOut(bool laidOut) { m_laidOut = laidOut ? 1 : 0; }
    BOOL IsRepeatLast() const { return m_repeatLast; }
    void SetRepeatLast(bool repeat) { m_repeatLast = repeat ? 1 : 0; }
    // The measure's second mark is the object's highlight flag.
    BOOL IsMarked() const { return IsHighlighted(); }
    void Mark() { Highlight(); }
    void Unmark() { Unhighlight(); }
    // Through undoable operations when the transaction keeps undo and the measure is in a part, else
    // directly.
    void ChangeVisibility(CUndoTransaction* transaction, bool hidden);

    // Drawing at the context's current x (the measure's left edge). The staff lines with the duration
    // error and selection marks (none for a negative mode), the repeat-previous sign and the count of a
    // multi-measure rest.
    void DrawStaffLines(CScoreDrawContext& context, int mode, bool fill) const;
    // Remembers x (from the row's left edge) as the origin of its last drawing.
    void Draw(CScoreDrawContext& context, LONG x, DWORD flags);
    LONG GetDrawnOrigin() const { return m_drawnOrigin; }
    // The area of the system's start or end barline at x in the row's once-per-line list (flags: 4 it
    // starts the line, 8 it ends it) and, for a repeat start at the start of a line, a second area at
    // repeatX. Hidden barlines get none unless the view shows hidden symbols.
    void AddBarlineHitAreas(CHitAreaPool& pool, bool end, LONG x, DWORD flags, CLineStaff& row, LONG repeatX,
                            bool showHidden) const;
    // The start clef, key and time signatures that a line shows before the measure's first position,
    // at the leading offsets of its system entry; inside a line only the clef change and the key and time
    // signatures that begin here.
    void LayoutLeadingItems(CHitAreaPool& pool, LONG x, const std::int32_t* offsets, bool lineStart,
                            CLineStaff& row) const;
    void ChangeRepeatLast(CUndoTransaction* transaction, bool repeat);
    void ChangeParam(CUndoTransaction* transaction, int index, std::int32_t value);
    void ChangeRecogRect(CUndoTransaction* transaction, const CRecogRect& area);
    const CRecogRect& GetRecogRect() const { return m_recogRect; }
    void SetRecogRect(const CRecogRect& area) { m_recogRect = area; }
    std::uint32_t GetLyricLineCount() const { return m_lyricLines; }

    // The element list (see the header comment for its order).
    // Takes the element through its own attach (which calls back); equal positions keep entry order.
    bool InsertChunk(CMeasureChunk* element);
    // The element's attach hands over an element of a file being loaded that names this measure as its
    // owner (CMeasureChunk::Join::kLoaded): it goes at the end of the list, which AfterLoad sorts.
    void InsertLoadedChunk(CMeasureChunk* element);
    // The undo of a deletion puts an element back where it stood among those of its position: the id of
    // the element after it at that position (0 for none), and the move in front of that one again.
    std::uint32_t GetFollowerId(const CMeasureChunk* element) const;
    void PlaceBefore(std::uint32_t id, std::uint32_t followerId);
    // Lets the element detach itself (which calls back), then drops it from the list, collects it in
    // removed when given and deletes it when asked.
    bool RemoveChunk(CMeasureChunk* element, bool deleteIt, CScoreObjectList* removed);
    void SortChunks();
    // Every element goes to the other measure; this list ends empty.
    void MoveAllChunksTo(CMeasure* other);
    const std::vector<CMeasureChunk*>& GetChunks() const { return m_chunks; }
    // Look-ups; a tag of 0 matches any element.
    CScoreObject* FindChunkById(std::uint32_t id) const;
    CMeasureChunk* FindFirstChunkByTag(std::uint32_t tag) const;
    CMeasureChunk* FindLastChunkByTag(std::uint32_t tag) const;
    // After the element, or from the start for null.
    CMeasureChunk* FindNextChunkByTag(const CMeasureChunk* after, std::uint32_t tag) const;
    // Before the element, or from the end for null.
    CMeasureChunk* FindPreviousChunkByTag(const CMeasureChunk* before, std::uint32_t tag) const;
    CMeasureChunk* FindFirstSelectedChunkByTag(std::uint32_t tag) const;
    CMeasureChunk* FindFirstNonClefChunkByTag(std::uint32_t tag) const;
    bool HasChunkWithTag(std::uint32_t tag) const;
    void CountChunkTags(std::map<std::uint32_t, int>& counts) const;
    // Nothing but clefs, MIDI meta events and spanner anchors or pieces.
    bool HoldsNoMusic() const;
    // Tablature: one pitch profile per vertical event, in list order, for the alignment with the staff
    // above (score/TablatureAligner).
    void CollectVoiceRecords(std::vector<std::unique_ptr<CEventPitchProfile>>& profiles) const;
    // Every column takes the form of the staff: tablature or standard notation.
    void ConvertForTablature(CUndoTransaction* transaction);

    // Event timing: the time of every vertical event from the lengths of the voices before it; half,
    // whole and breve rests (which stand for a whole measure) advance their voice by at most the time
    // signature's measure length. Then the used length, the system's used length, grace placement
    // (unless skipped), the MIDI twin is told, and CheckDuration, whose answer it returns.
    bool ComputeEventTimes(bool skipGrace = false);
    // Counts the lyric lines, then every element measures its texts and lyrics with the context.
    void MeasureTexts(CScoreDrawContext& context);
    // Grace columns are timed before the beat (taking time from the element before them in their voices)
    // or on the beat (taking time from the column after them); document setting 8320 says which first.
    void PlaceGraceEvents();
    // Sets the duration-error flag when the voices do not fill the measure; true when it is set.
    bool CheckDuration();
    // The latest voice end of the last timing.
    std::int32_t GetUsedLength() const { return m_usedLength; }
    BOOL HasDurationError() const { return m_durationError; }
    void SetDurationError(bool error) { m_durationError = error ? 1 : 0; }
    // The vertical events in list order.
    std::vector<CVerticalEventChunk*> GetVerticalEvents() const;

    // Time and position (0..32768 across the measure); 64-bit intermediates, truncated toward zero, 0
    // for a measure length below 1.
    std::int32_t PositionToDuration(std::uint32_t position) const;
    std::uint32_t DurationToPosition(std::int32_t time) const;
    // Between the events around the time: integer (TimeToPosition) or floating-point interpolation.
    std::uint32_t TimeToPosition(std::int32_t time) const;
    // The time at a position, between the events around it (the measure's start and end outside them).
    std::int32_t PositionToTime(std::uint32_t position) const;
    std::int32_t InterpolatePosition(std::int32_t time) const;

    // Event look-ups. Direction < 0 takes only events at or before the position, > 0 at or after it.
    CVerticalEventChunk* FindNearestVerticalEvent(std::uint32_t position, int direction) const;
    CVerticalEventChunk* FindVerticalEventAtTime(std::int32_t time, bool fromEnd) const;
    // At the time ceil(measure length x fraction).
    CVerticalEventChunk* FindVerticalEventAtFraction(double fraction, bool fromEnd) const;
    CVerticalEventChunk* FindVerticalEventAtPosition(std::uint32_t position, bool skipGrace, bool fromEnd) const;
    // The next (previous) non-grace event after (before) the element's event; the first (last) for null.
    CVerticalEventChunk* GetNextTimedVerticalEvent(const CDurationChunk* after) const;
    CVerticalEventChunk* GetPrevTimedVerticalEvent(const CDurationChunk* before) const;

    // Voices (slots 0..3; any other voice finds nothing).
    // The voice's element in the next (previous) event that has it, from the element's event or from the
    // measure's start (end) for null.
    CDurationChunk* FindNextVoiceElement(const CDurationChunk* element, int voice) const;
    CDurationChunk* FindPreviousVoiceElement(const CDurationChunk* element, int voice) const;
    // The next occupied slot of the element's event, else the first one of the next event.
    CDurationChunk* GetNextElementInVoiceOrder(const CDurationChunk* element) const;
    // The voice's elements in the nearest events before and after the element's own.
    void GetVoiceNeighbours(const CDurationChunk* element, int voice, CDurationChunk*& before,
                            CDurationChunk*& after) const;
    bool HasVoice(int voice) const;
    void GetUsedVoices(bool used[4]) const;
    // For the eye: held[v] when voice v has an element here, shown[v] when one of them is not hidden.
    void GetVoiceVisibility(bool held[4], bool shown[4]) const;
    int CountUsedVoices() const;
    // The least common multiple of every element's divisions of a quarter note (1 for an empty measure).
    std::int64_t GetSubdivision() const;
    // Subdivisions are capped here, so that damaged tuplet nests never run past 64 bits.
    static constexpr std::int64_t kSubdivisionLimit = std::int64_t(1) << 40;
    // The least common multiple of two subdivisions (each at least 1), capped at the limit.
    static std::int64_t CombineSubdivisions(std::int64_t a, std::int64_t b)
    {
        const std::int64_t step = b / std::gcd(a, b);
        return a > kSubdivisionLimit / step ? kSubdivisionLimit : std::min(a * step, kSubdivisionLimit);
    }
    // Voice rebuild: each main event puts its voices in the order that matches the event before it, then
    // each grace event from the last matches the event after it; unless graceOnly, and unless told not
    // to, the following measures of the staff are rebuilt too and the grace events of the measure before.
    // The system times its events again. Nothing on a tablature staff.
    void RebuildVerticalEvents(CUndoTransaction* transaction, bool graceOnly, bool noNeighbours)
    {
        rebuildVerticalEvents(transaction, graceOnly, noNeighbours, false);
    }
    // The same after an edit that only added elements to the measure: it took no tie from the next
    // measure, which is rebuilt only when an element of this one is tied past it.
    void RebuildVerticalEventsAfterAdding(CUndoTransaction* transaction)
    {
        rebuildVerticalEvents(transaction, false, false, true);
    }
    void RebuildVoices(CUndoTransaction* transaction) { RebuildVerticalEvents(transaction, false, true); }
    // Columns with a selected voice (or selected themselves).
    int CountSelectedVerticalEvents() const;
    // Each selected column takes over the voices of the selected columns right after it while it has room;
    // a column left empty goes.
    void MergeSelectedVerticalEvents(CUndoTransaction* transaction);
    // Each selected column of several voices gives its selected voices columns of their own; a column
    // left empty goes.
    void SplitSelectedVerticalEvents(CUndoTransaction* transaction);
    // In each column with two selected voices they exchange their voice numbers (the narrower one moves
    // behind when the numbers are equal).
    void SwapSelectedVoiceNumbers(CUndoTransaction* transaction);
    // Every column takes the voice order its voices propose, its spanners and beams following the slots.
    void SetDefaultVoices(CUndoTransaction* transaction);
    // Whether the measure, one of its elements or a voice of one of its columns is selected (a band
    // selects notes and rests without their column).
    bool HoldsSelection() const;
    // Notes and rests at a time, for MIDI conversion. The duration mask's highest set bit of 10..2 gives
    // the code (bit 10 breve .. bit 2 code 9; none: a quarter) and the set bits right below it the dots.
    // The column at ceil(measure length x fraction) is found or inserted; a fraction outside 0..1 or a
    // voice outside 0..3 gives null. A stem of the same code and dots in the slot takes the new head,
    // anything else there gives null.
    CNoteChunk* InsertNoteAt(CUndoTransaction* transaction, int midiPitch, double fraction, std::uint32_t mask,
                             int voice);
    // The same with a tablature stem and a tablature note that plays the MIDI key (an octave below its
    // tablature pitch) on a string that reaches it.
    CTabulatureNoteChunk* InsertTabNoteAt(CUndoTransaction* transaction, int midiPitch, double fraction,
                                          std::uint32_t mask, int voice);
    // Null when the slot is taken.
    CRestChunk* InsertRestAt(CUndoTransaction* transaction, double fraction, std::uint32_t mask, int voice);
    // A whole rest in the middle of the measure, voice 0.
    CRestChunk* InsertMeasureRest(CUndoTransaction* transaction);
    // The measure's own key signature takes the count (0..7) of the accidental kind (sharps 128, flats
    // 32; any other kind: no accidentals), inserted when missing; nothing is inserted when the key in
    // force is that key already. False when the change could not be made.
    bool ChangeKeySignature(CUndoTransaction* transaction, int count, std::uint8_t kind);
    // The clef of the whole measure becomes the kind: its own start clef changes (made when missing), the
    // changes inside it go, and a following measure that took its clef from here gets its own start clef
    // of the kind it had, so the music after the measure reads as before.
    bool SetClefRange(CUndoTransaction* transaction, std::int32_t kind);
    // Every column with no voice.
    void DeleteEmptyVerticalEvents(CUndoTransaction* transaction);
    // After recognition: a column whose notes stand on the page within a fraction (program setting 525:
    // none, 1/8, 1/4, 1/2, 3/4, else all) of the average gap after the column before takes over its voices
    // and its lyrics, when together they fit four slots and share no beam; the empty columns go, empty
    // lyric lines go and the measure is timed again. Nothing is merged on staves of more than five lines.
    void MergeCloseVerticalEvents(CUndoTransaction* transaction);
    // A measure that runs past its time signature read as one voice, and fits once its upward stems and rests
    // above the middle line take the first slot and the others the second, is set apart so. Nothing on staves
    // of more than five lines.
    void SeparateOverlongVoices(CUndoTransaction* transaction);
    // The average gap on the page between the scanned left edges of neighbouring non-grace columns;
    // parameter 2 when no two columns have scanned areas.
    std::int32_t GetAverageEventSpacing() const;
    // Pitch pass: each column takes the clef in force at its position, and the accidentals run through
    // the columns in order from the key signature's.
    void RecomputePitches();
    // Times the system's events again, then spaces this staff's events on the system's columns without
    // widening the system.
    void RespaceSystem(CUndoTransaction* transaction);

    // Whether a change made through the transaction is recorded for undo (the measure lies in a part's
    // grid) rather than applied directly.
    bool RecordsUndo(const CUndoTransaction* transaction) const;

    // Structural edits; each records its steps in the transaction when it keeps undo.
    // Splits at x of the system: what stands at or after the split position goes to the new measure, and
    // both sides are stretched to fill their measures. False, nothing changed, when x is not strictly
    // inside the inner width or there is no new measure.
    bool SplitAt(LONG x, CMeasure* newMeasure, CUndoTransaction* transaction);
    // Every element but spanner anchors (pedal steps included) is squeezed into from..to. False, nothing
    // changed, unless 0 <= from <= to <= 32768.
    bool RescalePositions(std::uint32_t from, std::uint32_t to, CUndoTransaction* transaction);
    // Takes in the following measure's elements, each side squeezed into the share of the two systems'
    // nominal widths unless keepPositions.
    bool MergeWithNext(CMeasure* following, CUndoTransaction* transaction, bool keepPositions);

    // Deletes every element through its own delete, clears the repeat-last flag and, with hide, hides
    // the measure. Without undo the elements go directly.
    void Clear(CUndoTransaction* transaction, bool hide);
    // One undo step: the measure emptied, shown and marked as repeating the last measure.
    void MakeRepeatLast(CUndoTransaction* transaction);
    // The measure leaves the grid, handing its own key signature and a clef change inside it on to the
    // next measure of the staff, so that the music after it reads as before.
    void Delete(CUndoTransaction* transaction);
    // Elements of the tag (any for 0) at positions from..to (bounded to the measure), optionally sparing
    // spanner anchors and pieces, or only those at position 0.
    void DeleteChunksInRange(CUndoTransaction* transaction, std::uint32_t tag, std::int32_t from, std::int32_t to,
                             bool keepSpanners, bool startOnly);
    void DeleteChunksByTag(CUndoTransaction* transaction, std::uint32_t tag, bool keepSpanners);
    // Every element whose tag is not listed; then the repeat-last flag is cleared.
    void DeleteChunksNotOfTags(CUndoTransaction* transaction, const std::vector<std::uint32_t>& tags);
    void DeleteVerticalEvents(CUndoTransaction* transaction);
    // A selected measure is cleared and hidden; otherwise the selected time signature of its system, the
    // selected parts of its columns and its other selected elements go.
    void DeleteSelected(CUndoTransaction* transaction);
    // Every column first drops its empty voices; then every element that fails its own validity test
    // (CChunk::IsValid) goes: a column left without voices, an anchor of no spanner (a spanner found
    // invalid goes whole).
    void PurgeInvalidChunks(CUndoTransaction* transaction);
    // Spanner anchors that stand before the first column (after the last) are brought next to the
    // measure's music, walking from the first element (the last) until a column is met; elements in
    // skip are passed over, and spanners deleted on the way add their data and anchors to it.
    void FixAnchorsAtStart(CUndoTransaction* transaction, std::vector<const CScoreObject*>& skip);
    void FixAnchorsAtEnd(CUndoTransaction* transaction, std::vector<const CScoreObject*>& skip);
    // One anchor: an end anchor goes right after the last column, a begin anchor right before the first;
    // in a measure without columns it moves into the previous (next) measure next to its music. A
    // spanner whose ends would cross, or whose ends both lie in a measure without columns, is deleted.
    void FixAnchor(CUndoTransaction* transaction, CLongChunkEnd* anchor,
                   std::vector<const CScoreObject*>& skip);
    // A system that stands for a multi-measure rest stands for one measure again.
    void ClearMultiRest(CUndoTransaction* transaction);
    // The element of the voice slot (0..3; others are ignored) in every column, and every column left
    // empty.
    void DeleteVoice(CUndoTransaction* transaction, int voice);
    // Every element of the voice (its heads, beams and ties go with it) hidden, through the transaction.
    void HideVoice(CUndoTransaction* transaction, int voice);
    // Texts, tempo marks and tempo symbols go to the other measure.
    void MoveTextsAndTempoTo(CUndoTransaction* transaction, CMeasure* measure);
    // Parameters 0..3 scaled between regular and ossia staves; unless layoutOnly also the line count and
    // bottom-line step; withVisibility also the shown flag and a set repeat-last flag.
    void CopyParamsTo(CMeasure* other, CUndoTransaction* transaction, bool withVisibility, bool layoutOnly);
    void ChangeSizeParams(CUndoTransaction* transaction, std::int32_t spaceAbove, std::int32_t spaceBelow,
                          std::int32_t spacing);
    void ScaleSizeParams(CUndoTransaction* transaction, std::int32_t percent);

    // Selection and copy marks.
    void ClearSelection();
    void ClearMarks();
    bool HasSelection(std::uint32_t tag) const;

    // Clefs, key signature and dynamics in force (links kept on both sides).
    CClefChunk* GetStartClef() const { return m_startClef; }
    CClefChunk* GetEndClef() const { return m_endClef; }
    void SetStartClef(CClefChunk* clef);
    void SetEndClef(CClefChunk* clef);
    // Starts from the clef handed on by the previous measure and returns the one in force at the end.
    CClefChunk* RelinkClefs(CClefChunk* startClef);
    CClefChunk* GetClefAt(std::uint32_t position) const;
    CClefChunk* GetOwnStartClef() const;
    // The room the start clef takes at a line start (unit: the staff space): none without a start clef, or
    // when the document shows clefs in the first system only and the clef in force belongs to an earlier
    // measure.
    LONG GetStartClefWidth(LONG unit) const;
    // The measure's own shown clef at position 0 when it changes the clef the previous measure ended in:
    // inside a line it stands small after the barline.
    CClefChunk* GetStartClefChange() const;
    // A clef at position 0 that repeats the clef in force goes; the end-clef link becomes the clef in force.
    void RemoveRedundantClefs(CUndoTransaction* transaction);
    // Without undo: a clef of the template's kind at position 0 with the id, now the start clef.
    CClefChunk* CreateStartClef(const CClefChunk& pattern, std::uint32_t id);
    CDynaSymbolChunk* GetStartDynamics() const { return m_startDynamics; }
    CDynaSymbolChunk* GetEndDynamics() const { return m_endDynamics; }
    void SetStartDynamics(CDynaSymbolChunk* symbol);
    void SetEndDynamics(CDynaSymbolChunk* symbol);
    CDynaSymbolChunk* RelinkDynamics(CDynaSymbolChunk* startSymbol);
    // Each vertical event takes the dynamics symbol in force at it, starting from the start dynamics.
    void ApplyDynamics();
    // The pedal marks and pedal steps of the measure re-link their visiting copies.
    void RefreshPedals();
    CKeySignatureChunk* GetKeySignature() const { return m_keySignature; }
    // Storing null forgets the link without telling the key signature (its own call-back).
    void SetKeySignature(CKeySignatureChunk* keySignature);
    bool HasOwnKeySignature() const;

    // Measure-wide element operations: each walks the element list in order and hands the work to the
    // elements concerned, passing the transaction on.
    // Every column arranges its voices and accidentals again.
    void RefreshStemGeometry();
    // The selected stems and rests move by steps and staves.
    void MoveSelectedVertically(CUndoTransaction* transaction, int steps, int staves);
    // A duration parameter (CDurationChunk::Param) of the rests and/or stems of every column.
    void ChangeDurationParam(CUndoTransaction* transaction, int index, std::int32_t value, bool rests,
                             bool stems);
    void ChangeSelectedVoiceNumbers(CUndoTransaction* transaction, std::int32_t number);
    void ToggleSelectedStemFlag(CUndoTransaction* transaction);
    void ChangeSelectedArticulations(CUndoTransaction* transaction, const CArticulationSet& articulations);
    // Every head of a column whose heads do not average the default velocity gets it; whether any did.
    bool ResetNoteValues(CUndoTransaction* transaction);
    // The velocities of the measure's heads spread away from (factor above 1) or toward (below 1) their
    // average by the factor, kept to 0..127; a negative or infinite factor changes nothing. Whether any
    // head changed.
    bool ScaleNoteVelocities(CUndoTransaction* transaction, double factor);

    // Marks of the measure (each through its own change). Tempo marks move toward the middle of the
    // measure's tempo range by the factor (0 <= factor < 1, else nothing), kept to 30..200 quarters a
    // minute; whether any mark changed.
    bool CompressTempos(CUndoTransaction* transaction, double factor);
    // The tempo marks that are not displayed (made from MIDI tempo events) go; whether any did.
    bool DeleteUnsetTempoMarks(CUndoTransaction* transaction);
    // Every dynamics symbol (tempo word) of the kind takes the volume (tempo).
    void ChangeDynamicsVolume(CUndoTransaction* transaction, std::int32_t volume, std::int32_t kind);
    void ChangeTempoSymbols(CUndoTransaction* transaction, std::int32_t tempo, std::int32_t kind);
    // Every column's arpeggio takes the spread.
    void ChangeArpeggios(CUndoTransaction* transaction, std::int32_t value);
    // Text styles of the text elements: those in the style fall back to style 0; the selected ones take
    // the style; those whose style the map holds take the mapped one.
    void ResetTextStyle(CUndoTransaction* transaction, std::uint16_t style);
    void SetSelectedTextStyle(CUndoTransaction* transaction, std::uint16_t style);
    void RemapTextStyles(CUndoTransaction* transaction, const std::map<std::uint16_t, std::uint16_t>& styles);

    // Beams. Rebuilding drops the beams left with fewer than two stems, then beams automatically.
    void RebuildBeams(CUndoTransaction* transaction);
    void DeleteDegenerateBeams(CUndoTransaction* transaction);
    // Each voice slot's stems of the columns that are not grace columns, beamed by BeamVoice.
    void AutoBeam(CUndoTransaction* transaction);
    // The stems of one voice grouped by the beat groups of the time signature (4/4 without one); each run
    // in one group goes to BeamGroup.
    void BeamVoice(CUndoTransaction* transaction, const std::vector<CDurationChunk*>& stems);
    // Beams each run of unbeamed eighths and shorter; a quarter or longer ends a run, a stem already in a
    // beam is passed over.
    void BeamGroup(CUndoTransaction* transaction, const std::vector<CDurationChunk*>& stems);
    // Beams this measure's stems as the other measure's beams group the same voice and times.
    void CopyBeamsFrom(CUndoTransaction* transaction, const CMeasure& other);

    // Ties that reach into the measure: the measure of the staff at the smallest system index of a tie's
    // first head (the greatest of a tie's last head); null when that is the measure itself.
    CMeasure* GetFirstTiedMeasure() const;
    CMeasure* GetLastTiedMeasure() const;
    // Follows the ties back and forth from here as far as they lead.
    void GetTieChainRange(CMeasure*& first, CMeasure*& last);

    // Lyric lines (line i holds verse i of every column).
    // The most entries of any column, kept as the measure's lyric line count.
    std::uint32_t CountLyricLines();
    // True when no column has a syllable on the line (also without columns).
    bool IsLyricLineEmpty(int line) const;
    // Every column gets an empty entry at the line, later entries moving down.
    void InsertLyricLine(CUndoTransaction* transaction, int line);
    // Every column that reaches the line loses its entry there, later entries moving up.
    void DeleteLyricLine(CUndoTransaction* transaction, int line);
    // Removes the lines empty in every column (but the last); when then no column sings more than one
    // syllable, each column's syllable moves to line 0.
    void CompactLyricLines(CUndoTransaction* transaction);

    // Before the measure goes: its own key signature and its own start clef (at position 0) begin again,
    // under fresh ids, in the other measure, each unless the other has its own already.
    void CarrySignaturesTo(CUndoTransaction* transaction, CMeasure* other);
    void CarryKeySignatureTo(CUndoTransaction* transaction, CMeasure* other);
    void CarryStartClefTo(CUndoTransaction* transaction, CMeasure* other);

private:
    void rebuildVerticalEvents(CUndoTransaction* transaction, bool graceOnly, bool noNeighbours, bool onlyAdded);
    // The same over the measure's vertical events, listed once by the timing that calls both.
    void PlaceGraceEvents(std::span<CVerticalEventChunk* const> events);
    bool CheckDuration(std::span<CVerticalEventChunk* const> events);
    CMeasureChunk* FindChunkFrom(size_t begin, std::uint32_t tag) const;
    bool TakeLoadedChunk(CMeasureChunk* element);
    std::uint32_t PendingId(int list) const;

    CSystem* m_system = nullptr;
    CStaff* m_staff = nullptr;
    mutable std::atomic<int> m_staffSlotHint{-1};
    CClefChunk* m_startClef = nullptr;
    CClefChunk* m_endClef = nullptr;
    CKeySignatureChunk* m_keySignature = nullptr;
    CDynaSymbolChunk* m_startDynamics = nullptr;
    CDynaSymbolChunk* m_endDynamics = nullptr;
    std::int32_t m_spaceAbove = kDefaultSpace;
    std::int32_t m_spaceBelow = kDefaultSpace;
    std::uint32_t m_spacing = kDefaultSpacing; // 16 bits are stored
    LONG m_drawnOrigin = 0;
    std::uint32_t m_staffPosition = kDefaultStaffPosition;
    std::uint32_t m_lyricLines = 0;
    std::int32_t m_lineCount = kDefaultLines;
    std::int32_t m_bottomLine = kBottomLineBase - kDefaultLines;
    std::uint32_t m_hiddenLines = 0;
    BYTE m_shown = 1;
    BYTE m_laidOut = 1;
    BYTE m_repeatLast = 0;
    BYTE m_durationError = 0;
    std::int32_t m_usedLength = 0;
    std::vector<CMeasureChunk*> m_chunks;
    CRecogRect m_recogRect;
};
