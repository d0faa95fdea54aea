#pragma once
// Ties: CTieChunkData joins two note heads of the same pitch (two heads of stems, or two fret numbers of
// one string) and takes its place and shape from them; it has no anchors. CTieChunk is its piece in one
// measure.

#include "elements/ArcChunk.h"

#include <cstdint>

class CNoteBaseChunk;
class CNoteChunk;
class CTieChunkData;

class CTieChunk : public CArcChunk
{
public:
    CTieChunk(std::uint32_t id, CTieChunkData* data);

    // From the head (or from the line's start when the tie comes from the previous line) to the next
    // head (or over the line's end), rising by the tie height of the length drawn in this line.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    // The widths of the tie's other pieces laid out in the same line before and after this one.
    void LineNeighbourWidths(const CLayoutArea& area, LONG& before, LONG& after) const;
};

class CTieChunkData : public CArcChunkData
{
public:
    static constexpr int kPropertyBelow = 1;
    // Where the curve leaves a head and where it meets the next, in head widths.
    static constexpr double kOuterFraction = 1.2;
    static constexpr double kInnerFraction = 0.2;
    static constexpr std::int32_t kHeadClearance = 288;
    // A tie between fret numbers leaves and meets them this far from their columns' middles, and this far
    // above or below their string's line.
    static constexpr double kFretFraction = 0.7;
    static constexpr std::int32_t kFretClearance = 384;

    explicit CTieChunkData(std::uint32_t id);
    // Both heads let go of the tie.
    ~CTieChunkData() override;

    // The spanner body, the points, then the two head ids and the below flag.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // List 2 holds the two head ids.
    void ResetLinkLists() override;
    void ResolveLinks(CScoreObject* object) override;
    // Marked when both heads are.
    BOOL IsShownSelected() const override;
    BOOL UpdateShownSelected() override;
    // The staff of the heads' measures; a tie whose heads lie in two staves is deleted.
    void MoveToAnchorStaff(CUndoTransaction* transaction) override;
    // The heads learn of the tie; a head that a damaged file ties twice on one side stays with the other
    // tie and this one loses it.
    void AfterLoad() override;
    // A loaded tie that misses a head cannot stand: it destroys itself.
    bool RemoveIfEmpty(CUndoTransaction* transaction) override;
    BOOL IsHidden() const override;
    void Rebuild() override;
    void Arrange() override;
    bool IsComplete() const override { return m_notes[0] && m_notes[1]; }
    // One group "Delete tie".
    bool Delete(CUndoTransaction* transaction, int flag) override;
    // Note heads and tablature notes only.
    bool AddAssociated(CScoreObject* element) override;
    bool RemoveAssociated(CScoreObject* element) override;
    std::int32_t GetProperty(int index) const override;
    void SetProperty(int index, std::int32_t value) override;
    int GetVoice() const override;

    // The first head given is the first; the next one the second.
    void AddNote(CNoteBaseChunk* head);
    void SetNote(int index, CNoteBaseChunk* head);
    void RemoveNote(CNoteBaseChunk* head);
    CNoteBaseChunk* GetHead(int index) const { return index == 0 || index == 1 ? m_notes[index] : nullptr; }
    // The head when it is a stem's.
    CNoteChunk* GetNote(int index) const;
    bool IsSamePitch() const;
    // Whether the head belongs to the chain: -1 both ways, 0 backwards, 1 forwards from this tie.
    bool ChainContains(const CNoteBaseChunk* head, int direction) const;
    CLongChunk* GetFirstPiece() const { return m_pieces.empty() ? nullptr : m_pieces.front(); }
    CLongChunk* GetLastPiece() const { return m_pieces.empty() ? nullptr : m_pieces.back(); }
    // Older files name the heads one at a time.
    void SetNoteLinkId(bool first, std::uint32_t id);
    static std::int32_t TieHeight(std::int32_t unit, std::int32_t length);

    bool IsBelow() const { return m_below != 0; }
    double GetBeginFraction() const { return m_beginFraction; }
    double GetEndFraction() const { return m_endFraction; }

private:
    bool ChainContainsFrom(const CNoteBaseChunk* head, int direction, int depth) const;
    void TellHead(int index, bool attach);

    CNoteBaseChunk* m_notes[2] = {nullptr, nullptr};
    std::uint8_t m_below = 1;
    double m_beginFraction = kOuterFraction;
    double m_endFraction = kInnerFraction;
};
