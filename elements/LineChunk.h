#pragma once
// The line spanners: CLineChunk is the drawable piece of a spanner that keeps a plain list of pieces, one
// per measure crossed; CLineChunkData is the common part of the spanners that run between a begin and an
// end anchor (tempo changes, hairpins and crescendo lines, ottava lines, trills): the pieces, their total
// width and the base pitch where the line stands.

#include "score/LongChunk.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

class CLineChunk : public CLongChunk
{
public:
    // The piece joins no list by itself: its data appends it to list.
    CLineChunk(std::uint32_t tag, std::uint32_t id, CLongChunkData* data, std::vector<CLongChunk*>* list);
    // Leaves its data's piece list.
    ~CLineChunk() override;

    // Where the whole spanner runs and the part of it that one piece shows, in layout units of the row,
    // with the colour state and whether the view asks for the word spanners' dashed lines.
    struct Span
    {
        int start;
        int clipLeft;
        int clipRight;
        int end;
        int state;
        bool line;
    };

    // The kind's painter draws the whole spanner clipped to this piece, so one shape runs on across
    // measures and systems.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // One area from the piece's begin to its end (the last piece reaches the data's end offset further),
    // over the rows of the data's vertical extent.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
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

protected:
    // Draws the kind's shape between its colours; kinds that show nothing keep this.
    virtual void Paint(CScoreDrawContext&, const Span&) const {}
    // Word spanners: under the view's display modes (span.line), a frame over the whole spanner around what
    // it covers, this piece's part of it.
    void PaintSelectionFrame(CScoreDrawContext& context, const Span& span) const;
    // One area from the piece's begin to its end over a fixed band of the staff (packed positions), for
    // the kinds that hang on their elements; none while the data is incomplete.
    void AddBandArea(CHitAreaPool& pool, LONG dx, CLineStaff& row, LONG top, LONG bottom);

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
    // The lowest and highest vertical position word the drawing covers (one step either side of the
    // base pitch unless the kind says otherwise).
    virtual std::pair<std::int64_t, std::int64_t> GetVerticalExtent() const
    {
        return {std::int64_t(m_basePitch) - 256, std::int64_t(m_basePitch) + 256};
    }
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

// A position or x computed in 64 bits, held within a layout word whatever a file gave.
inline LONG clampToWord(std::int64_t value)
{
    return static_cast<LONG>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// A program setting by id; the fallback when the program has no settings (tests, tools).
int programSettingInt(unsigned id, int fallback);

// A voice byte of a file: -1 (all voices) or a slot 0 to 3; anything else reads as -1.
inline int voiceFromFile(std::uint8_t byte)
{
    const int voice = static_cast<std::int8_t>(byte);
    return voice >= -1 && voice <= 3 ? voice : -1;
}

} // namespace vl
