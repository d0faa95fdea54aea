#pragma once
// CSystem: one measure column of a part. It owns one measure per staff, by staff index, shares its start
// and end barlines with its neighbours, and carries the column's widths in layout units, its layout
// words, its playback flag, the tempo in force at its start and the number of bars it stands for as a
// multi-measure rest.

#include "score/ScoreObject.h"

#include <cstdint>
#include <map>
#include <vector>

class CBarlineChunk;
class CMeasure;
class CMidiSystem;
class IPropertiesOwner;
class CScoreDrawContext;
class CScoreObjectList;
class CScoreWriteStream;
class CSystemManager;
class CTimeSignatureChunk;
class CUndoTransaction;

class CSystem : public CScoreObject
{
public:
    static constexpr LONG kDefaultWidth = 10668;
    static constexpr std::uint32_t kNoIndex = 0x7FFFFFFF;

    static constexpr int kParamCount = 6;
    static constexpr std::int32_t kDefaultTempo = 120;
    // Document setting: 1 plays every measure as written, whatever the playback-length flag says.
    static constexpr UINT kPlayAsWrittenSetting = 8321;
    // The side of a barline slot; the values are the barline's side of the system.
    enum BarlineSlot : int
    {
        kEndBarline = 0,
        kStartBarline = 1
    };

    explicit CSystem(std::uint32_t id);
    // Releases both barlines (a barline left without systems goes) and deletes the measures it holds.
    ~CSystem() override;

    // Record; pending links: 0 measures, 1 part, 2 start and end barline, 3 time signature.
    void Read(CScoreReadStream& stream) override;
    // Takes each listed measure into its slot, and joins the time signature it names.
    void ResolveLinks(CScoreObject* object) override;
    // Owned by the grid that holds it.
    bool HasOwner() const override;
    // Filled one id at a time by the reader of older files: a measure id and its empty slot.
    void AddPendingMeasureId(std::uint32_t id);
    // The start (slot kStartBarline) or end barline's id, and the time signature's.
    void SetPendingBarlineId(int slot, std::uint32_t id);
    void SetPendingTimeSignatureId(std::uint32_t id);
    // The measures with their contents, then the system itself.
    void AppendToList(CScoreObjectList& list) override;
    // The record, then the records of its measures.
    bool WriteRecord(CScoreWriteStream& stream);
    // The mark goes to every measure and the time signature; the column counts as marked when any is.
    BOOL SetShownSelected(BOOL shown) override;
    BOOL UpdateShownSelected() override;

    // 0..4 the layout words, 5 the playback-length flag; other indices read 0 and write nothing. Setting
    // the flag passes the effective one (PlaysTimeSignatureLength) to the MIDI twin.
    std::int32_t GetParam(int index) const;
    void SetParam(int index, std::int32_t value);
    // The playback-length flag, false while document setting 8321 says "Play all measures as written".
    bool PlaysTimeSignatureLength() const;
    // The document's preferences, null when the column is not in a document.
    const IPropertiesOwner* GetDocumentPreferences() const;
    CMidiSystem* GetMidiSystem() const;

    // Timing: every measure's event times with grace placement and duration check.
    void ComputeEventTimes();
    // Every measure measures its texts and lyrics with the context (bound to a DC).
    void MeasureTexts(CScoreDrawContext& context);
    // The length as written: the greatest used length of its measures (0 without measures).
    std::int32_t GetUsedLength() const { return m_usedLength; }
    void ComputeUsedLength();
    void FlagAllMeasures();
    // Whether a measure in a slot above the staff index has its duration-error flag set.
    bool AnyMeasureAboveFlagged(int staffIndex) const;
    std::uint32_t GetMultiRestCount() const { return m_multiRest; }
    // The bars it counts for: the rest count when that is 2 or more, else 1.
    std::uint32_t GetBarCount() const { return m_multiRest >= 2 ? m_multiRest : 1; }
    // Stores the count and renumbers the part's bars.
    void SetMultiRestCount(std::uint32_t count);
    std::int32_t GetStartTempo() const { return m_startTempo; }
    void SetStartTempo(std::int32_t tempo) { m_startTempo = tempo; }

