#pragma once
// CStemChunk: a stem carrying a chord of note heads in one voice slot of a vertical event. The chord is
// kept sorted by position (lowest first) and placed on both sides of the stem; the stem length, whose sign
// is the direction, runs from the anchoring head (the lowest for a stem that points down, the highest
// for one that points up) to the tip. Breves and whole notes are stems of length 0 that draw no stem.

#include "elements/ArticulationSet.h"
#include "elements/ChordStem.h"
#include "platform/core/BlockPool.h"
#include "platform/core/Geometry.h"
#include "platform/core/RarelySet.h"

#include <cstdint>
#include <utility>
#include <vector>

class CAll8ChunkData;
class CDynamicsChunkData;
class CLongTremoloChunkData;
class CMidiNoteGroup;
class CNoteChunk;
class CSlurChunkData;
class CTrillChunkData;
class CVerticalEventChunk;

class CStemChunk final : public vl::ChordStem<CNoteChunk>, public vl::PoolAllocated<CStemChunk>
{
public:
    static constexpr std::int32_t kDefaultLength = 1792; // seven steps
    static constexpr std::int32_t kUnsetLength = 0x7FFFFFFF;
    // Stem parameters after the duration element's.
    static constexpr int kParamHalfBeam = 5;
    static constexpr int kParamStaccatoPercent = 6;
    static constexpr int kParamTenutoPercent = 7;
    static constexpr int kParamAccentPercent = 8;

    CStemChunk(std::uint32_t id, std::int32_t code, std::int32_t dots);
    // Leaves its tremolo and its slurs, dynamics, ottava lines and trills, and deletes the heads of its
    // chord.
    ~CStemChunk() override;

    // Pending lists: 0 the vertical event, 1 the head ids, 2 the beam and tremolo ids.
    void Read(CScoreReadStream& stream) override;
    // Filled one id at a time by the reader of older files: a head id, a beam or tremolo id.
    void AddPendingNoteId(std::uint32_t id);
    void AddPendingLinkId(std::uint32_t id);
    void ResolveLinks(CScoreObject* object) override;
    // Told the list an id stands in, the stem searches none: a head counts from the head list only, a
    // beam or tremolo from the link list only.
    void ResolveLinkAt(int list, size_t index, CScoreObject* object) override;
    // A tremolo that does not name the stem (a damaged file) is let go.
    void AfterLoad() override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // Ledger lines, stem and flags, articulations and dots at the anchor x of the stem's own area; the
    // heads draw themselves through their own areas. Nothing for the areas of the marks alone.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // Ledger lines of the heads on one staff (-1 above, 0 own, 1 below) against the outer lines of that
    // staff's measure (five lines at the default place without one), at the stem's anchor x. Those of the
    // own staff and the staff below are drawn on the context's current staff, which is that staff's row;
    // those of the staff above from the stem's own row onto the row above it.
    void DrawLedgerLines(CScoreDrawContext& context, int staff, const CMeasure* measure) const;
    // One group "Delete note": the stem's state is recorded at its defaults, every head is deleted, then
    // the stem leaves its vertical event.
    bool Delete(CUndoTransaction* transaction, int area) override;

