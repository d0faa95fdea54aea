#pragma once
// Beams: CBeamChunkData holds the beamed stems in score order and the packed vertical positions where the
// beam meets its first and its last stem; every stem's tip is put on the straight line between them.
// CBeamChunk is its piece in one measure: it knows the stems of that measure and their beam levels. Both
// come from pools, since a long score loads them by the ten thousand.

#include "platform/core/BlockPool.h"
#include "score/LongChunk.h"

#include <cstdint>
#include <vector>

class CBeamChunkData;
class CDurationChunk;
class CUndoTransaction;

class CBeamChunk final : public CLongChunk, public vl::PoolAllocated<CBeamChunk>
{
public:
    // One stem of the piece (or the nearest stem outside it, first and last): its x, the beam levels it
    // shares with the stem to its left and to its right, its own levels, and whether its half beam
    // points back.
    struct Levels
    {
        LONG x = 0;
        std::int32_t left = 0;
        std::int32_t right = 0;
        std::int32_t own = 0;
        bool hook = false;
    };

    CBeamChunk(std::uint32_t id, CBeamChunkData* data);
    // Its stems forget the piece; it leaves its data's piece list.
    ~CBeamChunk() override;

    // The beam lines between the piece's stems on the line from the beam's begin to its end position,
    // with hooks for the levels only one stem has.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // From the piece's begin to its end over a fixed band; the area's reference is the measure's origin.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    // A piece stands for the whole beam.
    bool Delete(CUndoTransaction* transaction, int flag) override;
    // The begin and end handles; none on a tablature staff.
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;
    // The begin or end handle moves that end of the beam.
    void Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction) override;

    CLongChunkData* GetData() const override;
    bool IsBegin() const override;
    bool IsEnd() const override;
    std::uint32_t GetVerticalPosition() const override;
    CLongChunkData* GetOffsetsData() const override { return GetData(); }
    void ForgetData() { m_data = nullptr; }

    // The stems of the piece's measure; each stem points back to the piece.
    void AddStem(CDurationChunk* stem);
    void ReserveStems(size_t count) { m_stems.reserve(count); }
    void ClearStems();
    // A stem that is going away.
    void ForgetStem(const CDurationChunk* stem);
    const std::vector<CDurationChunk*>& GetStems() const { return m_stems; }
    // Beam levels of the piece's stems, with the last stem of the pieces before (or none) and the first
    // stem of the pieces after (or none) standing outside.
    void ComputeLevels(const CDurationChunk* previous, const CDurationChunk* next);
    const std::vector<Levels>& GetLevels() const { return m_levels; }

private:
    CBeamChunkData* m_data;
    std::vector<CDurationChunk*> m_stems;
    std::vector<Levels> m_levels;
};

class CBeamChunkData final : public CLongChunkData, public vl::PoolAllocated<CBeamChunkData>
{
public:
    static constexpr std::uint32_t kDefaultPosition = 0x08801000;
    static constexpr std::uint32_t kStaffSelectorBits = 0x2F000000;
    // A count field holds the low 16 bits of the stem count.
    static constexpr size_t kMaxStems = 0xFFFF;

    explicit CBeamChunkData(std::uint32_t id);
    // Each stem leaves the beam; the pieces are destroyed.
    ~CBeamChunkData() override;

    // The spanner body, the stem ids, then the begin and end positions.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void ResolveLinks(CScoreObject* object) override;
    // A loaded stem that names the beam, or that the beam names: both sides link once.
    void TakeLoadedStem(CDurationChunk* stem);
    // Marked when at least two stems are.
    BOOL IsShownSelected() const override;
    // The staff of the stems' measures; a beam whose stems lie in several staves is deleted.
    void MoveToAnchorStaff(CUndoTransaction* transaction) override;
    BOOL IsHidden() const override;
    // Sorts the stems and keeps one piece per measure from the first stem's to the last's; the shape
    // is left to Arrange.
    void Rebuild() override;
    void Arrange() override;
    bool IsComplete() const override { return !m_stems.empty() || !m_pieces.empty(); }
    bool Delete(CUndoTransaction* transaction, int flag) override;
    void CollectLinked(std::vector<CScoreObject*>& touched) override;
    // Stems (and tablature stems) only.
    bool AddAssociated(CScoreObject* element) override;
    bool RemoveAssociated(CScoreObject* element) override;
    CChunk* GetFirstElement() const override { return m_pieces.empty() ? nullptr : m_pieces.front(); }
    CChunk* GetLastElement() const override { return m_pieces.empty() ? nullptr : m_pieces.back(); }
    int GetVoice() const override;
    bool IsValid() const override { return m_stems.size() >= 2; }
    virtual bool IsFirstElement(const CLongChunk* piece) const { return piece && GetFirstElement() == piece; }
    virtual bool IsLastElement(const CLongChunk* piece) const { return piece && GetLastElement() == piece; }