    // Barlines, shared with the neighbours: the end barline of one system is the next one's start.
    CBarlineChunk* GetStartBarline() const { return m_startBarline; }
    CBarlineChunk* GetEndBarline() const { return m_endBarline; }
    CBarlineChunk* GetBarline(int slot) const { return slot == kEndBarline ? m_endBarline : m_startBarline; }
    // The old barline of the slot releases the system (going into released, or away, when no system is
    // left on it); then the new one is linked on both sides.
    void SetBarline(int slot, CBarlineChunk* barline, CScoreObjectList* released);
    void ClearBarline(int slot, CScoreObjectList* released) { SetBarline(slot, nullptr, released); }
    // Raw half of a link, for the barline's side; nothing is released.
    void LinkBarline(int slot, CBarlineChunk* barline);
    // The number of the bar it starts with, kept in the start barline; 0 without one.
    std::int32_t GetBarNumber() const;

    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    // The measure of a staff slot; null for an empty or missing slot.
    CMeasure* GetMeasureAt(int staffIndex) const;
    // Stores the measure (growing the column to the slot) and makes this its system.
    void SetMeasureAt(int staffIndex, CMeasure* measure);
    // Empties the slot and hands over what it held.
    CMeasure* TakeMeasureAt(int staffIndex);
    int IndexOfMeasure(const CMeasure* measure) const;
    // A row comes or goes: the slots below move with it. A removed slot's measure is handed over.
    void InsertSlot(int staffIndex);
    CMeasure* RemoveSlot(int staffIndex);

    void SetManager(CSystemManager* manager) { m_manager = manager; }
    CSystemManager* GetManager() const { return m_manager; }
    // The position among the part's systems, set when the manager numbers them.
    std::uint32_t GetIndex() const { return m_index; }
    void SetIndex(std::uint32_t index) { m_index = index; }
    // Across the end (start) barline, else by index; null after the last (before the first).
    CSystem* GetNextSystem() const;
    CSystem* GetPreviousSystem() const;
    bool IsFirstSystem() const;

    LONG GetNominalWidth() const { return m_nominalWidth; }
    LONG GetJustifiedWidth() const { return m_justifiedWidth; }
    LONG GetLeadingPart() const { return m_leadingPart; }
    LONG GetTrailingPart() const { return m_trailingPart; }
    void SetWidths(LONG nominal, LONG justified, LONG leading, LONG trailing);
    // Nominal and justified width together, never below 1.
    void SetWidth(LONG width);
    // The width with the one of each next system that may not be broken away from it.
    LONG GetChainWidth() const;
    // Every slot of the column holds a measure that holds no music, and no time signature begins here.
    bool IsEmpty() const;
    // Any measure of the column is selected (the score view's selection marks its measures).
    bool HasSelectedMeasure() const;
    // This column and every one after it (before it) are empty.
    bool AllEmptyFromHere() const;
    bool AllEmptyUpToHere() const;
    // No measure of the column is shown.
    bool AllMeasuresHidden() const;
    CMeasure* FindMeasureById(std::uint32_t id) const;
    // The justified width becomes the nominal width times the factor, truncated.
    void SetJustifiedWidth(double factor);

    // Times the events of every measure again, then spaces every staff, widening the system once when the
    // music does not fit.
    void Respace(CUndoTransaction* transaction);
    // The spacing pass alone, for a caller that has just computed the system's event times.
    void RespaceAtCurrentTimes(CUndoTransaction* transaction);

    // Changes through the transaction: the operation when it keeps undo, else the change itself.
    void ChangeParam(CUndoTransaction* transaction, int index, std::int32_t value);
    void Resize(CUndoTransaction* transaction, LONG width);
    // As one undo step: with a count, every vertical event of the column goes first.
    void SetMultiRest(CUndoTransaction* transaction, std::uint32_t count);
    // Takes the column out of its part and destroys it: its values and measures go first, so that undo
    // brings them back; its end barline stays between the neighbours and its start barline goes.
    void Delete(CUndoTransaction* transaction);
    // Parameters 0 to 4 and the width scaled by percent / 100, truncated toward zero.
    void ScaleLayout(CUndoTransaction* transaction, int percent);
    // The text elements of every measure: those in the style take style 0; the selected ones take the
    // style; those whose style the map holds take the mapped one.
    void ResetTextStyle(std::uint16_t style, CUndoTransaction* transaction);
    void SetTextStyle(std::uint16_t style, CUndoTransaction* transaction);
    void RemapTextStyles(CUndoTransaction* transaction, const std::map<std::uint16_t, std::uint16_t>& styles);
    // Without undo: an empty column (with edgeOnly, only one of an empty run that reaches an end of the
    // part) leaves the grid, its end barline going and its start barline becoming the next column's. It
    // goes into removed, whose holder owns it and what it holds from then on, or is destroyed.
    bool RemoveIfEmptyColumn(CScoreObjectList* removed, bool edgeOnly);

