#pragma once
// CStaff: one staff row of a part through all its systems. It refers to its measures (one per system, not
// owned), owns the data of its spanners and the instruments of its four voices, and carries the row's
// name, instrument template, grouping flags, drum-set map and ossia kind. It derives the clefs, key
// signatures and dynamics in force along the row.

#include "platform/core/String.h"
#include "score/DrumSetMap.h"
#include "score/ScoreObject.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CArticulationSet;
class CEventPitchProfile;
class CLongChunkData;
class CMeasure;
class CMetaEvChunk;
class CInstrumentTemplate;
class CMidiInstrument;
class CMidiInstrumentList;
class CScoreWriteStream;
class CSystemManager;

class CStaff final : public CScoreObject
{
public:
    static constexpr int kVoices = 4;
    static constexpr int kNotFound = 0x7FFFFFFF;
    // Grouping flags: member, begins here, ends here of the bracket, brace and grand-staff groups.
    static constexpr std::uint32_t kBracket = 1, kBracketBegin = 2, kBracketEnd = 4;
    static constexpr std::uint32_t kBrace = 16, kBraceBegin = 32, kBraceEnd = 64;
    static constexpr std::uint32_t kGrand = 256, kGrandBegin = 512, kGrandEnd = 1024;
    static constexpr UINT kOssiaTopText = 45200;
    static constexpr UINT kOssiaBottomText = 45201;

    explicit CStaff(std::uint32_t id);
    // Clears its measures' staff links and destroys its spanner data and voice instruments.
    ~CStaff() override;

    // Places the staff in a grid with room for measureCount measures and makes its voice instruments.
    void Init(CSystemManager* manager, int index, int measureCount);
    void SetSystemManager(CSystemManager* manager) { m_manager = manager; }
    CSystemManager* GetSystemManager() const { return m_manager; }
    void SetIndexWord(int index) { m_index = index; }
    // The manager's index of the staff; kNotFound when no manager holds it.
    int GetIndex() const;
    // Where the manager last found the staff in its list: checked before the list is searched.
    int GetSlotHint() const { return m_slotHint.load(std::memory_order_relaxed); }
    void SetSlotHint(int slot) const { m_slotHint.store(slot, std::memory_order_relaxed); }
    // -1 for an ossia staff, else its index among the other staves.
    int GetMainStaffIndex() const;
    CStaff* GetNextStaff() const;
    CStaff* GetPreviousStaff() const;

    // Measures of the row, one per system.
    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    CMeasure* GetMeasureAt(int index) const;
    // The slots from first to last, empty ones included; none unless both lie in the row, first not after
    // last. A view of the row: it holds until the row's slots change.
    std::span<CMeasure* const> GetMeasureSlots(int first, int last) const;
    void SetMeasureAt(int index, CMeasure* measure);
    void InsertMeasure(int index, CMeasure* measure);
    // Empties the slot; unless keepSlot, every empty slot is then dropped.
    CMeasure* RemoveMeasure(int index, bool keepSlot);
    // A column goes: its slot closes; the measure it held stays with its system.
    void RemoveMeasureSlot(int index);
    // A measure being destroyed leaves every slot that holds it.
    void ForgetMeasure(const CMeasure* measure);
    int IndexOfMeasure(const CMeasure* measure) const;
    // The first measure for null and for a measure the staff does not hold; null after the last.
    CMeasure* GetNextMeasure(const CMeasure* measure) const;
    CMeasure* FindMeasureById(std::uint32_t id) const;

    // The kind follows from the first measure's start clef alone.
    bool IsPercussionStaff() const;
    bool IsTablatureStaff() const;
    std::int32_t GetOssiaKind() const { return m_ossiaKind; }
    void SetOssiaKind(std::int32_t kind) { m_ossiaKind = kind; }

    // Names: an empty own text means the instrument template's.
    CString GetName() const;
    CString GetAbbreviation() const;
    void SetName(const CString& name) { m_name = name; }
    void SetAbbreviation(const CString& abbreviation) { m_abbreviation = abbreviation; }
    const CString& GetOwnName() const { return m_name; }
    const CString& GetOwnAbbreviation() const { return m_abbreviation; }
    std::int32_t GetTemplateIndex() const { return m_templateIndex; }
    void SetTemplateIndex(std::int32_t index) { m_templateIndex = index; }