    // A new beam without stems in the staff: through undo when the transaction records.
    static CBeamChunkData* CreateInStaff(CUndoTransaction* transaction, CStaff* staff);

    std::uint32_t GetBeginPosition() const { return m_beginPosition; }
    std::uint32_t GetEndPosition() const { return m_endPosition; }
    // Both ends keep the same staff selector: the other end takes the new value's.
    void SetBeginPosition(std::uint32_t position);
    void SetEndPosition(std::uint32_t position);
    void ChangeBeginPosition(CUndoTransaction* transaction, std::uint32_t position);
    void ChangeEndPosition(CUndoTransaction* transaction, std::uint32_t position);

    // The stem joins (or leaves) the beam, and the beam rebuilds.
    void AddStem(CDurationChunk* stem);
    void RemoveStem(CDurationChunk* stem);
    // A stem that is going away leaves the list without a rebuild.
    void ForgetStem(const CDurationChunk* stem);
    const std::vector<CDurationChunk*>& GetStems() const { return m_stems; }
    int GetStemCount() const { return static_cast<int>(m_stems.size()); }
    bool IsFirstStem(const CDurationChunk* stem) const;
    bool IsLastStem(const CDurationChunk* stem) const;
    bool IsSecondStem(const CDurationChunk* stem) const;
    bool IsSecondToLastStem(const CDurationChunk* stem) const;
    CDurationChunk* GetNextStem(const CDurationChunk* stem) const;
    CDurationChunk* GetPrevStem(const CDurationChunk* stem) const;
    bool CrossesMeasures() const;

    // Ends on the tips of the first and last stems, clear of every chord; false (nothing changed) when
    // an end stem is missing or is a tablature stem.
    bool PlaceBeamEnds(CUndoTransaction* transaction);
    // Each end goes to the other side of its stem's chord.
    void MirrorPositions(CUndoTransaction* transaction);
    // The stems after (before) the given one move to a new beam; both beams place their ends. Nothing
    // happens at the last (first) stem.
    void SplitAfter(CUndoTransaction* transaction, CDurationChunk* stem);
    void SplitBefore(CUndoTransaction* transaction, CDurationChunk* stem);
    // Takes over every stem of the other beam, which is deleted.
    void MergeFrom(CUndoTransaction* transaction, CBeamChunkData* other);
    void ChangeVoiceOfStems(CUndoTransaction* transaction, int slot);
    void ChangePermanentVoiceOfStems(CUndoTransaction* transaction, int voice);

    LONG GetTotalLength() const { return m_totalLength; }
    std::int32_t GetFirstStemTip() const { return m_firstTip; }
    std::int32_t GetTipSpan() const { return m_tipSpan; }
    const std::vector<CLongChunk*>& GetPieces() const { return m_pieces; }
    void ForgetPiece(const CLongChunk* piece) { std::erase(m_pieces, piece); }

private:
    // SplitAfter (tail) or SplitBefore: the stems moved are taken from that end of the list.
    void SplitOff(CUndoTransaction* transaction, CDurationChunk* stem, bool tail);
    void SortStems();
    void AssignStemsToPieces();
    void ImposeStemLengths(const CBeamChunk& piece);

    std::vector<CDurationChunk*> m_stems;
    std::vector<CLongChunk*> m_pieces;
    LONG m_totalLength = -1;
    std::int32_t m_firstTip = 0;
    std::int32_t m_tipSpan = 0;
    std::uint32_t m_beginPosition = kDefaultPosition;
    std::uint32_t m_endPosition = kDefaultPosition;
};