    // The union of the heads' recognition rectangles (those found on a page).
    std::uint32_t GetImageLeft() const override;
    std::uint32_t GetImageTop() const override;
    std::uint32_t GetImageRight() const override;
    std::uint32_t GetImageBottom() const override;
    // Takes a note head into the chord (a head of another stem moves here); false for other objects.
    bool AddNote(CNoteBaseChunk* note) override;
    // A head of the file being loaded joins the chord as AddNote would, without the chord's layout: the
    // column lays each chord out once when it finishes loading (FinishLoading).
    void TakeLoadedNote(CNoteChunk* head) override;
    // The head leaves the chord; a stem that loses its last head stays, empty.
    void RemoveNote(CNoteBaseChunk* note) override;
    bool CarriesPitches() const override { return true; }
    void CollectPitches(std::vector<int>& pitches) const override;
    LONG GetAccidentalSpace() const override;
    int GetHeadWidth() const override;
    // A head with the id at position 0 without accidental, in the chord.
    CNoteBaseChunk* CreateNote(std::uint32_t id) override;
    CDurationChunk* GetTiedStem(int end) const override;
    // The column's heads changed: the measure's pitch pass runs again.
    void Relayout() override;
    std::int32_t GetParam(int index) const override;
    void SetParam(int index, std::int32_t value) override;
    std::int32_t GetTopExtent() const override;
    std::int32_t GetBottomExtent() const override;
    std::int32_t GetTopPosition() const override { return static_cast<std::int32_t>(m_topPosition); }
    std::int32_t GetBottomPosition() const override { return static_cast<std::int32_t>(m_bottomPosition); }
    bool IsGrace() const override;
    // Moves every head by steps and staves (heads tied from a selected head follow it instead).
    void MoveVertically(CUndoTransaction* transaction, int steps, int staves) override;
    void FinishLoading() override { RelayoutChord(); }
    // The accidentals of the heads on the own staff enter the measure's running state.
    void EnterAccidentals(vl::AccidentalState& state, int direction) const override;
    void ComputeNoteSteps(int direction) override;
    bool IsOnStaffAbove() const override;
    bool IsOnStaffBelow() const override;
    bool IsOnOwnStaff() const override;
    std::int32_t GetStemTip() const override;
    // The lowest the stem's ink reaches, as a position word: its foot, its lowest head's edge, and the
    // marks under its heads stacked as they are drawn.
    std::int32_t GetLowestMarkBelow() const;
    bool IsStemDown() const override;
    std::int32_t GetOwnStemLength() const override { return GetDurationCode() < 3 ? 0 : m_stemLength; }
    // Reverses the direction of an unbeamed stem, keeping its length.
    void FlipStem(CUndoTransaction* transaction, bool single) override;
    // The beam puts the tip on its line: the beam-imposed length runs from the anchoring head to it, a
    // stem turned against the beam's first reaching further by its beam lines.
    void SetStemTip(std::int32_t tip) override;
    bool IsInTwoNoteTremolo() const override { return m_tremolo != nullptr; }
    CDurationChunk* GetTremoloPartner() const override;
    // Also the anchors of the slurs, dynamics spanners, ottava lines and trills that begin (end) at this
    // stem's column; a slur, dynamics spanner or ottava line of fewer than two stems keeps its anchor as
    // keep would, a trill only with keep.
    void MoveTupletBeginAnchors(CUndoTransaction* transaction, std::uint32_t position, bool allMeasures,
                                bool keep) override;
    void MoveTupletEndAnchors(CUndoTransaction* transaction, std::uint32_t position, bool allMeasures,
                              bool keep) override;

    // A stem of the code in the slot, through undo when the transaction records. A slot already holding
    // a stem gives that stem; a rest there is deleted first.
    static CStemChunk* CreateInVoice(CUndoTransaction* transaction, CVerticalEventChunk* event, int slot,
                                     std::int32_t code);