    std::uint32_t GetGroupingFlags() const { return m_grouping; }
    void SetGroupingFlags(std::uint32_t flags) { m_grouping = flags; }
    // Through an undoable operation when the transaction keeps undo, else directly.
    void ChangeBracketing(CUndoTransaction* transaction, std::uint32_t flags);
    bool IsInSameGrandStaff(const CStaff* other) const;
    const CDrumSetMap& GetDrumSetMap() const { return m_drumSet; }
    void SetDrumSetMap(const CDrumSetMap& map) { m_drumSet = map; }
    // Through undoable operations when the transaction keeps undo and the staff is in a part, else directly;
    // then the track-name element follows the name (made when missing unless only existing ones are kept
    // in step, as the kind conversions do).
    void ChangeNameAndAbbreviation(CUndoTransaction* transaction, const CString& name,
                                   const CString& abbreviation, bool existingTrackNameOnly = false);
    void ChangeTemplate(CUndoTransaction* transaction, std::int32_t templateIndex,
                        bool existingTrackNameOnly = false);
    // The first track-name meta element (type 3) along the measures; null when there is none.
    CMetaEvChunk* GetTrackNameEvent() const;
    // Keeps the staff's name in a track-name element at the start of its first measure (an ossia staff
    // keeps none), through the transaction when given; without one, nothing is made when the score has no
    // id counter. The element, or null.
    CMetaEvChunk* SyncTrackNameEvent(CUndoTransaction* transaction);
    void ChangeVoiceInstrument(CUndoTransaction* transaction, int voice, std::uint8_t program);
    void ChangeDrumSet(CUndoTransaction* transaction, const CDrumSetMap& map);

    // Voice instruments (slots 0..3); made on first use in the document's instrument list (a percussion
    // staff plays the list's percussion instrument). A staff outside a document keeps the ones it makes
    // until it can hand them to the list.
    CMidiInstrument* GetVoiceInstrument(int voice, bool create = true);
    // The slot as it stands, without making or handing over anything.
    CMidiInstrument* GetVoiceSlot(int voice) const;
    // Binds an instrument to a voice (null: none) and the instrument back to the staff, without undo.
    void AttachVoiceInstrument(CMidiInstrument* instrument, int voice);
    // The staff's entry of the score's instrument templates; null without a table or for an index outside.
    const CInstrumentTemplate* GetInstrumentTemplate() const;
    std::uint8_t GetVoiceProgram(int voice);
    bool HasTemplateProgram(int voice);
    void SetVoiceProgram(int voice, std::uint8_t program);

    // Spanner data. The data's SetStaff calls AppendSpanner once; destroying it removes it.
    void AddSpanner(CLongChunkData* data);
    // A data that named another staff or none until now is in no list of this staff: no search.
    void AppendSpanner(CLongChunkData* data) { m_spanners.push_back(data); }
    void RemoveSpanner(CLongChunkData* data);
    const std::vector<CLongChunkData*>& GetSpanners() const { return m_spanners; }
    CLongChunkData* FindSpannerById(std::uint32_t id) const;
    void RebuildSpanners();
    // Selection edits. Flip: every selected stem turns over (a beam with its first stem); true when any
    // stem changed direction. Beam: per voice slot, grace and plain stems apart, the selected stems of
    // an eighth or shorter join one new beam (when two or more do); beams left with one stem go.
    bool ChangeSelectedStems(CUndoTransaction* transaction);
    void CreateBeamForVoice(CUndoTransaction* transaction, int slot, bool grace);
    void BeamSelection(CUndoTransaction* transaction);
    // Row-wide spanner values: every spanner of the kind takes them through its own change (one undo group
    // each, inside the caller's group when one is open). Hairpins (`dyn-`) and crescendo lines (`cre-`)
    // of a direction (1 crescendo, 2 decrescendo; any other changes nothing), every trill, the tempo
    // changes of one kind.
    void ChangeDynamicsVelocities(CUndoTransaction* transaction, std::int32_t kind, std::int32_t begin,
                                  std::int32_t end);
    void ChangeHairpinVelocities(CUndoTransaction* transaction, std::int32_t kind, std::int32_t begin,
                                 std::int32_t end);
    void ChangeTrillValue(CUndoTransaction* transaction, std::int32_t value);
    void ChangeAccelerandoTempi(CUndoTransaction* transaction, std::int32_t kind, std::int32_t begin,
                                std::int32_t end);
    // Every measure's change of its marks (CMeasure's of the same name); the two that answer do so with
    // whether any measure changed something.
    bool CompressTempos(CUndoTransaction* transaction, double factor);
    bool DeleteUnsetTempoMarks(CUndoTransaction* transaction);
    void ChangeDynamicsVolume(CUndoTransaction* transaction, std::int32_t volume, std::int32_t kind);
    void ChangeTempoSymbols(CUndoTransaction* transaction, std::int32_t tempo, std::int32_t kind);
    void ChangeArpeggios(CUndoTransaction* transaction, std::int32_t value);
    // Without undo: every trill snaps to the column at its begin, every tuplet takes its elements again.
    void RefreshTrillsAndTuplets();
    // Every slur takes the extension (percent of the note's length; off when on is false).
    void ChangeSlurExtension(CUndoTransaction* transaction, std::int32_t percent, bool on);
    // Every tuplet of these counts takes the text.
    void ChangeTupletText(CUndoTransaction* transaction, std::int32_t actual, std::int32_t normal,
                          const CString& text);
    // A tuplet of the counts and text over every beam within one measure whose run of its voice, from
    // its first to its last element, has the rhythm code of the pattern (two characters an element, as
    // AppendRhythmCode writes them); beams with an element in a tuplet already are passed over.
    void TupletsFromBeams(CUndoTransaction* transaction, const CString& pattern, std::int32_t actual,
                          std::int32_t normal, const CString& text);
    // Every measure's CMeasure::ScaleNoteVelocities; whether any changed.
    bool ScaleNoteVelocities(CUndoTransaction* transaction, double factor);
    // Anchors at the ends of the row's music: the measures up to the first that holds a column fix the
    // anchors at their start, those from the last back to the last that holds one at their end.
    void FixAnchorsAtEnds(CUndoTransaction* transaction, std::vector<const CScoreObject*>& skip);

