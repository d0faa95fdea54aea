#pragma once
// The spanner bases. CLongChunkData is the one object of a spanner that the score file stores, kept in
// its staff's spanner list with its begin and end anchors (CLongChunkEnd, measure elements). CLongChunk is
// a drawable piece, one per stretch of a line that the spanner covers; pieces are rebuilt from the data
// and never stored.

#include "platform/core/String.h"
#include "score/MeasureChunk.h"

#include <cstdint>

class CLongChunkData;
class CLongChunkEnd;
class CStaff;

class CLongChunk : public CMeasureChunk
{
public:
    static constexpr std::int32_t kBeginHandle = 5;
    static constexpr std::int32_t kEndHandle = 6;

    CLongChunk(std::uint32_t tag, std::uint32_t id);

    void Read(CScoreReadStream&) override {}
    // A spanner is hidden or shown as a whole.
    BOOL IsHidden() const override;
    void SetHidden(BOOL hidden) override;
    std::uint32_t GetReferenceId() const override;
    // Handles at the area's left edge on the first piece and at its right edge on the last.
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;
    bool WriteRecord(CScoreWriteStream&, bool) override { return true; }
    bool IsSpannerElement() const override { return true; }

    virtual CLongChunkData* GetData() const = 0;
    virtual bool IsBegin() const = 0;
    virtual bool IsEnd() const = 0;
    virtual std::uint32_t GetVerticalPosition() const = 0;
    virtual CLongChunkData* GetOffsetsData() const = 0;

    int GetBeginOffset(int size) const;
    int GetEndOffset(int size) const;
    // The piece's ends; inner ends of a spanner that crosses lines reach over by the data's offsets.
    LONG GetBeginX(int size) const;
    LONG GetEndX(int size) const;
    void SetExtent(LONG beginX, LONG endX)
    {
        m_beginX = beginX;
        m_endX = endX;
    }

private:
    LONG m_beginX = 0;
    LONG m_endX = 0;
};

class CLongChunkData : public CScoreObject
{
public:
    CLongChunkData(std::uint32_t tag, std::uint32_t id);
    // Leaves its staff and clears its anchors' back pointers.
    ~CLongChunkData() override;

    BOOL SetShownSelected(BOOL shown) override;
    BOOL UpdateShownSelected() override;
    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject* object) override;
    bool HasOwner() const override { return m_staff != nullptr; }

    virtual BOOL IsHidden() const { return m_hidden; }
    virtual void SetHidden(BOOL hidden) { m_hidden = hidden ? 1 : 0; }
    virtual void RebuildPieces() = 0;
    virtual void ComputeGeometry() = 0;
    virtual bool IsComplete() const = 0;
    // Stores an anchor of this kind as begin ('[') or end (']') and points it back here.
    virtual void SetAnchor(CLongChunkEnd* anchor);
    virtual void ClearAnchor(CLongChunkEnd* anchor);
    virtual std::int32_t GetCreationValue() const { return 0; }
    virtual bool KindFlag() const { return false; }
    virtual bool Delete(CUndoTransaction* transaction, int flag) = 0;
    virtual void AppendPieces(CScoreObjectList& list) = 0;
    virtual CChunk* GetFirstElement() const = 0;
    virtual CChunk* GetLastElement() const = 0;
    // List 0 holds the staff id, list 1 the begin and end anchor ids.
    virtual void ResetLinkLists();
    virtual bool WriteRecord(CScoreWriteStream& stream);
    virtual void WriteBody(CScoreWriteStream& stream, bool markedOnly) const;
    virtual void KindHook(std::uint32_t) {}
    virtual bool IsLineSpanner() const { return false; }
    virtual std::uint32_t GetVerticalPosition() const { return 0; }
    virtual void SetVerticalPosition(std::uint32_t) {}
    virtual std::int32_t GetProperty(int index) const { return index == 0 ? GetProperty0() : 0; }
    virtual void SetProperty(int index, std::int32_t value)
    {
        if (index == 0)
            SetProperty0(value);
    }
    virtual bool IsHairpin() const { return false; }
    virtual std::int32_t GetProperty0() const { return 0; }
    virtual void SetProperty0(std::int32_t) {}
    virtual int GetVoice() const { return -1; }
    virtual void SetVoice(int) {}
    virtual int GetBeginOffset(int) const { return 0; }
    virtual int GetEndOffset(int) const { return 0; }
    // Shows the spanner selected when its voice is any (-1) or one of the given ones.
    virtual void ShowSelectedForVoices(const int* voices, int count);
    virtual void CopyPropertiesFrom(CUndoTransaction*, const CLongChunkData&) {}
    virtual void VisitCoveredEvents() {}
    virtual void UpdateMidiTwin() {}
    virtual void HighlightPieces(bool) {}
    virtual void SetName(const CString&) {}
    virtual CString GetName() const { return CString(); }
    virtual bool HasName() const { return !GetName().IsEmpty(); }
    virtual bool IsValidSpanner() const { return true; }

    // Moves the spanner into a staff's list (and out of the previous one's).
    void SetStaff(CStaff* staff);
    CStaff* GetStaff() const { return m_staff; }
    CLongChunkEnd* GetBeginAnchor() const { return m_begin; }
    CLongChunkEnd* GetEndAnchor() const { return m_end; }

private:
    CLongChunkEnd* m_begin = nullptr;
    CLongChunkEnd* m_end = nullptr;
    CStaff* m_staff = nullptr;
    BYTE m_hidden = 0;
};
