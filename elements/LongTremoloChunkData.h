#pragma once
// Two-note tremolos: CLongTremoloChunkData joins two stems that alternate, each playing half its length;
// both stems point back to it. It has no anchors; CLongTremoloChunk is its piece in one measure.

#include "elements/LineChunk.h"

#include <cstdint>
#include <vector>

class CStemChunk;
class CUndoTransaction;

class CLongTremoloChunkData : public CLongChunkData
{
public:
    static constexpr int kPropertyStrokes = 2;

    explicit CLongTremoloChunkData(std::uint32_t id);
    // Both stems let go of the tremolo.
    ~CLongTremoloChunkData() override;

    // The spanner body, the two stem ids, the stroke value.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // List 2 holds the two stem ids.
    void ResetLinkLists() override;
    void ResolveLinks(CScoreObject* object) override;
    BOOL IsShownSelected() const override;
    // Hidden while a stem is missing or hidden.
    BOOL IsHidden() const override;
    void Rebuild() override;
    void Arrange() override;
    bool IsComplete() const override { return m_stems[0] && m_stems[1]; }
    // In the caller's group: the stroke value back to 1, both stems released, the data deleted.
    bool Delete(CUndoTransaction* transaction, int flag) override;
    void CollectLinked(std::vector<CScoreObject*>& touched) override;
    CChunk* GetFirstElement() const override { return m_pieces.empty() ? nullptr : m_pieces.front(); }
    CChunk* GetLastElement() const override { return m_pieces.empty() ? nullptr : m_pieces.back(); }
    std::int32_t GetProperty(int index) const override;
    void SetProperty(int index, std::int32_t value) override;
    int GetVoice() const override;
    bool AddAssociated(CScoreObject* element) override;
    bool RemoveAssociated(CScoreObject* element) override;
    void MoveToAnchorStaff(CUndoTransaction* transaction) override;

    // A new tremolo of the two stems in the first stem's staff; none when it could not be made.
    static CLongTremoloChunkData* CreateForStems(CUndoTransaction* transaction, CStemChunk* first,
                                                 CStemChunk* second);
    bool AssociateStem(CUndoTransaction* transaction, CStemChunk* stem);
    // The second stem when a first is set, else the first.
    void AddStem(CStemChunk* stem);
    void RemoveStem(CStemChunk* stem);
    CStemChunk* GetStem(int index) const { return index == 0 || index == 1 ? m_stems[index] : nullptr; }
    CStemChunk* GetPartner(const CStemChunk* stem) const;
    bool IsFirstStemDown() const;
    std::int32_t GetStrokes() const { return m_strokes; }
    const std::vector<CLongChunk*>& GetPieces() const { return m_pieces; }
    LONG GetTotalLength() const { return m_totalLength; }
    std::int32_t GetFirstTip() const { return m_firstTip; }
    std::int32_t GetSecondTip() const { return m_secondTip; }

private:
    // Same-way stems of notes with stems end on one line the strokes may lie along.
    void alignStemTips();

    CStemChunk* m_stems[2] = {nullptr, nullptr};
    std::vector<CLongChunk*> m_pieces;
    std::int32_t m_strokes = 1;
    LONG m_totalLength = 1;
    std::int32_t m_firstTip = 0;
    std::int32_t m_secondTip = 0;
};

class CLongTremoloChunk : public CLineChunk
{
public:
    CLongTremoloChunk(std::uint32_t id, CLongTremoloChunkData* data, std::vector<CLongChunk*>* list);
    // The strokes between the two stems' tips, drawn whole and cut to the piece's area.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // One area from the piece's begin to its end over a fixed band of the staff.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    void BuildLayout(CLayoutNodePool&, CLineStaff&, const CLayoutArea&) override {}
    UINT GetPaletteId(const CLayoutArea*) const override { return 0; }
    std::uint32_t GetVerticalPosition() const override { return 0; }
};
