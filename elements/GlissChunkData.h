#pragma once
// Glissandi: CGlissChunkData draws a straight line from one note head to another; both heads keep a link
// back to it. It has no anchors; CGlissChunk is its piece in one measure.

#include "elements/LineChunk.h"

#include <cstdint>
#include <vector>

class CNoteChunk;
class CUndoTransaction;

class CGlissChunkData : public CLongChunkData
{
public:
    // How far the line keeps from a head, in staff-line spacings.
    static constexpr double kFarInset = 1.3;
    static constexpr double kNearInset = 0.3;

    explicit CGlissChunkData(std::uint32_t id);
    // Both heads let go of the glissando.
    ~CGlissChunkData() override;

    // The spanner body, then the first and the second head's ids (0 for a missing head).
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // List 2 holds the two head ids.
    void ResetLinkLists() override;
    void ResolveLinks(CScoreObject* object) override;
    // Marked when both heads are.
    BOOL IsShownSelected() const override;
    BOOL UpdateShownSelected() override;
    void Rebuild() override;
    void Arrange() override;
    bool IsComplete() const override { return m_notes[0] && m_notes[1]; }
    // One group "Delete glissando": both heads are released first.
    bool Delete(CUndoTransaction* transaction, int flag) override;
    void CollectLinked(std::vector<CScoreObject*>& touched) override;
    CChunk* GetFirstElement() const override { return m_pieces.empty() ? nullptr : m_pieces.front(); }
    CChunk* GetLastElement() const override { return m_pieces.empty() ? nullptr : m_pieces.back(); }
    // Note heads only.
    bool AddAssociated(CScoreObject* element) override;
    bool RemoveAssociated(CScoreObject* element) override;
    // The staff of the heads' measures; a glissando whose heads lie in two staves is deleted.
    void MoveToAnchorStaff(CUndoTransaction* transaction) override;
    // Its MIDI glissando plays its two heads.
    void RefreshMidiTwin() override;

    // The first head given is the first, the next the second; a second head already set is released.
    void AddNote(CNoteChunk* head);
    void RemoveNote(CNoteChunk* head);
    CNoteChunk* GetNote(int index) const { return index == 0 || index == 1 ? m_notes[index] : nullptr; }
    const std::vector<CLongChunk*>& GetPieces() const { return m_pieces; }
    double GetStartInset() const { return m_startInset; }
    double GetEndInset() const { return m_endInset; }
    LONG GetTotalWidth() const { return m_totalWidth; }

private:
    CNoteChunk* m_notes[2] = {nullptr, nullptr};
    std::vector<CLongChunk*> m_pieces;
    double m_startInset = kNearInset;
    double m_endInset = kNearInset;
    LONG m_totalWidth = 1;
};

class CGlissChunk : public CLineChunk
{
public:
    CGlissChunk(std::uint32_t id, CGlissChunkData* data, std::vector<CLongChunk*>* list);
    // One straight line from the first head to the second, drawn whole and cut to the piece's area.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // One area from the piece's begin to its end over a fixed band of the staff.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    // No handles, no palette command, never passes the palette filter.
    void BuildLayout(CLayoutNodePool&, CLineStaff&, const CLayoutArea&) override {}
    UINT GetPaletteId(const CLayoutArea*) const override { return 0; }
    bool PassesFilter(const CLayoutArea*, DWORD, UINT, DWORD) const override { return false; }
    std::uint32_t GetVerticalPosition() const override { return 0; }
};
