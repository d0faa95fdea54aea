#pragma once
// Ossia: COssiaChunkData marks the stretch of an ossia staff's measures that carries an alternative
// passage. It draws nothing; its pieces (COssiaChunk, one per measure crossed) only give the stretch hit
// areas to select, move and delete it. Its anchors keep to the edges of their measures.

#include "elements/LineChunk.h"

#include <cstdint>

class CMeasure;
class CUndoTransaction;

class COssiaChunkData : public CLineChunkData
{
public:
    // The middle of the staff, where the pieces stand.
    static constexpr std::uint32_t kMiddle = 0x8800400;
    // Anchors this close to an edge of the measure go to the edge.
    static constexpr std::uint32_t kSnapBegin = 1638;
    static constexpr std::uint32_t kSnapEnd = 31130;
    static constexpr std::uint32_t kLastPosition = 32767;

    explicit COssiaChunkData(std::uint32_t id);

    // Pieces cover their measures whole, the first from the begin anchor and the last to the end anchor
    // unless those sit at the edges.
    void Arrange() override;
    // Its anchors through undoable operations, then the data, in the caller's undo group.
    bool Delete(CUndoTransaction* transaction, int flag) override;
    // Anchors near an edge snap to it; an end before its begin in one measure swaps with it.
    void OnAnchorMoved(CUndoTransaction* transaction) override;
    // No base pitch and no drawing beyond the end anchor.
    void SetBasePitchEx(std::uint32_t) override {}
    int GetEndOffset(int) const override { return 0; }
    UINT GetPaletteCommand() const override { return 0; }
    bool IsOwnTool(UINT) const override { return false; }

    // The data and its two anchors, each drawn a new id in that order.
    static COssiaChunkData* CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                          std::uint32_t beginPosition, CMeasure* endMeasure,
                                          std::uint32_t endPosition);

protected:
    CLongChunk* MakePiece(std::uint32_t id) override;
};

class COssiaChunk : public CLineChunk
{
public:
    COssiaChunk(std::uint32_t id, COssiaChunkData* data, std::vector<CLongChunk*>* list);

    // One area over the piece's stretch, half a staff step around the middle line.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    // Only with mask bit 0x100, and never in filter mode 1.
    bool PassesFilter(const CLayoutArea* area, DWORD mask, UINT command, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override { return 0; }
};