    BOOL SetShownSelected(BOOL shown) override;
    BOOL UpdateShownSelected() override;

    // The record; pending links: 0 part, 1 measures, 2 spanner data.
    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject* object) override;
    void ResolveLinkAt(int list, size_t index, CScoreObject* object) override;
    // The finishing step of a load: spanner pieces and the chains of the row.
    void AfterLoad() override;
    // Owned by the grid that holds it.
    bool HasOwner() const override { return GetIndex() != kNotFound; }
    void AppendToList(CScoreObjectList& list) override;
    // The record and the records of its spanner data (with selectedOnly, only of those shown selected).
    bool WriteRecord(CScoreWriteStream& stream, bool selectedOnly);
    void SetPendingPartId(std::uint32_t id);
    void AddPendingMeasureId(std::uint32_t id);
    void AddPendingSpannerId(std::uint32_t id);

    // Row-wide changes without undo.
    // Every measure holds nothing but clefs, MIDI meta events and spanner anchors or pieces.
    bool IsEmpty() const;
    bool HasAnyShownMeasure() const;
    // Whether the voice shows in the measures of systems first..last: it does unless it has elements
    // there and every one of them is hidden.
    bool IsVoiceShown(int voice, int first, int last) const;
    // Clears and detaches every measure, destroys the spanner data and leaves the grid. With a list, the
    // list takes what was removed and the staff itself; otherwise all of it is deleted, the staff too.
    void DeleteContents(CScoreObjectList* removed);
    void DeleteIfEmpty(CScoreObjectList* removed);
    // The spanner data go to the other staff, and each measure's elements to the other's measure of the
    // same index.
    void MoveSpannersTo(CStaff* other);
    void SetSpaceAbove(std::int32_t value);
    void SetSpaceBelow(std::int32_t value);
    void SetLineDistance(std::int32_t value);

    // Chains along the row.
    bool IsClefPropagationOn() const { return m_clefPropagation; }
    void EnableClefPropagation();
    void DisableClefPropagation() { m_clefPropagation = false; }
    void ClearClefLinks();
    void DeriveClefLinks();
    void UpdateClefLinks();
    void RelinkKeySignatures();
    // Key signatures that only repeat the one in force go, without undo (an import's tidying).
    void RemoveRedundantKeySignatures();
    // Every measure's redundant clefs go, with propagation off meanwhile; then the links are derived again
    // and every measure's pitch pass runs on them.
    void RemoveRedundantClefs(CUndoTransaction* transaction);
    void ClearDynamicsLinks();
    void DeriveDynamicsLinks();
    void RelinkDynamics();
    // Pedal marks and pedal steps make their visiting copies agree with the staff groups again.
    void RefreshPedals();
    // The measure operations of the same names on every measure, then the voices rebuilt from the first.
    void MergeSelectedVerticalEvents(CUndoTransaction* transaction);
    void SplitSelectedVerticalEvents(CUndoTransaction* transaction);
    void SwapSelectedVoiceNumbers(CUndoTransaction* transaction);
    void SetDefaultVoices(CUndoTransaction* transaction);
    // The measure operations of the same names on every measure.
    void ToggleSelectedStemFlag(CUndoTransaction* transaction);
    void ChangeSelectedArticulations(CUndoTransaction* transaction, const CArticulationSet& articulations);

    // Staff-wide edits through the transaction. Those that name a step open their own level; the
    // row-wide measure changes (hiding, spacing) run in the step the caller has open.
    static constexpr UINT kDeleteStaffText = 44004;
    static constexpr UINT kInsertClefText = 44070;
    // The ossia staves directly above (kind 1) and below (kind 2) of a regular staff go with it; the
    // remaining staves close their groups. Undo brings every row back as it was.
    void Delete(CUndoTransaction* transaction);
    // Clears the ossia staves above (kind 1) and below (kind 2) of a regular staff as well: every spanner
    // goes, and every measure is emptied and hidden.
    void Clear(CUndoTransaction* transaction);
    void DeleteAllSpanners(CUndoTransaction* transaction);
    // From the last measure to the first, each handing its signatures on as it goes.
    void DeleteAllMeasures(CUndoTransaction* transaction);
    // An ossia staff shows the measures that hold an ossia element and empties (but for clefs) and hides
    // the others. True when some measure holds one, and always for a regular staff.
    bool SyncOssiaMeasures(CUndoTransaction* transaction);
    // Kind conversions; they need a first measure. A tablature staff has 2 to 6 strings: any other count
    // is refused (false). Line distances keep the staff's height.
    bool ResetToNormalStaff(CUndoTransaction* transaction);
    bool MakePercussionStaff(CUndoTransaction* transaction);
    bool MakeTablatureStaff(CUndoTransaction* transaction, int strings);
    void RemoveAllClefs(CUndoTransaction* transaction, int mode);
    void RemoveAllKeySignatures(CUndoTransaction* transaction);
    // One key signature (one clef) in the first measure: the one in force in the first shown measure.
    void UnifyKeySignature(CUndoTransaction* transaction);
    void UnifyClef(CUndoTransaction* transaction, int mode);
    // A key signature equal to the one before it goes.
    void MergeEqualKeySignatures(CUndoTransaction* transaction);
    // When the first measure is hidden, it takes the start clef (at position 0) and the key signature that
    // the leading hidden measures or the first shown one hold.
    void MoveLeadingSignatures(CUndoTransaction* transaction);
    void HideAllMeasures(CUndoTransaction* transaction);
    void ShowAllMeasures(CUndoTransaction* transaction);
    // Every element of the voice in the measures of systems first..last hidden.
    void HideVoice(CUndoTransaction* transaction, int voice, int first, int last);
    void ChangeStaffSpacing(CUndoTransaction* transaction, std::int32_t above, std::int32_t below,
                            std::int32_t lineDistance);
    // The hidden measures before the first shown one take its spacing.
    void CopySpacingToLeadingHidden(CUndoTransaction* transaction);
    void ComputeEventTimes();
    // The least common multiple of every measure's subdivision, capped as the measure caps its own.
    std::int64_t GetSubdivision() const;
    // One profile list per measure, in measure order (a missing measure leaves its list empty).
    void CollectVoiceRecords(std::vector<std::vector<std::unique_ptr<CEventPitchProfile>>>& profiles) const;
    bool HasSelectedElement(std::uint32_t tag) const;
    // A clef of the kind at the start of the first measure.
    void InsertFirstClef(CUndoTransaction* transaction, std::int32_t kind);