    // Column building for the grid: the manager, the width and the index, and one new measure per staff
    // (new ids from the manager), each placed in its staff's slot at the index.
    void FillWithNewMeasures(CSystemManager* manager, int index, LONG width);

    // The time signature in force, its own or shared with the systems before it (not owned). Setting
    // another one first lets the old one go (deleted when it governs nothing more).
    CTimeSignatureChunk* GetTimeSignature() const { return m_timeSignature; }
    void SetTimeSignature(CTimeSignatureChunk* timeSignature);
    // Whether its time signature begins here.
    bool HasOwnTimeSignature() const;
    // Room for the time signature that the line layout keeps: twice the unit where it begins here.
    LONG TimeSignatureSpace(LONG unit) const { return HasOwnTimeSignature() ? 2 * unit : 0; }
    // The column's own time signature with these values (a new one when it shares one or has none, with
    // the courtesy flag set); nothing changes when the one in force has them already.
    CTimeSignatureChunk* ChangeTimeSignature(CUndoTransaction* transaction, std::uint32_t numerator,
                                             std::uint32_t denominator);
    // Before the column goes: a time signature that begins here begins at the next column instead, unless
    // one begins there already; so do each measure's own key signature and start clef in the next
    // column's measure of the same row.
    void CarrySignaturesTo(CUndoTransaction* transaction, CSystem* next);

    // Every measure takes the layout words (parameters 0 to 6) of the source's measure in the same row, and
    // with measureFlags its shown and repeat-last flags; the column takes the source's parameters 0 to 3,
    // and 4 unless keepParam4.
    void CopyLayoutParams(CUndoTransaction* transaction, const CSystem& source, bool keepParam4, bool measureFlags);
    // A new column after this one takes what stands right of x in each measure; the two share the width
    // and the new one takes this one's layout (but parameter 4) and, split in its left half, the
    // multi-measure rest. Null, nothing changed, unless 0 < x < the nominal width.
    CSystem* Split(CUndoTransaction* transaction, LONG x);
    // Each measure takes in the other column's measure of its row (see CMeasure::MergeWithNext); a column
    // left without vertical events takes the larger multi-measure rest of the two.
    void MergeFrom(CSystem* other, CUndoTransaction* transaction, bool keepPositions);
    // Every measure begins a key signature equal to the one that begins in the column's first shown
    // measure; when none begins there, the key signatures that begin in the column go.
    void UnifyKeySignatures(CUndoTransaction* transaction);
    // The element tags of the shown measures, counted (a key signature that begins in a measure as "kysg").
    void CountTags(std::map<std::uint32_t, int>& counts) const;
    // Every key signature that begins in the column is set again to its own values.
    void ChangeKeySignatures(CUndoTransaction* transaction);

private:
    void SizePendingLists();
    void TakeLoadedBarline(int slot, CBarlineChunk* barline);

    std::vector<CMeasure*> m_measures;
    CBarlineChunk* m_startBarline = nullptr;
    CBarlineChunk* m_endBarline = nullptr;
    std::int32_t m_startTempo = kDefaultTempo;
    std::uint32_t m_multiRest = 0;
    std::int32_t m_params[kParamCount] = {0, 0, 0, 0, 0, 1};
    CSystemManager* m_manager = nullptr;
    std::uint32_t m_index = kNoIndex;
    LONG m_nominalWidth = kDefaultWidth;
    LONG m_justifiedWidth = kDefaultWidth;
    LONG m_leadingPart = 0;
    LONG m_trailingPart = 0;
    CTimeSignatureChunk* m_timeSignature = nullptr;
    std::int32_t m_usedLength = 0;
};
