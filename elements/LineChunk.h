#pragma once
// The line spanners: CLineChunk is the drawable piece of a spanner that keeps a plain list of pieces, one
// per measure crossed; CLineChunkData is the common part of the spanners that run between a begin and an
// end anchor (tempo changes, hairpins and crescendo lines, ottava lines, trills): the pieces, their total
// width and the base pitch where the line stands.

#include "score/LongChunk.h"

#include <cstdint>
#include <vector>

class CLineChunk : public CLongChunk
{
public:
    // The piece joins no list by itself: its data appends it to list.
    CLineChunk(std::uint32_t tag, std::uint32_t id, CLongChunkData* data, std::vector<CLongChunk*>* list);
    // Leaves its data's piece list.
    ~CLineChunk() override;

    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    // A piece stands for the whole spanner.
    bool Delete(CUndoTransaction* transaction, int flag) override;
    int GetVoice() const override;
    UINT GetPaletteId(const CLayoutArea*) const override;
    bool PassesFilter(const CLayoutArea* area, DWORD mask, UINT command, DWORD mode) const override;

    CLongChunkData* GetData() const override { return m_data; }
    // The first and the last piece of the list; neither while the list is empty.
    bool IsBegin() const override;
    bool IsEnd() const override;
    std::uint32_t GetVerticalPosition() const override;
    CLongChunkData* GetOffsetsData() const override { return m_data; }

private:
    CLongChunkData* m_data;
    std::vector<CLongChunk*>* m_list;
};

class CLineChunkData : public CLongChunkData
{
public:
    static constexpr std::uint32_t kDefaultBasePitch = 0x08801000;

    CLineChunkData(std::uint32_t tag, std::uint32_t id, std::uint32_t basePitch = kDefaultBasePitch);
    // Destroys the pieces.
    ~CLineChunkData() override;

    // Pieces for the measures from the begin anchor's to the end anchor's, then what the line covers is
    // collected again, then the pieces are arranged.
    void Rebuild() override;
    // The first piece from the begin anchor, the last to the end anchor; a line that lost an anchor has
    // no pieces.
    void Arrange() override;
    bool IsComplete() const override { return true; }
    void CollectLinked(std::vector<CScoreObject*>& touched) override;
    CChunk* GetFirstElement() const override { return m_pieces.empty() ? nullptr : m_pieces.front(); }
    CChunk* GetLastElement() const override { return m_pieces.empty() ? nullptr : m_pieces.back(); }
    std::uint32_t GetBasePitchEx() const override { return m_basePitch; }
    void SetBasePitchEx(std::uint32_t value) override { m_basePitch = value; }
    // The drawing reaches this far past the end anchor.
    int GetEndOffset(int size) const override { return size * 9 / 8; }

    // The palette command that inserts the kind, and the tools besides 0 that select it with mask 0x40.
    virtual UINT GetPaletteCommand() const = 0;
    virtual bool IsOwnTool(UINT command) const = 0;
    // The mask bits that always pass the filter.
    virtual DWORD GetPassingMask() const { return 0x100 | 0x400 | 0x100000; }
    // A kind's own first rule of the filter.
    virtual bool PassesOwnFilter(DWORD, UINT) const { return false; }

    const std::vector<CLongChunk*>& GetPieces() const { return m_pieces; }
    LONG GetTotalWidth() const { return m_totalWidth; }

protected:
    virtual CLongChunk* MakePiece(std::uint32_t id) = 0;
    // Releases what the line covered and collects it again between the anchors.
    virtual void Relink() {}

    std::vector<CLongChunk*> m_pieces;

private:
    LONG m_totalWidth = 1;
    std::uint32_t m_basePitch;
};

namespace vl {

// A program setting by id; the fallback when the program has no settings (tests, tools).
int programSettingInt(unsigned id, int fallback);

// A voice byte of a file: -1 (all voices) or a slot 0 to 3; anything else reads as -1.
inline int voiceFromFile(std::uint8_t byte)
{
    const int voice = static_cast<std::int8_t>(byte);
    return voice >= -1 && voice <= 3 ? voice : -1;
}

} // namespace vl