    bool HasHeads() const { return !m_notes.empty(); }
    CNoteChunk* FindNoteByPosition(std::uint32_t position) const;
    CNoteChunk* FindNoteByMidiPitch(int key) const;
    // Re-sorts the chord, refreshes top and bottom, places the heads and re-lays out the column.
    void RelayoutChord();
    // Puts each head on its side of the stem: seconds alternate sides, starting from the anchoring head.
    void PlaceNoteHeads();
    bool IsDisplaced() const { return m_displaced != 0; }
    bool HasHeadsLeftOfStem() const;
    bool HasHeadsRightOfStem() const;
    // Highest and lowest step of the heads on one side (0 right, 1 left) on one staff (-1 above, 0 own,
    // 1 below); highest 0 and lowest 0x7FFFFFFF when there are none.
    std::pair<std::int32_t, std::int32_t> GetHeadExtent(int staff, int side) const;
    std::int32_t GetMiddlePosition() const;
    std::int32_t GetStemLength() const { return m_stemLength; }
    void SetStemLength(std::int32_t length);
    std::int32_t GetBeamLength() const { return m_beamLength; }
    // The length that draws: the beam's or two-note tremolo's when it imposes one, else the own length; 0 for
    // whole notes.
    std::int32_t GetEffectiveLength() const;
    // Lowest and highest point of the flag in 1/256 staff steps: it hangs from the tip toward the heads,
    // six steps for an eighth and two more for each further flag.
    std::pair<std::int32_t, std::int32_t> GetFlagExtent() const;
    void ChangeHeight(CUndoTransaction* transaction, std::int32_t length);

    // Layout. The stem's x in its system for a line spacing (negative: the measure's own): on the right
    // edge of the left head column.
    using CDurationChunk::GetX;
    LONG GetX(int lineSpacing) const;
    // The flag's vertical run in position units, for collisions; 0 and 0 below eighths.
    std::int32_t GetFlagTop() const;
    std::int32_t GetFlagBottom() const;
    // The tip handle of an unbeamed stem from a half note on, at the anchor x of the area given.
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;
    // The tip handle dragged to a position word: outside the chord's span the stem reaches from the
    // nearer end of the span to it; inside it nothing changes.
    void Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction) override;
    // The stem's hit area, then those of the marks above (flag word 0x200) and below (0x400); their
    // indices join areas.
    void LayoutHitAreas(CHitAreaPool& pool, int lineSpacing, LONG offset, std::vector<int>& areas);

    const CArticulationSet& GetArticulations() const { return m_articulations; }
    void SetArticulations(const CArticulationSet& articulations) { m_articulations = articulations; }
    // One recorded change; without a transaction the record is set unrecorded.
    void ChangeArticulations(CUndoTransaction* transaction, const CArticulationSet& articulations);
    // One step "Change articulation": kind 1-15 changes the record (above: the mark goes above), any other
    // kind records it unchanged.
    void ChangeArticulation(CUndoTransaction* transaction, int kind, bool above);
    // Whether a palette tool applies to the stem (flags: the view's mode word; mode bit 0 forces).
    bool PassesFilter(const CLayoutArea* area, DWORD flags, UINT command, DWORD mode) const override;

    // Beams with the neighbouring stems of the voice (eighths and shorter, not grace): the stem joins the
    // neighbour's beam, or a new beam joins the two.
    bool BeamToNext(CUndoTransaction* transaction);
    bool BeamToPrevious(CUndoTransaction* transaction);
    bool BeamToBoth(CUndoTransaction* transaction);

    // "Insert multiple tie": every head that can tie gets a tie to its target on its own side, or on the
    // other side with flip. False when none could.
    bool InsertMultipleTie(CUndoTransaction* transaction, bool flip);
    // "Delete multiple tie": every head's outgoing tie goes.
    bool DeleteMultipleTie(CUndoTransaction* transaction);

    // Splits an even chord: the lower half moves to a new stem in a free voice, pointing down.
    void SplitChord(CUndoTransaction* transaction);
    // Every head, or those matching the model's position, accidental and pitch in stems alike, take the
    // head type.
    void SetHeadTypeForMatching(CUndoTransaction* transaction, const CNoteChunk* model, std::int32_t type);
    // Parameter 5 flips between toward the previous element (0) and toward the next (1).
    void ToggleHalfBeamDirection(CUndoTransaction* transaction);
    // Recognition: the head whose rectangle lies nearest to the point within reach (leftward: the point
    // lies left of the chord; downward: below it), with its squared distance, 0x7FFFFFFF when none.
    CNoteChunk* FindNoteNearPoint(const CPoint& point, bool leftward, bool downward,
                                  std::int64_t& distance) const;
    // Adds the widths of the heads' rectangles found on a page, and counts them.
    void SumHeadWidths(std::int64_t& sum, int& count) const;
    // Slurs that cover the stem (not owned); both sides are kept in step here.
    void AddSlur(CSlurChunkData* slur);
    void RemoveSlur(CSlurChunkData* slur);
    const std::vector<CSlurChunkData*>& GetSlurs() const { return m_spanners.get().slurs; }
    // Dynamics spanners, ottava lines and trills over the stem, kept in step in the same way.
    void AddDynamics(CDynamicsChunkData* dynamics);
    void RemoveDynamics(CDynamicsChunkData* dynamics);
    const std::vector<CDynamicsChunkData*>& GetDynamics() const { return m_spanners.get().dynamics; }
    void AddOttava(CAll8ChunkData* ottava);
    void RemoveOttava(CAll8ChunkData* ottava);
    const std::vector<CAll8ChunkData*>& GetOttavas() const { return m_spanners.get().ottavas; }
    void AddTrill(CTrillChunkData* trill);
    void RemoveTrill(CTrillChunkData* trill);
    CTrillChunkData* GetTrillByIndex(int index) const;
    CSlurChunkData* GetSlurByIndex(int index) const;
    // Octaves the heads sound above (below) their written pitch: one for each alta line over the stem,
    // less one for each other line.
    int GetOctaveShift() const;
    // The two-note tremolo the stem belongs to; the tremolo keeps both sides in step.
    CLongTremoloChunkData* GetTremolo() const { return m_tremolo; }
    void SetTremolo(CLongTremoloChunkData* tremolo) { m_tremolo = tremolo; }
    bool IsFirstOfTremolo() const;
    // The next element of the voice in the measure when it can join the stem in a two-note tremolo: a
    // stem of the same code and dots, neither a grace, neither in a tremolo, neither beamed from eighths.
    CStemChunk* FindTremoloPartner() const;
    // Each head with its pitch through ties.
    void CollectNotePitches(std::vector<std::pair<CNoteChunk*, int>>& pitches) const;