private:
    void SizePendingLists();
    // Whether a loaded measure may take a slot of this row: not listed yet, and naming no other staff.
    bool MayTakeLoadedMeasure(const CMeasure& measure) const;
    CMeasure* GetFirstShownMeasure() const;
    // Line count and line distance of every measure; the distance scaled so the staff keeps its height.
    void ChangeLines(CUndoTransaction* transaction, int lines, int minLinesToScale);

    bool m_clefPropagation = true;
    CSystemManager* m_manager = nullptr;
    int m_index = 0;
    mutable std::atomic<int> m_slotHint{-1};
    std::vector<CMeasure*> m_measures;
    std::vector<CLongChunkData*> m_spanners;
    std::int32_t m_ossiaKind = 0;
    std::int32_t m_templateIndex = 0;
    CString m_name;
    CString m_abbreviation;
    std::uint32_t m_grouping = kBracket | kBracketBegin | kBracketEnd;
    CMidiInstrumentList* instrumentList() const;
    // Hands an instrument the staff made on its own to the document's list once there is one.
    void adoptVoiceInstrument(int voice);

    std::array<CMidiInstrument*, kVoices> m_voices{};
    std::array<std::unique_ptr<CMidiInstrument>, kVoices> m_ownVoices;
    CDrumSetMap m_drumSet;
};
