#pragma once
// CLongChunkEnd: the begin ('[') or end (']') anchor of a spanner, a measure element that carries the
// spanner's end through measure moves, inserts and deletes. It draws nothing and has no hit areas.

#include "score/MeasureChunk.h"

#include <cstdint>

class CLineStaff;
class CLongChunkData;
class CUndoTransaction;

class CLongChunkEnd : public CMeasureChunk
{
public:
    CLongChunkEnd(std::uint32_t id, std::uint32_t tag);
    // Leaves its data first.
    ~CLongChunkEnd() override;

    // Stores the mark; the data takes it too when its own differs (and passes it to both anchors).
    BOOL SetShownSelected(BOOL shown) override;
    void Read(CScoreReadStream& stream) override;
    // Links itself to its data when the data's record is met.
    void ResolveLinks(CScoreObject* object) override;
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    bool Delete(CUndoTransaction* transaction, int flag) override;
    int GetVoice() const override;
    // List 1 holds the data id.
    void ResetLinkLists() override;
    bool IsSpannerAnchor() const override { return true; }
    // An anchor of a spanner that is still in a staff, is valid itself and names it as one of its ends.
    bool IsValid() const override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}

    // Shows the anchor selected when its voice is one of the given ones.
    void MarkByVoices(const int* voices, int count);

    // Moves the anchor to a position of its measure; a position before 0 or past the end carries it into
    // the previous or next measure of the staff unless its measure is the first or last of the row (which
    // keeps it at its edge), showing that measure when hidden. A begin anchor stays before its end anchor
    // in one measure and the other way round; the data is told afterwards.
    void MoveAnchor(const CLineStaff* row, std::int64_t position, CUndoTransaction* transaction);
    // x in the row, measured from the row's first measure; the anchor's measure must lie in the row.
    void DragTo(LONG x, const CLineStaff* row, CUndoTransaction* transaction);

    bool IsBeginTag() const { return (GetTag() & 0xFF) == '['; }
    // Whether the anchor is its data's begin or end anchor.
    bool IsBegin() const;
    bool IsEnd() const;
    CLongChunkData* GetData() const { return m_data; }
    // The back pointer only; the data's AttachAnchor and DetachAnchor keep both sides in step.
    void SetData(CLongChunkData* data) { m_data = data; }

private:
    CLongChunkData* m_data = nullptr;
};