protected:
    // The marks of the articulation record play through one group each, after the fermata's.
    void CollectMidiGroupKinds(std::vector<int>& kinds) const override;
    CMidiNoteGroup* MakeMidiGroup(int kind) override;
    void BindMidiGroup(CMidiNoteGroup* group) override;

private:
    // A new stem plays its staccato, tenuto, accent and fermata by the program's default amounts.
    void takeDefaultAmounts();
    void SortChord();
    void RefreshTopAndBottom();
    const CNoteChunk* GetAnchoringHead() const;
    // The step words the marks stack from, over and under the heads and the stem.
    std::pair<int, int> markStackStart() const;

    // The spanners over the stem, which most stems have none of.
    struct Spanners
    {
        std::vector<CSlurChunkData*> slurs;
        std::vector<CDynamicsChunkData*> dynamics;
        std::vector<CAll8ChunkData*> ottavas;
        std::vector<CTrillChunkData*> trills;
    };
    vl::RarelySet<Spanners> m_spanners;
    // Adds (takes out) a spanner of one of the lists: false when it was there (was not there) already.
    template <class T> bool addSpanner(std::vector<T*> Spanners::*list, T* spanner);
    template <class T> bool removeSpanner(std::vector<T*> Spanners::*list, T* spanner);
    CLongTremoloChunkData* m_tremolo = nullptr;
    std::uint32_t m_topPosition = 0;
    std::uint32_t m_bottomPosition = 0;
    // [staff above, own, below][right, left]: highest and lowest step.
    std::pair<std::int32_t, std::int32_t> m_extents[3][2];
    CArticulationSet m_articulations;
    std::uint8_t m_displaced = 0;
    std::int32_t m_stemLength;
    std::int32_t m_beamLength = kUnsetLength;
};
