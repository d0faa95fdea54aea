#pragma once
// CTupletChunk: the drawable piece of a tuplet in one measure that the tuplet crosses (tag `tup~`). Pieces
// are rebuilt from their data and never written; deleting a piece deletes the tuplet.

#include "score/LongChunk.h"

class CTupletChunkData;

class CTupletChunk : public CLongChunk
{
public:
    CTupletChunk(std::uint32_t id, CTupletChunkData* data);
    // Leaves its data's piece list.
    ~CTupletChunk() override;

    // The whole bracket from the tuplet's begin to its end, cut to this piece's area, with the label.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // From the piece's begin to its end (the last piece's reaching over by the end offset), half a staff
    // space beyond both bracket heights.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    bool Delete(CUndoTransaction* transaction, int flag) override;
    UINT GetPaletteId(const CLayoutArea*) const override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT command, DWORD mode) const override;

    CLongChunkData* GetData() const override;
    bool IsBegin() const override;
    bool IsEnd() const override;
    // The bracket's begin height.
    std::uint32_t GetVerticalPosition() const override;
    CLongChunkData* GetOffsetsData() const override;
    // The data is going: the piece no longer refers to it.
    void DetachData() { m_data = nullptr; }

private:
    CTupletChunkData* m_data;
};
